#pragma once
// One-bar repeats: a bar that sounds the chords of the nearest earlier bar that is not one.
// Typing "%" into a chord block makes a bar a repeat; typing a chord into a repeat ends it.

#include "model/model_enums.h"
#include "model/song.h"

#include <QString>
#include <optional>

namespace cv {

// Why a bar cannot become a one-bar repeat.
enum class BarRepeatBlock { firstBar, outOfRange, nothingToRepeat, inMultiRest };
CV_ENUM_INFO(BarRepeatBlock, "firstBar", "outOfRange", "nothingToRepeat", "inMultiRest")

// None when the bar may become a one-bar repeat, else the reason.
std::optional<BarRepeatBlock> barRepeatBlockReason(const Song& song, int bar);

// The bar an edit stores in place of `oldBar` (may be null): a typed "%" makes a repeat without chord
// blocks, a non-blank chord typed into a repeat ends it; otherwise `newBar` itself.
BarPtr applyBarRepeatRules(const BarPtr& newBar, const BarPtr& oldBar);

// Whether a typed chord entry is accepted: exactly "%", or a valid chord symbol.
bool istGueltigeAkkordEingabe(const QString& text);

} // namespace cv
