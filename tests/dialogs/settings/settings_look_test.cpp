// The settings window's four tabs and the reverb panel as pictures in a light and a dark scheme,
// compared with stored reference images. CV_UPDATE_REFERENCE_IMAGES=1 writes the references anew
// (look at them before committing).
#include "audio/midi_input.h"
#include "dialogs/reverb_dialog.h"
#include "dialogs/settings/settings_fixture.h"
#include "settings/display_values.h"
#include "sheet/engrave/paint/music_fonts.h"
#include "support/reference_image.h"

#include <QDir>

using namespace cv;
using namespace cv::test;

namespace {

// Each test opens a dialog over a window of fixed size, grabs the panel with a strip around it and
// compares the picture with the reference named after the tab or panel and the scheme. The scheme
// is set twice, in the settings and in DisplayValues, whose state is shared by the whole process
// and is therefore put back after every test. The last test puts a simulated keyboard behind the
// audio tab, so no real device is needed.
const QString kReferenceDir = QStringLiteral(CV_TEST_DATA_DIR "/dialogs");

// The panel and a margin of the veil around it, as the window shows them.
QImage shot(QWidget& window, QWidget* panel) {
    // The panel's corner is first mapped into the window's coordinates. A panel 540 wide at (110,
    // 20) gives a picture that begins at (98, 8) and is 564 wide.
    const QRect around = QRect(panel->mapTo(&window, QPoint()), panel->size()).adjusted(-12, -12, 12, 12);
    // One fixed pixel format, whatever the platform's pixmaps use, so that pictures are compared
    // like with like.
    return window.grab(around).toImage().convertToFormat(QImage::Format_ARGB32);
}

class SettingsLook : public ::testing::Test {
  public:
    static void SetUpTestSuite() {
        const QString folder = defaultFontFolder();
        ASSERT_TRUE(registerMusicFonts(folder).isEmpty()) << "fonts missing in " << folder.toStdString();
    }
    // Runs even when an ASSERT ends a test early, so a dark scheme cannot leak into the next one.
    void TearDown() override { DisplayValues::setActiveScheme(CvSchemeName::hell); }
};

} // namespace

TEST_F(SettingsLook, TheFourTabsInALightAndADarkScheme) {
    for (auto [scheme, label] :
         {std::pair{CvSchemeName::hell, "light"}, std::pair{CvSchemeName::dunkel, "dark"}}) {
        AppSettings start = englishSettings();
        start.schemeName = scheme;
        // A fixed path looks the same on every run, whereas the fixture's own folders lie in a
        // temporary directory with a changing name.
        start.projectFolderPath = QStringLiteral("/home/anna/Music/Corvantis Projects");
        DisplayValues::setActiveScheme(scheme);
        for (int tab = 0; tab < 4; ++tab) {
            SettingsFixture f(start);
            f.w.window.resize(760, 1200);
            settle();
            f.open({.initialTab = tab});
            ASSERT_NE(f.dialog(), nullptr);
            // Moved directly, without a drag, to leave room for the 12 px strip above the panel.
            f.dialog()->move(110, 20);
            settle();
            expectLooksLikeReference(shot(f.w.window, f.dialog()), kReferenceDir,
                                     QStringLiteral("settings_tab%1_%2").arg(tab).arg(label));
        }
    }
}

TEST_F(SettingsLook, TheReverbPanelOffAndOn) {
    for (auto [scheme, label] :
         {std::pair{CvSchemeName::hell, "light"}, std::pair{CvSchemeName::dunkel, "dark"}}) {
        DisplayValues::setActiveScheme(scheme);
        MemoryPreferenceStore preferences;
        AppSettings start = englishSettings();
        start.schemeName = scheme;
        // Two pictures cover both states: off in the light scheme, on in the dark one.
        start.reverbOn = scheme == CvSchemeName::dunkel;
        AppSettingsController controller(start, preferences);
        AppSettingsScope scope(controller);
        DialogWindow w;
        w.window.resize(500, 300);
        settle();
        showReverbDialog(&w.window, scope);
        settle();
        QWidget* panel = w.find(QStringLiteral("ReverbDialog"));
        ASSERT_NE(panel, nullptr);
        expectLooksLikeReference(shot(w.window, panel), kReferenceDir,
                                 QStringLiteral("reverb_%1").arg(label));
    }
}

namespace {

class OneKeyboard final : public MidiDeviceAccess {
  public:
    bool isAvailable() const override { return true; }
    QList<MidiDevice> devices() override { return list_; }
    void connectDevice(const QString& id) override {
        // At most the named device ends up connected; an unknown id disconnects them all.
        for (MidiDevice& d : list_)
            d.connected = d.id == id;
    }
    void disconnectDevice(const QString&) override {
        for (MidiDevice& d : list_)
            d.connected = false;
    }
    void setPacketHandler(std::function<void(const QByteArray&)>) override {}

  private:
    QList<MidiDevice> list_{{.id = QStringLiteral("k1"), .name = QStringLiteral("Stage Keys 61")}};
};

} // namespace

TEST_F(SettingsLook, TheAudioTabWithAConnectedKeyboard) {
    DisplayValues::setActiveScheme(CvSchemeName::hell);
    AudioEngine engine;
    // Declared before the fixture, so that it outlives the dialog, which gets it as a plain
    // pointer; the engine comes first for the same reason.
    MidiInputController midi(engine, std::make_unique<OneKeyboard>());
    midi.refresh();
    midi.connect(QStringLiteral("k1"));
    SettingsFixture f;
    f.w.window.resize(760, 700);
    settle();
    f.open({.initialTab = 3, .midi = &midi});
    f.dialog()->move(110, 20);
    settle();
    expectLooksLikeReference(shot(f.w.window, f.dialog()), kReferenceDir,
                             QStringLiteral("settings_tab3_keyboard_light"));
}
