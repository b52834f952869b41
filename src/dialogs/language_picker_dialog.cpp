/*
 * Builds the language question as a modal panel with one clickable row per language. A click runs
 * the row's action, which stores the choice through the settings controller and then answers the
 * modal; that in turn completes the result given to the caller. The chosen language travels
 * through the settings, not through that result.
 */
#include "dialogs/language_picker_dialog.h"

#include "settings/app_settings_controller.h"
#include "theme/cv_colors.h"
#include "theme/cv_text_style.h"
#include "widgets/modal_host.h"
#include "widgets/small_controls.h"
#include "widgets/tap_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace cv {

namespace {

// Set as both minimum and maximum width, so the panel is fixed at 360; less the padding of 20 on
// both sides, 320 remain for the rows.
constexpr int kPickerMaxWidth = 360;
constexpr int kPickerPadding = 20;

QLabel* pickerTextLabel(const QString& text, double size, int weight, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = CvTextStyles::uiFont(size);
    font.setWeight(static_cast<QFont::Weight>(weight));
    label->setFont(font);
    // The name includes the alpha channel; the plain "#rrggbb" form would turn a translucent
    // colour opaque.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    // Lets a click on the text through to the row beneath, which would otherwise not receive it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// One language: its flag and its own name, the whole row a button.
class LanguageRow : public TapTile {
  public:
    LanguageRow(AppLanguage language, const QString& name, std::function<void()> action, QWidget* parent)
        : TapTile(std::move(action), parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(10);
        auto* flag = new LanguageFlag(language, LanguageFlag::flagFor(language), 18, this);
        flag->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(flag);
        // The stretch gives the name the rest of the width, so the flag stays at the left.
        row->addWidget(pickerTextLabel(name, 13, QFont::Normal, CvColors::text(), this), 1);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(hovered() ? CvColors::accentBorder() : CvColors::borderMid(), 1));
        p.setBrush(hovered() ? CvColors::overlay(0.06) : QColor(Qt::transparent));
        // The pen is one pixel wide and centred on the outline, so the inset of half a pixel keeps
        // the border on whole pixels and inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
};

} // namespace

AsyncResult<Done> showLanguagePickerDialog(QWidget* context, AppSettingsController& controller) {
    struct Row {
        AppLanguage language;
        QString name;
        const char* objectName;
    };
    const std::vector<Row> rows{
        {AppLanguage::de, QStringLiteral("Deutsch"), "LanguageRowDe"},
        {AppLanguage::en, QStringLiteral("English"), "LanguageRowEn"},
        {AppLanguage::es, QStringLiteral("Español"), "LanguageRowEs"},
        {AppLanguage::it, QStringLiteral("Italiano"), "LanguageRowIt"},
    };
    ModalOptions options;
    options.dismissible = false;
    options.frameRadius = 8;
    options.name = QStringLiteral("LanguagePicker");
    // The row actions run long after this function has returned. They therefore hold a guarded
    // pointer, which becomes null if the controller is destroyed while the question is open; a row
    // then just closes it.
    QPointer<AppSettingsController> settings(&controller);
    // The callback below completes its own copy of this completer, while the caller gets the
    // result of the local one; this relies on copies sharing one state.
    AsyncCompleter<Done> closed;
    showModal<AppLanguage>(
        context,
        [rows, settings](const ModalReply<AppLanguage>& reply) -> QWidget* {
            auto* panel = new QWidget;
            panel->setObjectName(QStringLiteral("LanguagePickerPanel"));
            panel->setMaximumWidth(kPickerMaxWidth);
            panel->setMinimumWidth(kPickerMaxWidth);
            auto* layout = new QVBoxLayout(panel);
            layout->setContentsMargins(kPickerPadding, kPickerPadding, kPickerPadding, kPickerPadding);
            // The gaps differ, so they are added by hand: 4 below the title, 16 above the rows and
            // 8 between two rows.
            layout->setSpacing(0);
            // The same two languages whatever language is in force.
            layout->addWidget(pickerTextLabel(QStringLiteral("Sprache · Language"), 16, QFont::DemiBold,
                                              CvColors::text(), panel));
            layout->addSpacing(4);
            layout->addWidget(pickerTextLabel(QStringLiteral("Sprache wählen · Choose your language"), 12,
                                              QFont::Normal, CvColors::textSecondary(), panel));
            layout->addSpacing(16);
            for (size_t i = 0; i < rows.size(); ++i) {
                if (i > 0) layout->addSpacing(8);
                // The action captures its language by value, as the loop variable is gone by the
                // time of the click.
                auto* row = new LanguageRow(
                    rows[i].language, rows[i].name,
                    [reply, settings, language = rows[i].language] {
                        // The language and the asked flag change together, in one store of the
                        // preferences, before the question closes: what opens next speaks it.
                        if (settings) settings->markLanguagePrompted(language);
                        reply.answer(language);
                    },
                    panel);
                row->setObjectName(QLatin1String(rows[i].objectName));
                layout->addWidget(row);
            }
            return panel;
        },
        options)
        .then([closed](const std::optional<AppLanguage>&) mutable { closed.complete(Done{}); });
    // Carries no language: by the time it completes after a click, the choice is already in the
    // settings.
    return closed.result();
}

} // namespace cv
