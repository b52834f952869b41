#pragma once
// Free texts linked to bars follow inserted and deleted bars; a chord text block follows the chord
// block whose ctId names it, and pasted chord blocks get links of their own.

#include "model/song.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace cv {

// The texts after `count` bars were inserted at `at`; the same list when `count` is below 1.
QList<FreeTextPtr> shiftLinkedTextsForInsert(const QList<FreeTextPtr>& texts, int at, int count);

// The texts after bars `from` to `to` (inclusive) were deleted, `barsLeft` bars remaining: texts in
// the gap move to the bar after it (or the new last bar); chord text blocks there are dropped.
// The same list when `to` is below `from`.
QList<FreeTextPtr> shiftLinkedTextsForDelete(const QList<FreeTextPtr>& texts, int from, int to, int barsLeft);

// A link identifier "<microseconds since the epoch>_ct<n>" for the first n from `start` that no
// free text and no chord block of the song uses. The clock is read once.
QString newCtId(const Song& song, int start);
QString newCtId(const Song& song, int start, qint64 nowMicros);

struct CtChordRef {
    int barIdx = 0;
    double beat = 0.0; // the block's startBeat
    int chordIdx = 0;  // index of the block in its bar
    friend bool operator==(const CtChordRef&, const CtChordRef&) = default;
};

// The first chord block (bars and blocks in order) whose ctId is `id`.
std::optional<CtChordRef> findCtChord(const Song& song, const QString& id);

// Whether a chord block of bar `barIdx` has a chord text block: by its ctId, or an unclaimed chord
// text block linked to that bar within 0.001 beat of the block's start.
bool chordHasCtBox(const Song& song, int barIdx, const ChordBar& block);

struct TextAnchor {
    int barIdx = 0;
    double beat = 0.0;
    friend bool operator==(const TextAnchor&, const TextAnchor&) = default;
};

// Where a text is anchored: a claimed chord text block follows its chord block; other texts use
// their own link (beat none = 0); none for a text without link.
std::optional<TextAnchor> textAnchor(const Song& song, const FreeTextAnnotation& text);

// Bars and free texts after a paste: every chord block with a ctId in the pasted bars gets a new
// identifier and a new chord text block; text blocks whose chord block the paste overwrote go.
std::pair<QList<BarPtr>, QList<FreeTextPtr>> ctLinksAfterPaste(const QList<BarPtr>& bars,
                                                               const QList<int>& pasted, const Song& song);
std::pair<QList<BarPtr>, QList<FreeTextPtr>>
ctLinksAfterPaste(const QList<BarPtr>& bars, const QList<int>& pasted, const Song& song, qint64 nowMicros);

} // namespace cv
