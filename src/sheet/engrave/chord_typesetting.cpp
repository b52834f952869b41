/*
 * Turns a chord name into styled text runs, and runs or a slash count into draw items. splitChord
 * supplies the pieces for chartChordRuns and for the print path of typesetChordName. The resulting
 * runs go to chordNameItems for drawing or to chordRunsAdvance for the width alone, and these two
 * must step x by the same rule, or text would not fit the room measured for it. Shifts in a run
 * are already multiplied out to its font size, so changing the size later does not rescale them.
 * No state is kept between calls; text widths come from the RunMeasure callback.
 */
#include "sheet/engrave/chord_typesetting.h"

#include <cmath>

namespace cv {

namespace {

const QString kSharp = QStringLiteral("\u266F");
const QString kFlat = QStringLiteral("\u266D");
const QChar kDim(0x00B0);
const QChar kHalfDim(0x00F8);

} // namespace

SplitChord splitChord(const QString& text) {
    if (text.isEmpty()) return {};
    const QChar first = text.front();
    // The braces fill SplitChord in field order, accidental before root. Lower-case names such as
    // "am7" also end up entirely in root.
    if (first < QLatin1Char('A') || first > QLatin1Char('G')) return {QString(), text, QString()};
    SplitChord s{QString(), QString(first), text.mid(1)};
    if (!s.suffix.isEmpty()) {
        // Only the character right after the root counts as its accidental: "Bb7b5" gives root B,
        // accidental ♭ and suffix "7b5". An ASCII sign comes back as the music sign.
        const QChar c = s.suffix.front();
        if (c == QLatin1Char('#') || c == kSharp.front())
            s.accidental = kSharp;
        else if (c == QLatin1Char('b') || c == kFlat.front())
            s.accidental = kFlat;
        if (!s.accidental.isEmpty()) s.suffix.remove(0, 1);
    }
    return s;
}

QList<ChordRun> typesetChordName(const QString& text, double size, bool typeset) {
    const double f = size > 0 ? size : 13;
    // A name with either sign skips the split even in print, so the accidental in "B♭°7" stays at
    // full size in the plain run "B♭".
    if (!text.contains(kDim) && !text.contains(kHalfDim)) {
        const SplitChord s = splitChord(text);
        // In print "Bb7" at size 20 becomes B at 20, ♭ at 12 shifted (1, -6.8) and 7 at 12 shifted
        // (2, 2.8). A bare root falls through to the single run below.
        if (typeset && (!s.accidental.isEmpty() || !s.suffix.isEmpty())) {
            QList<ChordRun> runs{{s.root, f}};
            if (!s.accidental.isEmpty()) runs << ChordRun{s.accidental, 0.6 * f, QPointF(1, -0.34 * f), true};
            if (!s.suffix.isEmpty()) runs << ChordRun{s.suffix, 0.6 * f, QPointF(2, 0.14 * f), true};
            return runs;
        }
        if (text.isEmpty()) return {};
        return {{text, f}};
    }

    // Character by character: the signs raised and scaled, digits right after them small and raised.
    QList<ChordRun> runs;
    QString plain;
    // Must run before each sign and once after the loop; otherwise letters would land behind the
    // sign or be lost.
    const auto flush = [&] {
        if (!plain.isEmpty()) runs << ChordRun{plain, f};
        plain.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != kDim && c != kHalfDim) {
            plain += c;
            continue;
        }
        flush();
        const bool dim = c == kDim;
        // The magnification goes into the run's scale rather than its size, so the sign grows
        // without widening the advance.
        const double scale = typeset ? (dim ? 1.35 : 1.0) : 1.05;
        const QPointF shift =
            dim ? QPointF(0, (typeset ? -0.16 : -0.08) * f) : QPointF(2, (typeset ? -0.46 : -0.34) * f);
        runs << ChordRun{QString(c), f, shift, true, scale};
        // Advancing i here keeps the main loop from seeing the digits again. isDigit also accepts
        // digits of other scripts, hence the ASCII limit. Text after the digits returns to full
        // size.
        QString digits;
        while (i + 1 < text.size() && text[i + 1].isDigit() && text[i + 1].unicode() < 128)
            digits += text[++i];
        if (!digits.isEmpty()) runs << ChordRun{digits, 0.74 * f, QPointF(0, -0.26 * f), true};
    }
    flush();
    return runs;
}

QList<ChordRun> chartChordRuns(const QString& displayText) {
    const QString extensionFamily = QStringLiteral("PetalumaScript");
    const SplitChord s = splitChord(displayText);
    // A slash chord such as "C/E" gets a smaller root and accidental. The sign and the rest below
    // are tied to 60 and do not shrink with it.
    const double rootSize = s.suffix.contains(QLatin1Char('/')) ? 51 : 60;
    QList<ChordRun> runs;
    if (!s.root.isEmpty()) runs << ChordRun{s.root, rootSize};
    if (!s.accidental.isEmpty()) {
        runs << ChordRun{s.accidental,   0.6 * rootSize, QPointF(1, -0.34 * rootSize), true, 1,
                         extensionFamily};
    }
    QString rest = s.suffix;
    // A quality sign is recognised only directly after root and accidental; further along it stays
    // part of the lowered rest.
    if (!rest.isEmpty() && rest.front() == kHalfDim) {
        runs << ChordRun{QString(kHalfDim), 0.62 * 60, QPointF(2, -0.47 * 60), true, 1, extensionFamily};
        rest.remove(0, 1);
    } else if (!rest.isEmpty() && rest.front() == kDim) {
        runs << ChordRun{QString(kDim), 0.566 * 60, QPointF(2, -0.463 * 60),
                         true,          1,          QStringLiteral("Norfolk PlainChords Std")};
        rest.remove(0, 1);
    }
    if (!rest.isEmpty()) runs << ChordRun{rest, 25.2, QPointF(2, 8.4), true, 1, extensionFamily};
    return runs;
}

QString chordFontFamily(PrintLook look) {
    switch (look) {
    case PrintLook::formal:
        return QStringLiteral("Norfolk PlainChords Std");
    case PrintLook::handwritten:
        return QStringLiteral("PetalumaScript");
    case PrintLook::off:
        break;
    }
    return {};
}

quint32 chordNameColor(bool print) {
    return print ? 0xFF1A1A1A : 0xFF3D3D3D;
}

namespace {

// The font swap needs a run that is nothing but the sign; "F♯" as one plain run keeps the chord
// face.
QString chordRunFamily(const ChordRun& r, const QString& family) {
    const QString f = r.family.isEmpty() ? family : r.family;
    // The formal look's face has no sharp and flat of its own; the music text font draws them.
    if (f == QLatin1String("Norfolk PlainChords Std") && (r.text == kSharp || r.text == kFlat))
        return QStringLiteral("BravuraText");
    return f;
}

} // namespace

double chordRunsAdvance(const QList<ChordRun>& runs, const QString& family, int weight,
                        const RunMeasure& measure) {
    double x = 0;
    for (const ChordRun& r : runs)
        x +=
            measure(r.text, chordRunFamily(r, family), r.size, weight).width() + (r.placed ? r.shift.x() : 0);
    return x;
}

DisplayList chordNameItems(const QList<ChordRun>& runs, const QString& family, int weight,
                           QPointF baselineLeft, Argb color, const RunMeasure& measure) {
    DisplayList items;
    double x = baselineLeft.x();
    for (const ChordRun& r : runs) {
        const QString f = chordRunFamily(r, family);
        const QSizeF natural = measure(r.text, f, r.size, weight);
        const double size = r.size * r.scale;
        const QSizeF scaled = measure(r.text, f, size, weight);
        // A scaled sign keeps its centre: move it by half the growth.
        const QPointF grow((scaled.width() - natural.width()) / 2, -(scaled.height() - natural.height()) / 4);
        const QPointF shift = r.placed ? r.shift : QPointF();
        // With a width growing from 10 to 13.5 and a height from 20 to 28, grow is (1.75, -2), so
        // the sign is drawn 1.75 further left and 2 lower.
        items << DrawItem{.kind = DrawItem::Kind::glyph,
                          .color = color,
                          .text = r.text,
                          .family = f,
                          .size = size,
                          .weight = weight,
                          .at = QPointF(x, baselineLeft.y()) + shift - grow};
        // Steps by the unscaled width, as chordRunsAdvance does. A horizontal shift also moves the
        // runs that follow.
        x += natural.width() + shift.x();
    }
    return items;
}

// The negated test sends NaN to 1 as well. Halves round up, so 1.5 gives 2 and 2.5 gives 3;
// capping before the rounding keeps the result within int.
int chordSlashCount(double lengthBeats) {
    // No more slashes than the longest bar has beats, whatever length the block claims.
    if (!(lengthBeats >= 1.5)) return 1;
    return static_cast<int>(std::lround(std::min(lengthBeats, kMaxSlashesPerBlock)));
}

DisplayList chordSlashItems(double lengthBeats, bool print, const QRectF& box, const RunMeasure& measure) {
    const int n = chordSlashCount(lengthBeats);
    const double size = print ? 22 : 16;
    const int weight = print ? 900 : 700;
    const QString slash = QStringLiteral("/");
    // Without a measuring callback the width is estimated, 6.6 in print and 4.8 on screen.
    const double w = measure ? measure(slash, QString(), size, weight).width() : size * 0.3;
    const double inner = box.width() - 8;
    // For a box 108 wide, four slashes of width 5 leave (100 - 20) / 5 = 16 before, between and
    // after them. At 0 the slashes stand edge to edge.
    const double gap = std::max(0.0, (inner - n * w) / (n + 1));
    DisplayList items;
    for (int i = 0; i < n; ++i) {
        items << DrawItem{.kind = DrawItem::Kind::text,
                          .color = print ? kInk : withAlpha(kInk, 0.85),
                          .text = slash,
                          .size = size,
                          .weight = weight,
                          .italic = true,
                          .at = QPointF(box.left() + 4 + gap * (i + 1) + w * (i + 0.5), box.center().y())};
    }
    return items;
}

} // namespace cv
