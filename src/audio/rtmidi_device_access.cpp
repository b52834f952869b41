/*
 * Opens one MIDI input by name and carries its packets from RtMidi's thread to the handler through
 * a queued call. The port number is looked up afresh on each connect, since it can shift as
 * devices come and go. RtMidi errors become MidiDeviceError while connecting; in the constructor
 * they are logged and leave the object without an input.
 */
#include "audio/rtmidi_device_access.h"

#include <QDebug>
#include <RtMidi.h>

namespace cv {

RtMidiDeviceAccess::RtMidiDeviceAccess() : context_(std::make_unique<QObject>()) {
    try {
        in_ = std::make_unique<RtMidiIn>(RtMidi::UNSPECIFIED, "Corvantis Pro");
        // Warnings (such as a port that vanished) are logged rather than printed by RtMidi.
        in_->setErrorCallback(
            [](RtMidiError::Type, const std::string& text, void*) {
                qWarning().noquote() << "[MidiInput]" << QString::fromStdString(text);
            },
            nullptr);
        // Drops SysEx, timing and active-sensing messages before they reach the callback.
        in_->ignoreTypes(true, true, true);
    } catch (const RtMidiError& e) {
        qWarning().noquote() << "[MidiInput] MIDI nicht verfügbar:" << QString::fromStdString(e.getMessage());
        in_.reset();
    }
}

RtMidiDeviceAccess::~RtMidiDeviceAccess() {
    // context_ is destroyed before in_, so the callback has to stop here, or RtMidi's thread could
    // post to a deleted object.
    if (in_ && in_->isPortOpen()) {
        in_->cancelCallback();
        in_->closePort();
    }
}

// Port names identify devices; a name listed twice gets its position among equals appended.
QStringList RtMidiDeviceAccess::portIds() {
    QStringList ids;
    if (!in_) return ids;
    const unsigned count = in_->getPortCount();
    for (unsigned i = 0; i < count; ++i) {
        const QString name = QString::fromStdString(in_->getPortName(i));
        QString id = name;
        // Three ports named "Keys" become "Keys", "Keys #2" and "Keys #3"; the loop counts on past
        // names already taken.
        for (int n = 2; ids.contains(id); ++n)
            id = QStringLiteral("%1 #%2").arg(name).arg(n);
        ids << id;
    }
    return ids;
}

QList<MidiDevice> RtMidiDeviceAccess::devices() {
    QList<MidiDevice> out;
    const QStringList ids = portIds();
    for (const QString& id : ids)
        out.append({id, id, in_->isPortOpen() && id == connectedId_});
    return out;
}

void RtMidiDeviceAccess::connectDevice(const QString& id) {
    if (!in_) throw MidiDeviceError("MIDI is not available");
    if (in_->isPortOpen() && id == connectedId_) throw MidiDeviceError("device already connected");
    // portIds() adds one entry per port in order, so the index is RtMidi's port number.
    const qsizetype port = portIds().indexOf(id);
    if (port < 0) throw MidiDeviceError("no such MIDI device");
    try {
        // The old port closes only once the new id is found, so an unknown name leaves the current
        // connection alone.
        if (in_->isPortOpen()) {
            in_->cancelCallback();
            in_->closePort();
        }
        in_->openPort(static_cast<unsigned>(port), "Corvantis Pro Input");
        in_->setCallback(&RtMidiDeviceAccess::received, this);
        connectedId_ = id;
    } catch (const RtMidiError& e) {
        connectedId_.clear();
        throw MidiDeviceError(e.getMessage());
    }
}

void RtMidiDeviceAccess::disconnectDevice(const QString& id) {
    if (!in_ || id != connectedId_ || !in_->isPortOpen()) return;
    in_->cancelCallback();
    in_->closePort();
    connectedId_.clear();
}

void RtMidiDeviceAccess::received(double, std::vector<unsigned char>* message, void* raw) {
    auto* self = static_cast<RtMidiDeviceAccess*>(raw);
    // The bytes are copied because the message belongs to RtMidi and the lambda runs later.
    QByteArray packet(reinterpret_cast<const char*>(message->data()),
                      static_cast<qsizetype>(message->size()));
    QMetaObject::invokeMethod(
        self->context_.get(),
        [self, packet] {
            if (self->handler_) self->handler_(packet);
        },
        Qt::QueuedConnection);
}

} // namespace cv
