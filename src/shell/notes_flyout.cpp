/*
 * Builds the rows of the note and the grid flyout from the current settings and carries out the
 * row that was chosen. A row is known only by its text value, so each value written by a builder
 * needs its branch in handleNotenFlyoutResult, which serves both lists. Ticks and key hints are
 * read from the settings at build time, while a choice changes the settings through the controller
 * or calls one of the given actions.
 */
#include "shell/notes_flyout.h"

#include "settings/app_settings_controller.h"
#include "settings/note_input_scheme.h"
#include "shell/song_toolbar_glyphs.h"

#include <iterator>

namespace cv {

namespace {

// One note length: its value text, the member function that gives its label, its glyph as UTF-8
// and its length in quarter notes.
struct NoteRow {
    const char* value;
    QString (CvStrings::*label)() const;
    const char* smufl;
    double beats;
};

// Row i takes its key from durations[i] of the keymap, as does row i of kGrids, so both tables
// must keep that order and be no longer than it.
const NoteRow kNoteRows[] = {
    {"1/1", &CvStrings::noteWhole, "\uE1D2", 4},         {"1/2", &CvStrings::noteHalf, "\uE1D3", 2},
    {"1/4", &CvStrings::noteQuarter, "\uE1D5", 1},       {"1/8", &CvStrings::noteEighth, "\uE1D7", 0.5},
    {"1/16", &CvStrings::noteSixteenth, "\uE1D9", 0.25},
};

// Grid steps per quarter note, the reciprocal of the note's length: 1/16 lasts 0.25 beats and
// gives 4 steps. All of these are exact in a double, which the equality checks rely on.
const std::pair<const char*, double> kGrids[] = {
    {"1/1", 0.25}, {"1/2", 0.5}, {"1/4", 1}, {"1/8", 2}, {"1/16", 4},
};

// With hints switched off in the settings the row gets no shortcut at all, rather than an empty
// one.
std::optional<QString> hint(const AppSettings& s, const QString& text) {
    if (!s.showShortcutHints) return std::nullopt;
    return text;
}

CvMenuEntry<QString> row(const QString& value, const QString& label, CvMenuLeading leading,
                         std::optional<QString> shortcut, bool ticked) {
    CvMenuEntry<QString> e{
        .value = value, .label = label, .shortcut = std::move(shortcut), .leading = std::move(leading)};
    e.isCurrent = ticked;
    e.rowHeight = 24;
    return e;
}

} // namespace

// The text is fixed in German and does not come from CvStrings, so it stays the same in every
// language.
QString notenTieMessage() {
    return QStringLiteral("Haltebogen: ⇧ Shift gedrückt halten und auf eine Note im 5-Liniensystem klicken "
                          "(Modus B, Bindung aus). Entfernen mit ⌥ Alt/Option + Klick.");
}

std::vector<CvMenuEntry<QString>> buildNotenFlyoutEntries(const AppSettings& s, const CvStrings& t,
                                                          bool noChordPlacing) {
    const NoteInputKeymap& keys = keymapFor(s.noteInputScheme);
    std::vector<CvMenuEntry<QString>> entries;
    for (std::size_t i = 0; i < std::size(kNoteRows); ++i) {
        // The length doubles as the tick rule: the row whose beats equal activeNoteValue exactly
        // is current, and a value outside the table ticks none.
        const NoteRow& r = kNoteRows[i];
        entries.push_back(row(QString::fromLatin1(r.value), (t.*r.label)(),
                              notenFlyoutGlyph(QString::fromUtf8(r.smufl)),
                              hint(s, keyLabel(keys.durations[i].key)), s.activeNoteValue == r.beats));
    }
    entries.push_back(row(QStringLiteral("tuplet"), t.noteTuplet(), tupletFlyoutGlyph(),
                          hint(s, noteKeyLabel(keys.tupletKey, QStringLiteral("⌘"))),
                          s.activeTupletRatio == 3));
    // This row and the accidental row are never ticked; each only posts a tool action.
    entries.push_back(row(QStringLiteral("dot"), t.noteDotted(), dottedFlyoutGlyph(),
                          hint(s, keyLabel(keys.dotKey)), false));
    entries.push_back(row(QStringLiteral("accidental"), t.noteAccidentalOverride(), accidentalFlyoutGlyph(),
                          hint(s, QStringLiteral("#")), false));
    entries.push_back(CvMenuEntry<QString>::divider());
    entries.push_back(
        row(QStringLiteral("tie"), t.noteTie(), tieFlyoutGlyph(), hint(s, t.noteTieShortcut()), false));
    entries.push_back(CvMenuEntry<QString>::divider());
    entries.push_back(
        row(kNotenNoChordValue, t.noteNoChord(), {}, hint(s, QStringLiteral("X")), noChordPlacing));
    entries.push_back(CvMenuEntry<QString>::divider());
    entries.push_back(
        row(QStringLiteral("change-shortcuts"), t.noteChangeShortcuts(), {}, std::nullopt, false));
    return entries;
}

std::vector<CvMenuEntry<QString>> buildRasterFlyoutEntries(const AppSettings& s) {
    const NoteInputKeymap& keys = keymapFor(s.noteInputScheme);
    std::vector<CvMenuEntry<QString>> entries;
    for (std::size_t i = 0; i < std::size(kGrids); ++i) {
        const auto& [label, perBeat] = kGrids[i];
        // The prefix keeps grid values apart from note values in the shared handler: "1/8" selects
        // a note, "grid:1/8" a grid.
        CvMenuEntry<QString> e{.value = QStringLiteral("grid:") + QString::fromLatin1(label),
                               .label = QString::fromLatin1(label),
                               .shortcut = hint(s, QStringLiteral("⇧") + keyLabel(keys.durations[i].key))};
        // Exact equality: a value between the rows ticks none.
        e.isCurrent = s.subdivisionsPerBeat == perBeat;
        entries.push_back(e);
    }
    return entries;
}

void handleNotenFlyoutResult(const std::optional<QString>& value, AppSettingsController& settings,
                             const NotenFlyoutActions& actions) {
    // The list was closed without a choice, so nothing changes.
    if (!value) return;
    const QString& v = *value;
    if (v == QStringLiteral("change-shortcuts")) {
        if (actions.openSettings) actions.openSettings();
    } else if (v.startsWith(QStringLiteral("grid:"))) {
        // Skips the five characters of the prefix: "grid:1/8" leaves "1/8", which sets 2 steps per
        // beat. A label not in the table changes nothing.
        const QString grid = v.mid(5);
        for (const auto& [label, perBeat] : kGrids) {
            if (grid == QLatin1String(label)) settings.setSubdivisionsPerBeat(perBeat);
        }
    } else if (v == QStringLiteral("tie")) {
        // Choosing the tie row sets no tie; it only shows how to draw one with the mouse.
        if (actions.showTieMessage) actions.showTieMessage(notenTieMessage());
    } else if (v == QStringLiteral("dot")) {
        if (actions.post) actions.post(SongToolAction::dotNote);
    } else if (v == QStringLiteral("accidental")) {
        if (actions.post) actions.post(SongToolAction::cycleAccidental);
    } else if (v == kNotenNoChordValue) {
        if (actions.toggleNoChord) actions.toggleNoChord();
    } else if (v == QStringLiteral("tuplet")) {
        // Switches between 3 and 1. Any ratio other than 3 goes to 3 first, so 5 becomes 3 and the
        // next choice gives 1.
        settings.setActiveTupletRatio(settings.settings().activeTupletRatio == 3 ? 1 : 3);
    } else {
        // What is left should be a note value; a text that matches no row is ignored.
        for (const NoteRow& r : kNoteRows) {
            if (v == QLatin1String(r.value)) settings.setActiveNote(r.beats);
        }
    }
}

} // namespace cv
