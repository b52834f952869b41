/*
 * Applies writes and removals to an in-memory map, counting each call, even one that changes
 * nothing.
 */
#include "platform/memory_preference_store.h"

namespace cv {

void MemoryPreferenceStore::setValue(const QString& key, const QVariant& value) {
    values_.insert(key, value);
    ++writeCount_;
}

void MemoryPreferenceStore::remove(const QString& key) {
    values_.remove(key);
    ++writeCount_;
}

} // namespace cv
