#pragma once
// MIDI device access on RtMidi (the ALSA sequencer on Linux, Core MIDI on macOS). One input
// port is open at a time. Without a sequencer the access is unavailable and lists no devices.

#include "audio/midi_input.h"

#include <QObject>
#include <memory>

class RtMidiIn;

namespace cv {

class RtMidiDeviceAccess final : public MidiDeviceAccess {
  public:
    RtMidiDeviceAccess();
    ~RtMidiDeviceAccess() override;

    bool isAvailable() const override { return in_ != nullptr; }
    QList<MidiDevice> devices() override;
    void connectDevice(const QString& id) override;
    void disconnectDevice(const QString& id) override;
    void setPacketHandler(std::function<void(const QByteArray&)> handler) override {
        handler_ = std::move(handler);
    }

  private:
    static void received(double timeStamp, std::vector<unsigned char>* message, void* self);
    QStringList portIds();

    std::unique_ptr<RtMidiIn> in_;
    QString connectedId_;
    std::function<void(const QByteArray&)> handler_;
    // Receives packets from RtMidi's thread on the UI thread; packets still queued die with it.
    std::unique_ptr<QObject> context_;
};

} // namespace cv
