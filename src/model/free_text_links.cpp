/*
 * Keeps free texts attached to the right bar or chord block when bars are inserted, deleted or
 * pasted, by building changed copies of the lists. A chord block and its text are paired by equal
 * ids, and for chord text blocks that pairing outranks the bar and beat stored in the text. One
 * generator hands out new ids after checking both the bars and the texts; the paste path gives it
 * its working copies, so that ids made earlier in the same paste count as used.
 */
#include "model/free_text_links.h"

#include <QSet>
#include <chrono>
#include <cmath>
#include <functional>

namespace cv {

namespace {

qint64 clockMicros() {
    using namespace std::chrono;
    // This is wall-clock time, which can repeat or be set back, so uniqueness rests on the search
    // in newCtIdIn.
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

QSet<QString> claimedIds(const QList<BarPtr>& bars) {
    QSet<QString> ids;
    for (const BarPtr& bar : bars) {
        for (const ChordBar& block : bar->chordBars) {
            if (block.ctId) ids.insert(*block.ctId);
        }
    }
    return ids;
}

QString newCtIdIn(const QList<BarPtr>& bars, const QList<FreeTextPtr>& texts, int start, qint64 nowMicros) {
    QSet<QString> used = claimedIds(bars);
    // Ids of ordinary texts count too, because chordHasCtBox accepts a text of either sort whose
    // id equals a ctId.
    for (const FreeTextPtr& t : texts)
        used.insert(t->id);
    const QString prefix = QString::number(nowMicros) + QStringLiteral("_ct");
    // There are fewer used ids than counters to try, so this ends.
    for (qint64 n = start;; ++n) {
        // With time 1000 and start 0, "1000_ct1" is returned when "1000_ct0" is in use.
        const QString candidate = prefix + QString::number(n);
        if (!used.contains(candidate)) return candidate;
    }
}

std::optional<CtChordRef> findCtChordIn(const QList<BarPtr>& bars, const QString& id) {
    for (int b = 0; b < bars.size(); ++b) {
        const QList<ChordBar>& blocks = bars[b]->chordBars;
        for (int k = 0; k < blocks.size(); ++k) {
            if (blocks[k].ctId == id) return CtChordRef{b, blocks[k].startBeat, k};
        }
    }
    return std::nullopt;
}

std::pair<QList<BarPtr>, QList<FreeTextPtr>> ctLinksAfterPasteWith(const QList<BarPtr>& bars,
                                                                   const QList<int>& pasted, const Song& song,
                                                                   const std::function<qint64()>& now) {
    QList<BarPtr> workBars = bars;
    QList<FreeTextPtr> workTexts = song.freeTexts;
    int counter = 0;
    for (int a : pasted) {
        if (a < 0 || a >= workBars.size()) continue;
        QList<ChordBar> blocks = workBars[a]->chordBars;
        bool renewed = false;
        for (ChordBar& block : blocks) {
            if (!block.ctId) continue;
            // Read before the block is replaced, since the old id is what finds the text to copy
            // below.
            const QString source = *block.ctId;
            const QString id = newCtIdIn(workBars, workTexts, counter, now());
            block = block.copyWith({.ctId = id});
            FreeTextAnnotation text{.id = id,
                                    .position = {},
                                    .text = block.chord,
                                    .linkedBarIdx = a,
                                    .linkedBeatPos = block.startBeat,
                                    .isChordTextblock = true};
            // The copy takes the wording, size and offset of the source's text; without such a
            // text the chord name set above stays.
            for (const FreeTextPtr& old : song.freeTexts) {
                if (old->id == source) {
                    text.text = old->text;
                    text.size = old->size;
                    text.linkedOffset = old->linkedOffset;
                    break;
                }
            }
            // The bar is put back only after this loop, so within a bar it is this entry that
            // marks the new id as used.
            workTexts << FreeTextAnnotation::make(std::move(text));
            ++counter;
            renewed = true;
        }
        if (renewed) workBars[a] = workBars[a]->copyWith({.chordBars = blocks});
    }
    // Text blocks whose chord block the paste overwrote go with it.
    const QSet<QString> claimedBefore = claimedIds(song.bars);
    const QSet<QString> claimedAfter = claimedIds(workBars);
    // A text that no block claimed before the paste stays, as the paste did not cost it its block.
    // Pasting a block with id S over one with id T gives the copy a fresh id: T, now unclaimed,
    // goes, while S stays if its own bar still holds it.
    workTexts.removeIf([&](const FreeTextPtr& t) {
        return t->isChordTextblock && claimedBefore.contains(t->id) && !claimedAfter.contains(t->id);
    });
    return {workBars, workTexts};
}

} // namespace

QList<FreeTextPtr> shiftLinkedTextsForInsert(const QList<FreeTextPtr>& texts, int at, int count) {
    if (count < 1) return texts;
    QList<FreeTextPtr> result;
    result.reserve(texts.size());
    for (const FreeTextPtr& t : texts) {
        // The bar at `at` itself moves up: inserting 3 bars at 2 turns link 2 into 5 and leaves
        // link 1 alone.
        const bool moves = t->linkedBarIdx && *t->linkedBarIdx >= at;
        result << (moves ? t->copyWith({.linkedBarIdx = *t->linkedBarIdx + count}) : t);
    }
    return result;
}

QList<FreeTextPtr> shiftLinkedTextsForDelete(const QList<FreeTextPtr>& texts, int from, int to,
                                             int barsLeft) {
    // Widened first because the count can exceed int. Deleting bars 2 to 4 gives n = 3, so a link
    // to bar 6 becomes 3.
    const qint64 n = qint64(to) - from + 1;
    if (n < 1) return texts;
    QList<FreeTextPtr> result;
    result.reserve(texts.size());
    for (const FreeTextPtr& t : texts) {
        if (!t->linkedBarIdx || *t->linkedBarIdx < from) {
            result << t;
        } else if (*t->linkedBarIdx > to) {
            result << t->copyWith({.linkedBarIdx = static_cast<int>(*t->linkedBarIdx - n)});
        } else if (!t->isChordTextblock) {
            // Into the bar that now follows the gap, or the new last bar.
            const int target = std::max(from < barsLeft ? from : barsLeft - 1, 0);
            // Deleting from bar 3 with 3 bars left gives bar 2; with none left the lower bound
            // gives 0.
            result << t->copyWith({.linkedBarIdx = target});
        }
    }
    return result;
}

QString newCtId(const Song& song, int start) {
    return newCtId(song, start, clockMicros());
}

QString newCtId(const Song& song, int start, qint64 nowMicros) {
    return newCtIdIn(song.bars, song.freeTexts, start, nowMicros);
}

std::optional<CtChordRef> findCtChord(const Song& song, const QString& id) {
    return findCtChordIn(song.bars, id);
}

bool chordHasCtBox(const Song& song, int barIdx, const ChordBar& block) {
    if (block.ctId) {
        for (const FreeTextPtr& t : song.freeTexts) {
            if (t->id == *block.ctId) return true;
        }
    }
    for (const FreeTextPtr& t : song.freeTexts) {
        if (!t->isChordTextblock || t->linkedBarIdx != barIdx) continue;
        if (std::abs(t->linkedBeatPos.value_or(0.0) - block.startBeat) >= 0.001) continue;
        if (!findCtChord(song, t->id)) return true; // unclaimed: it still sits at its bar and beat
    }
    return false;
}

std::optional<TextAnchor> textAnchor(const Song& song, const FreeTextAnnotation& text) {
    if (text.isChordTextblock) {
        if (const auto ref = findCtChord(song, text.id)) return TextAnchor{ref->barIdx, ref->beat};
    }
    if (!text.linkedBarIdx) return std::nullopt;
    return TextAnchor{*text.linkedBarIdx, text.linkedBeatPos.value_or(0.0)};
}

std::pair<QList<BarPtr>, QList<FreeTextPtr>> ctLinksAfterPaste(const QList<BarPtr>& bars,
                                                               const QList<int>& pasted, const Song& song) {
    // The clock goes in as a function and is read anew for each renewed block.
    return ctLinksAfterPasteWith(bars, pasted, song, clockMicros);
}

std::pair<QList<BarPtr>, QList<FreeTextPtr>>
ctLinksAfterPaste(const QList<BarPtr>& bars, const QList<int>& pasted, const Song& song, qint64 nowMicros) {
    // With a fixed time the ids differ by the counter alone, which makes the result repeatable.
    return ctLinksAfterPasteWith(bars, pasted, song, [nowMicros] { return nowMicros; });
}

} // namespace cv
