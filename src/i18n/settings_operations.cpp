// Operations of the settings window: names of setting values, composed hints and the summary of a
// note-input scheme; the texts are in texts/settings_texts.inc.
#include "i18n/cv_strings.h"

#include <QStringList>

namespace cv {

using catalogue::fill;
using catalogue::number;

// The default modifiers of kbd already supply the control word on platforms other than macOS, so
// the second text holds just "+/−"; writing Ctrl into it would name the key twice.
QString CvStrings::settingsKeyboardLayoutHint() const {
    return fill(pick(catalogue::settingsKeyboardLayoutHintPattern),
                {{u"key", kbd(QStringLiteral("⌘ +/−"), QStringLiteral("+/−"))}});
}

// The plain name of the key goes in, not a kbd label, so the hint depends on the language alone
// and reads the same on macOS and elsewhere.
QString CvStrings::settingsInvertZoomHint() const {
    return fill(pick(catalogue::settingsInvertZoomHintPattern), {{u"shift", pick(catalogue::shiftKeyName)}});
}

QString CvStrings::labelForScheme(CvSchemeName name) const {
    switch (name) {
    case CvSchemeName::dunkel:
        return pick(catalogue::schemeDunkel);
    case CvSchemeName::dunkelRuhig:
        return pick(catalogue::schemeDunkelRuhig);
    case CvSchemeName::hell:
        return pick(catalogue::schemeHell);
    case CvSchemeName::hellRuhig:
        return pick(catalogue::schemeHellRuhig);
    }
    // Reached only by a value that no case names, for example one cast from a number. The label
    // then falls back to an existing scheme instead of staying empty, and the other switches of
    // this kind below do the same.
    return pick(catalogue::schemeHell);
}

QString CvStrings::labelForChordColorPreset(ChordColorPreset preset) const {
    switch (preset) {
    case ChordColorPreset::blaugrau:
        return pick(catalogue::chordColorBlaugrau);
    case ChordColorPreset::warmSand:
        return pick(catalogue::chordColorWarmSand);
    case ChordColorPreset::sageMint:
        return pick(catalogue::chordColorSageMint);
    }
    return pick(catalogue::chordColorBlaugrau);
}

QString CvStrings::labelForNoteStyle(NoteStyle style) const {
    switch (style) {
    case NoteStyle::ovals:
        return pick(catalogue::noteStyleOvals);
    case NoteStyle::bravura:
        return pick(catalogue::noteStyleBravura);
    case NoteStyle::petaluma:
        return pick(catalogue::noteStylePetaluma);
    case NoteStyle::sebastian:
        return pick(catalogue::noteStyleSebastian);
    }
    // The fallback for a value outside the cases is the last style listed, not the first.
    return pick(catalogue::noteStyleSebastian);
}

// A two-way choice: whatever is not `symbol` reads as spelled out. A third style would take that
// label without any compiler warning, so it needs a change here.
QString CvStrings::labelForHalfDiminishedStyle(HalfDiminishedStyle style) const {
    return pick(style == HalfDiminishedStyle::symbol ? catalogue::halfDimSymbol
                                                     : catalogue::halfDimSpelledOut);
}

QString CvStrings::labelForChordVoicing(ChordVoicingStyle style) const {
    switch (style) {
    case ChordVoicingStyle::block:
        return pick(catalogue::voicingBlock);
    case ChordVoicingStyle::smooth:
        return pick(catalogue::voicingSmooth);
    case ChordVoicingStyle::rich:
        return pick(catalogue::voicingRich);
    }
    // The fallback for a value outside the cases is the smooth voicing, the middle one of the
    // list.
    return pick(catalogue::voicingSmooth);
}

// 0 must be caught first because it has a text of its own for "off"; counted would write it as a
// plural with the number 0. 1 has a fixed text, and from 2 on the number is filled in.
QString CvStrings::settingsZwischenspeichernMinuten(int minutes) const {
    if (minutes == 0) return pick(catalogue::backupMinutesOff);
    if (minutes == 1) return pick(catalogue::backupMinutesOne);
    return fill(pick(catalogue::backupMinutesMany), {{u"minutes", number(minutes)}});
}

QString CvStrings::settingsMidiStatusConnected(const QString& device) const {
    return fill(pick(catalogue::settingsMidiStatusConnectedPattern), {{u"device", device}});
}

// Builds the line from left to right: the note values with their keys, then triplet, dot and grid.
// Names and keys are read on each call, so both language and scheme are current.
QString CvStrings::noteInputSchemeSummary(NoteInputScheme scheme) const {
    const NoteInputKeymap& keys = keymapFor(scheme);
    // The order must match that of keys.durations, since the loop pairs name and key by index. The
    // loop runs to the size of the key table, so a sixth duration there needs a sixth name here,
    // or the read would go past the array.
    const QString names[] = {noteWhole(), noteHalf(), noteQuarter(), noteEighth(), noteSixteenth()};
    QStringList items;
    for (std::size_t i = 0; i < keys.durations.size(); ++i) {
        items << names[i] + u' ' + keyLabel(keys.durations[i].key);
    }
    // The prefix from cmdPrefix is already in the platform's form, "⌘" or the control word with
    // its "+", so a key can follow it directly.
    items << pick(catalogue::schemeSummaryTriplet) + u' ' + noteKeyLabel(keys.tupletKey, cmdPrefix());
    items << pick(catalogue::schemeSummaryDot) + u' ' + keyLabel(keys.dotKey);
    // The grid entry is fixed text and takes nothing from the keymap, so it reads the same for
    // every scheme. A scheme with another grid gesture would need a change here.
    items << pick(catalogue::schemeSummaryGrid) + u' ' + pick(catalogue::schemeSummaryShiftDuration);
    return items.join(QStringLiteral(" · "));
}

} // namespace cv
