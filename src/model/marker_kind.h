#pragma once
// The placeable marks of the sheet: what the marker tool places, what a marker glyph stands for,
// and which mark the page has selected or hovered.

#include "model/model_enums.h"

namespace cv {

enum class MarkerKind {
    segno,
    coda,
    noChord,
    fine,
    wdhStart,
    wdhEnd,
    daCapo,
    daCapoFine,
    daCapoCoda,
    dalSegno,
    dalSegnoFine,
    dalSegnoCoda,
    toCoda,
    strichDouble,
    strichFinal,
    timeSig // placing it opens the time-signature dialog for the bar instead of setting a mark
};
CV_ENUM_INFO(MarkerKind, "segno", "coda", "noChord", "fine", "wdhStart", "wdhEnd", "daCapo", "daCapoFine",
             "daCapoCoda", "dalSegno", "dalSegnoFine", "dalSegnoCoda", "toCoda", "strichDouble",
             "strichFinal", "timeSig")

} // namespace cv
