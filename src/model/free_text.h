#pragma once
// A free text block on the sheet, optionally linked to a bar and beat, or a chord's text block.

#include "model/model_enums.h"
#include "model/offset.h"

#include <QString>
#include <memory>
#include <optional>

namespace cv {

struct FreeTextAnnotation;
using FreeTextPtr = std::shared_ptr<const FreeTextAnnotation>;

// Equality is identity: compare FreeTextPtr values.
struct FreeTextAnnotation {
    QString id;
    Offset position;
    QString text;
    FreeTextSize size = FreeTextSize::medium;
    std::optional<int> linkedBarIdx;
    std::optional<double> linkedBeatPos; // none counts as beat 0
    std::optional<Offset> linkedOffset;
    bool isChordTextblock = false;

    static FreeTextPtr make(FreeTextAnnotation fields);

    struct Changes {
        std::optional<int> linkedBarIdx;
        std::optional<Offset> linkedOffset;
        std::optional<Offset> position;
        std::optional<FreeTextSize> size;
        std::optional<QString> text;
    };
    // id, linkedBeatPos and isChordTextblock are always carried over; nothing is set back to none.
    FreeTextPtr copyWith(const Changes& c) const;
};

} // namespace cv
