/*
 * Builds a flat list of catalogue entries, each a printable name paired with a function that reads
 * one text from whatever CvStrings it is given. The two add helpers turn a member function pointer
 * into one entry per enumeration value or per count, and catalogueOperations combines them with
 * hand-written entries for operations of other shapes. everyCatalogueMember puts the texts without
 * arguments in front and appends the operations. No entry holds a catalogue, so one list can be
 * read in one language after another and the results compared. The names double as keys for the
 * list of texts that match the English, so changing a name or a sample also affects that list.
 */
#pragma once
// Every member of the catalogue as a function of a catalogue: the texts without arguments from the
// catalogue's own list, each operation with sample arguments (one entry per enumeration value or
// count form). Shared by the tests that walk the whole catalogue.

#include "i18n/cv_strings.h"

#include <QDateTime>
#include <functional>
#include <string>
#include <vector>

namespace cv::testing {

// The catalogue is passed in when read is called, not when the entry is built, so the same entry
// serves each language. The name identifies the entry in failure messages and as a lookup key, so
// it has to be unique and stable.
struct CatalogueMember {
    std::string name;
    std::function<QString(const CvStrings&)> read;
};

// Expects the values of E to run from 0 without gaps, in the order of EnumInfo<E>::names, because
// the index is cast straight to the value. With gaps or another order an entry would carry the
// name of one value and read the text of another.
template <typename E>
void addEveryValue(std::vector<CatalogueMember>& out, const char* name, QString (CvStrings::*op)(E) const) {
    for (std::size_t i = 0; i < EnumInfo<E>::names.size(); ++i) {
        const auto value = static_cast<E>(i);
        // The value's name goes in parentheses, which gives keys such as
        // "labelForMidiInputMode(audition)". The closure copies op and value, since it is called
        // long after this loop has ended.
        out.push_back({std::string(name) + "(" + std::string(EnumInfo<E>::names[i]) + ")",
                       [op, value](const CvStrings& s) { return (s.*op)(value); }});
    }
}

inline void addCounts(std::vector<CatalogueMember>& out, const char* name,
                      QString (CvStrings::*op)(int) const) {
    // Zero, one and several: the counts at which wording may change, as in "no bars", "1 bar" and
    // "3 bars". A text with a broken singular or an unfilled count then shows up under its own
    // entry, such as "harmonyBar(1)".
    for (int count : {0, 1, 3}) {
        out.push_back({std::string(name) + "(" + std::to_string(count) + ")",
                       [op, count](const CvStrings& s) { return (s.*op)(count); }});
    }
}

inline std::vector<CatalogueMember> catalogueOperations() {
    std::vector<CatalogueMember> m;
    const QString name = QStringLiteral("Autumn Leaves");
    // Shortens the entries for operations that take one string. The outer lambda refers to the
    // local m and is used only inside this function, while the stored inner one copies op and
    // name, because it outlives both.
    auto withName = [&](const char* member, QString (CvStrings::*op)(const QString&) const) {
        m.push_back({member, [op, name](const CvStrings& s) { return (s.*op)(name); }});
    };
    withName("saveError", &CvStrings::saveError);
    withName("savedPrefix", &CvStrings::savedPrefix);
    withName("quitConfirmMessage", &CvStrings::quitConfirmMessage);
    withName("tabCloseConfirmMessage", &CvStrings::tabCloseConfirmMessage);
    withName("presetSaved", &CvStrings::presetSaved);
    withName("presetLoaded", &CvStrings::presetLoaded);
    withName("openedPrefix", &CvStrings::openedPrefix);
    withName("fileNotFound", &CvStrings::fileNotFound);
    withName("invalidFile", &CvStrings::invalidFile);
    withName("readError", &CvStrings::readError);
    withName("backupFailed", &CvStrings::backupFailed);
    m.push_back({"fileTooLarge", [](const CvStrings& s) { return s.fileTooLarge(64); }});
    withName("voltaFirstEndingPassesLabel", &CvStrings::voltaFirstEndingPassesLabel);
    // The argument is itself a text of the catalogue, so it is read from the same s when the entry
    // runs. A label fixed here would put one language's word into the sentence of another.
    m.push_back({"accidentalModeCurrent", [](const CvStrings& s) {
                     return s.accidentalModeCurrent(
                         s.labelForAccidentalDisplayMode(AccidentalDisplayMode::keyBased));
                 }});
    // Day, month, hour and minute are all single digits (5, 3, 9 and 7), so the sample covers the
    // values where padding matters. The fixed date keeps the result the same on each run.
    m.push_back({"sicherungZeit", [](const CvStrings& s) {
                     return s.sicherungZeit(QDateTime(QDate(2031, 3, 5), QTime(9, 7)));
                 }});
    // The program number becomes part of the key. sameAsEnglish lists "labelForInstrument(4)" and
    // "labelForInstrument(5)", so dropping either sample here leaves an entry there that is never
    // met, and the walk fails.
    for (int program : {0, 4, 5, 6, 11, 16, 19, 24, 48, 128}) {
        m.push_back({"labelForInstrument(" + std::to_string(program) + ")",
                     [program](const CvStrings& s) { return s.labelForInstrument(program); }});
    }
    m.push_back({"keyNameLabel(fis-Moll)",
                 [](const CvStrings& s) { return s.keyNameLabel(QStringLiteral("fis-Moll"), true); }});
    m.push_back({"quote", [](const CvStrings& s) { return s.quote(QStringLiteral("Song")); }});
    addEveryValue(m, "labelForPrintRowDensity", &CvStrings::labelForPrintRowDensity);
    addEveryValue(m, "printDensityTooltip", &CvStrings::printDensityTooltip);
    addEveryValue(m, "labelForAccidentalDisplayMode", &CvStrings::labelForAccidentalDisplayMode);
    addEveryValue(m, "labelForMidiInputMode", &CvStrings::labelForMidiInputMode);
    addEveryValue(m, "midiInputModeHint", &CvStrings::midiInputModeHint);
    addEveryValue(m, "labelForMultiRestBlock", &CvStrings::labelForMultiRestBlock);
    addEveryValue(m, "labelForBarRepeatBlock", &CvStrings::labelForBarRepeatBlock);
    addEveryValue(m, "deleteMarker", &CvStrings::deleteMarker);
    addEveryValue(m, "deleteBarline", &CvStrings::deleteBarline);
    addEveryValue(m, "labelForLyricsFont", &CvStrings::labelForLyricsFont);
    addCounts(m, "barOpCopyAction", &CvStrings::barOpCopyAction);
    addCounts(m, "barOpPasteOverwriteAction", &CvStrings::barOpPasteOverwriteAction);
    addCounts(m, "barOpDeleteAction", &CvStrings::barOpDeleteAction);
    addCounts(m, "barOpHideAction", &CvStrings::barOpHideAction);
    addCounts(m, "barOpShowAction", &CvStrings::barOpShowAction);
    addCounts(m, "barOpMultiRestAction", &CvStrings::barOpMultiRestAction);
    addCounts(m, "voltaV2MustFollowV1", &CvStrings::voltaV2MustFollowV1);
    addCounts(m, "voltaAutoRepeatAdded", &CvStrings::voltaAutoRepeatAdded);
    addCounts(m, "repeatCountLabel", &CvStrings::repeatCountLabel);
    addCounts(m, "timeSigDialogTitle", &CvStrings::timeSigDialogTitle);
    addCounts(m, "timeSigCutMore", &CvStrings::timeSigCutMore);
    addCounts(m, "timeSigCutBody", &CvStrings::timeSigCutBody);
    // Both counts zero, each one alone, and both in the plural, so that a part left out for a zero
    // count is read too. The first element spells out std::pair because the type of the list is
    // deduced from it; bare braces alone would give nothing to deduce from.
    for (auto [chords, notes] : {std::pair{0, 0}, {1, 0}, {0, 1}, {2, 3}}) {
        m.push_back({"timeSigCutLine(4," + std::to_string(chords) + "," + std::to_string(notes) + ")",
                     [chords, notes](const CvStrings& s) { return s.timeSigCutLine(4, chords, notes); }});
    }
    m.push_back({"pdfFooterPageOf", [](const CvStrings& s) { return s.pdfFooterPageOf(2, 5); }});
    // Song dialogs
    const QString key = QStringLiteral("G major");
    m.push_back(
        {"harmonyWillWrite", [](const CvStrings& s) { return s.harmonyWillWrite(s.harmonyPartChords(2)); }});
    m.push_back({"harmonyPartKey", [key](const CvStrings& s) { return s.harmonyPartKey(key); }});
    // The key and note names are passed unchanged in each language, so a difference between two
    // readings has to come from the catalogue's own wording.
    m.push_back({"harmonyDoubtOneTone",
                 [key](const CvStrings& s) { return s.harmonyDoubtOneTone(key, "E minor", "F#"); }});
    m.push_back({"harmonyDoubtParallel",
                 [key](const CvStrings& s) { return s.harmonyDoubtParallel(key, "E minor"); }});
    m.push_back({"harmonyDisagree", [key](const CvStrings& s) { return s.harmonyDisagree(key, "D major"); }});
    // std::to_string writes a double with six decimals, so the keys read
    // "harmonyConfidenceWord(0.100000)" and so on. An entry in sameAsEnglish would need that
    // spelling.
    for (double score : {0.1, 0.4, 0.9}) {
        m.push_back({"harmonyConfidenceWord(" + std::to_string(score) + ")",
                     [score](const CvStrings& s) { return s.harmonyConfidenceWord(score); }});
    }
    addCounts(m, "harmonyBar", &CvStrings::harmonyBar);
    addCounts(m, "harmonyPartChords", &CvStrings::harmonyPartChords);
    addCounts(m, "harmonyPartCleared", &CvStrings::harmonyPartCleared);
    addCounts(m, "harmonySkippedBars", &CvStrings::harmonySkippedBars);
    addCounts(m, "arrangementFlowHint", &CvStrings::arrangementFlowHint);
    addCounts(m, "arrangementAllGood", &CvStrings::arrangementAllGood);
    addCounts(m, "arrangementSkippedBar", &CvStrings::arrangementSkippedBar);
    m.push_back({"arrangementBarsRange", [](const CvStrings& s) { return s.arrangementBarsRange(3, 8); }});
    m.push_back(
        {"arrangementSkippedBars", [](const CvStrings& s) { return s.arrangementSkippedBars(3, 8); }});
    for (auto [errors, notes] : {std::pair{0, 0}, {1, 1}, {2, 3}}) {
        m.push_back({"arrangementSummary(" + std::to_string(errors) + "," + std::to_string(notes) + ")",
                     [errors, notes](const CvStrings& s) { return s.arrangementSummary(errors, notes); }});
    }
    // Written out because the operation takes a second argument, which addEveryValue cannot pass.
    // Each kind gives three entries, with 0, 1 and 4 as the last part of the key, and the cast
    // needs values counted from 0 here as well.
    for (std::size_t i = 0; i < EnumInfo<ArrangementIssueKind>::names.size(); ++i) {
        const auto kind = static_cast<ArrangementIssueKind>(i);
        for (int more : {0, 1, 4}) {
            m.push_back({"arrangementIssueText(" + std::string(EnumInfo<ArrangementIssueKind>::names[i]) +
                             "," + std::to_string(more) + ")",
                         [kind, more](const CvStrings& s) { return s.arrangementIssueText(kind, more); }});
        }
    }
    // Settings window
    addEveryValue(m, "labelForScheme", &CvStrings::labelForScheme);
    addEveryValue(m, "labelForChordColorPreset", &CvStrings::labelForChordColorPreset);
    addEveryValue(m, "labelForNoteStyle", &CvStrings::labelForNoteStyle);
    addEveryValue(m, "labelForHalfDiminishedStyle", &CvStrings::labelForHalfDiminishedStyle);
    addEveryValue(m, "labelForChordVoicing", &CvStrings::labelForChordVoicing);
    addEveryValue(m, "noteInputSchemeSummary", &CvStrings::noteInputSchemeSummary);
    for (int minutes : {0, 1, 2, 5, 10}) {
        m.push_back({"settingsZwischenspeichernMinuten(" + std::to_string(minutes) + ")",
                     [minutes](const CvStrings& s) { return s.settingsZwischenspeichernMinuten(minutes); }});
    }
    m.push_back({"settingsMidiStatusConnected",
                 [](const CvStrings& s) { return s.settingsMidiStatusConnected("USB Keyboard"); }});
    return m;
}

// Every member: the texts without arguments and every operation with its samples.
inline std::vector<CatalogueMember> everyCatalogueMember() {
    std::vector<CatalogueMember> all;
    // The member pointer is copied into the closure, so the entry does not depend on p, which ends
    // with each pass of the loop.
    for (const CvStrings::Property& p : CvStrings::properties()) {
        all.push_back({p.name, [read = p.read](const CvStrings& s) { return (s.*read)(); }});
    }
    // The temporary list lives until the loop ends, so its entries can be moved out instead of
    // copying their strings and closures.
    for (auto& op : catalogueOperations())
        all.push_back(std::move(op));
    return all;
}

} // namespace cv::testing
