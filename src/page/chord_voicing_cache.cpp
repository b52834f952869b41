#include "page/chord_voicing_cache.h"

namespace cv {

namespace {

// Whether a bar's chord list is the very list the cache voiced (two empty lists hold nothing to voice,
// whatever their storage).
bool sameChordList(const QList<ChordBar>& now, const QList<ChordBar>& then) {
    return now.size() == then.size() && (now.isEmpty() || now.constData() == then.constData());
}

// The upper voicing sounding after the bars before `end` of `voicings`: the last present entry.
std::optional<QList<int>> voicingSoundingBefore(const SongVoicings& voicings, qsizetype end) {
    for (qsizetype bar = end - 1; bar >= 0; --bar) {
        const QList<std::optional<QList<int>>>& row = voicings[bar];
        for (qsizetype slot = row.size() - 1; slot >= 0; --slot)
            if (row[slot]) return row[slot];
    }
    return std::nullopt;
}

} // namespace

const SongVoicings& ChordVoicingCache::voicings(const Song& song, ChordVoicingStyle style) {
    if (voicings_ && style_ == style && chordsUnchanged(song)) return *voicings_;
    if (voicings_ && style_ == style) {
        voicings_ = revoiced(song, style);
    } else {
        voicings_ = songChordVoicings(song, style);
    }
    style_ = style;
    chords_.clear();
    chords_.reserve(song.bars.size());
    for (const BarPtr& bar : song.bars)
        chords_.append(bar->chordBars);
    ++computeCount_;
    return *voicings_;
}

SongVoicings ChordVoicingCache::revoiced(const Song& song, ChordVoicingStyle style) const {
    const SongVoicings& old = *voicings_;
    const qsizetype count = song.bars.size();
    const qsizetype oldCount = chords_.size();
    // After these loops the first `head` and the last `tail` bars hold the lists voiced before (an edit
    // changes a few bars, an insertion or deletion shifts the ones after it).
    qsizetype head = 0;
    while (head < count && head < oldCount && sameChordList(song.bars[head]->chordBars, chords_[head]))
        ++head;
    qsizetype tail = 0;
    while (tail < count - head && tail < oldCount - head &&
           sameChordList(song.bars[count - 1 - tail]->chordBars, chords_[oldCount - 1 - tail]))
        ++tail;

    // The bars before the change keep their voicings; the changed ones are voiced anew.
    SongVoicings out = old.mid(0, head);
    out.reserve(count);
    std::optional<QList<int>> carried = voicingSoundingBefore(old, head);
    for (qsizetype bar = head; bar < count - tail; ++bar)
        out.append(barChordVoicings(song.bars[bar]->chordBars, style, carried));
    // Voice leading carries the change on into the unchanged bars after it until the voicing sounding
    // into one of them is the one it had before: from there on every voicing is as it was.
    const qsizetype shift = oldCount - count;
    std::optional<QList<int>> carriedBefore = voicingSoundingBefore(old, count - tail + shift);
    for (qsizetype bar = count - tail; bar < count; ++bar) {
        if (carried == carriedBefore) {
            out.append(old.mid(bar + shift));
            break;
        }
        out.append(barChordVoicings(song.bars[bar]->chordBars, style, carried));
        for (const std::optional<QList<int>>& entry : old[bar + shift])
            if (entry) carriedBefore = entry;
    }
    return out;
}

bool ChordVoicingCache::chordsUnchanged(const Song& song) const {
    if (!voicings_ || chords_.size() != song.bars.size()) return false;
    for (int i = 0; i < chords_.size(); ++i) {
        if (!sameChordList(song.bars[i]->chordBars, chords_[i])) return false;
    }
    return true;
}

} // namespace cv
