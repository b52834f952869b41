#pragma once
// The application's one MIDI input: the device list and the connected device, the input mode,
// and the incoming notes turned into auditions, step entries and recorded notes. The platform's
// device access sits behind MidiDeviceAccess (RtMidi in rtmidi_device_access.h).

#include "audio/audio_engine.h"
#include "settings/app_settings.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace cv {

// A device access failure, with the platform's message.
class MidiDeviceError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct MidiDevice {
    QString id;
    QString name;
    bool connected = false;
    friend bool operator==(const MidiDevice&, const MidiDevice&) = default;
};

struct MidiDeviceInfo {
    QString id;
    QString name;
    friend bool operator==(const MidiDeviceInfo&, const MidiDeviceInfo&) = default;
};

struct MidiNoteEvent {
    bool on = false;
    int key = 0;
    int velocity = 0; // 0 for every note-off
    friend bool operator==(const MidiNoteEvent&, const MidiNoteEvent&) = default;
};

// The platform's MIDI devices. Packets are delivered on the UI thread.
class MidiDeviceAccess {
  public:
    virtual ~MidiDeviceAccess() = default;
    // False when the system offers no MIDI at all (no sequencer): the list is then empty.
    virtual bool isAvailable() const = 0;
    virtual QList<MidiDevice> devices() = 0;
    // Throws MidiDeviceError with the platform's message.
    virtual void connectDevice(const QString& id) = 0;
    virtual void disconnectDevice(const QString& id) = 0;
    virtual void setPacketHandler(std::function<void(const QByteArray&)> handler) = 0;
};

// The note messages of one packet, any channel. A status byte where a data byte is due ends the
// message it interrupts and starts the next.
QList<MidiNoteEvent> parseMidiPacket(const QByteArray& packet);

// The adapter over the device access: lists and connects devices, parses packets into notes.
class MidiCommandInput {
  public:
    explicit MidiCommandInput(std::unique_ptr<MidiDeviceAccess> access);
    ~MidiCommandInput();

    bool isAvailable() const { return access_->isAvailable(); }
    QList<MidiDeviceInfo> devices();
    // Whether the device is connected afterwards; "already connected" counts as connected.
    // Other platform errors are thrown.
    bool connect(const QString& id);
    void disconnect(const QString& id);
    void setNoteHandler(std::function<void(const MidiNoteEvent&)> handler) {
        noteHandler_ = std::move(handler);
    }
    void handlePacket(const QByteArray& packet);

  private:
    void remember(const QList<MidiDevice>& list);

    std::unique_ptr<MidiDeviceAccess> access_;
    QMap<QString, MidiDevice> byId_;
    std::function<void(const MidiNoteEvent&)> noteHandler_;
};

class MidiInputController : public QObject {
    Q_OBJECT
  public:
    // Without a device access, the platform's (RtMidi).
    explicit MidiInputController(AudioEngine& engine, std::unique_ptr<MidiDeviceAccess> access = nullptr,
                                 QObject* parent = nullptr);
    ~MidiInputController() override;

    const QList<MidiDeviceInfo>& devices() const { return devices_; }
    const std::optional<QString>& connectedId() const { return connectedId_; }
    std::optional<QString> connectedName() const;
    MidiInputMode mode() const { return mode_; }
    bool connectFailed() const { return connectFailed_; }
    // The last error of the device access other than the ones the connection rules absorb.
    const QString& lastError() const { return lastError_; }
    bool isAvailable() const { return input_.isAvailable(); }

    void refresh();
    void connect(const QString& id);
    void disconnect();
    void setMode(MidiInputMode mode);
    void toggleRecordArm();
    void disarmRecord();

    // Installed by the active page.
    std::function<void(int key)> onStepNote;
    std::function<void(double position, int key)> onRecordNoteOn;
    std::function<void(double position, int key)> onRecordNoteOff;

    void handleNote(const MidiNoteEvent& event);

  signals:
    void changed();

  private:
    AudioEngine& engine_;
    MidiCommandInput input_;
    QList<MidiDeviceInfo> devices_;
    std::optional<QString> connectedId_;
    MidiInputMode mode_ = MidiInputMode::audition;
    MidiInputMode modeBeforeRecord_ = MidiInputMode::audition;
    bool connectFailed_ = false;
    QString lastError_;
};

} // namespace cv
