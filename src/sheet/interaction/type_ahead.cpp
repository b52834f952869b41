/*
 * Buffers keys for one awaited field and hands them out once: to that field when it opens, or back
 * to the caller when time runs out or another field is awaited.
 */
#include "sheet/interaction/type_ahead.h"

#include <cmath>
#include <utility>

namespace cv {

namespace {

constexpr double kBeatTolerance = 1e-4;

} // namespace

bool AwaitedField::matches(const AwaitedField& other) const {
    if (kind != other.kind) return false;
    switch (kind) {
    case Kind::chord:
        return bar == other.bar && std::abs(startBeat - other.startBeat) < kBeatTolerance;
    case Kind::freeText:
        return freeTextId == other.freeTextId;
    case Kind::sectionLabel:
        return bar == other.bar;
    }
    return false;
}

QList<HeldKey> TypeAhead::release() {
    awaited_.reset();
    framesLeft_ = 0;
    // The exchange empties the buffer while returning it, so no key is delivered twice.
    return std::exchange(held_, {});
}

QList<HeldKey> TypeAhead::await(AwaitedField field) {
    // The same field asked for again (a click and the field's own opening) keeps what it holds.
    if (awaited_ && awaited_->matches(field)) {
        framesLeft_ = kFramesToOpen;
        return {};
    }
    QList<HeldKey> back = release();
    awaited_ = field;
    framesLeft_ = kFramesToOpen;
    return back;
}

bool TypeAhead::hold(const HeldKey& key) {
    if (!awaited_) return false;
    held_.append(key);
    return true;
}

std::optional<QList<HeldKey>> TypeAhead::fieldOpened(const AwaitedField& field) {
    if (!awaited_ || !awaited_->matches(field)) return std::nullopt;
    return release();
}

std::optional<QList<HeldKey>> TypeAhead::frameEnded() {
    if (!awaited_) return std::nullopt;
    // After a fresh wait of 6 frames, the sixth call gives the keys back. An empty list still says
    // the wait ended, unlike nullopt.
    if (--framesLeft_ > 0) return std::nullopt;
    return release();
}

} // namespace cv
