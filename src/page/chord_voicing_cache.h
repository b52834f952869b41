#pragma once
// The voicings of every chord block of the open song, computed again only when a bar's chord
// blocks or the voicing style changed. Songs share unchanged chord lists between versions, so one
// identity check per bar tells whether anything has to be voiced anew, and which bars: a chord edit
// voices the changed bars and the few after them that voice leading reaches.

#include "audio/playback/chord_voicing.h"
#include "model/song.h"
#include "settings/chord_voicing_style.h"

#include <QList>
#include <optional>

namespace cv {

using SongVoicings = QList<QList<std::optional<QList<int>>>>;

class ChordVoicingCache {
  public:
    // Per bar, per chord slot: the voicing of `song` in `style`.
    const SongVoicings& voicings(const Song& song, ChordVoicingStyle style);
    // Whether the cached result was computed from the very chord lists `song` holds (equal but
    // newly built lists count as changed).
    bool chordsUnchanged(const Song& song) const;
    // How many times the voicings were computed; tells reuse from recomputation.
    int computeCount() const { return computeCount_; }

  private:
    // The voicings of `song` in the cached style, from the cached ones where its chord lists are the same.
    SongVoicings revoiced(const Song& song, ChordVoicingStyle style) const;

    std::optional<SongVoicings> voicings_;
    std::optional<ChordVoicingStyle> style_;
    QList<QList<ChordBar>> chords_; // shallow copies: they keep the lists alive and share their data
    int computeCount_ = 0;
};

} // namespace cv
