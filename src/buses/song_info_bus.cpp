/*
 * Holds a tab's published song values beside separate request slots, with one shared signal for
 * both. Publishing a value leaves the slots alone, and posting a request leaves the published
 * values alone; they change only when a setter is called. Since the signal does not say what
 * changed, a listener has to look at the fields and slots itself.
 */
#include "buses/song_info_bus.h"

#include <utility>

namespace cv {

std::optional<QString> SongInfoBus::anzeigeName() const {
    // A title of blanks only counts as none and falls through to the file name.
    const QString title = title_.trimmed();
    if (!title.isEmpty()) return title;
    if (fileBaseName_) {
        const QString base = fileBaseName_->trimmed();
        if (!base.isEmpty()) return base;
    }
    return std::nullopt;
}

template <typename T> void SongInfoBus::mirror(T& field, const T& value) {
    if (field == value) return;
    field = value;
    emit changed();
}

// With a published tempo of 76 and an empty slot, asking for 76 does nothing. Asking for 90 fills
// the slot; asking for 76 after that must still be stored, or the listener would take the outdated
// 90. Repeating a pending value notifies again.
template <typename T> void SongInfoBus::request(std::optional<T>& slot, const T& mirrored, const T& value) {
    if (value == mirrored && !slot) return;
    slot = value;
    emit changed();
}

void SongInfoBus::setInfo(const QString& title, const QString& composer, int tempoBpm) {
    // All three are stored before the one signal, so a listener never reads a new title with the
    // old tempo.
    if (title == title_ && composer == composer_ && tempoBpm == tempoBpm_) return;
    title_ = title;
    composer_ = composer;
    tempoBpm_ = tempoBpm;
    emit changed();
}

void SongInfoBus::setBarsPerLine(int n) {
    mirror(barsPerLine_, n);
}
void SongInfoBus::setFirstLineBarsPerLine(std::optional<int> n) {
    mirror(firstLineBarsPerLine_, n);
}
void SongInfoBus::setAutoChordNotesMode(AutoChordNotesMode mode) {
    mirror(autoChordNotesMode_, mode);
}
void SongInfoBus::setFileBaseName(const std::optional<QString>& name) {
    mirror(fileBaseName_, name);
}
void SongInfoBus::setFilePath(const std::optional<QString>& path) {
    mirror(filePath_, path);
}
void SongInfoBus::setDirty(bool dirty) {
    mirror(dirty_, dirty);
}

void SongInfoBus::requestTempoUpdate(int bpm) {
    request(pendingTempo_, tempoBpm_, bpm);
}
void SongInfoBus::requestBarsPerLineUpdate(int n) {
    request(pendingBarsPerLine_, barsPerLine_, n);
}
void SongInfoBus::requestAutoChordNotesModeUpdate(AutoChordNotesMode mode) {
    request(pendingAutoChordNotesMode_, autoChordNotesMode_, mode);
}

void SongInfoBus::requestEdit() {
    if (editRequested_) return;
    editRequested_ = true;
    emit changed();
}

// Raises only the one-shot flag; dirty_ stays as it is until setDirty is called.
void SongInfoBus::markPristine() {
    pendingPristine_ = true;
    emit changed();
}

std::optional<int> SongInfoBus::consumePendingTempoUpdate() {
    return std::exchange(pendingTempo_, std::nullopt);
}
std::optional<int> SongInfoBus::consumePendingBarsPerLineUpdate() {
    return std::exchange(pendingBarsPerLine_, std::nullopt);
}
std::optional<AutoChordNotesMode> SongInfoBus::consumePendingAutoChordNotesModeUpdate() {
    return std::exchange(pendingAutoChordNotesMode_, std::nullopt);
}
bool SongInfoBus::consumeEditRequest() {
    return std::exchange(editRequested_, false);
}
bool SongInfoBus::consumePendingPristine() {
    return std::exchange(pendingPristine_, false);
}

} // namespace cv
