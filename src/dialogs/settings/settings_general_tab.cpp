// The General tab: language and input, behaviour, files and start-up.
#include "dialogs/settings/chord_types_dialog.h"
#include "dialogs/settings/settings_startup_fields.h"
#include "dialogs/settings/settings_tabs.h"
#include "i18n/cv_strings.h"
#include "settings/app_settings_controller.h"
#include "theme/cv_colors.h"
#include "widgets/settings_kit.h"
#include "widgets/small_controls.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace cv {

// The column widget starts without a parent; buildBody() adopts it later. Margins and spacing are
// zero, so each distance in a tab comes from the gap methods below.
SettingsColumn::SettingsColumn(const QString& name) : widget_(new QWidget) {
    widget_->setObjectName(name);
    auto* v = new QVBoxLayout(widget_);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
}

// Adds the 16 pixels owed since the last row, once: the flag is cleared, so a second call adds
// nothing.
void SettingsColumn::flushGap() {
    if (gapPending_) static_cast<QVBoxLayout*>(widget_->layout())->addSpacing(16);
    gapPending_ = false;
}

// Pays the owed gap first, which sets a new section apart from the last row of the one before.
// Nothing is owed afterwards, so the first row follows the header directly.
void SettingsColumn::header(const QString& title) {
    flushGap();
    widget_->layout()->addWidget(new SettingsSectionHeader(title, firstHeader_, widget_));
    firstHeader_ = false;
}

// The gap below a row is only noted, not added, because what follows decides about it. A header
// and two rows give one gap of 16 between the rows and none below the last.
void SettingsColumn::row(QWidget* row) {
    flushGap();
    row->setParent(widget_);
    widget_->layout()->addWidget(row);
    gapPending_ = true;
}

// Does not pay the owed gap, so the note stays close to the row it explains. The sequence row,
// note, row gives gapAbove, the note, then 16 pixels before the second row.
void SettingsColumn::note(QWidget* note, int gapAbove) {
    static_cast<QVBoxLayout*>(widget_->layout())->addSpacing(gapAbove);
    note->setParent(widget_);
    widget_->layout()->addWidget(note);
}

// Comes on top of a gap still owed: gap(12) after a row makes 28 pixels, after a note with nothing
// owed just 12.
void SettingsColumn::gap(int pixels) {
    flushGap();
    static_cast<QVBoxLayout*>(widget_->layout())->addSpacing(pixels);
}

namespace {

// Builds the buttons with the current language marked. A click saves the language, and the rebuild
// that follows makes new buttons with the mark moved, so nothing here updates the old ones.
QWidget* languageButtons(const SettingsTabContext& context) {
    AppSettingsController* controller = &context.controller;
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("languageButtons"));
    // Two lines of two: the four buttons do not fit beside a label in one line.
    auto* grid = new QVBoxLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(6);
    // Each language is written in its own words and not translated, so users find theirs whatever
    // language the window shows.
    const std::pair<AppLanguage, QString> languages[] = {
        {AppLanguage::de, QStringLiteral("Deutsch")},
        {AppLanguage::en, QStringLiteral("English")},
        {AppLanguage::es, QStringLiteral("Español")},
        {AppLanguage::it, QStringLiteral("Italiano")},
    };
    QHBoxLayout* line = nullptr;
    for (int i = 0; i < 4; ++i) {
        // Every even index opens a new line: 0 and 1 share the first, 2 and 3 the second.
        if (i % 2 == 0) {
            line = new QHBoxLayout;
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(6);
            // The stretch comes before the buttons and pushes them to the right edge.
            line->addStretch(1);
            grid->addLayout(line);
        }
        // The click handler takes a copy of this value, because the array is gone when the
        // function returns.
        const AppLanguage language = languages[i].first;
        const QString& name = languages[i].second;
        auto* button = new SettingsHoverButton(
            SettingsHoverButton::Kind::flag, name,
            [controller, language] { controller->setLanguage(language); },
            context.settings.language == language, box);
        button->setFlag(LanguageFlag::flagFor(language));
        // Built from the untranslated name, so it is the same after a change of language, and
        // rebuild() can find the button again to give it back the focus.
        button->setObjectName(QStringLiteral("language_%1").arg(name));
        line->addWidget(button);
    }
    return box;
}

// Lets a box get its object name inside a nested settingsRow() call, without a local variable for
// each option.
QWidget* generalCheckBox(bool on, std::function<void(bool)> set, const QString& name) {
    auto* box = new SettingsCheckBox(on, std::move(set));
    box->setObjectName(name);
    return box;
}

// The order of the calls is the order on the screen. The column carries the gap state from one
// call to the next, so moving a row also moves the space that belongs to it.
void generalLanguageAndInputRows(SettingsColumn& column, const SettingsTabContext& context) {
    const CvStrings& t = context.strings;
    const AppSettings& s = context.settings;
    // The handlers capture this pointer by value; the context itself is a local of the rebuild and
    // must not be captured by reference.
    AppSettingsController* c = &context.controller;
    column.header(t.settingsSectionLanguageInput());
    column.row(settingsRow(QStringLiteral("rowLanguage"), t.settingsLanguage(), t.settingsLanguageHint(),
                           languageButtons(context), nullptr));
    QComboBox* layout = settingsChoice<KeyboardLayout>(
        {{t.keyboardLayoutGerman(), KeyboardLayout::german}, {t.keyboardLayoutUs(), KeyboardLayout::us}},
        s.keyboardLayout, [c](const KeyboardLayout& v) { c->setKeyboardLayout(v); });
    layout->setObjectName(QStringLiteral("keyboardLayout"));
    column.row(settingsRow(QStringLiteral("rowKeyboardLayout"), t.settingsKeyboardLayout(),
                           t.settingsKeyboardLayoutHint(), layout, nullptr));
    std::vector<std::pair<QString, NoteInputScheme>> schemes;
    // This list fixes the order in the drop-down. The names come from a function that takes no
    // strings, so they do not change with the language.
    for (NoteInputScheme n :
         {NoteInputScheme::corvantis, NoteInputScheme::museScore, NoteInputScheme::dorico})
        schemes.emplace_back(noteInputSchemeName(n), n);
    QComboBox* scheme = settingsChoice<NoteInputScheme>(
        schemes, s.noteInputScheme, [c](const NoteInputScheme& v) { c->setNoteInputScheme(v); });
    scheme->setObjectName(QStringLiteral("noteInputScheme"));
    column.row(settingsRow(QStringLiteral("rowNoteInputScheme"), t.settingsNoteInputScheme(),
                           t.settingsNoteInputSchemeHint(), scheme, nullptr));
    // Describes the scheme that is saved now. It needs no connection to the drop-down, since a new
    // choice rebuilds the tab and this text with it.
    QLabel* summary = settingsNote(t.noteInputSchemeSummary(s.noteInputScheme));
    summary->setObjectName(QStringLiteral("schemeSummary"));
    // Follows the scheme row directly: a note does not use up the gap owed by the row, so the 16
    // pixels come below the summary.
    column.note(summary);
    column.row(settingsRow(
        QStringLiteral("rowIntlNoteNames"), t.settingsIntlNoteNames(), t.settingsIntlNoteNamesHint(),
        generalCheckBox(
            s.useInternationalNoteNames, [c](bool v) { c->setUseInternationalNoteNames(v); },
            QStringLiteral("intlNoteNames")),
        nullptr));
    // A copy for the click handler, which runs long after the reference in the context has ended.
    const CvStrings strings = t;
    // Made with an empty action, because the handler needs the pointer to the button itself, and
    // that exists only after construction.
    auto* listButton =
        new SettingsHoverButton(SettingsHoverButton::Kind::mini, t.settingsChordSyntaxListButton(), {});
    listButton->setObjectName(QStringLiteral("chordTypesButton"));
    // The button is also the receiver, so the connection ends together with it and the captured
    // pointer cannot outlive the button.
    QObject::connect(listButton, &QAbstractButton::clicked, listButton,
                     [listButton, strings] { showChordTypesDialog(listButton, strings); });
    column.row(settingsRow(QStringLiteral("rowChordSyntax"), t.settingsChordSyntax(),
                           t.settingsChordSyntaxHint(), listButton, nullptr));
}

// Its header pays the gap still owed by the last row of the section before, as the three sections
// share one column.
void generalBehaviourRows(SettingsColumn& column, const SettingsTabContext& context) {
    const CvStrings& t = context.strings;
    const AppSettings& s = context.settings;
    AppSettingsController* c = &context.controller;
    column.header(t.settingsSectionBehavior());
    column.row(settingsRow(QStringLiteral("rowShortcutHints"), t.settingsShortcutHints(),
                           t.settingsShortcutHintsHint(),
                           generalCheckBox(
                               s.showShortcutHints, [c](bool v) { c->setShowShortcutHints(v); },
                               QStringLiteral("shortcutHints")),
                           nullptr));
    // Like the other boxes it starts from the saved value and writes straight to the controller;
    // there is no step that collects changes for closing.
    column.row(settingsRow(QStringLiteral("rowInvertZoom"), t.settingsInvertZoom(),
                           t.settingsInvertZoomHint(),
                           generalCheckBox(
                               s.invertZoomDirection, [c](bool v) { c->setInvertZoomDirection(v); },
                               QStringLiteral("invertZoom")),
                           nullptr));
}

void generalFilesAndStartRows(SettingsColumn& column, const SettingsTabContext& context) {
    const CvStrings& t = context.strings;
    const AppSettings& s = context.settings;
    AppSettingsController* c = &context.controller;
    column.header(t.settingsSectionFilesStart());
    // Only the path is kept for this folder: the handler leaves its second argument unnamed and
    // unused. Resetting passes an empty optional, which stands for no folder chosen.
    column.row(settingsRow(
        QStringLiteral("rowProjectFolder"), t.settingsProjectFolder(), t.settingsProjectFolderHint(),
        folderField(context,
                    {.path = s.projectFolderPath,
                     .onPicked = [c](const QString& path,
                                     const std::optional<QString>&) { c->setProjectFolderPath(path); },
                     .onReset = [c] { c->setProjectFolderPath(std::nullopt); },
                     .emptyLabel = t.settingsProjectFolderNone()},
                    QStringLiteral("projectFolder")),
        nullptr));
    // Unlike the project folder, this one hands the optional bookmark on to the controller
    // together with the path, so both are set in one call.
    column.row(settingsRow(QStringLiteral("rowPresetsFolder"), t.settingsPresetsFolder(),
                           t.settingsPresetsFolderHint(),
                           folderField(context,
                                       {.path = s.presetsFolderPath,
                                        .onPicked =
                                            [c](const QString& path, const std::optional<QString>& bookmark) {
                                                c->setPresetsFolderPath(path, bookmark);
                                            },
                                        .onReset = [c] { c->setPresetsFolderPath(std::nullopt); },
                                        .emptyLabel = t.settingsPresetsFolderNone()},
                                       QStringLiteral("presetsFolder")),
                           nullptr));
    // The start-up and start-view fields get the whole context and not one value with a handler,
    // so they read and write their preferences themselves.
    column.row(settingsRow(QStringLiteral("rowStartup"), t.settingsStartup(), t.settingsStartupHint(),
                           startupField(context), nullptr));
    column.row(settingsRow(QStringLiteral("rowStartView"), t.startViewLabel(), t.startViewHint(),
                           startViewField(context), nullptr));
    column.row(settingsRow(
        QStringLiteral("rowTutorial"), t.tutorialAtStartLabel(), t.tutorialAtStartHint(),
        generalCheckBox(
            s.tutorialAtStart, [c](bool v) { c->setTutorialAtStart(v); }, QStringLiteral("tutorialAtStart")),
        nullptr));
    column.row(settingsRow(
        QStringLiteral("rowAskTitle"), t.askTitleOnNewSongLabel(), t.askTitleOnNewSongHint(),
        generalCheckBox(
            s.askTitleOnNewSong, [c](bool v) { c->setAskTitleOnNewSong(v); }, QStringLiteral("askTitle")),
        nullptr));
    std::vector<std::pair<QString, int>> minutes;
    // Label and value come from the same number, so the text shown cannot differ from what the
    // choice saves.
    for (int m : kBackupMinuteChoices)
        minutes.emplace_back(t.settingsZwischenspeichernMinuten(m), m);
    QComboBox* backup = settingsChoice<int>(minutes, s.zwischenspeicherMinuten,
                                            [c](const int& m) { c->setZwischenspeicherMinuten(m); });
    backup->setObjectName(QStringLiteral("backupMinutes"));
    column.row(settingsRow(QStringLiteral("rowBackup"), t.settingsZwischenspeichern(),
                           t.settingsZwischenspeichernHint(), backup, nullptr));
}

} // namespace

// One column runs through the three sections by reference, so the owed gap and the first-header
// mark carry over from one to the next. Calling them in another order changes only the order on
// the screen. The widget returned has no parent yet and belongs to the caller.
QWidget* buildGeneralTab(const SettingsTabContext& context) {
    SettingsColumn column(QStringLiteral("GeneralTab"));
    generalLanguageAndInputRows(column, context);
    generalBehaviourRows(column, context);
    generalFilesAndStartRows(column, context);
    return column.widget();
}

} // namespace cv
