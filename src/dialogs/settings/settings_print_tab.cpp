// The Print tab: the look of the active document's print preview and title and composer in print.
#include "buses/view_flags.h"
#include "dialogs/settings/settings_tabs.h"
#include "i18n/cv_strings.h"
#include "settings/app_settings_controller.h"
#include "widgets/settings_kit.h"

#include <QPointer>
#include <QVBoxLayout>

namespace cv {

namespace {

// The look the drop-down shows: the tab's look, or while the preview is off the look it returns
// to when switched on (the last one used).
PrintModeVariant shownVariant(const PrintModeController& printMode) {
    return printMode.variant() == PrintModeVariant::off ? printMode.lastVariant() : printMode.variant();
}

// Follows the controller while it is shown; choosing an entry switches the preview on in that look.
QWidget* printVariantDropdown(const CvStrings& t, PrintModeController* printMode) {
    QComboBox* combo = settingsChoice<PrintModeVariant>(
        {{t.settingsPrintVariantFormal(), PrintModeVariant::formal},
         {t.settingsPrintVariantHandwritten(), PrintModeVariant::handwritten}},
        shownVariant(*printMode), [printMode](const PrintModeVariant& v) { printMode->setVariant(v); });
    combo->setObjectName(QStringLiteral("printVariant"));
    QPointer<PrintModeController> controller(printMode);
    QObject::connect(printMode, &RequestBus::changed, combo, [combo, controller] {
        if (controller) combo->setCurrentIndex(shownVariant(*controller) == PrintModeVariant::formal ? 0 : 1);
    });
    return combo;
}

} // namespace

QWidget* buildPrintTab(const SettingsTabContext& context) {
    const CvStrings& t = context.strings;
    AppSettingsController* c = &context.controller;
    SettingsColumn column(QStringLiteral("PrintTab"));
    if (context.options.printMode)
        column.row(settingsRow(QStringLiteral("rowPrintVariant"), t.settingsPrintVariant(),
                               t.settingsPrintVariantHint(),
                               printVariantDropdown(t, context.options.printMode), nullptr));
    auto* box = new SettingsCheckBox(context.settings.showTitleAndComposerInPrint,
                                     [c](bool v) { c->setShowTitleAndComposerInPrint(v); });
    box->setObjectName(QStringLiteral("titleComposer"));
    column.row(settingsRow(QStringLiteral("rowTitleComposer"), t.settingsPrintTitleComposer(),
                           t.settingsPrintTitleComposerHint(), box, nullptr));
    return column.widget();
}

} // namespace cv
