/*
 * Runs the settings window from opening to closing: showSettingsDialog() puts a SettingsDialog
 * into the modal layer and completes its result once the panel has gone. The panel keeps its grip
 * and outer layout, while rebuild() makes title, tab bar, body and buttons anew from the
 * preferences. A control writes to the controller, the settings scope calls back, and rebuild()
 * swaps the content, carrying scroll position and focus over. The host's placing, the drag and the
 * height limit all ask shownPosition(), so they agree on where the panel stands.
 */
#include "dialogs/settings/settings_dialog.h"

#include "buses/status_overlay_controller.h"
#include "dialogs/settings/settings_tabs.h"
#include "dialogs/settings/settings_window_geometry.h"
#include "i18n/cv_strings.h"
#include "settings/app_settings_scope.h"
#include "theme/cv_colors.h"
#include "widgets/compact_question.h"
#include "widgets/modal_host.h"
#include "widgets/settings_kit.h"
#include "widgets/small_controls.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>

namespace cv {

namespace {

// Shared by title, tab bar, body and button row, so their edges line up; the scroll area itself
// spans the full width.
constexpr int kSettingsPadding = 20;
constexpr auto kSchemeMessageDuration = std::chrono::seconds(7);

// A scroll area as tall as its content; the panel's height limit makes it scroll.
class SettingsFitScrollArea : public QScrollArea {
  public:
    using QScrollArea::QScrollArea;
    // A plain QScrollArea caps its size hint at a fixed amount of text lines. This one reports the
    // full height of the content, so the panel grows until its own limit applies.
    QSize sizeHint() const override {
        const QSize inner = widget() ? widget()->sizeHint() : QSize(0, 0);
        return {inner.width(), inner.height()};
    }
    // The small minimum lets the layout squeeze the body before anything else; the width is left
    // to the panel.
    QSize minimumSizeHint() const override { return {0, 40}; }
};

} // namespace

SettingsDialog::SettingsDialog(SettingsDialogServices services, SettingsDialogOptions options, QWidget* area,
                               std::function<void()> close)
    : services_(services), options_(options), area_(area), close_(std::move(close)),
      tabIndex_(options.initialTab) {
    setObjectName(QStringLiteral("SettingsDialog"));
    setFocusPolicy(Qt::StrongFocus);
    setFixedWidth(static_cast<int>(kSettingsPanelWidth));
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 3);
    // An alpha of 102 out of 255 is 40 percent black.
    shadow->setColor(QColor(0, 0, 0, 102));
    setGraphicsEffect(shadow);

    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // The grip stands outside content_, so the rebuild that follows the saving of a position in
    // panEnd() does not delete the handle in the middle of its own callback. A cancelled drag ends
    // like a finished one: the position reached is kept.
    grip_ = new CvDragHandle({
                                 .onPanStart =
                                     [this](QPointF) {
                                         dragging_ = true;
                                         grip_->setDragging(true);
                                     },
                                 .onPanUpdate = [this](QPointF delta) { panUpdate(delta); },
                                 .onPanEnd = [this] { panEnd(); },
                                 .onPanCancel = [this] { panEnd(); },
                             },
                             this);
    grip_->setObjectName(QStringLiteral("SettingsGrip"));
    layout_->addWidget(grip_);
    // Comes last because rebuild() adds to layout_. With no content_ yet, this first run is not
    // counted in rebuilds_.
    rebuild();
}

// The parent decides once there is one. In the constructor there is none, so the area handed in
// stands in for it, and an area already destroyed counts as 0 by 0.
QSize SettingsDialog::areaSize() const {
    if (parentWidget()) return parentWidget()->size();
    return area_ ? area_->size() : QSize(0, 0);
}

// Combines the drag of this opening, the saved coordinates and the area, then rounds to whole
// pixels: 10.4 becomes 10 and 10.5 becomes 11.
QPoint SettingsDialog::shownPosition(QSize area) const {
    const AppSettings& s = services_.settings->controllerOf().settings();
    const QPointF at =
        resolveSettingsPanelPosition(dragged_, s.settingsDialogPosX, s.settingsDialogPosY, area);
    return {static_cast<int>(std::lround(at.x())), static_cast<int>(std::lround(at.y()))};
}

// The height is the wish of the content, cut to the room at the panel's present top, but never
// below the minimum. With a wish of 900, a cap of 600 and a minimum of 200 the result is 600; with
// a cap of 150 it is 200.
QSize SettingsDialog::sizeHint() const {
    const QSize hint = QWidget::sizeHint();
    const QSize area = areaSize();
    const int cap = static_cast<int>(settingsPanelHeightAt(area.height(), shownPosition(area).y()));
    // The body scrolls; grip, title, tabs and buttons always keep their room.
    return {static_cast<int>(kSettingsPanelWidth),
            std::max(minimumSizeHint().height(), std::min(hint.height(), cap))};
}

// Choosing the current tab again does nothing, which spares a rebuild. The index is not checked
// here; buildBody() answers an unknown one with an empty body.
void SettingsDialog::setTabIndex(int index) {
    if (index == tabIndex_) return;
    tabIndex_ = index;
    rebuild();
}

QWidget* SettingsDialog::body() const {
    return scroll_ ? scroll_->widget() : nullptr;
}

// Builds the new content completely before the old one is taken out, since scroll position and
// focus must be read from the old widgets. The strings and the tab context are locals, so whatever
// a tab keeps for later has to be copied.
void SettingsDialog::rebuild() {
    // Reading every field: any change of the preferences builds the panel again.
    const AppSettings& settings = services_.settings->of(this, [this] { rebuild(); });
    const CvStrings strings(settings.language);
    AppSettingsController& controller = services_.settings->controllerOf();

    // What the old content held: the scroll position of the same tab and the focused control.
    int scrollValue = 0;
    // The control is remembered by object name because its successor is a different widget. Names
    // must therefore stay the same from one build to the next and not depend on the language.
    QString focusName;
    if (content_) {
        if (scroll_) scrollValue = scroll_->verticalScrollBar()->value();
        const QWidget* focus = QApplication::focusWidget();
        // Focus outside the content, on the panel itself for instance, leaves the name empty and
        // is not touched below.
        if (focus && content_->isAncestorOf(focus)) focusName = focus->objectName();
    }

    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("SettingsContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* title = settingsText(strings.settingsTitle(),
                               {.color = CvColors::text(), .size = 15, .weight = 600}, content);
    title->setObjectName(QStringLiteral("SettingsTitle"));
    title->setContentsMargins(kSettingsPadding, 0, kSettingsPadding, 8);
    column->addWidget(title);
    column->addWidget(buildTabBar(strings, content));

    auto* scroll = new SettingsFitScrollArea(content);
    scroll->setObjectName(QStringLiteral("SettingsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The panel's own fill behind the body, whatever the application palette says.
    QPalette panel = scroll->palette();
    panel.setColor(QPalette::Window, CvColors::panelBg());
    panel.setColor(QPalette::Base, CvColors::panelBg());
    scroll->setPalette(panel);
    // The viewport is a widget of its own and covers the scroll area, so it needs the palette and
    // the fill as well.
    scroll->viewport()->setPalette(panel);
    scroll->viewport()->setAutoFillBackground(true);
    const SettingsTabContext context{strings, settings, controller, services_, options_};
    QWidget* body = buildBody(context);
    body->setAutoFillBackground(false);
    // The scroll area takes ownership of the body, which buildBody() returns without a parent.
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    column->addWidget(buildButtonRow(strings, content));

    if (content_) {
        layout_->removeWidget(content_);
        // Deleted later: the control whose change started this rebuild may still be on the stack.
        content_->hide();
        content_->deleteLater();
        // Counts replacements only, so the value is 0 after opening and 1 after the first swap.
        ++rebuilds_;
    }
    content_ = content;
    scroll_ = scroll;
    layout_->addWidget(content_, 1);
    content_->show();
    // A scroll bar limits a value to its current range, so this comes after show(), when the new
    // content has been laid out. If the content became shorter, the position ends at the new
    // maximum.
    scroll_->verticalScrollBar()->setValue(scrollValue);
    if (!focusName.isEmpty()) {
        if (QWidget* again = content_->findChild<QWidget*>(focusName)) {
            again->setFocus(Qt::OtherFocusReason);
        } else {
            // The control no longer exists in the new content. The panel takes the focus itself,
            // so the keyboard stays in the window.
            setFocus(Qt::OtherFocusReason);
        }
    }
    // The new content may want another height, so the size hint has to be asked for again.
    updateGeometry();
    // A reset brings the default position back when nothing was dragged in this opening.
    if (parentWidget()) move(shownPosition(areaSize()));
    // paintEvent() reads the colours directly, so a changed colour scheme shows in the frame only
    // after a repaint.
    update();
}

QWidget* SettingsDialog::buildTabBar(const CvStrings& strings, QWidget* parent) {
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("SettingsTabBar"));
    auto* outer = new QVBoxLayout(bar);
    outer->setContentsMargins(kSettingsPadding, 0, kSettingsPadding, 0);
    outer->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The order must match the cases in buildBody(), because the loop index is both the title's
    // place and the tab index.
    const QString titles[] = {strings.settingsTabGeneral(), strings.settingsTabPrint(),
                              strings.settingsTabAppearance(), strings.settingsTabAudio()};
    for (int i = 0; i < 4; ++i) {
        // The click handler ends in rebuild(), which replaces this very button; deleting the old
        // content later is what lets the handler return.
        auto* button = new SettingsHoverButton(
            SettingsHoverButton::Kind::tab, titles[i], [this, i] { setTabIndex(i); }, i == tabIndex_, bar);
        button->setObjectName(QStringLiteral("SettingsTab%1").arg(i));
        row->addWidget(button);
    }
    row->addStretch(1);
    outer->addLayout(row);
    auto* line = new QWidget(bar);
    line->setFixedHeight(1);
    // A plain QWidget paints no background by itself; without the fill the line would be
    // invisible.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, CvColors::borderMid());
    line->setPalette(palette);
    outer->addWidget(line);
    return bar;
}

QWidget* SettingsDialog::buildBody(const SettingsTabContext& context) {
    QWidget* tab = nullptr;
    switch (tabIndex_) {
    case 0:
        tab = buildGeneralTab(context);
        break;
    case 1:
        tab = buildPrintTab(context);
        break;
    case 2:
        tab = buildAppearanceTab(context);
        break;
    case 3:
        tab = buildAudioTab(context);
        break;
    // An index outside 0 to 3 leaves `tab` null, and the body then holds nothing but the stretch.
    default:
        break;
    }
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("SettingsBody"));
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(kSettingsPadding, 16, kSettingsPadding, 16);
    v->setSpacing(0);
    if (tab) {
        tab->setParent(body);
        v->addWidget(tab);
    }
    // Keeps the tab at the top when the viewport is taller than its content.
    v->addStretch(1);
    return body;
}

QWidget* SettingsDialog::buildButtonRow(const CvStrings& strings, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("SettingsButtonRow"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(kSettingsPadding, 12, kSettingsPadding, 16);
    auto* reset = new CvDialogButton(
        strings.settingsReset(), [this] { confirmReset(); }, false, row);
    reset->setObjectName(QStringLiteral("SettingsReset"));
    h->addWidget(reset);
    h->addStretch(1);
    auto* close = new CvDialogButton(strings.reverbClose(), close_, true, row);
    close->setObjectName(QStringLiteral("SettingsClose"));
    h->addWidget(close);
    return row;
}

// The step is added to the position as shown, which is already limited to the area. Pushing on
// against an edge therefore builds up no excess that must first be dragged back. Nothing is saved
// here, so a drag causes no rebuild until it ends.
void SettingsDialog::panUpdate(QPointF delta) {
    const QSize area = areaSize();
    dragged_ = clampSettingsPanelPosition(QPointF(shownPosition(area)) + delta, area);
    move(shownPosition(area));
    // The room below the panel changed with its top.
    updateGeometry();
}

// Saves once per drag. A press without any movement in this opening leaves dragged_ empty and
// writes nothing. The flags are cleared first because saving can set off a rebuild.
void SettingsDialog::panEnd() {
    dragging_ = false;
    grip_->setDragging(false);
    if (dragged_) services_.settings->controllerOf().setSettingsDialogPosition(*dragged_);
}

void SettingsDialog::confirmReset() {
    const CvStrings strings = CvStrings::of(*services_.settings);
    AppSettingsController* controller = &services_.settings->controllerOf();
    CompactQuestion::ask(this, {}, strings.settingsResetConfirm(),
                         {strings.lyricsFlyoutCancel(), strings.settingsResetConfirmAction()}, false)
        .then(this, [controller](const std::optional<int>& answer) {
            // The answer is the index of the button: 0 is cancel, 1 is reset. An empty answer does
            // not equal 1 either, so only the explicit choice resets.
            if (answer == 1) controller->resetToDefaults();
        });
}

void SettingsDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(CvColors::borderMid(), 1));
    p.setBrush(CvColors::panelBg());
    // The one-pixel pen is centred on the path, so half a pixel of inset keeps it inside the
    // widget: at a width of 400 the path runs from 0.5 to 399.5 and the line covers 0 to 400.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

// ---------------------------------------------------------------------------------------------

AsyncResult<Done> showSettingsDialog(QWidget* context, SettingsDialogServices services,
                                     SettingsDialogOptions options) {
    AsyncCompleter<Done> closed;
    ModalHost* host = ModalHost::of(context);
    // The result is completed here too, so a caller waiting for it goes on even though no window
    // appears.
    if (!host || !services.settings) {
        closed.complete(Done{});
        return closed.result();
    }
    // Taken before the window opens, since changes are saved at once and the old value could not
    // be found afterwards.
    const NoteInputScheme schemeAtOpening = services.settings->controllerOf().settings().noteInputScheme;
    // Shared by the placing function and the builder: the first may ask before the second has made
    // the panel and then gets the origin. The inner QPointer turns null when the panel is
    // destroyed.
    auto dialog = std::make_shared<QPointer<SettingsDialog>>();
    ModalOptions modal;
    modal.name = QStringLiteral("SettingsLayer");
    modal.frameRadius.reset(); // the panel draws its own frame and shadow
    modal.place = [dialog](QSize area, QSize) { return *dialog ? (*dialog)->shownPosition(area) : QPoint(); };
    // The opening widget may be destroyed while the window is up. Only the status message is then
    // left out; the result still completes.
    QPointer<QWidget> opener(context);
    QWidget* area = host->area();
    showModal<bool>(
        context,
        [=](const ModalReply<bool>& reply) -> QWidget* {
            auto close = [reply] {
                // Whatever holds the focus lets go first, so an open edit ends before the window.
                if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
                reply.dismiss();
            };
            auto* panel = new SettingsDialog(services, options, area, close);
            *dialog = panel;
            // Enter takes the same path as the Close button, including the release of the focus.
            reply.onEnter(close);
            return panel;
        },
        std::move(modal))
        .then([=](const std::optional<bool>&) mutable {
            // After closing: a changed note-input scheme is named in the status overlay.
            if (opener) {
                const AppSettingsScope& scope = *services.settings;
                const NoteInputScheme now = scope.controllerOf().settings().noteInputScheme;
                StatusOverlayController* status = StatusOverlayScope::maybeOf(services.status);
                // Only the schemes at opening and at closing are compared, so switching away and
                // back again gives no message.
                if (now != schemeAtOpening && status)
                    status->show(CvStrings::live(scope,
                                                 [now](const CvStrings& t) {
                                                     return t.noteInputSchemeChangedPrefix() +
                                                            noteInputSchemeName(now);
                                                 }),
                                 false, kSchemeMessageDuration);
            }
            // Last on purpose: whoever waits for the result finds the status message already
            // shown.
            closed.complete(Done{});
        });
    return closed.result();
}

} // namespace cv
