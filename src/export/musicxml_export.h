#pragma once
// A song as a partwise MusicXML 4.0 document: one part "P1", one voice, 12 divisions per quarter
// note. Chord symbols become harmony elements; bars without melody notes get one slash note per
// chord block. Hidden bars, layout, free texts and slurs are not carried.

#include "model/song.h"

#include <QString>

namespace cv {

class MusicXmlExport {
public:
    static constexpr int divisions = 12;

    static QString encode(const Song& song);
};

} // namespace cv
