/*
 * Asks at start how the sheet should look and hands back the picked view together with the "don't
 * ask again" flag. The panel is built inside the callback given to showModal, so its texts are
 * read from the settings when the question opens and not when it is requested. Three tiles share
 * one flag row: a click on a tile reads the flag at that moment and answers with both values.
 * Ticking the row alone answers nothing, and nothing here writes to the settings; acting on the
 * answer is up to the caller.
 */
#include "dialogs/start_view_dialog.h"

#include "i18n/cv_strings.h"
#include "settings/app_settings_scope.h"
#include "theme/cv_colors.h"
#include "theme/cv_text_style.h"
#include "widgets/modal_host.h"
#include "widgets/settings_kit.h"
#include "widgets/tap_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace cv {

namespace {

constexpr int kStartViewMaxWidth = 440;
constexpr int kStartViewPadding = 20;

// Shared by the tiles, the row and the panel. The weight is a plain int, so 600 and
// QFont::DemiBold mean the same here. The colour goes through the style sheet as #AARRGGBB, which
// keeps its alpha.
QLabel* startViewTextLabel(const QString& text, double size, int weight, const QColor& color,
                           QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = CvTextStyles::uiFont(size);
    font.setWeight(static_cast<QFont::Weight>(weight));
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    label->setWordWrap(true);
    // Lets the pointer through to the widget below. Without it a label would take the clicks meant
    // for its tile or row.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// One choice: title over hint in a rounded box that lights up under the pointer.
class ChoiceTile : public TapTile {
  public:
    // The tile draws its own box and leaves the click to TapTile, which is given the action. A
    // muted tile differs in its title colour alone; it can be picked like the others.
    ChoiceTile(const QString& title, const QString& hint, bool muted, std::function<void()> action,
               QWidget* parent)
        : TapTile(std::move(action), parent) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 9, 12, 9);
        column->setSpacing(2);
        column->addWidget(startViewTextLabel(title, 13, QFont::DemiBold,
                                             muted ? CvColors::textSecondary() : CvColors::text(), this));
        column->addWidget(startViewTextLabel(hint, 11, QFont::Normal, CvColors::textTertiary(), this));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen is centred on its path, so the box is inset by half the line width to keep the
        // stroke inside the widget. Under the pointer the line is 1.4 wide and the inset 0.7;
        // otherwise they are 1.0 and 0.5.
        const double line = hovered() ? 1.4 : 1.0;
        const QRectF box = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
        p.setPen(QPen(hovered() ? CvColors::accent() : CvColors::borderMid(), line));
        p.setBrush(hovered() ? CvColors::accentLight() : QColor(Qt::transparent));
        p.drawRoundedRect(box, 5, 5);
    }
};

// The "don't ask again" row: the box sets the flag, a click elsewhere on the row flips it.
class DontAskRow : public QWidget {
  public:
    DontAskRow(const QString& label, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("StartViewDontAsk"));
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        box_ = new SettingsCheckBox(false, {}, this);
        box_->setObjectName(QStringLiteral("StartViewDontAskBox"));
        box_->setFixedSize(22, 22);
        auto* text = startViewTextLabel(label, 11, QFont::Normal, CvColors::textSecondary(), this);
        text->setObjectName(QStringLiteral("StartViewDontAskLabel"));
        row->addWidget(box_, 0, Qt::AlignTop);
        row->addWidget(text, 1);
    }
    // The check box is the single store of the flag, so a click on the box and a click on the row
    // cannot disagree.
    bool flag() const { return box_->isChecked(); }

  protected:
    // Flips on release and only if the pointer is still inside the row, so dragging off before
    // letting go cancels the click.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            box_->setChecked(!box_->isChecked());
    }

  private:
    SettingsCheckBox* box_;
};

} // namespace

AsyncResult<std::optional<StartViewChoice>> showStartViewDialog(QWidget* context,
                                                                const AppSettingsScope& settings) {
    struct Tile {
        QString title, hint;
        StartView view;
        bool muted;
        const char* name;
    };
    ModalOptions options;
    options.dismissible = false;
    // An earlier question (the language at the first start) is answered first.
    options.queue = ModalQueue::wait;
    options.frameRadius = 8;
    options.name = QStringLiteral("StartView");
    // The callback keeps this pointer and may run much later, while the question waits its turn.
    // The settings must therefore outlive the wait.
    const AppSettingsScope* scope = &settings;
    return showModal<StartViewChoice>(
        context,
        [scope](const ModalReply<StartViewChoice>& reply) -> QWidget* {
            const CvStrings strings = CvStrings::of(*scope);
            const std::vector<Tile> tiles{
                {strings.startViewChart(), strings.startViewChartHint(), StartView::chart, false,
                 "StartViewChart"},
                {strings.settingsSectionNotesChords(), strings.startViewNotesHint(), StartView::notes, false,
                 "StartViewNotes"},
                {strings.startViewLastUsed(), strings.startViewLastUsedHint(), StartView::lastUsed, true,
                 "StartViewLastUsed"},
            };
            const QString heading = strings.startViewDialogTitle();
            const QString hint = strings.startViewHint();
            const QString dontAsk = strings.startViewDontAskAgain();
            auto* panel = new QWidget;
            panel->setObjectName(QStringLiteral("StartViewPanel"));
            // Equal maximum and minimum pin the width at 440. Less the padding of 20 on both
            // sides, that leaves 400 for the wrapped texts.
            panel->setMaximumWidth(kStartViewMaxWidth);
            panel->setMinimumWidth(kStartViewMaxWidth);
            auto* layout = new QVBoxLayout(panel);
            layout->setContentsMargins(kStartViewPadding, kStartViewPadding, kStartViewPadding,
                                       kStartViewPadding);
            layout->setSpacing(0);
            auto* title = startViewTextLabel(heading, 15, 600, CvColors::text(), panel);
            title->setObjectName(QStringLiteral("StartViewHeading"));
            layout->addWidget(title);
            layout->addSpacing(4);
            layout->addWidget(startViewTextLabel(hint, 12, QFont::Normal, CvColors::textSecondary(), panel));
            layout->addSpacing(14);

            // Created before the tiles because their actions capture it, yet added to the layout
            // after them so that it stands at the bottom.
            auto* row = new DontAskRow(dontAsk, panel);
            for (size_t i = 0; i < tiles.size(); ++i) {
                const Tile& t = tiles[i];
                auto* tile = new ChoiceTile(
                    t.title, t.hint, t.muted,
                    [reply, row, view = t.view] {
                        // The flag is read at the click. Reading it while the panel is built would
                        // always give the initial false.
                        reply.answer(StartViewChoice{view, row->flag()});
                    },
                    panel);
                tile->setObjectName(QLatin1String(t.name));
                // Space goes between tiles and not above the first, so three tiles get two gaps.
                if (i > 0) layout->addSpacing(8);
                layout->addWidget(tile);
            }
            layout->addSpacing(14);
            layout->addWidget(row);
            return panel;
        },
        options);
}

} // namespace cv
