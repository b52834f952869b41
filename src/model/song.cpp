/*
 * Creates songs as shared const objects and derives edited ones: copyWith copies the fields,
 * replaces those set in the changes and hands the result to make.
 */
#include "model/song.h"

namespace cv {

SongPtr Song::make(SongFields fields) {
    return std::make_shared<const Song>(std::move(fields));
}

SongPtr Song::copyWith(const Changes& c) const {
    // Only the SongFields part is copied, so the new song does not inherit cached line starts or a
    // bar table that the changes may have outdated.
    SongFields f = fields();
    // An optional that is set replaces the field even when it holds zero or an empty value.
    if (c.autoChordNotesMode) f.autoChordNotesMode = *c.autoChordNotesMode;
    if (c.bars) f.bars = *c.bars;
    if (c.barsPerLine) f.barsPerLine = *c.barsPerLine;
    if (c.clef) f.clef = *c.clef;
    if (c.composer) f.composer = *c.composer;
    if (c.feel) f.feel = *c.feel;
    if (c.freeTexts) f.freeTexts = *c.freeTexts;
    if (c.keyName) f.keyName = *c.keyName;
    if (c.keySigFlats) f.keySigFlats = *c.keySigFlats;
    if (c.keySigSharps) f.keySigSharps = *c.keySigSharps;
    if (c.manualLineBreaks) f.manualLineBreaks = *c.manualLineBreaks;
    if (c.playStyle) f.playStyle = *c.playStyle;
    if (c.tempoBpm) f.tempoBpm = *c.tempoBpm;
    if (c.timeSigDenominator) f.timeSigDenominator = *c.timeSigDenominator;
    if (c.timeSigNumerator) f.timeSigNumerator = *c.timeSigNumerator;
    if (c.title) f.title = *c.title;
    if (c.transpose) f.transpose = *c.transpose;
    if (c.voltaPairs) f.voltaPairs = *c.voltaPairs;
    return make(std::move(f));
}

} // namespace cv
