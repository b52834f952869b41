#pragma once
// Multi-bar rests: a run of empty bars shown as one slot. Only the first bar (the head) stores
// the count; the span is derived from it, cut at the song's end and at the next head.

#include "model/model_enums.h"
#include "model/song.h"

#include <QList>
#include <optional>

namespace cv {

// Why a run of bars cannot become a multi-bar rest, in the order the checks run.
enum class MultiRestBlock {
    tooShort,
    outOfRange,
    notBlank,
    hidden,
    alreadyMultiRest,
    barline,
    timeSigChange,
    marker,
    jumpInstruction,
    sectionLabel,
    lineBreak,
    volta
};
CV_ENUM_INFO(MultiRestBlock, "tooShort", "outOfRange", "notBlank", "hidden", "alreadyMultiRest", "barline",
             "timeSigChange", "marker", "jumpInstruction", "sectionLabel", "lineBreak", "volta")

// Bars spanned by the rest starting at `index` of `bars` (2 or more), or none.
std::optional<int> multiRestLengthIn(const QList<BarPtr>& bars, int index);
std::optional<int> multiRestLengthAt(const Song& song, int index);

// Head of the rest that covers or starts at `bar`, or none. A head is its own head.
std::optional<int> multiRestHeadOf(const Song& song, int bar);
bool isCoveredByMultiRest(const Song& song, int bar);

// None when the `count` bars from `first` may become one multi-bar rest, else the first reason found.
std::optional<MultiRestBlock> multiRestBlockReason(const Song& song, int first, int count);

// Whether the rest starting at `head` of `bars` spans a bar with a note or a chord block.
bool multiRestHoldsContent(const QList<BarPtr>& bars, int head);

// The bars with every rest removed whose span holds a note or a chord block. When nothing is
// removed the given list comes back sharing its data (constData() is the same), so callers can
// tell "unchanged" by identity.
QList<BarPtr> dissolveDirtyMultiRests(const QList<BarPtr>& bars);

} // namespace cv
