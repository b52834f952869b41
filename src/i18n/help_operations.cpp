// Tutorial texts and shortcut labels built from other members, so that the tutorial names menu
// entries and toolbar groups exactly as they appear; the pieces are in texts/help_texts.inc.
#include "i18n/cv_strings.h"

#include <QStringList>

namespace cv {

using catalogue::fill;

namespace {
// A menu entry as the tutorial names it: without its ellipsis.
QString withoutEllipsis(QString entry) {
    // The entry is taken by value, so the caller's text stays as it is. Every U+2026 character is
    // removed wherever it stands, but three separate full stops would remain.
    return entry.remove(QChar(0x2026));
}
} // namespace

QString CvStrings::tutHeaderTitle() const {
    return withoutEllipsis(toolsSongHeader());
}

// The suffix is appended directly to the density label, so its text must bring its own leading
// space or punctuation.
QString CvStrings::tutPdfTitle() const {
    return labelForPrintRowDensity(PrintRowDensity::compact) + pick(catalogue::tutPdfTitleSuffix);
}

// The separator comes from the catalogue and stands only between the group names, so it must carry
// its own spaces. The order of the list is the order in the title.
QString CvStrings::tutLayoutTitle() const {
    return QStringList{topGroupBarsPerLine(), topGroupGrid(), topGroupZoom(), topGroupTempo()}.join(
        pick(catalogue::tutTitleSeparator));
}

QString CvStrings::tutMidiTitle() const {
    return QStringList{topGroupMidi(), topGroupInstrument(), topGroupAutoChord()}.join(
        pick(catalogue::tutTitleSeparator));
}

QString CvStrings::tutTransportTitle() const {
    return QStringList{topGroupPlayback(), topGroupLoop(), topGroupRepeatPlay()}.join(
        pick(catalogue::tutTitleSeparator));
}

QString CvStrings::tutWelcomeBody() const {
    return fill(pick(catalogue::tutWelcomeBodyPattern), {{u"next", quote(tutorialNext())}});
}

QString CvStrings::tutTransportBody() const {
    return fill(pick(catalogue::tutTransportBodyPattern),
                {{u"loop", quote(topGroupLoop())}, {u"arr", quote(topGroupRepeatPlay())}});
}

// Only the save entry loses its ellipsis. The voice entry is quoted as it stands, so an ellipsis
// added to that menu entry would show up in the tutorial too.
QString CvStrings::tutMenuTransposeBody() const {
    return fill(pick(catalogue::tutMenuTransposeBodyPattern),
                {{u"voice", quote(editTransposeVoice())},
                 {u"saveAs", quote(withoutEllipsis(editTransposeSaveAs()))}});
}

// The header entry comes through tutHeaderTitle, which has already removed the ellipsis; the other
// three are stripped here before quoting.
QString CvStrings::tutMenuToolsBody() const {
    return fill(pick(catalogue::tutMenuToolsBodyPattern),
                {{u"header", quote(tutHeaderTitle())},
                 {u"harmony", quote(withoutEllipsis(toolsHarmonyAnalysis()))},
                 {u"arrangement", quote(withoutEllipsis(menuArrangementCheck()))},
                 {u"reverb", quote(withoutEllipsis(toolsReverb()))}});
}

QString CvStrings::tutPdfBody() const {
    return fill(pick(catalogue::tutPdfBodyPattern),
                {{u"compact", quote(labelForPrintRowDensity(PrintRowDensity::compact))},
                 {u"expanded", quote(labelForPrintRowDensity(PrintRowDensity::expanded))}});
}

// The key is empty on purpose: with the default modifiers this gives "⌘" on macOS and the control
// word with a trailing "+" elsewhere, such as "Ctrl+", ready for a key to be written straight
// after it.
QString CvStrings::cmdPrefix() const {
    return kbd(QStringLiteral("⌘"), QString());
}

// `cmd` is true by default and has to be switched off here, otherwise the prefix would read
// "Ctrl+Shift+" instead of "Shift+".
QString CvStrings::shiftPrefix() const {
    return kbd(QStringLiteral("⇧"), QString(), {.cmd = false, .shift = true});
}

// `cmd` keeps its default of true, so naming only `shift` still gives both modifier words before
// the click text. The macOS text is used unchanged and therefore has to contain its symbols
// itself.
QString CvStrings::scBarMarkClickKey() const {
    return kbd(pick(catalogue::shiftCmdClickMac), pick(catalogue::clickOther), {.shift = true});
}

} // namespace cv
