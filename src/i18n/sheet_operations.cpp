// Operations of the sheet's texts: questions and file messages with a name, counted bar-menu
// entries, refusal reasons and delete entries by kind; the texts are in texts/sheet_texts.inc.
#include "i18n/cv_strings.h"

#include <QStringList>

namespace cv {

using catalogue::fill;
using catalogue::number;

// The name is inserted without quote(), so any quotation marks around it have to stand in the
// pattern. The same holds for the other messages here that take a name.
QString CvStrings::quitConfirmMessage(const QString& name) const {
    return fill(pick(catalogue::quitConfirmMessagePattern), {{u"name", name}});
}

QString CvStrings::tabCloseConfirmMessage(const QString& name) const {
    return fill(pick(catalogue::tabCloseConfirmMessagePattern), {{u"name", name}});
}

QString CvStrings::presetSaved(const QString& name) const {
    return fill(pick(catalogue::presetSavedPattern), {{u"name", name}});
}

QString CvStrings::presetLoaded(const QString& name) const {
    return fill(pick(catalogue::presetLoadedPattern), {{u"name", name}});
}

QString CvStrings::openedPrefix(const QString& name) const {
    return fill(pick(catalogue::openedPrefixPattern), {{u"name", name}});
}

QString CvStrings::fileNotFound(const QString& name) const {
    return fill(pick(catalogue::fileNotFoundPattern), {{u"name", name}});
}

// Only the sentence around it is translated; the message itself appears in whatever language the
// caller passes it.
QString CvStrings::invalidFile(const QString& message) const {
    return fill(pick(catalogue::invalidFilePattern), {{u"message", message}});
}

QString CvStrings::readError(const QString& detail) const {
    return fill(pick(catalogue::readErrorPattern), {{u"detail", detail}});
}

// Expects whole megabytes and converts nothing, so a caller that holds a size in bytes has to
// divide first. The placeholder is called "size".
QString CvStrings::fileTooLarge(int megabytes) const {
    return fill(pick(catalogue::fileTooLargePattern), {{u"size", number(megabytes)}});
}

QString CvStrings::backupFailed(const QString& detail) const {
    return fill(pick(catalogue::backupFailedPattern), {{u"detail", detail}});
}

// Elsewhere than on macOS the default modifiers put the control word before the "R", giving
// "Ctrl+R" in English. The second text must therefore stay the bare letter.
QString CvStrings::midiRecordArmedStatus() const {
    return fill(pick(catalogue::midiRecordArmedStatusPattern),
                {{u"key", kbd(QStringLiteral("⌘R"), QStringLiteral("R"))}});
}

// The option key is the whole label here, so `cmd` is switched off; with its default of true the
// control word would stand before the key name on platforms other than macOS.
QString CvStrings::manualNotesHelpDialogBody() const {
    return fill(
        pick(catalogue::manualNotesHelpDialogBodyPattern),
        {{u"key", kbd(pick(catalogue::optionKeyMac), pick(catalogue::optionKeyOther), {.cmd = false})}});
}

QString CvStrings::midiInputModeHint(MidiInputMode mode) const {
    switch (mode) {
    case MidiInputMode::off:
        return pick(catalogue::midiHintOff);
    case MidiInputMode::audition:
        return pick(catalogue::midiHintAudition);
    case MidiInputMode::stepTime:
        return pick(catalogue::midiHintStepTime);
    case MidiInputMode::record:
        // The hint for recording names a shortcut and so cannot be a fixed text like the others.
        // Reusing the status member keeps the hint and the status message in the same words.
        return midiRecordArmedStatus();
    }
    // A value that no case names reads as if MIDI input were off.
    return pick(catalogue::midiHintOff);
}

// Gives the reason why bars cannot become a multi-bar rest. Each reason has its own text, and the
// method only translates the reason it is given; it examines no bars itself.
QString CvStrings::labelForMultiRestBlock(MultiRestBlock block) const {
    switch (block) {
    case MultiRestBlock::tooShort:
        return pick(catalogue::multiRestTooShort);
    case MultiRestBlock::outOfRange:
        return pick(catalogue::multiRestOutOfRange);
    case MultiRestBlock::notBlank:
        return pick(catalogue::multiRestNotBlank);
    case MultiRestBlock::hidden:
        return pick(catalogue::multiRestHidden);
    case MultiRestBlock::alreadyMultiRest:
        return pick(catalogue::multiRestAlreadyMultiRest);
    case MultiRestBlock::barline:
        return pick(catalogue::multiRestBarline);
    case MultiRestBlock::timeSigChange:
        return pick(catalogue::multiRestTimeSigChange);
    case MultiRestBlock::marker:
        return pick(catalogue::multiRestMarker);
    case MultiRestBlock::jumpInstruction:
        return pick(catalogue::multiRestJumpInstruction);
    case MultiRestBlock::sectionLabel:
        return pick(catalogue::multiRestSectionLabel);
    case MultiRestBlock::lineBreak:
        return pick(catalogue::multiRestLineBreak);
    case MultiRestBlock::volta:
        return pick(catalogue::multiRestVolta);
    }
    // The fallback is the general out-of-range reason, so a refusal with an unexpected value still
    // shows a text. labelForBarRepeatBlock falls back in the same way.
    return pick(catalogue::multiRestOutOfRange);
}

QString CvStrings::labelForBarRepeatBlock(BarRepeatBlock block) const {
    switch (block) {
    case BarRepeatBlock::firstBar:
        return pick(catalogue::barRepeatFirstBar);
    case BarRepeatBlock::outOfRange:
        return pick(catalogue::barRepeatOutOfRange);
    case BarRepeatBlock::nothingToRepeat:
        return pick(catalogue::barRepeatNothingToRepeat);
    case BarRepeatBlock::inMultiRest:
        return pick(catalogue::barRepeatInMultiRest);
    }
    return pick(catalogue::barRepeatOutOfRange);
}

// Like the paste, delete, hide and show entries below, this leaves the choice of wording to
// counted: 1 gives the singular text, 4 the plural one with 4. A count of 0 would read as a
// plural, so an empty selection is for the caller to handle.
QString CvStrings::barOpCopyAction(int count) const {
    return counted(count, catalogue::barOpCopyOne, catalogue::barOpCopyMany);
}

QString CvStrings::barOpPasteOverwriteAction(int count) const {
    return counted(count, catalogue::barOpPasteOverwriteOne, catalogue::barOpPasteOverwriteMany);
}

QString CvStrings::barOpDeleteAction(int count) const {
    return counted(count, catalogue::barOpDeleteOne, catalogue::barOpDeleteMany);
}

QString CvStrings::barOpHideAction(int count) const {
    return counted(count, catalogue::barOpHideOne, catalogue::barOpHideMany);
}

QString CvStrings::barOpShowAction(int count) const {
    return counted(count, catalogue::barOpShowOne, catalogue::barOpShowMany);
}

// Unlike the entries above, this one fills a plural text directly and has no singular form, so it
// suits counts from 2 up.
QString CvStrings::barOpMultiRestAction(int count) const {
    return fill(pick(catalogue::barOpMultiRestMany), {{u"count", number(count)}});
}

QString CvStrings::deleteMarker(MarkerKind kind) const {
    switch (kind) {
    case MarkerKind::segno:
        return pick(catalogue::deleteMarkerSegno);
    case MarkerKind::coda:
        return pick(catalogue::deleteMarkerCoda);
    case MarkerKind::fine:
        return pick(catalogue::deleteMarkerFine);
    case MarkerKind::daCapo:
        return pick(catalogue::deleteMarkerDaCapo);
    case MarkerKind::daCapoFine:
        return pick(catalogue::deleteMarkerDaCapoFine);
    case MarkerKind::daCapoCoda:
        return pick(catalogue::deleteMarkerDaCapoCoda);
    case MarkerKind::dalSegno:
        return pick(catalogue::deleteMarkerDalSegno);
    case MarkerKind::dalSegnoFine:
        return pick(catalogue::deleteMarkerDalSegnoFine);
    case MarkerKind::dalSegnoCoda:
        return pick(catalogue::deleteMarkerDalSegnoCoda);
    // Kinds without a text of their own share this general entry. Because of the default, a
    // compiler will normally not point out a newly added kind; it gets the general wording until
    // it has a case.
    default:
        return pick(catalogue::deleteMarkerOther);
    }
}

QString CvStrings::deleteBarline(Barline barline) const {
    switch (barline) {
    case Barline::normal:
        return pick(catalogue::deleteBarlineNormal);
    case Barline::finalThin:
        return pick(catalogue::deleteBarlineFinalThin);
    case Barline::doubleBarline:
        return pick(catalogue::deleteBarlineDouble);
    case Barline::finalDouble:
        return pick(catalogue::deleteBarlineFinalDouble);
    case Barline::repeatStart:
        return pick(catalogue::deleteBarlineRepeatStart);
    case Barline::repeatEnd:
        return pick(catalogue::deleteBarlineRepeatEnd);
    case Barline::repeatBoth:
        return pick(catalogue::deleteBarlineRepeatBoth);
    }
    // Reached only by a value that no case names; it then reads like a normal barline.
    return pick(catalogue::deleteBarlineNormal);
}

// The bar number is written as passed, with no 1 added. A caller that counts bars from 0 has to
// convert first, and this applies to the other texts here that name a bar.
QString CvStrings::voltaV2MustFollowV1(int bar) const {
    return fill(pick(catalogue::voltaV2MustFollowV1Pattern), {{u"bar", number(bar)}});
}

QString CvStrings::voltaAutoRepeatAdded(int bar) const {
    return fill(pick(catalogue::voltaAutoRepeatAddedPattern), {{u"bar", number(bar)}});
}

// One pattern serves all counts, so its wording has to read well with 1 as well as with larger
// numbers.
QString CvStrings::repeatCountLabel(int count) const {
    return fill(pick(catalogue::repeatCountLabelPattern), {{u"count", number(count)}});
}

// The passes arrive as finished text, not as a number, so the caller decides how several of them
// are listed.
QString CvStrings::voltaFirstEndingPassesLabel(const QString& passes) const {
    return fill(pick(catalogue::voltaFirstEndingPassesLabelPattern), {{u"passes", passes}});
}

QString CvStrings::timeSigDialogTitle(int bar) const {
    return fill(pick(catalogue::timeSigDialogTitlePattern), {{u"bar", number(bar)}});
}

// There is no singular form here, in contrast to timeSigCutBody, which chooses between two texts;
// the pattern must fit a count of 1 too.
QString CvStrings::timeSigCutMore(int count) const {
    return fill(pick(catalogue::timeSigCutMorePattern), {{u"count", number(count)}});
}

QString CvStrings::timeSigCutBody(int count) const {
    return counted(count, catalogue::timeSigCutBodyOne, catalogue::timeSigCutBodyMany);
}

// Builds one line per bar from a start text and up to two counted parts. For bar 3 with 2 chords
// and 1 note that is the start with 3, the plural chord text with 2, a comma and the singular note
// text.
QString CvStrings::timeSigCutLine(int bar, int chords, int notes) const {
    QStringList parts;
    // A count of 0 adds no part, so the comma appears only when both chords and notes are there.
    // If both are 0 the line is the start text alone, which makes little sense to show, so callers
    // should pass bars that lose something.
    if (chords > 0) parts << counted(chords, catalogue::timeSigCutChordsOne, catalogue::timeSigCutChordsMany);
    if (notes > 0) parts << counted(notes, catalogue::timeSigCutNotesOne, catalogue::timeSigCutNotesMany);
    // The parts follow the start text directly, so that text must end with its own space or
    // punctuation.
    return fill(pick(catalogue::timeSigCutLineStart), {{u"bar", number(bar)}}) +
           parts.join(QStringLiteral(", "));
}

// Any font other than `sans` gets the handwritten label, so a third font would need its own branch
// here.
QString CvStrings::labelForLyricsFont(LyricsFont font) const {
    return pick(font == LyricsFont::sans ? catalogue::lyricsFontSans : catalogue::lyricsFontHandwritten);
}

// Both numbers are written as given, without comparing them or adding 1, so the caller passes the
// page number as the reader should see it.
QString CvStrings::pdfFooterPageOf(int page, int pages) const {
    return fill(pick(catalogue::pdfFooterPageOfPattern),
                {{u"page", number(page)}, {u"pages", number(pages)}});
}

} // namespace cv
