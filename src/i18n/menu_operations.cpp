// Operations of the menu bar and the application messages; their texts are in texts/menu_texts.inc.
#include "i18n/cv_strings.h"

namespace cv {

using catalogue::fill;

namespace {
// Pads with zeros to a width of at least two: 7 becomes "07" and 12 stays "12". A longer number is
// not cut.
QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}
} // namespace

QString CvStrings::sicherungZeit(const QDateTime& time) const {
    // Date and clock are both taken from this one converted value, so they belong to the same
    // local moment: 23:30 UTC on the 4th is 00:30 on the 5th in a zone one hour ahead. Taking the
    // day from the unconverted time would show the wrong date. Validity is not checked here.
    const QDateTime local = time.toLocalTime();
    const QDate date = local.date();
    const QTime clock = local.time();
    return fill(pick(catalogue::sicherungZeitPattern), {{u"day", twoDigits(date.day())},
                                                        {u"month", twoDigits(date.month())},
                                                        {u"year", catalogue::number(date.year())},
                                                        {u"hour", twoDigits(clock.hour())},
                                                        {u"minute", twoDigits(clock.minute())}});
}

QString CvStrings::labelForInstrument(int program) const {
    switch (program) {
    case 0:
        return pick(catalogue::instrument0);
    case 4:
        return pick(catalogue::instrument4);
    case 5:
        return pick(catalogue::instrument5);
    case 6:
        return pick(catalogue::instrument6);
    case 11:
        return pick(catalogue::instrument11);
    case 16:
        return pick(catalogue::instrument16);
    case 19:
        return pick(catalogue::instrument19);
    case 24:
        return pick(catalogue::instrument24);
    case 48:
        return pick(catalogue::instrument48);
    case 128:
        return pick(catalogue::instrument128);
    // A program without a text of its own, such as 1, gives a null QString, so callers can tell it
    // apart by isEmpty and must not rely on a label being there. A new program needs a case here
    // as well as its text.
    default:
        return {};
    }
}

} // namespace cv
