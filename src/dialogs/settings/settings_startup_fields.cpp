/*
 * Builds three compound controls for settings rows out of the values in the context. Each field is
 * a snapshot: a click goes to the settings controller or to a callback, and nothing here redraws
 * the widgets afterwards, so a new value shows once the field is built again. Folder and preset
 * choices answer later, in continuations that hold copies of the services and the target instead
 * of the field or the context. A cancelled dialog stores nothing.
 */
#include "dialogs/settings/settings_startup_fields.h"

#include "i18n/cv_strings.h"
#include "platform/file_dialogs.h"
#include "platform/file_names.h"
#include "platform/secure_bookmarks.h"
#include "settings/app_settings_controller.h"
#include "settings/preset_store.h"
#include "theme/cv_colors.h"
#include "widgets/settings_kit.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace cv {

namespace {

// One line cut with an ellipsis at `maxWidth`, right-aligned.
QLabel* cutLine(const QString& text, bool italicGrey, int maxWidth, const QString& name, QWidget* parent) {
    const CvTextStyle style{
        .color = italicGrey ? CvColors::textTertiary() : CvColors::text(), .size = 11, .italic = italicGrey};
    QLabel* label = settingsText(QString(), style, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Measured with the font of the style the label was made with, because the text is cut before
    // it is set: a QLabel does not shorten its text by itself. Another font here would cut too
    // early or too late.
    const QFontMetricsF metrics(style.font());
    const QString shown = metrics.elidedText(text, Qt::ElideRight, maxWidth);
    label->setText(shown);
    // The full text is offered as a tooltip only when something was cut; an empty tooltip shows
    // nothing.
    label->setToolTip(shown == text ? QString() : text);
    label->setMaximumWidth(maxWidth);
    return label;
}

// Gives no bookmark both when there is no bookmark service and when the service could not make
// one. Callers store the path either way.
std::optional<QString> bookmarkFor(const SettingsDialogServices& services, const QString& path) {
    return services.bookmarks ? services.bookmarks->create(path) : std::nullopt;
}

} // namespace

// Splitting keeps empty parts, so last() has an element even for an empty path. "/songs/Start.cvt"
// and "C:\songs\Start.cvt" both give "Start.cvt", which stripSongExt then shortens; a path that
// ends in a separator gives an empty name.
QString startPresetDisplayName(const QString& path) {
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    return stripSongExt(path.split(separators).last());
}

// The field is returned without a parent, so the caller has to put it into a layout or delete it.
// Its children do get the field as parent and go with it.
QWidget* folderField(const SettingsTabContext& context, FolderFieldInputs inputs, const QString& name) {
    const CvStrings& t = context.strings;
    auto* field = new QWidget;
    field->setObjectName(name);
    auto* v = new QVBoxLayout(field);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    // An empty path counts as none: the grey placeholder stands in its place, Reset is left out
    // and the dialog gets no start folder.
    const bool set = inputs.path && !inputs.path->isEmpty();
    v->addWidget(cutLine(set ? *inputs.path : inputs.emptyLabel, !set, 220, QStringLiteral("path"), field), 0,
                 Qt::AlignRight);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    if (set) {
        auto* reset = new SettingsHoverButton(SettingsHoverButton::Kind::mini, t.settingsProjectFolderReset(),
                                              inputs.onReset, false, field);
        reset->setObjectName(QStringLiteral("reset"));
        buttons->addWidget(reset);
    }
    // Copied, because the click and the dialog's answer come after this function has returned,
    // when the context reference may no longer be valid.
    const SettingsDialogServices services = context.services;
    // The start folder is fixed when the field is built; a later click does not read the settings
    // again.
    auto pick = [services, start = set ? inputs.path : std::nullopt, onPicked = inputs.onPicked] {
        if (!services.fileDialogs) return;
        services.fileDialogs->chooseFolder({.initialDirectory = start})
            .then([services, onPicked](const std::optional<QString>& chosen) {
                // An empty answer means that no folder was chosen, so onPicked runs only with a
                // real choice.
                if (!chosen) return;
                onPicked(*chosen, bookmarkFor(services, *chosen));
            });
    };
    auto* choose = new SettingsHoverButton(SettingsHoverButton::Kind::mini, t.settingsProjectFolderChoose(),
                                           pick, false, field);
    choose->setObjectName(QStringLiteral("choose"));
    buttons->addWidget(choose);
    v->addLayout(buttons);
    return field;
}

// Stacks the three start modes as radio rows. The line for choosing a preset stands between the
// second and the third, and only while the preset mode is in force, so a change of mode needs a
// rebuild to show or hide it.
QWidget* startupField(const SettingsTabContext& context) {
    const CvStrings& t = context.strings;
    const AppSettings& s = context.settings;
    AppSettingsController* controller = &context.controller;
    auto* field = new QWidget;
    field->setObjectName(QStringLiteral("startupField"));
    auto* v = new QVBoxLayout(field);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // This helper may capture by reference because it is called only inside this function. The
    // click handler it creates lives longer and therefore copies the controller pointer and the
    // mode.
    auto radio = [&](const QString& label, AppStartupMode mode, const QString& name) {
        auto* row = new SettingsRadioRow(
            label, s.startupMode == mode, [controller, mode] { controller->setStartupMode(mode); }, field);
        row->setObjectName(name);
        v->addWidget(row, 0, Qt::AlignRight);
    };
    radio(t.settingsStartupEmpty(), AppStartupMode::emptySheet, QStringLiteral("startupEmpty"));
    v->addSpacing(6);
    radio(t.settingsStartupPreset(), AppStartupMode::startPreset, QStringLiteral("startupPreset"));
    if (s.startupMode == AppStartupMode::startPreset) {
        v->addSpacing(4);
        auto* line = new QHBoxLayout;
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        // As with the folder, an empty stored path is treated like a missing one.
        const bool chosen = s.startPresetPath && !s.startPresetPath->isEmpty();
        line->addStretch(1);
        line->addWidget(
            cutLine(chosen ? startPresetDisplayName(*s.startPresetPath) : t.settingsStartupNoPreset(),
                    !chosen, 160, QStringLiteral("presetName"), field));
        const SettingsDialogServices services = context.services;
        // Folder and bookmark are copied out of the settings, as the reference to them must not be
        // used when the button is clicked later.
        const std::optional<QString> folder = s.presetsFolderPath;
        const std::optional<QString> folderBookmark = s.presetsFolderBookmark;
        auto pick = [services, controller, folder, folderBookmark] {
            // Both services are needed: one finds the folder to start in, the other shows the
            // dialog. Without either, the click does nothing.
            if (!services.fileDialogs || !services.presets) return;
            // Filled by a callback that hands the path back unchanged, since only the folder's
            // location is wanted, as the place where the dialog opens.
            std::optional<QString> dir;
            try {
                // Made on the way when it is missing.
                dir = services.presets->withPresetsDir(folder, folderBookmark,
                                                       [](const QString& path) { return path; });
            } catch (const std::exception& e) {
                // The folder could not be made: the choice ends without a change.
                qWarning().noquote() << "[Settings] Presets-Ordner nicht anlegbar:" << e.what();
                return;
            }
            services.fileDialogs
                ->openFile(
                    {.types = {{QStringLiteral("Corvantis"), {QStringLiteral("cvt"), QStringLiteral("qxt")}}},
                     .initialDirectory = dir})
                .then([services, controller](const std::optional<QString>& file) {
                    if (!file) return;
                    // The bookmark is made for the chosen file, not for the presets folder, and is
                    // stored together with the path.
                    controller->setStartPresetPath(*file, bookmarkFor(services, *file));
                });
        };
        auto* choose = new SettingsHoverButton(SettingsHoverButton::Kind::mini,
                                               t.settingsProjectFolderChoose(), pick, false, field);
        choose->setObjectName(QStringLiteral("presetChoose"));
        line->addWidget(choose);
        v->addLayout(line);
    }
    v->addSpacing(6);
    radio(t.settingsStartupLastProject(), AppStartupMode::lastProject, QStringLiteral("startupLastProject"));
    return field;
}

QWidget* startViewField(const SettingsTabContext& context) {
    const CvStrings& t = context.strings;
    const StartView selected = context.settings.startView();
    AppSettingsController* controller = &context.controller;
    auto* field = new QWidget;
    field->setObjectName(QStringLiteral("startViewField"));
    auto* v = new QVBoxLayout(field);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    // The order here is the order on screen. It need not match the enum, since each row carries
    // its own value.
    const std::pair<QString, StartView> rows[] = {
        {t.startViewChart(), StartView::chart},
        {t.settingsSectionNotesChords(), StartView::notes},
        {t.startViewLastUsed(), StartView::lastUsed},
        {t.startViewAsk(), StartView::ask},
    };
    for (const auto& entry : rows) {
        const StartView view = entry.second;
        const QString& label = entry.first;
        auto* row = new SettingsRadioRow(
            label, view == selected, [controller, view] { controller->setStartView(view); }, field);
        // The enum value serves as index, so the names must stand in the order of the enumerators,
        // counted from 0 without gaps.
        const std::string_view key = EnumInfo<StartView>::names[static_cast<size_t>(view)];
        // The length is passed along because a string_view need not end in a null character.
        row->setObjectName(QStringLiteral("startView_") +
                           QString::fromUtf8(key.data(), qsizetype(key.size())));
        v->addWidget(row, 0, Qt::AlignRight);
    }
    return field;
}

} // namespace cv
