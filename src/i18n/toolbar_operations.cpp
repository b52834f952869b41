// Texts of the toolbars that are put together from pieces and shortcut labels, and the labels of
// the toolbars' settings values; the pieces are in texts/toolbar_texts.inc.
#include "i18n/cv_strings.h"

namespace cv {

using catalogue::fill;

// kbd gets two spellings of the shortcut: the first carries its modifier signs itself, the second
// is the bare key.
QString CvStrings::tipUndo() const {
    return pick(catalogue::tipUndoPrefix) + kbd(QStringLiteral("⌘Z"), QStringLiteral("Z"));
}

QString CvStrings::tipRedo() const {
    // Shift is stated twice, as a sign in the first text and as an option beside the bare key, so
    // a changed shortcut needs both edited.
    return pick(catalogue::tipRedoPrefix) + kbd(QStringLiteral("⇧⌘Z"), QStringLiteral("Z"), {.shift = true});
}

QString CvStrings::tipMidiMode() const {
    // The shortcut stands inside the sentence here, so it goes in by name: "key" must match the
    // placeholder in the pattern of each language.
    return fill(pick(catalogue::tipMidiModePattern),
                {{u"key", kbd(QStringLiteral("⌘R"), QStringLiteral("R"))}});
}

QString CvStrings::tipLoop() const {
    return pick(catalogue::tipLoopPrefix) + kbd(QStringLiteral("⌘L"), QStringLiteral("L"));
}

QString CvStrings::tipZoom() const {
    // The wheel entry switches cmd off and shift on because it is a Shift gesture, not a command
    // shortcut; its two texts come from the catalogue since they contain words.
    return fill(pick(catalogue::tipZoomPattern),
                {{u"reset", kbd(QStringLiteral("⌘0"), QStringLiteral("0"))},
                 {u"fit", kbd(QStringLiteral("⌘1"), QStringLiteral("1"))},
                 {u"wheel", kbd(pick(catalogue::shiftWheelMac), pick(catalogue::wheelOther),
                                {.cmd = false, .shift = true})}});
}

QString CvStrings::noteTieShortcut() const {
    return kbd(pick(catalogue::shiftClickMac), pick(catalogue::clickOther), {.cmd = false, .shift = true});
}

QString CvStrings::noteChangeShortcuts() const {
    return fill(pick(catalogue::noteChangeShortcutsPattern),
                {{u"key", kbd(QStringLiteral("⌘,"), QStringLiteral(","))}});
}

QString CvStrings::labelForPrintRowDensity(PrintRowDensity density) const {
    // Any value but compact gets the expanded label, so a third density would need its own case
    // here.
    return pick(density == PrintRowDensity::compact ? catalogue::printDensityCompact
                                                    : catalogue::printDensityExpanded);
}

QString CvStrings::printDensityTooltip(PrintRowDensity density) const {
    // The density that is not in use: expanded gives compact, compact gives expanded, so the
    // tooltip can name both.
    const PrintRowDensity other =
        density == PrintRowDensity::expanded ? PrintRowDensity::compact : PrintRowDensity::expanded;
    return fill(pick(catalogue::printDensityTooltipPattern),
                {{u"current", labelForPrintRowDensity(density)}, {u"other", labelForPrintRowDensity(other)}});
}

QString CvStrings::labelForAccidentalDisplayMode(AccidentalDisplayMode mode) const {
    // Any mode other than chordBased is labelled as key-based.
    return pick(mode == AccidentalDisplayMode::chordBased ? catalogue::accidentalDisplayChordBased
                                                          : catalogue::accidentalDisplayKeyBased);
}

QString CvStrings::accidentalModeCurrent(const QString& modeLabel) const {
    // The label goes in as it is given, so the caller must pass one already in the wanted
    // language, not an identifier.
    return fill(pick(catalogue::accidentalModeCurrentPattern), {{u"mode", modeLabel}});
}

QString CvStrings::labelForMidiInputMode(MidiInputMode mode) const {
    // Without a default branch, a compiler can warn when a new mode has no label.
    switch (mode) {
    case MidiInputMode::off:
        return pick(catalogue::midiModeOff);
    case MidiInputMode::audition:
        return pick(catalogue::midiModeAudition);
    case MidiInputMode::stepTime:
        return pick(catalogue::midiModeStepTime);
    case MidiInputMode::record:
        return pick(catalogue::midiModeRecord);
    }
    // Reached only by a value outside the four cases, which then reads as off.
    return pick(catalogue::midiModeOff);
}

} // namespace cv
