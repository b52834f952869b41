/*
 * Creates annotations as shared const objects: copyWith changes a copy and wraps it anew, so
 * holders of the old pointer keep seeing the old values.
 */
#include "model/free_text.h"

namespace cv {

FreeTextPtr FreeTextAnnotation::make(FreeTextAnnotation fields) {
    return std::make_shared<const FreeTextAnnotation>(std::move(fields));
}

FreeTextPtr FreeTextAnnotation::copyWith(const Changes& c) const {
    FreeTextAnnotation r = *this;
    if (c.linkedBarIdx) r.linkedBarIdx = c.linkedBarIdx;
    if (c.linkedOffset) r.linkedOffset = c.linkedOffset;
    if (c.position) r.position = *c.position;
    if (c.size) r.size = *c.size;
    if (c.text) r.text = *c.text;
    return make(std::move(r));
}

} // namespace cv
