/*
 * Builds and runs the window's menu bar. Each trigger holds a function that makes its entries from
 * the bar's current inputs, so setInputs can swap the tab's objects without touching the triggers.
 * Opening a trigger records it in the bar's registry and shows a popup; hovering over the popup's
 * barrier goes back through the registry, which closes that menu and opens the one under the
 * pointer. A choice runs once the popup has reported its result, and afterwards the keyboard focus
 * may be released. Song info changes lead to refreshTexts, which renews titles, song title and
 * saved hint.
 */
#include "shell/menu_bar.h"

#include "buses/edit_request_buses.h"
#include "buses/preset_bus.h"
#include "buses/recent_files_controller.h"
#include "buses/song_info_bus.h"
#include "buses/view_flags.h"
#include "dialogs/help/help_controller.h"
#include "i18n/cv_strings.h"
#include "settings/app_settings_scope.h"
#include "theme/cv_colors.h"
#include "theme/cv_surface.h"
#include "theme/cv_text_style.h"
#include "widgets/modal_host.h"
#include "widgets/tap_tile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace cv {

namespace {

constexpr int kTriggerPadding = 10;
constexpr double kTitleSize = 12;
constexpr char kTitlePrefix[] = "Click → ";

QFont uiFont(double px, int weight = QFont::Normal) {
    QFont f = CvTextStyles::uiFont(px);
    f.setWeight(QFont::Weight(weight));
    return f;
}

// The header line of a popup: the Bar menu's selection hint.
class MenuHintHeader : public QLabel {
  public:
    explicit MenuHintHeader(const QString& text) : QLabel(text) {
        setObjectName(QStringLiteral("MenuHintHeader"));
        setFont(uiFont(11));
        setContentsMargins(12, 6, 12, 4);
        setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(CvColors::text().name()));
    }
};

// One button of the transposition stepper: 24 px square, thin border, its sign centred.
class StepButton : public QAbstractButton {
  public:
    StepButton(const QString& text, std::function<void()> action, QWidget* parent) : QAbstractButton(parent) {
        setText(text);
        setFixedSize(24, 24);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        connect(this, &QAbstractButton::clicked, this, [action] { action(); });
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(CvColors::borderMid(), 1));
        p.setBrush(Qt::NoBrush);
        // A 1 px pen is centred on its path, so the half pixel inset puts the border on whole
        // pixels: in a 24 px button the path runs from 0.5 to 23.5.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        p.setPen(CvColors::text());
        p.setFont(uiFont(14));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The transposition menu's header: "Transpose song + own notes", − and +. A tap posts one step and
// leaves the menu open.
QWidget* transposeStepper(const QString& label, TransposeBus* bus) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("TransposeMenuStepper"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(6);
    auto* text = new QLabel(label, row);
    text->setFont(uiFont(11));
    text->setStyleSheet(QStringLiteral("color: %1;").arg(CvColors::textSecondary().name()));
    layout->addWidget(text, 1);
    // Held weakly, since the menu can still be open when the bus goes; a tap then does nothing.
    QPointer<TransposeBus> target(bus);
    auto* minus = new StepButton(
        QStringLiteral("−"),
        [target] {
            if (target) target->requestTransposeBy(-1);
        },
        row);
    minus->setObjectName(QStringLiteral("TransposeStepMinus"));
    auto* plus = new StepButton(
        QStringLiteral("+"),
        [target] {
            if (target) target->requestTransposeBy(1);
        },
        row);
    plus->setObjectName(QStringLiteral("TransposeStepPlus"));
    layout->addWidget(minus);
    layout->addWidget(plus);
    return row;
}

// "?": help mode on and off, in the accent colours while it is on.
class HelpTrigger : public TapTile {
  public:
    // The tap action looks at help_ when the tap comes, so a controller set later needs no new
    // action, and without one the tap does nothing.
    explicit HelpTrigger(QWidget* parent)
        : TapTile(
              [this] {
                  if (help_) help_->toggle();
              },
              parent) {
        setObjectName(QStringLiteral("MenuHelpTrigger"));
        setFixedWidth(28);
    }
    void setController(HelpController* help) {
        // A null controller goes on even if help_ already reads null: the QPointer empties itself
        // when its controller is destroyed, and the button must still be repainted without the
        // accent colours.
        if (help == help_ && help) return; // every tab switch hands the same one over
        disconnect(listener_);
        help_ = help;
        if (help) listener_ = connect(help, &RequestBus::changed, this, [this] { update(); });
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const bool on = help_ && help_->active();
        if (on || hovered()) p.fillRect(rect(), CvColors::accentLight());
        p.setPen(on ? CvColors::accent() : hovered() ? CvColors::text() : CvColors::textSecondary());
        p.setFont(uiFont(12, QFont::Bold));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("?"));
    }

  private:
    QPointer<HelpController> help_;
    QMetaObject::Connection listener_;
};

// "Click → " and the song's title (": composer" when there is one); a click opens the song header.
class TitleLabel : public TapTile {
  public:
    explicit TitleLabel(QWidget* parent)
        : TapTile(
              [this] {
                  if (bus_) bus_->requestEdit();
              },
              parent) {
        setObjectName(QStringLiteral("MenuTitleLabel"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setBus(SongInfoBus* bus) {
        bus_ = bus;
        refresh();
    }
    // Repaints when the text changed.
    void refresh() {
        const QString now = text();
        if (now == shown_) return;
        shown_ = now;
        update();
    }
    QString text() const {
        if (!bus_) return {};
        return bus_->composer().isEmpty() ? bus_->title()
                                          : bus_->title() + QStringLiteral(": ") + bus_->composer();
    }
    // With no minimum width the label can shrink in a narrow window; paintEvent then cuts the
    // title with an ellipsis.
    QSize minimumSizeHint() const override { return {0, CvMenuBar::kHeight}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The prefix holds an arrow outside ASCII, so its bytes are read as UTF-8.
        const QString prefix = QString::fromUtf8(kTitlePrefix);
        const QFont small = uiFont(kTitleSize - 2);
        const QFont main = uiFont(kTitleSize);
        const QFontMetricsF ms(small);
        const QFontMetricsF mm(main);
        // The room left for the title after 8 px at either side and the prefix: 300 px wide with a
        // 40 px prefix leaves 244. The lower bound keeps a very narrow label from asking for a
        // negative width.
        const double available = std::max(0.0, width() - 16.0 - ms.horizontalAdvance(prefix));
        const QString shown = mm.elidedText(text(), Qt::ElideRight, available);
        const double total = ms.horizontalAdvance(prefix) + mm.horizontalAdvance(shown);
        // Prefix and title are centred as one piece, but start no further left than 8 px. At 300
        // px, a total of 100 starts at 100, and a title that fills its room makes the total 284
        // and starts at 8.
        const double x = std::max(8.0, (width() - total) / 2);
        // Centres the main font's ascent and descent in the height: 24 px with ascent 11 and
        // descent 3 gives 16, so the text spans 5 to 19. The smaller prefix sits on the same
        // baseline.
        const double baseline = (height() + mm.ascent() - mm.descent()) / 2;
        p.setFont(small);
        p.setPen(hovered() ? CvColors::accent() : CvColors::textTertiary());
        p.drawText(QPointF(x, baseline), prefix);
        p.setFont(main);
        p.setPen(hovered() ? CvColors::accent() : CvColors::text());
        p.drawText(QPointF(x + ms.horizontalAdvance(prefix), baseline), shown);
    }

  private:
    QPointer<SongInfoBus> bus_;
    QString shown_; // the text last asked to be painted
};

} // namespace

// --- registry ---

void MenuLeiste::anmelden(MenuTrigger* trigger) {
    triggers_.emplace_back(trigger);
}

void MenuLeiste::abmelden(MenuTrigger* trigger) {
    // The trigger's destructor calls this while the pointer is still valid; entries that have gone
    // null are swept out along with it.
    std::erase_if(triggers_, [trigger](const QPointer<MenuTrigger>& t) { return !t || t == trigger; });
    if (offen_ == trigger) offen_ = nullptr;
}

void MenuLeiste::nichtMehrOffen(MenuTrigger* trigger) {
    // The comparison matters when switching menus: the old popup's result can arrive after the
    // next trigger has been recorded as open, and must not clear that record.
    if (offen_ == trigger) offen_ = nullptr;
}

// Switches menus under the pointer. Nothing happens while no menu is open, over the open trigger
// itself, or where no visible trigger of this window lies; the first trigger hit wins.
void MenuLeiste::ueberfahren(QWidget* window, QPoint position) {
    MenuTrigger* open = offen_;
    if (!open || !window) return;
    for (const QPointer<MenuTrigger>& t : triggers_) {
        if (!t || t == open || !t->isVisible() || t->window() != window) continue;
        // Left and top edges inside, right and bottom edges outside.
        const QRect box(t->mapTo(window, QPoint(0, 0)), t->size());
        if (!box.contains(position)) continue;
        // Closing runs the popup's code, so the next trigger is held weakly across it. It opens
        // after the old menu is told to close.
        QPointer<MenuTrigger> next(t);
        open->schliessen();
        if (next) next->open();
        return;
    }
}

// --- trigger ---

MenuTrigger::MenuTrigger(MenuLeiste& leiste, const QString& title, std::function<MenuContent()> content,
                         QWidget* parent)
    : TapTile([this] { open(); }, parent), leiste_(leiste), title_(title), content_(std::move(content)) {
    setFixedHeight(CvMenuBar::kHeight);
    // The registry is kept by reference and must outlive the trigger, which signs off in its
    // destructor.
    leiste_.anmelden(this);
}

MenuTrigger::~MenuTrigger() {
    leiste_.abmelden(this);
}

void MenuTrigger::setTitle(const QString& title) {
    if (title == title_) return;
    title_ = title;
    // The width follows from the title through sizeHint, so the layout has to ask again.
    updateGeometry();
    update();
}

QSize MenuTrigger::sizeHint() const {
    const QFontMetrics m(uiFont(12));
    // A title 40 px wide gives a trigger of 60 px, 10 px on each side.
    return {m.horizontalAdvance(title_) + 2 * kTriggerPadding, CvMenuBar::kHeight};
}

void MenuTrigger::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The entries are made anew at each paint, so the content function must stay cheap and free of
    // side effects. A trigger without entries does not light up under the pointer.
    const bool enabled = !content().entries.empty();
    const bool lit = enabled && hovered();
    if (lit) p.fillRect(rect(), CvColors::accentLight());
    p.setPen(lit ? CvColors::text() : CvColors::textSecondary());
    p.setFont(uiFont(12));
    p.drawText(rect(), Qt::AlignCenter, title_);
}

void MenuTrigger::enterEvent(QEnterEvent* e) {
    // A menu without entries is no button.
    setCursor(content().entries.empty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // The signal follows the base class's handling, so that listeners run after it.
    TapTile::enterEvent(e);
    emit hoveredChanged();
}

void MenuTrigger::leaveEvent(QEvent* e) {
    TapTile::leaveEvent(e);
    emit hoveredChanged();
}

// Shows the popup and returns at once; the rest happens in the callbacks below, each of which
// checks that the trigger still exists. A menu without entries or a hidden trigger opens nothing.
void MenuTrigger::open() {
    MenuContent c = content();
    if (c.entries.empty() || !isVisible()) return;
    // The trigger's lower left corner in window coordinates, the same system the hover positions
    // use.
    const QPointF anchor = mapTo(window(), QPointF(0, height()));
    // Recorded before the popup shows, because ueberfahren does nothing until the registry knows
    // which menu is open.
    leiste_.setOffen(this);
    CvPopupOptions<int> options;
    // A header view takes precedence over a hint; with neither, the popup has entries alone.
    if (c.header) {
        options.headerBuilder = [h = c.header](auto, auto) { return h(); };
    } else if (c.hint) {
        options.headerBuilder = [text = *c.hint](auto, auto) -> QWidget* { return new MenuHintHeader(text); };
    }
    QPointer<MenuTrigger> self(this);
    // The popup hands over its close function here. Until then isMenuOpen is false and schliessen
    // has no effect.
    options.onReady = [self](std::function<void()> close) {
        if (self) self->close_ = std::move(close);
    };
    QPointer<QWidget> win(window());
    MenuLeiste* leiste = &leiste_;
    options.onBarrierHover = [self, win, leiste](QPoint position) {
        if (self) leiste->ueberfahren(win, position);
    };
    // The popup and the later choice share this one list, so the chosen value still means the
    // entry that was shown, even if content() would answer differently by then.
    const std::vector<MenuEntry> entries = std::move(c.entries);
    CvPopupMenu::show<int>(this, menuPopupEntries(entries), anchor, CvSurface::chrome(), options)
        .then(this, [self, entries](const std::optional<int>& value) {
            if (!self) return;
            // The trigger counts as closed before the choice runs, so its action may open another
            // menu. A popup that ended without a choice passes here too and stops below.
            self->close_ = {};
            self->leiste_.nichtMehrOffen(self);
            if (!value) return;
            // The choice runs with the focus where the menu found it: a dialog it opens hands the
            // focus back there when it closes. The focus is released after the choice, unless
            // what the choice opened has taken it.
            const QPointer<QWidget> before = QApplication::focusWidget();
            // The action may destroy the trigger, which is why self is checked again afterwards.
            runMenuValue(entries, *value);
            // If nothing had the focus, or it has moved since, there is nothing to release. An
            // open modal also keeps things as they are, even when the focus has not moved yet.
            if (!self || !before || QApplication::focusWidget() != before) return;
            if (ModalHost::isModalOpen(self) || !self->releaseFocus_) return;
            self->releaseFocus_();
        });
}

void MenuTrigger::schliessen() {
    // The function is taken out of close_ before it is called, so a second call, even from within
    // the first, does nothing.
    if (auto close = std::exchange(close_, {})) close();
}

// Picks header and hint by the same rule as open(), so the picture matches the real menu; changes
// to that rule belong in both places.
QWidget* MenuTrigger::tutorialMenu() const {
    MenuContent c = content();
    if (c.entries.empty()) return nullptr;
    std::function<QWidget*(std::function<void(const int&)>, std::function<void()>)> header;
    if (c.header) {
        header = [h = c.header](auto, auto) { return h(); };
    } else if (c.hint) {
        header = [text = *c.hint](auto, auto) -> QWidget* { return new MenuHintHeader(text); };
    }
    return CvPopupMenu::showcase<int>(menuPopupEntries(c.entries), header, CvSurface::chrome());
}

// --- bar ---

CvMenuBar::CvMenuBar(AppSettingsScope& settings, QWidget* parent) : QWidget(parent), settings_(settings) {
    setObjectName(QStringLiteral("CvMenuBar"));
    setFixedHeight(kHeight);
    setAttribute(Qt::WA_StyledBackground, false);
    auto* row = new QHBoxLayout(this);
    // The bottom pixel row is where paintEvent draws the border line.
    row->setContentsMargins(0, 0, 0, 1);
    row->setSpacing(0);
    // Fetched again whenever a menu's content is made, so no menu holds on to old texts.
    auto strings = [this] { return CvStrings::of(settings_); };
    // The order of the make calls fixes both the place in the row and the index in triggers_.
    // Titles start empty and are filled by refreshTexts at the end.
    auto make = [&](const char* name, std::function<MenuContent()> content) {
        auto* t = new MenuTrigger(leiste_, QString(), std::move(content), this);
        // The shell's own way of releasing the focus goes first; without one, whichever widget has
        // the focus loses it. inputs_ is read at the time of the call, so the latest inputs count.
        t->setReleaseFocus([this] {
            if (inputs_.releaseFocus) {
                inputs_.releaseFocus();
            } else if (QWidget* focus = QApplication::focusWidget()) {
                focus->clearFocus();
            }
        });
        t->setObjectName(QLatin1String(name));
        row->addWidget(t);
        triggers_.push_back(t);
    };
    make("menu.file", [this, strings] { return MenuContent{fileMenu(strings(), inputs_)}; });
    make("menu.transpose", [this, strings] {
        const CvStrings t = strings();
        MenuContent c{transposeMenu(t, inputs_)};
        // Without a transpose bus the menu has no stepper. The label is captured by value and the
        // bus weakly, as the header function may outlive both.
        if (inputs_.transpose)
            c.header = [label = t.menuTransposeStepper(), bus = QPointer<TransposeBus>(inputs_.transpose)] {
                return transposeStepper(label, bus);
            };
        return c;
    });
    make("menu.bar", [this, strings] {
        const CvStrings t = strings();
        MenuContent c{barMenu(t, inputs_)};
        // The hint appears when there is no selection flag at all or when it says that no bars are
        // selected.
        if (!inputs_.barsSelected || !inputs_.barsSelected->value()) c.hint = t.toolsMenuNeedsSelection();
        return c;
    });
    make("menu.tools", [this, strings] { return MenuContent{toolsMenu(strings(), inputs_)}; });
    make("menu.help", [this, strings] { return MenuContent{helpMenu(strings(), inputs_)}; });
    // These indexes, like those in refreshTexts, depend on the order of the make calls above.
    for (int i : {1, 2, 3})
        tourMarks_.push_back(new TutorialMark(triggers_[size_t(i)]->objectName(), triggers_[size_t(i)]));
    helpTrigger_ = new HelpTrigger(this);
    row->addWidget(helpTrigger_);
    titleLabel_ = new TitleLabel(this);
    // The stretch gives the title all spare width, which pushes the saved hint to the right end.
    row->addWidget(titleLabel_, 1);
    auto* saved = new QLabel(this);
    saved->setObjectName(QStringLiteral("MenuSavedHint"));
    saved->setFont(uiFont(10));
    saved->setContentsMargins(8, 0, 10, 0);
    savedHint_ = saved;
    row->addWidget(savedHint_);
    // Comes last, since it needs all five triggers, the title label and the saved hint.
    refreshTexts();
}

CvMenuBar::~CvMenuBar() {
    // The triggers sign off from the bar's registry, which goes before QWidget deletes its children.
    for (MenuTrigger* t : triggers_)
        delete t;
}

// inputs_ is replaced first, because everything after it, and each menu opened later, reads from
// there. Help controller and song info may be null.
void CvMenuBar::setInputs(MenuBarInputs inputs) {
    inputs_ = std::move(inputs);
    static_cast<HelpTrigger*>(helpTrigger_)->setController(inputs_.help);
    for (TutorialMark* mark : tourMarks_)
        mark->setController(inputs_.help);
    static_cast<TitleLabel*>(titleLabel_)->setBus(inputs_.songInfo);
    follow();
    refreshTexts();
}

// Drops the connections to the previous tab's song info before joining the new one, so changes in
// a tab that is no longer shown do not refresh the bar.
void CvMenuBar::follow() {
    for (const auto& c : std::as_const(listeners_))
        disconnect(c);
    listeners_.clear();
    if (inputs_.songInfo)
        listeners_ << connect(inputs_.songInfo, &RequestBus::changed, this, [this] { refreshTexts(); });
}

QString CvMenuBar::titleText() const {
    return static_cast<TitleLabel*>(titleLabel_)->text();
}

QString CvMenuBar::savedText() const {
    return static_cast<QLabel*>(savedHint_)->text();
}

void CvMenuBar::refreshTexts() {
    const CvStrings t = CvStrings::of(settings_, this, [this] { refreshTexts(); });
    triggers_[0]->setTitle(t.menuFile());
    triggers_[1]->setTitle(t.menuTransposition());
    triggers_[2]->setTitle(t.lyricsFlyoutBarLabel());
    triggers_[3]->setTitle(t.menuTools());
    triggers_[4]->setTitle(t.menuHelp());
    auto* saved = static_cast<QLabel*>(savedHint_);
    // Without song info the document counts as saved.
    const bool dirty = inputs_.songInfo && inputs_.songInfo->dirty();
    saved->setText(dirty ? t.saveStatusDirty() : t.saveStatusSaved());
    // Each bus change and tab switch comes here: only what shows something else repaints (a style
    // sheet set again polishes and repaints the hint, the bar's update repainted every trigger).
    const QString style =
        QStringLiteral("color: %1;")
            .arg((dirty ? CvColors::shortcutHint() : CvColors::textTertiary()).name(QColor::HexArgb));
    if (saved->styleSheet() != style) saved->setStyleSheet(style);
    // The label compares the text itself and repaints only on a difference.
    static_cast<TitleLabel*>(titleLabel_)->refresh();
}

void CvMenuBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), CvColors::barBg());
    // The border fills the lowest pixel row, y 23 at a height of 24, over the background just
    // painted.
    p.fillRect(QRect(0, height() - 1, width(), 1), CvColors::border());
}

} // namespace cv
