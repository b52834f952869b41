/*
 * Follows MIDI input from raw bytes to its effect. parseMidiPacket turns a packet into note
 * events, and the controller sounds them on the engine, passes them to step or record callbacks,
 * or drops them, depending on the mode and on whether the engine plays. The tests inject packets
 * by calling the handler that the controller installed in a fake device layer. The same fake keeps
 * a device list that tests edit to act out plugging, unplugging and connection errors. Note-offs
 * go through in every mode so that no key hangs.
 */
#include "audio/midi_input.h"

#include "audio/rtmidi_device_access.h"
#include "audio_engine_fakes.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

// Records every connect and disconnect call, so that tests can check their order as well as the
// resulting state.
class FakeMidi final : public MidiDeviceAccess {
  public:
    QList<MidiDevice> list;
    std::optional<std::string> connectError;
    QStringList connects, disconnects;
    std::function<void(const QByteArray&)> handler;

    bool isAvailable() const override { return true; }
    QList<MidiDevice> devices() override { return list; }
    void connectDevice(const QString& id) override {
        connects << id;
        // The attempt is recorded before the error is thrown, but the connected flags stay as they
        // were.
        if (connectError) throw MidiDeviceError(*connectError);
        // An unknown id raises no error and leaves no device connected, so the controller has to
        // notice that failure from the list.
        for (auto& d : list)
            d.connected = d.id == id;
    }
    void disconnectDevice(const QString& id) override {
        disconnects << id;
        for (auto& d : list)
            if (d.id == id) d.connected = false;
    }
    void setPacketHandler(std::function<void(const QByteArray&)> h) override { handler = std::move(h); }
};

// Status bytes such as 0x90 do not fit a signed char, and listing them as char would be a
// narrowing error; taking int and casting avoids that.
QByteArray bytes(std::initializer_list<int> b) {
    QByteArray out;
    for (int v : b)
        out.append(char(v));
    return out;
}

MidiNoteEvent on(int key, int velocity) {
    return {.on = true, .key = key, .velocity = velocity};
}
// The velocity is fixed at 0, since the parser drops the release velocity: 0x80, 60, 64 is
// expected as off(60).
MidiNoteEvent off(int key) {
    return {.on = false, .key = key, .velocity = 0};
}

// Members are destroyed in reverse order, so the controller goes before the engine it refers to,
// and both before the application.
class MidiInputTest : public ::testing::Test {
  protected:
    int argc = 1;
    char arg0[8] = "test";
    char* argv[1] = {arg0};
    QCoreApplication app{argc, argv};
    EngineRig rig;
    // The controller takes ownership through the unique_ptr; this pointer only gives the tests
    // access and must not be deleted.
    FakeMidi* midi = new FakeMidi;
    MidiInputController controller{*rig.engine, std::unique_ptr<MidiDeviceAccess>(midi)};
};

} // namespace

namespace cv {
// Lives in the namespace of MidiNoteEvent because GoogleTest finds it by argument-dependent
// lookup; elsewhere failures would print raw bytes.
void PrintTo(const MidiNoteEvent& e, std::ostream* os) {
    *os << (e.on ? "on(" : "off(") << e.key << ", " << e.velocity << ")";
}
} // namespace cv

TEST(MidiPacket, ParsesNoteMessagesOfAnyChannel) {
    // Data bytes without a status of their own are skipped, and an incomplete message is dropped
    // while parsing resumes at the status byte that broke it: 0x90, 60, 0x80, 61, 0 yields only
    // off(61). Program change carries one data byte and pitch bend two; skipping two for both
    // would swallow the 0x91 that follows. A system byte discards the rest of the packet.
    const struct {
        const char* name;
        QByteArray packet;
        QList<MidiNoteEvent> events;
    } cases[] = {
        {"on and off", bytes({0x90, 60, 100, 0x80, 60, 64}), {on(60, 100), off(60)}},
        {"velocity 0 is a note-off", bytes({0x90, 60, 0}), {off(60)}},
        {"running status is not supported", bytes({0x90, 60, 100, 62, 100}), {on(60, 100)}},
        {"controller skipped, channel 4 taken", bytes({0xB0, 64, 127, 0x93, 67, 90}), {on(67, 90)}},
        {"pitch bend and program change skipped", bytes({0xE0, 0, 64, 0xC0, 5, 0x91, 61, 80}), {on(61, 80)}},
        {"a system byte ends the packet", bytes({0xF8, 0x90, 60, 100}), {}},
        {"a system byte after a note", bytes({0x90, 60, 100, 0xFE, 0x80, 60, 0}), {on(60, 100)}},
        {"truncated note", bytes({0x90, 60}), {}},
        {"truncated after a note", bytes({0x90, 60, 100, 0x80}), {on(60, 100)}},
        {"a status byte interrupts a note message", bytes({0x90, 0x90, 60, 100}), {on(60, 100)}},
        {"a status byte as velocity", bytes({0x90, 60, 0x80, 61, 0}), {off(61)}},
        {"a data byte without status", bytes({60, 100, 0x90, 62, 1}), {on(62, 1)}},
        {"empty", QByteArray(), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseMidiPacket(c.packet), c.events) << c.name;
}

TEST_F(MidiInputTest, EachModeDoesItsPartWithANote) {
    QList<int> steps;
    QList<std::pair<double, int>> recOn, recOff;
    // The callbacks capture locals of this test although the controller outlives them, so no
    // packet may be sent after the body ends.
    controller.onStepNote = [&](int key) { steps << key; };
    controller.onRecordNoteOn = [&](double p, int key) { recOn << std::pair(p, key); };
    controller.onRecordNoteOff = [&](double p, int key) { recOff << std::pair(p, key); };
    rig.engine->song =
        Song::make({.tempoBpm = 120, .bars = {Bar::make({.chordBars = {{.lengthBeats = 4, .chord = "C"}}})}});

    // Record mode reports notes only while the engine plays; when stopped it just sounds them,
    // like audition mode.
    const struct {
        MidiInputMode mode;
        bool playing;
        bool auditioned;
        int stepCalls, recordOns, recordOffs;
    } cases[] = {
        {MidiInputMode::off, false, false, 0, 0, 0},     {MidiInputMode::audition, false, true, 0, 0, 0},
        {MidiInputMode::stepTime, false, true, 1, 0, 0}, {MidiInputMode::record, false, true, 0, 0, 0},
        {MidiInputMode::record, true, true, 0, 1, 1},    {MidiInputMode::audition, true, true, 0, 0, 0},
    };
    for (const auto& c : cases) {
        steps.clear();
        recOn.clear();
        recOff.clear();
        controller.setMode(c.mode);
        // The engine keeps its own copy of the record state, which decides the playback order, so
        // it has to change with every mode.
        EXPECT_EQ(rig.engine->recordMode, c.mode == MidiInputMode::record);
        // Without a count-in the position starts at 0, so the note-on already counts for
        // recording.
        if (c.playing) rig.engine->play(false, 0);
        midi->handler(bytes({0x90, 64, 99}));
        EXPECT_EQ(rig.engine->auditionHeld().contains(64), c.auditioned) << int(c.mode);
        midi->handler(bytes({0x80, 64, 0}));
        EXPECT_FALSE(rig.engine->auditionHeld().contains(64)) << "no hanging note, mode " << int(c.mode);
        EXPECT_EQ(steps.size(), c.stepCalls) << int(c.mode);
        EXPECT_EQ(recOn.size(), c.recordOns) << int(c.mode);
        EXPECT_EQ(recOff.size(), c.recordOffs) << int(c.mode);
        if (c.playing) rig.engine->stop();
    }
}

TEST_F(MidiInputTest, DuringTheCountInNoteOnsAreOnlyAuditioned) {
    QList<std::pair<double, int>> recOn, recOff;
    controller.onRecordNoteOn = [&](double p, int key) { recOn << std::pair(p, key); };
    controller.onRecordNoteOff = [&](double p, int key) { recOff << std::pair(p, key); };
    rig.engine->song =
        Song::make({.tempoBpm = 120, .bars = {Bar::make({.chordBars = {{.lengthBeats = 4, .chord = "C"}}})}});
    controller.setMode(MidiInputMode::record);
    rig.engine->play(true, 1);
    ASSERT_EQ(rig.engine->position(), -4.0);
    // The position is negative during the count-in, and a note-on there belongs to no bar, so it
    // is sounded but not reported.
    midi->handler(bytes({0x90, 60, 100}));
    EXPECT_TRUE(rig.engine->auditionHeld().contains(60));
    EXPECT_TRUE(recOn.isEmpty());
    midi->handler(bytes({0x80, 60, 0}));
    EXPECT_EQ(recOff, (QList<std::pair<double, int>>{{-4.0, 60}}))
        << "note-offs reach the page whatever the sign";

    // After the count-in both reach the page with the position.
    rig.streaming->current().consumed = 2.5;
    rig.engine->positionTick();
    midi->handler(bytes({0x90, 62, 100}));
    // 2.5 s at 0.5 s per beat is 5 beats, less the 4 of the count-in.
    EXPECT_EQ(recOn, (QList<std::pair<double, int>>{{1.0, 62}}));
}

TEST_F(MidiInputTest, RecordArmReturnsToTheModeBeforeIt) {
    QSignalSpy changed(&controller, &MidiInputController::changed);
    controller.setMode(MidiInputMode::stepTime);
    controller.toggleRecordArm();
    EXPECT_EQ(controller.mode(), MidiInputMode::record);
    EXPECT_TRUE(rig.engine->recordMode);
    controller.toggleRecordArm();
    EXPECT_EQ(controller.mode(), MidiInputMode::stepTime);
    EXPECT_FALSE(rig.engine->recordMode);
    // Disarming outside record mode does nothing and must not notify.
    controller.disarmRecord();
    EXPECT_EQ(controller.mode(), MidiInputMode::stepTime);
    controller.toggleRecordArm();
    controller.disarmRecord();
    EXPECT_EQ(controller.mode(), MidiInputMode::stepTime);
    // One from setMode, two from the first pair of toggles, one from arming again and one from
    // disarming.
    EXPECT_EQ(changed.count(), 5);
    controller.setMode(MidiInputMode::stepTime);
    EXPECT_EQ(changed.count(), 5) << "no notification without a change";
}

TEST_F(MidiInputTest, ConnectingAndRefreshingFollowTheDeviceList) {
    midi->list = {{"a", "Keys A"}, {"b", "Keys B"}};
    controller.refresh();
    EXPECT_EQ(controller.devices(), (QList<MidiDeviceInfo>{{"a", "Keys A"}, {"b", "Keys B"}}));

    controller.connect("a");
    EXPECT_EQ(controller.connectedId(), QString("a"));
    EXPECT_EQ(controller.connectedName(), QString("Keys A"));
    EXPECT_FALSE(controller.connectFailed());

    controller.connect("b");
    EXPECT_EQ(midi->disconnects, QStringList{"a"}) << "the other device is let go first";
    EXPECT_EQ(controller.connectedId(), QString("b"));

    // The fake accepts this id without an error, yet the controller reports a failure. The device
    // connected before has been let go by then and is not restored.
    controller.connect("missing");
    EXPECT_EQ(controller.connectedId(), std::nullopt);
    EXPECT_TRUE(controller.connectFailed());

    // A refresh keeps the failure flag; one after the device was unplugged forgets the connection.
    controller.refresh();
    EXPECT_TRUE(controller.connectFailed());
    controller.connect("a");
    // Replacing the list acts out unplugging a device while it is connected.
    midi->list = {{"b", "Keys B"}};
    controller.refresh();
    EXPECT_EQ(controller.connectedId(), std::nullopt);
    // The successful connect had cleared the flag, and losing a device is not counted as a failed
    // connection.
    EXPECT_FALSE(controller.connectFailed());
    controller.connect("a");
    EXPECT_TRUE(controller.connectFailed());

    // Disconnecting clears the failure flag even though nothing is connected.
    controller.disconnect();
    EXPECT_FALSE(controller.connectFailed());
}

TEST_F(MidiInputTest, AlreadyConnectedCountsAsSuccessOtherErrorsLeaveACleanFailure) {
    midi->list = {{"a", "Keys A"}, {"b", "Keys B"}};
    controller.refresh();
    controller.connect("a");
    ASSERT_EQ(controller.connectedId(), QString("a"));

    midi->connectError = "Device Already Connected by the system";
    // Needed because the fake throws before it sets any flag, so the connect call alone would
    // leave the device unconnected.
    midi->list[1].connected = true; // the platform reports it connected after all
    controller.connect("b");
    EXPECT_EQ(controller.connectedId(), QString("b"));
    EXPECT_FALSE(controller.connectFailed());

    midi->list[1].connected = false;
    midi->connectError = "permission denied";
    // The old device is released before the new one is tried, so a failure leaves neither
    // connected.
    controller.connect("a");
    EXPECT_EQ(controller.connectedId(), std::nullopt) << "b was let go; nothing half-connected remains";
    EXPECT_TRUE(controller.connectFailed());
    EXPECT_EQ(controller.lastError(), QStringLiteral("permission denied"));
    EXPECT_EQ(controller.connectedName(), std::nullopt);
}

TEST(RtMidiDeviceAccess, WithoutASequencerItIsUnavailableAndListsNothing) {
    // With a sequencer the outcome would depend on the machine, so the test only runs where none
    // exists.
    if (QFile::exists("/dev/snd/seq")) GTEST_SKIP() << "this machine has an ALSA sequencer";
    RtMidiDeviceAccess access;
    EXPECT_FALSE(access.isAvailable());
    EXPECT_TRUE(access.devices().isEmpty());
    EXPECT_THROW(access.connectDevice("x"), MidiDeviceError);
    // Unlike connecting, disconnecting without a sequencer must not throw.
    access.disconnectDevice("x");
}

TEST_F(MidiInputTest, DisconnectingLetsTheDeviceGoAndForgetsIt) {
    midi->list = {{"a", "Keys A"}};
    controller.refresh();
    controller.connect("a");
    ASSERT_EQ(controller.connectedId(), QString("a"));
    controller.disconnect();
    EXPECT_EQ(controller.connectedId(), std::nullopt);
    EXPECT_EQ(controller.connectedName(), std::nullopt);
    EXPECT_FALSE(midi->list[0].connected);
    // A second disconnect has nothing to let go.
    controller.disconnect();
    EXPECT_EQ(controller.connectedId(), std::nullopt);
}
