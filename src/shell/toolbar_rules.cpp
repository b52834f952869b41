/*
 * Converts between the values the toolbar stores and the texts its drop-downs show, settles a
 * finished tempo edit and works out how the display switches stand. The functions keep no state,
 * so a result depends on the arguments alone. Both grid directions read one table and therefore
 * agree, while text that can't be read ends in a fallback value or an empty optional the caller
 * has to check.
 */
#include "shell/toolbar_rules.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace cv {

namespace {

// The label points to a literal instead of holding a QString, so the table can be constexpr; the
// lookups build the QString when they need it.
struct GridStep {
    double subdivisions;
    const char16_t* label;
};
// Tested in this order when a stored value is labelled.
constexpr std::array<GridStep, 5> kGridSteps{{
    {4.0, u"1/16"},
    {2.0, u"1/8"},
    {1.0, u"1/4"},
    {0.5, u"1/2"},
    {0.25, u"1/1"},
}};

// The whole text must be a decimal number that fits an int; a stray letter, an empty text or an
// overflow gives none.
std::optional<int> readInt(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

} // namespace

QStringList barsPerLineChoices() {
    return {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("6"),
            QStringLiteral("8")};
}

QStringList gridChoices() {
    return {QStringLiteral("1/1"), QStringLiteral("1/2"), QStringLiteral("1/4"), QStringLiteral("1/8"),
            QStringLiteral("1/16")};
}

QStringList countInChoices() {
    return {QStringLiteral("0"), QStringLiteral("½"), QStringLiteral("1"), QStringLiteral("2")};
}

QStringList zoomPercentChoices() {
    return {QStringLiteral("50%"),  QStringLiteral("60%"),  QStringLiteral("75%"), QStringLiteral("100%"),
            QStringLiteral("125%"), QStringLiteral("150%"), QStringLiteral("200%")};
}

// NaN fails each comparison and so ends at the fallback, as 3.0 does.
QString rasterLabelFromSubdivisions(double subdivisions) {
    for (const GridStep& step : kGridSteps)
        if (std::abs(subdivisions - step.subdivisions) < 0.0001) return QString::fromUtf16(step.label);
    return QStringLiteral("1/8");
}

double subdivisionsFromRasterLabel(const QString& label) {
    for (const GridStep& step : kGridSteps)
        if (label == QString::fromUtf16(step.label)) return step.subdivisions;
    // The value of "1/8", the same step the labelling direction falls back to.
    return 2.0;
}

QString countInLabel(double bars) {
    if (bars == 0.5) return QStringLiteral("½");
    // Infinities and NaN leave here, and the clamp below keeps huge values inside long long,
    // because converting an out-of-range double is undefined.
    if (!std::isfinite(bars)) return QStringLiteral("0");
    // The whole bars, cut towards zero (1.5 shows "1").
    return QString::number(static_cast<long long>(std::trunc(std::clamp(bars, -1e15, 1e15))));
}

std::optional<double> countInFromChoice(const QString& choice) {
    if (choice == QStringLiteral("½")) return 0.5;
    if (choice == QStringLiteral("0")) return 0.0;
    if (choice == QStringLiteral("1")) return 1.0;
    if (choice == QStringLiteral("2")) return 2.0;
    return std::nullopt;
}

int zoomHeaderPercent(double zoom) {
    if (!std::isfinite(zoom)) zoom = 1.0;
    return static_cast<int>(std::lround(std::clamp(zoom, kMinZoomLevel, kMaxZoomLevel) * 100.0));
}

QString zoomLabelFor(bool fitMode, double zoom, const QString& fitWidthLabel) {
    if (fitMode) return fitWidthLabel;
    if (!std::isfinite(zoom)) zoom = 1.0;
    // Clamped only to keep the rounding in range, not to the zoom limits: a factor of 3.0 reads
    // "300%" here but 200 in zoomHeaderPercent.
    return QString::number(std::lround(std::clamp(zoom, 0.0, 1e6) * 100.0)) + QLatin1Char('%');
}

std::optional<double> zoomFromLabel(const QString& label) {
    QString digits = label;
    digits.remove(QLatin1Char('%'));
    const std::optional<int> n = readInt(digits);
    if (!n) return std::nullopt;
    return *n / 100.0;
}

TempoCommit commitTempoText(const QString& text, int given) {
    // Any length of digits is a number, clamped like the others.
    bool ok = false;
    const qlonglong typed = text.trimmed().toLongLong(&ok, 10);
    if (!ok) {
        const QString t = text.trimmed();
        // toLongLong also fails on numbers too long for 64 bits. The pattern tells these from text
        // that is no number, and the sign picks the limit.
        static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
        if (!digits.match(t).hasMatch()) return {given, std::nullopt};
        const int value = t.startsWith(QLatin1Char('-')) ? kMinTempoBpm : kMaxTempoBpm;
        return {value, value != given ? std::optional<int>(value) : std::nullopt};
    }
    // Clamped before the narrowing to int. With 120 given, "999" shows and requests 400, while
    // "120" requests nothing.
    const int value = static_cast<int>(std::clamp<qlonglong>(typed, kMinTempoBpm, kMaxTempoBpm));
    return {value, value != given ? std::optional<int>(value) : std::nullopt};
}

std::optional<int> barsPerLineFromChoice(const QString& choice) {
    return readInt(choice);
}

bool notationShown(const AppSettings& settings) {
    return settings.globalModus == SongModus::modeB ? settings.showNotationInModeB
                                                    : settings.showNotationInModeA;
}

DisplaySwitchState displaySwitchState(const AppSettings& s, AutoChordNotesMode songChordNotes,
                                      bool chordNotesFlag) {
    const bool modeB = s.globalModus == SongModus::modeB;
    const bool shown = notationShown(s);
    DisplaySwitchState d;
    d.modeLetter = modeB ? QStringLiteral("B") : QStringLiteral("A");
    d.notationSelected = shown && !s.slashesActive;
    d.notationEnabled = !chordNotesFlag;
    // Triads need mode B with visible notation and no slashes. chordNotesFlag only blocks
    // switches; it leaves their selected state alone.
    const bool chordApplies = modeB && shown && !s.slashesActive;
    d.chordSelected = chordApplies && songChordNotes == AutoChordNotesMode::triad;
    d.chordEnabled = chordApplies && !chordNotesFlag;
    d.slashesSelected = s.slashesActive;
    d.slashesEnabled = modeB && !chordNotesFlag;
    d.accidentalSelected = s.accidentalDisplayMode == AccidentalDisplayMode::keyBased;
    return d;
}

} // namespace cv
