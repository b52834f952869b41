/*
 * Turns raw MIDI packets into note events and acts on them according to the input mode. A packet
 * goes from the device access through the parser to the controller, which auditions the note and,
 * depending on the mode, reports it for step entry or recording. Connecting works on the ids of
 * the latest device listing, so devices must be listed first. Both classes remove their handlers
 * on destruction, because these capture the object.
 */
#include "audio/midi_input.h"

#include "audio/rtmidi_device_access.h"

#include <QDebug>

namespace cv {

QList<MidiNoteEvent> parseMidiPacket(const QByteArray& packet) {
    QList<MidiNoteEvent> out;
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(packet[i]); };
    const qsizetype n = packet.size();
    // The message at i has `length` bytes when none of its data bytes is a status byte; else
    // the first status byte inside it is where the next message starts.
    const auto dataEnd = [&](qsizetype i, qsizetype length) {
        // The scan stops at the packet's end, so a truncated message still gets its full length
        // here and is caught by the caller's own check.
        for (qsizetype k = i + 1; k < i + length && k < n; ++k) {
            if (byte(k) >= 0x80) return k;
        }
        return i + length;
    };
    for (qsizetype i = 0; i < n;) {
        const unsigned char status = byte(i);
        // In the bytes 90 3C 64 3C, the first three give key 60 at velocity 100 and the last is
        // skipped.
        if (status < 0x80) {
            ++i; // a data byte without a status: running status is not supported
            continue;
        }
        const unsigned char kind = status & 0xF0;
        if (kind == 0xF0) break; // system messages end the packet
        // Program change and channel pressure carry one data byte, the other channel messages two.
        const qsizetype length = (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
        const qsizetype end = dataEnd(i, length);
        // In 90 3C 80 3C 00 the status byte at index 2 breaks off the first message; parsing
        // resumes there and yields the release of key 60.
        if (end < i + length) {
            i = end; // interrupted by a status byte
            continue;
        }
        if (kind == 0x80 || kind == 0x90) {
            if (i + 2 >= n) break; // cut off
            const int key = byte(i + 1);
            const int velocity = byte(i + 2);
            // Many keyboards send a note-on with velocity 0 as a release, so it is reported as
            // one.
            const bool on = kind == 0x90 && velocity > 0;
            out.append({.on = on, .key = key, .velocity = on ? velocity : 0});
        }
        i += length;
    }
    return out;
}

MidiCommandInput::MidiCommandInput(std::unique_ptr<MidiDeviceAccess> access) : access_(std::move(access)) {
    access_->setPacketHandler([this](const QByteArray& packet) { handlePacket(packet); });
}

MidiCommandInput::~MidiCommandInput() {
    access_->setPacketHandler({});
}

void MidiCommandInput::remember(const QList<MidiDevice>& list) {
    // The table is replaced as a whole, so a device missing from the new list becomes unknown to
    // connect and disconnect.
    byId_.clear();
    for (const MidiDevice& d : list)
        byId_.insert(d.id, d);
}

QList<MidiDeviceInfo> MidiCommandInput::devices() {
    const QList<MidiDevice> list = access_->devices();
    remember(list);
    QList<MidiDeviceInfo> out;
    for (const MidiDevice& d : list)
        out.append({d.id, d.name});
    return out;
}

bool MidiCommandInput::connect(const QString& id) {
    const auto it = byId_.constFind(id);
    if (it == byId_.constEnd()) return false;
    if (it->connected) return true;
    try {
        access_->connectDevice(id);
    } catch (const MidiDeviceError& e) {
        // This one error is no failure, as the device is connected already; the fresh listing
        // below decides the result.
        if (!QString::fromUtf8(e.what()).toLower().contains(QLatin1String("already connected"))) throw;
    }
    remember(access_->devices());
    // Looked up again because rebuilding the table invalidated the first iterator.
    const auto now = byId_.constFind(id);
    return now != byId_.constEnd() && now->connected;
}

void MidiCommandInput::disconnect(const QString& id) {
    if (byId_.contains(id)) access_->disconnectDevice(id);
}

void MidiCommandInput::handlePacket(const QByteArray& packet) {
    if (!noteHandler_) return;
    for (const MidiNoteEvent& e : parseMidiPacket(packet))
        noteHandler_(e);
}

MidiInputController::MidiInputController(AudioEngine& engine, std::unique_ptr<MidiDeviceAccess> access,
                                         QObject* parent)
    : QObject(parent), engine_(engine),
      input_(access ? std::move(access) : std::make_unique<RtMidiDeviceAccess>()) {
    input_.setNoteHandler([this](const MidiNoteEvent& e) { handleNote(e); });
}

MidiInputController::~MidiInputController() {
    input_.setNoteHandler({});
}

std::optional<QString> MidiInputController::connectedName() const {
    if (!connectedId_) return std::nullopt;
    for (const MidiDeviceInfo& d : devices_) {
        if (d.id == *connectedId_) return d.name;
    }
    return std::nullopt;
}

void MidiInputController::refresh() {
    devices_ = input_.devices();
    // A device that was unplugged is no longer listed, so its connection is forgotten here.
    if (connectedId_ && std::none_of(devices_.begin(), devices_.end(),
                                     [&](const MidiDeviceInfo& d) { return d.id == *connectedId_; })) {
        connectedId_.reset();
    }
    emit changed();
}

void MidiInputController::connect(const QString& id) {
    try {
        // The previous device is let go first, so one device at a time feeds the controller. An
        // exception from this step is handled like a failed connection.
        if (connectedId_ && *connectedId_ != id) input_.disconnect(*connectedId_);
        const bool ok = input_.connect(id);
        connectedId_ = ok ? std::optional(id) : std::nullopt;
        connectFailed_ = !ok;
        lastError_.clear();
    } catch (const std::exception& e) {
        // Reported, and the controller left as a failed connection: nothing half-connected remains.
        qWarning().noquote() << "[MidiInput] Verbindung fehlgeschlagen:" << e.what();
        lastError_ = QString::fromUtf8(e.what());
        connectedId_.reset();
        connectFailed_ = true;
    }
    // Runs after success and failure alike: it updates the list, drops the id if the device has
    // vanished, and notifies.
    refresh();
}

void MidiInputController::disconnect() {
    if (connectedId_) input_.disconnect(*connectedId_);
    // The device is let go: nothing may still call it connected.
    connectedId_.reset();
    connectFailed_ = false;
    refresh();
}

void MidiInputController::setMode(MidiInputMode mode) {
    // Choosing the current mode again emits no signal.
    if (mode == mode_) return;
    mode_ = mode;
    engine_.recordMode = mode == MidiInputMode::record;
    emit changed();
}

void MidiInputController::toggleRecordArm() {
    if (mode_ == MidiInputMode::record) {
        setMode(modeBeforeRecord_);
    } else {
        // Remembered so that disarming returns to it: step time, then record, then step time
        // again.
        modeBeforeRecord_ = mode_;
        setMode(MidiInputMode::record);
    }
}

void MidiInputController::disarmRecord() {
    if (mode_ == MidiInputMode::record) setMode(modeBeforeRecord_);
}

void MidiInputController::handleNote(const MidiNoteEvent& event) {
    if (mode_ == MidiInputMode::off) return;
    // Record mode alone is not enough; without playback there is no position to record at, and
    // notes are just auditioned.
    const bool recording = mode_ == MidiInputMode::record && engine_.isPlaying();
    if (event.on) {
        // A failed audition is logged and goes no further, so the note still reaches step entry or
        // the recording.
        try {
            engine_.auditionNoteOn(event.key, event.velocity);
        } catch (const std::exception& e) {
            logAudioFailure("Vorhör-Fehler:", e);
        }
        if (mode_ == MidiInputMode::stepTime && onStepNote) onStepNote(event.key);
        // A key struck at a position below zero is heard but not reported for recording.
        if (recording && engine_.position() >= 0.0 && onRecordNoteOn)
            onRecordNoteOn(engine_.position(), event.key);
        return;
    }
    engine_.auditionNoteOff(event.key);
    // The release is passed on without that position check, so the receiver can get one whose
    // note-on it never saw.
    if (recording && onRecordNoteOff) onRecordNoteOff(engine_.position(), event.key);
}

} // namespace cv
