/*
 * Works out what stands at the start of a line, once for print and once for the screen, and
 * returns it as draw items with the measures around them. The print header is built from a middle
 * line that the other heights refer to, while x runs on from the clef through the key signature to
 * the time signature. The screen header measures its rows first, takes the widest as the column
 * width and then centres each row in it. Both limit the key signature to seven accidentals and let
 * sharps win over flats.
 */
#include "sheet/engrave/line_headers.h"

#include "sheet/engrave/barlines.h"
#include "sheet/engrave/beat_spacing.h"
#include "sheet/engrave/glyph_metrics.h"
#include "sheet/engrave/time_signature.h"

#include <algorithm>

namespace cv {

namespace {

// Steps count from the staff's middle line, up positive, two to a line gap. In treble the middle
// line is B, so the first sharp, F, is 4 steps up on the top line; in bass it is D, so F is 2 up.
constexpr int kTrebleSharps[] = {4, 1, 5, 2, -1, 3, 0};
constexpr int kTrebleFlats[] = {0, 3, -1, 2, -2, 1, -3};
constexpr int kBassSharps[] = {2, -1, 3, 0, -3, 1, -2};
constexpr int kBassFlats[] = {-2, 1, -3, 0, -4, -1, -5};

QString glyph(char32_t c) {
    return QString::fromUcs4(&c, 1);
}

} // namespace

QList<int> keySignatureSteps(bool bassClef, int sharps, int flats) {
    const bool useSharps = sharps > 0;
    // The clamp keeps the range inside the seven-entry tables and turns a negative count into an
    // empty list. Two sharps in treble give {4, 1}.
    const int n = std::clamp(useSharps ? sharps : flats, 0, 7);
    const int* table =
        bassClef ? (useSharps ? kBassSharps : kBassFlats) : (useSharps ? kTrebleSharps : kTrebleFlats);
    return QList<int>(table, table + n);
}

QList<int> modeAColumns(int count) {
    if (count <= 1) return {std::max(count, 0)};
    QList<int> columns;
    int left = count;
    // Taking 3 from an odd count leaves an even rest, so the loop ends exactly at 0: 5 gives {3,
    // 2}, 7 gives {3, 2, 2} and 4 gives {2, 2}.
    if (count % 2 == 1) {
        columns << 3;
        left -= 3;
    }
    while (left > 0) {
        columns << 2;
        left -= 2;
    }
    return columns;
}

PrintHeaderLayout printHeaderLayout(const PrintHeaderInput& in, double width, const GlyphMetrics& metrics) {
    PrintHeaderLayout out;
    const double room = in.staff ? 22 : 5;
    const double areaTop = room + 34;
    // Centres the music in the height left below areaTop. With a staff and height 160 that is 56 +
    // 104 / 2 = 108; a height under areaTop leaves the middle at areaTop itself.
    const double a = areaTop + std::max(0.0, in.height - areaTop) / 2;
    out.middleY = a;
    DisplayList& items = out.items;

    if (in.staff) {
        for (int i = -2; i <= 2; ++i) {
            // Lines lie 13.5 apart with the middle one on a; 0.65 is half the line's thickness, so
            // each is centred on its height.
            items << DrawItem{.kind = DrawItem::Kind::rect,
                              .color = kPrintStaffInk,
                              .rect = QRectF(0, a + 13.5 * i - 0.65, width, 1.3)};
        }
    }
    // The item is placed by the top of its 60-high box: 30 above the middle centres the box, and
    // with a staff it sits 1.5 lower.
    items << DrawItem{.kind = DrawItem::Kind::glyph,
                      .color = kInk,
                      .text = glyph(in.bassClef ? smufl::fClef : smufl::gClef),
                      .family = QStringLiteral("BravuraText"),
                      .size = 60,
                      .at = QPointF(4, a - (in.staff ? 28.5 : 30)),
                      .fromTop = true};

    const QList<int> steps = keySignatureSteps(in.bassClef, in.sharps, in.flats);
    const QString accidental = glyph(in.sharps > 0 ? smufl::accidentalSharp : smufl::accidentalFlat);
    const int n = static_cast<int>(steps.size());
    const auto key = [&](double x, double y) {
        items << DrawItem{.kind = DrawItem::Kind::glyph,
                          .color = kInk,
                          .text = accidental,
                          .family = QStringLiteral("BravuraText"),
                          .size = 45,
                          .at = QPointF(x, y),
                          .fromTop = true};
    };
    if (in.staff) {
        // A step is half a line gap, 6.75, and up means a smaller y. The first treble sharp, step
        // 4, gets its box top at a - 27 - 19.5, the next stands 12 to the right.
        for (int i = 0; i < n; ++i)
            key(40 + 12 * i, a - steps[i] * 6.75 - 19.5);
        out.keySigEnd = 40 + 12 * n;
    } else {
        // modeAColumns(0) answers {0}, one empty column, which would push keySigEnd out by 31.5;
        // an empty list keeps it at 40.
        const QList<int> columns = n > 0 ? modeAColumns(n) : QList<int>{};
        for (int c = 0; c < columns.size(); ++c) {
            // Rows are 38.25 apart and centred on the middle: two glyphs sit 19.125 above and
            // below it, three at -38.25, 0 and 38.25. Dividing by 2.0 keeps the half row.
            for (int j = 0; j < columns[c]; ++j)
                key(40 + 31.5 * c, (j - (columns[c] - 1) / 2.0) * 38.25 + a - 19.5);
        }
        out.keySigEnd = 40 + 31.5 * columns.size();
    }
    // Position and digit size are filled in even when showTimeSig is false; only the items are
    // left out then.
    out.timeSigX = n > 0 ? out.keySigEnd + 9 : 49;
    out.timeSigDigitSize = timeSigDigitSize(1.5);
    out.timeSigY = a - out.timeSigDigitSize * 1.32;
    if (in.showTimeSig) {
        items << timeSignatureItems(in.timeSigNumerator, in.timeSigDenominator, out.timeSigDigitSize,
                                    QPointF(out.timeSigX, out.timeSigY), kInk, QStringLiteral("Petaluma"),
                                    metrics);
    }

    if (in.startsWithRepeat) {
        // From the top staff line to the bottom one: two gaps of 13.5 each way, 54 in all.
        const double top = a - 27;
        const double bottom = a + 27;
        items << DrawItem{
            .kind = DrawItem::Kind::rect, .color = kInk, .rect = QRectF(width - 24 - 3.75, top, 3.75, 54)};
        items << DrawItem{
            .kind = DrawItem::Kind::rect, .color = kInk, .rect = QRectF(width - 16.5 - 1.5, top, 1.5, 54)};
        // Half a line gap from the middle, which puts the dots in the two spaces next to the
        // middle line.
        for (double dy : {-6.75, 6.75}) {
            items << DrawItem{.kind = DrawItem::Kind::ellipse,
                              .color = kInk,
                              .rect = QRectF(width - 6 - 4.5, a + dy - 2.25, 4.5, 4.5)};
        }
        // The x is the centre of the thick bar, which runs from width - 27.75 to width - 24.
        items << repeatFlagItems(kInk, bottom, top, +1, 3.75, 1.5, width - 25.875);
    }
    return out;
}

HeadBarContent headBarContent(const HeadBarInput& in, const GlyphMetrics& metrics,
                              const UiTextMeasure& measure) {
    // Row: clef, 8 of room, the stacked time signature; both centred on the row's middle.
    const char32_t clef = in.bassClef ? smufl::fClef : smufl::gClef;
    const double clefSize = 36;
    const double clefWidth =
        metrics.advance(QStringLiteral("BravuraText"), clef, clefSize).value_or(clefSize * 0.7);
    const double digit = timeSigDigitSize(1);
    const QSizeF stack = timeSignatureExtent(in.timeSigNumerator, in.timeSigDenominator, digit);
    const double rowWidth = clefWidth + 8 + stack.width();
    const double rowHeight = std::max(clefSize, stack.height());

    // The key signature: one glyph per sharp (or else flat), 2 apart; never more than seven.
    const bool useSharps = in.sharps > 0;
    const int keyCount = std::clamp(useSharps ? in.sharps : in.flats, 0, 7);
    const char32_t accidental = useSharps ? smufl::accidentalSharp : smufl::accidentalFlat;
    const double keySize = 26;
    const double keyAdvance =
        metrics.advance(QStringLiteral("BravuraText"), accidental, keySize).value_or(keySize * 0.3);
    // Gaps stand only between glyphs, hence one fewer than the count: three at an advance of 7.8
    // take 23.4 + 4 = 27.4. Without the test, a count of 0 would give -2.
    const double keyWidth = keyCount > 0 ? keyCount * keyAdvance + (keyCount - 1) * 2 : 0;

    const double textSize = 15;
    // An empty measure function is allowed; the width is then estimated at 8 per character.
    const QSizeF text =
        measure ? measure(in.keyText, textSize, 500) : QSizeF(in.keyText.size() * 8, textSize);
    // Needs all three widths, so nothing can be placed before this point.
    const double width = std::max({rowWidth, keyWidth, text.width()});

    HeadBarContent out;
    DisplayList& items = out.items;
    double y = 0;
    double x = (width - rowWidth) / 2;
    items << DrawItem{.kind = DrawItem::Kind::glyph,
                      .color = in.color,
                      .text = glyph(clef),
                      .family = QStringLiteral("BravuraText"),
                      .size = clefSize,
                      .at = QPointF(x, y + (rowHeight - clefSize) / 2),
                      .fromTop = true};
    items << timeSignatureItems(in.timeSigNumerator, in.timeSigDenominator, digit,
                                QPointF(x + clefWidth + 8, y + (rowHeight - stack.height()) / 2), in.color,
                                QStringLiteral("Petaluma"), metrics);
    y += rowHeight;
    if (keyCount > 0) {
        y += 6;
        x = (width - keyWidth) / 2;
        for (int i = 0; i < keyCount; ++i) {
            items << DrawItem{.kind = DrawItem::Kind::glyph,
                              .color = in.color,
                              .text = glyph(accidental),
                              .family = QStringLiteral("BravuraText"),
                              .size = keySize,
                              .at = QPointF(x + i * (keyAdvance + 2), y),
                              .fromTop = true};
        }
        y += keySize + 2;
    } else {
        // Without accidentals the text follows 10 below the first row; with them it starts 34
        // below, from 6 + 26 + 2.
        y += 10;
    }
    // Text items are placed by their centre, so half the text size is added to y.
    items << DrawItem{.kind = DrawItem::Kind::text,
                      .color = in.color,
                      .text = in.keyText,
                      .size = textSize,
                      .weight = 500,
                      .at = QPointF(width / 2, y + textSize / 2)};
    out.size = QSizeF(width, y + textSize);
    return out;
}

QString headBarKeyText(const QString& keyLabel, int sharps, int flats,
                       const std::optional<QString>& transposeBadge) {
    QString text = keyLabel;
    // Label "D" with 2 sharps and badge "+2" gives "D (2♯) · +2"; with neither sharps nor flats
    // the count is left out.
    if (sharps > 0)
        text += QStringLiteral(" (%1\u266F)").arg(sharps);
    else if (flats > 0)
        text += QStringLiteral(" (%1\u266D)").arg(flats);
    if (transposeBadge) text += QStringLiteral(" \u00B7 ") + *transposeBadge;
    return text;
}

} // namespace cv
