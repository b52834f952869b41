#pragma once
// The catalogue of every text the user sees, in German, English, Spanish and Italian. A catalogue
// is a small value holding only its language; each member works its text out anew on every read,
// so nothing is translated ahead of time and a language change shows at the next read.
// The texts themselves stand in texts/*.inc, one file per area of the interface.

#include "i18n/catalogue_text.h"
#include "i18n/key_labels.h"
#include "model/arrangement_check.h"
#include "model/bar_repeat.h"
#include "model/marker_kind.h"
#include "model/model_enums.h"
#include "model/multi_rest.h"
#include "settings/app_settings.h"
#include "settings/note_input_scheme.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <span>

class QObject;

namespace cv {

class AppSettingsScope;

class CvStrings {
  public:
    explicit CvStrings(AppLanguage language) : language_(language) {}

    // The catalogue of the language in force for a view: reading registers `view`, which is rebuilt
    // (through `rebuild`) whenever the settings change.
    static CvStrings of(AppSettingsScope& scope, QObject* view, std::function<void()> rebuild);
    // For handlers that show a message now and are not rebuilt.
    static CvStrings of(const AppSettingsScope& scope);
    // A message's text in the language in force each time it is read, for messages that may outlive
    // a language change (given under the splash, read after the language question). Once the
    // settings are gone it keeps its last reading.
    static std::function<QString()> live(const AppSettingsScope& scope,
                                         std::function<QString(const CvStrings&)> text);

    AppLanguage language() const { return language_; }

#define CV_TEXT(member, de, en, es, it) QString member() const;
#define CV_COMPOSED(member) QString member() const;
#define CV_PIECES(name, de, en, es, it)
#include "i18n/texts/all_texts.inc"
#undef CV_TEXT
#undef CV_COMPOSED
#undef CV_PIECES

    // The label of a shortcut or mouse gesture as this platform writes it (keyLabelStyle): on macOS
    // `mac` unchanged ("⇧⌘Z", "⇧ + click"); elsewhere `other` after the words of its modifiers
    // ("Ctrl+Shift+Z", "Umschalt+Klick").
    QString kbd(const QString& mac, const QString& other, KbdModifiers modifiers = {}) const;
    // A key stored by its German name ("fis-Moll") as the language names it ("F# minor").
    QString keyNameLabel(const QString& germanKeyName, bool international) const;
    // The text in the quotation marks of the language: „…“, “…”, «…».
    QString quote(const QString& text) const;

    // Shared by many areas.
    QString saveError(const QString& detail) const;
    QString savedPrefix(const QString& name) const;

    // Menu bar and application messages.
    QString sicherungZeit(const QDateTime& time) const;
    QString labelForInstrument(int program) const;
    QString audioExportProgress(int percent) const;
    QString audioExportFailed(const QString& detail) const;

    // Toolbars.
    QString labelForPrintRowDensity(PrintRowDensity density) const;
    QString printDensityTooltip(PrintRowDensity density) const;
    QString labelForAccidentalDisplayMode(AccidentalDisplayMode mode) const;
    QString accidentalModeCurrent(const QString& modeLabel) const;
    QString labelForMidiInputMode(MidiInputMode mode) const;

    // The sheet.
    QString quitConfirmMessage(const QString& name) const;
    QString tabCloseConfirmMessage(const QString& name) const;
    QString presetSaved(const QString& name) const;
    QString presetLoaded(const QString& name) const;
    QString openedPrefix(const QString& name) const;
    QString fileNotFound(const QString& name) const;
    QString invalidFile(const QString& message) const;
    QString readError(const QString& detail) const;
    QString fileTooLarge(int megabytes) const;
    QString backupFailed(const QString& detail) const;
    QString midiInputModeHint(MidiInputMode mode) const;
    QString labelForMultiRestBlock(MultiRestBlock block) const;
    QString labelForBarRepeatBlock(BarRepeatBlock block) const;
    QString barOpCopyAction(int count) const;
    QString barOpPasteOverwriteAction(int count) const;
    QString barOpDeleteAction(int count) const;
    QString barOpHideAction(int count) const;
    QString barOpShowAction(int count) const;
    QString barOpMultiRestAction(int count) const;
    QString deleteMarker(MarkerKind kind) const;
    QString deleteBarline(Barline barline) const;
    QString voltaV2MustFollowV1(int bar) const;
    QString voltaAutoRepeatAdded(int bar) const;
    QString repeatCountLabel(int count) const;
    QString voltaFirstEndingPassesLabel(const QString& passes) const;
    QString timeSigDialogTitle(int bar) const;
    QString timeSigCutMore(int count) const;
    QString timeSigCutBody(int count) const;
    QString timeSigCutLine(int bar, int chords, int notes) const;
    QString labelForLyricsFont(LyricsFont font) const;
    QString pdfFooterPageOf(int page, int pages) const;

    // Song dialogs.
    QString harmonyWillWrite(const QString& parts) const;
    QString harmonyPartKey(const QString& key) const;
    QString harmonyBar(int bar) const;
    QString harmonyPartChords(int count) const;
    QString harmonyPartCleared(int count) const;
    QString harmonySkippedBars(int count) const;
    QString harmonyDoubtOneTone(const QString& key1, const QString& key2, const QString& tone) const;
    QString harmonyDoubtParallel(const QString& key1, const QString& key2) const;
    QString harmonyDisagree(const QString& melodyKey, const QString& chordsKey) const;
    // From 0.6 sure, from 0.35 possible, below (and for NaN) a guess.
    QString harmonyConfidenceWord(double score) const;
    QString arrangementFlowHint(int bars) const;
    QString arrangementAllGood(int bars) const;
    QString arrangementBarsRange(int first, int last) const;
    QString arrangementSkippedBars(int first, int last) const;
    QString arrangementSkippedBar(int bar) const;
    QString arrangementSummary(int errors, int notes) const;
    // `more` counts further bars of the finding; only taktKlingtNie names them.
    QString arrangementIssueText(ArrangementIssueKind kind, int more) const;

    // Settings window.
    QString labelForScheme(CvSchemeName name) const;
    QString labelForChordColorPreset(ChordColorPreset preset) const;
    QString labelForNoteStyle(NoteStyle style) const;
    QString labelForHalfDiminishedStyle(HalfDiminishedStyle style) const;
    QString labelForChordVoicing(ChordVoicingStyle style) const;
    QString settingsZwischenspeichernMinuten(int minutes) const;
    QString settingsMidiStatusConnected(const QString& device) const;
    // The scheme's keys in one line: "Whole 1 · Half 2 · … · Grid Shift+duration".
    QString noteInputSchemeSummary(NoteInputScheme scheme) const;

    // Every text member without arguments, by name, for walks over the whole catalogue.
    struct Property {
        const char* name;
        QString (CvStrings::*read)() const;
    };
    static std::span<const Property> properties();

    bool operator==(const CvStrings&) const = default;

  private:
    QString pick(const CatalogueText& text) const {
        return catalogue::pick(language_, text);
    }
    // The singular text for 1, else the plural one with the count.
    QString counted(int count, const CatalogueText& one, const CatalogueText& many) const;

    AppLanguage language_;
};

} // namespace cv
