#include "page/chord_voicing_cache.h"

namespace cv {

const SongVoicings& ChordVoicingCache::voicings(const Song& song, ChordVoicingStyle style) {
    if (voicings_ && style_ == style && chordsUnchanged(song)) return *voicings_;
    voicings_ = songChordVoicings(song, style);
    style_ = style;
    chords_.clear();
    chords_.reserve(song.bars.size());
    for (const BarPtr& bar : song.bars)
        chords_.append(bar->chordBars);
    ++computeCount_;
    return *voicings_;
}

bool ChordVoicingCache::chordsUnchanged(const Song& song) const {
    if (!voicings_ || chords_.size() != song.bars.size()) return false;
    for (int i = 0; i < chords_.size(); ++i) {
        const QList<ChordBar>& now = song.bars[i]->chordBars;
        const QList<ChordBar>& then = chords_[i];
        if (now.size() != then.size()) return false;
        // Two empty lists hold nothing to voice, whatever their storage.
        if (!now.isEmpty() && now.constData() != then.constData()) return false;
    }
    return true;
}

} // namespace cv
