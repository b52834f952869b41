#pragma once
// MusicXML (partwise, any version) to a new lead-sheet song: one part's chord symbols, melody,
// lyrics, time changes, repeats, endings, jumps, markers, section labels and multi-bar rests.

#include "model/cvt_file.h"
#include "model/song.h"

#include <QList>
#include <QString>
#include <optional>

namespace cv {

class MusicXmlImport {
  public:
    // The song of a MusicXML document. Throws SongFormatError for text that is no XML, a timewise
    // document and a document without a part.
    static SongPtr decode(const QString& text);

    // Clean-up of written-out harmony and the multi-bar rests, run at the end of decode.

    // True when the pitches of one chord (3 or more) only spell out the chord symbol in force.
    static bool istAkkordAusschrift(const QList<int>& pitches, const std::optional<QString>& chord);
    // The song without notes when every pitched note is the root of the chord block it starts
    // with (at least 4 such notes): a written-out root line, not a melody. Else the song itself.
    static SongPtr ohneAkkordAusschrift(const SongPtr& song);
    // The song with a multi-bar rest on every bar whose count the song allows there; the song
    // itself when none applies.
    static SongPtr applyMultiRests(const SongPtr& song, const QList<std::optional<int>>& counts);
};

} // namespace cv
