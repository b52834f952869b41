#pragma once
// A song as a partwise MusicXML 4.0 document: one part "P1", one voice. Every position and
// length is written exactly: 12 divisions per quarter note when they suffice, else the least
// multiple of 12 that holds them all. Chord symbols become harmony elements; bars without melody
// notes get one slash note per chord block. Hidden bars, layout, free texts and slurs are not
// carried.

#include "model/song.h"

#include <QString>

namespace cv {

class MusicXmlExport {
  public:
    static QString encode(const Song& song);
};

} // namespace cv
