// Operations of the song dialogs (harmony analysis, arrangement check); the texts are in
// texts/dialog_texts.inc.
#include "i18n/cv_strings.h"

namespace cv {

using catalogue::fill;
using catalogue::number;

QString CvStrings::harmonyWillWrite(const QString& parts) const {
    return fill(pick(catalogue::harmonyWillWritePattern), {{u"parts", parts}});
}

// The key is inserted exactly as given, without translation. A key stored by its German name has
// to go through keyNameLabel first if it is to read in the user's language.
QString CvStrings::harmonyPartKey(const QString& key) const {
    return fill(pick(catalogue::harmonyPartKeyPattern), {{u"key", key}});
}

QString CvStrings::harmonyBar(int bar) const {
    return fill(pick(catalogue::harmonyBarPattern), {{u"bar", number(bar)}});
}

// Both texts go to counted, which decides between them: a count of 1 takes the singular, while 0
// and 2 alike take the plural with their number. Nothing is suppressed for 0, so a caller that
// wants no text then must skip the call.
QString CvStrings::harmonyPartChords(int count) const {
    return counted(count, catalogue::harmonyPartChordsOne, catalogue::harmonyPartChordsMany);
}

QString CvStrings::harmonyPartCleared(int count) const {
    return counted(count, catalogue::harmonyPartClearedOne, catalogue::harmonyPartClearedMany);
}

QString CvStrings::harmonySkippedBars(int count) const {
    return counted(count, catalogue::harmonySkippedBarsOne, catalogue::harmonySkippedBarsMany);
}

// The values are handed over by name rather than by position, so each language's pattern can place
// the two keys and the tone in its own word order. The names here and in the patterns must stay
// the same.
QString CvStrings::harmonyDoubtOneTone(const QString& key1, const QString& key2, const QString& tone) const {
    return fill(pick(catalogue::harmonyDoubtOneTonePattern),
                {{u"key1", key1}, {u"key2", key2}, {u"tone", tone}});
}

QString CvStrings::harmonyDoubtParallel(const QString& key1, const QString& key2) const {
    return fill(pick(catalogue::harmonyDoubtParallelPattern), {{u"key1", key1}, {u"key2", key2}});
}

// The placeholders are called "melody" and "chords", not after the parameters; renaming one here
// means renaming it in the pattern of every language.
QString CvStrings::harmonyDisagree(const QString& melodyKey, const QString& chordsKey) const {
    return fill(pick(catalogue::harmonyDisagreePattern), {{u"melody", melodyKey}, {u"chords", chordsKey}});
}

// The bounds are tested from the top down, and each belongs to the higher word: 0.6 gives the high
// text, 0.59 and 0.35 the medium one, 0.34 the low one. With the tests swapped, 0.35 would catch
// the high scores too. Scores are not clamped, so 1.5 still reads as high and -1 as low.
QString CvStrings::harmonyConfidenceWord(double score) const {
    if (score >= 0.6) return pick(catalogue::harmonyConfidenceHigh);
    if (score >= 0.35) return pick(catalogue::harmonyConfidenceMedium);
    return pick(catalogue::harmonyConfidenceLow); // also NaN, which compares false
}

QString CvStrings::arrangementFlowHint(int bars) const {
    return fill(pick(catalogue::arrangementFlowHintPattern), {{u"bars", number(bars)}});
}

QString CvStrings::arrangementAllGood(int bars) const {
    return fill(pick(catalogue::arrangementAllGoodPattern), {{u"bars", number(bars)}});
}

QString CvStrings::arrangementBarsRange(int first, int last) const {
    return fill(pick(catalogue::arrangementBarsRangePattern),
                {{u"first", number(first)}, {u"last", number(last)}});
}

// Equal ends are not collapsed: 5 and 5 would be written as a range with the number twice. The
// caller chooses between this and arrangementSkippedBar for a single bar, and passes the ends in
// the order they should read.
QString CvStrings::arrangementSkippedBars(int first, int last) const {
    return fill(pick(catalogue::arrangementSkippedBarsPattern),
                {{u"first", number(first)}, {u"last", number(last)}});
}

QString CvStrings::arrangementSkippedBar(int bar) const {
    return fill(pick(catalogue::arrangementSkippedBarPattern), {{u"bar", number(bar)}});
}

// The pattern gets each count twice, as a bare number and as a finished part, and each language
// takes the form it needs. For 1 error and 3 notes, errorsPart is the singular text and notesPart
// the plural one with 3.
QString CvStrings::arrangementSummary(int errors, int notes) const {
    // German counts each part in singular or plural; the others write "error(s)" and the like.
    return fill(
        pick(catalogue::arrangementSummaryPattern),
        {{u"errors", number(errors)},
         {u"notes", number(notes)},
         {u"errorsPart", counted(errors, catalogue::arrangementErrorsOne, catalogue::arrangementErrorsMany)},
         {u"notesPart", counted(notes, catalogue::arrangementNotesOne, catalogue::arrangementNotesMany)}});
}

// The switch has no default, so a compiler that warns about enum switches can point out a kind
// added without a text here. Apart from taktKlingtNie, the kinds map straight to a fixed text and
// ignore `more`.
QString CvStrings::arrangementIssueText(ArrangementIssueKind kind, int more) const {
    switch (kind) {
    case ArrangementIssueKind::dsOhneSegno:
        return pick(catalogue::issueDsOhneSegno);
    case ArrangementIssueKind::alCodaOhneCoda:
        return pick(catalogue::issueAlCodaOhneCoda);
    case ArrangementIssueKind::alCodaOhneToCoda:
        return pick(catalogue::issueAlCodaOhneToCoda);
    case ArrangementIssueKind::alFineOhneFine:
        return pick(catalogue::issueAlFineOhneFine);
    case ArrangementIssueKind::segnoOhneDs:
        return pick(catalogue::issueSegnoOhneDs);
    case ArrangementIssueKind::codaOhneAlCoda:
        return pick(catalogue::issueCodaOhneAlCoda);
    case ArrangementIssueKind::fineOhneAlFine:
        return pick(catalogue::issueFineOhneAlFine);
    case ArrangementIssueKind::toCodaOhneAlCoda:
        return pick(catalogue::issueToCodaOhneAlCoda);
    case ArrangementIssueKind::zweitesSegno:
        return pick(catalogue::issueZweitesSegno);
    case ArrangementIssueKind::zweiteCoda:
        return pick(catalogue::issueZweiteCoda);
    case ArrangementIssueKind::voltaOhneWiederholung:
        return pick(catalogue::issueVoltaOhneWiederholung);
    case ArrangementIssueKind::letzteVoltaMitWiederholung:
        return pick(catalogue::issueLetzteVoltaMitWiederholung);
    // The braces confine `clause` to this case. Without them the case labels below would jump past
    // its initialisation, which C++ rejects.
    case ArrangementIssueKind::taktKlingtNie: {
        QString clause;
        // One further bar has its own wording; any other count except 0 takes the plural one, so 4
        // fills that text with 4. For 0 the clause stays empty.
        if (more == 1) {
            clause = fill(pick(catalogue::issueTaktKlingtNieOneMore), {{u"more", number(more)}});
        } else if (more != 0) {
            clause = fill(pick(catalogue::issueTaktKlingtNieMore), {{u"more", number(more)}});
        }
        // With an empty clause the placeholder simply vanishes, so the sentence has to be complete
        // without it, and any space or punctuation that joins the clause must come from the clause
        // texts.
        return fill(pick(catalogue::issueTaktKlingtNie), {{u"clause", clause}});
    }
    case ArrangementIssueKind::wiederholungGreiftNie:
        return pick(catalogue::issueWiederholungGreiftNie);
    case ArrangementIssueKind::ablaufDrehtSich:
        return pick(catalogue::issueAblaufDrehtSich);
    }
    // Reached only by a value that no case names. The caller then gets a null QString, which is
    // empty, and not a substitute text as with many of the other labels.
    return {};
}

} // namespace cv
