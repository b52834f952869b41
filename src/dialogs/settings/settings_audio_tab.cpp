// The Audio tab: the MIDI input device, the chord voicing and the output buffer size.
#include "audio/midi_input.h"
#include "buses/frame_scheduler.h"
#include "dialogs/settings/settings_tabs.h"
#include "i18n/cv_strings.h"
#include "settings/app_settings_controller.h"
#include "theme/cv_colors.h"
#include "widgets/settings_kit.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace cv {

namespace {

// The device row and the status row; built again whenever the controller notifies.
class MidiDeviceSection : public QWidget {
  public:
    // The strings are copied into the section, since the caller's reference ends with the rebuild
    // that made the tab, while build() can run again much later. The outer layout holds a single
    // child, content_, which build() replaces.
    MidiDeviceSection(const CvStrings& strings, MidiInputController& midi) : strings_(strings), midi_(&midi) {
        setObjectName(QStringLiteral("midiSection"));
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        // With `this` as the receiver, Qt ends the connection when the section is destroyed, so a
        // replaced tab gets no more notifications.
        connect(midi_, &MidiInputController::changed, this, [this] { build(); });
        build();
    }

  private:
    void build() {
        if (content_) {
            layout()->removeWidget(content_);
            // Later: the drop-down whose choice led here may still be on the stack.
            content_->hide();
            content_->deleteLater();
        }
        content_ = new QWidget(this);
        auto* v = new QVBoxLayout(content_);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        const CvStrings& t = strings_;
        // The first entry carries no id, so "none" is a real choice and leads to disconnect()
        // below. Two devices give three entries.
        std::vector<std::pair<QString, std::optional<QString>>> entries{{t.settingsMidiNone(), std::nullopt}};
        for (const MidiDeviceInfo& device : midi_->devices())
            entries.emplace_back(device.name, device.id);
        // The handlers below may run after the controller is gone; their copy of the QPointer is
        // then null and they do nothing.
        QPointer<MidiInputController> midi(midi_);
        // The value type is itself an optional, hence the double wrapping: the outer one says that
        // there is a selection, the inner one which device. With nothing connected the inner one
        // is empty and equals the first entry.
        QComboBox* devices = settingsChoice<std::optional<QString>>(
            entries, std::optional<std::optional<QString>>(midi_->connectedId()),
            [midi](const std::optional<QString>& id) {
                if (!midi) return;
                if (id) {
                    midi->connect(*id);
                } else {
                    midi->disconnect();
                }
            },
            nullptr, midi_->devices().isEmpty() ? t.settingsMidiNoDevices() : t.settingsMidiNone());
        devices->setObjectName(QStringLiteral("midiDevice"));
        devices->setMaximumWidth(220);
        v->addWidget(settingsRow(QStringLiteral("rowMidiDevice"), t.settingsMidiDevice(),
                                 t.settingsMidiDeviceHint(), devices, content_));
        v->addSpacing(12);
        auto* status = new QHBoxLayout;
        status->setContentsMargins(0, 0, 0, 0);
        status->setSpacing(12);
        QString text;
        QColor color;
        // The order matters: a live connection hides an earlier failure, and the failure text
        // shows only while nothing is connected.
        if (midi_->connectedId()) {
            // A device without a name gives an empty text here instead of a read from an empty
            // optional.
            text = t.settingsMidiStatusConnected(midi_->connectedName().value_or(QString()));
            color = CvColors::accent();
        } else if (midi_->connectFailed()) {
            text = t.settingsMidiConnectFailed();
            color = CvColors::dangerMuted();
        } else {
            text = t.settingsMidiStatusNone();
            color = CvColors::textSecondary();
        }
        QLabel* label = settingsText(text, {.color = color, .size = 11}, content_);
        label->setObjectName(QStringLiteral("midiStatus"));
        label->setWordWrap(true);
        // The label takes all spare width and wraps there; the button beside it stays level with
        // the first line.
        status->addWidget(label, 1);
        auto* refresh = new SettingsHoverButton(
            SettingsHoverButton::Kind::textAction, t.settingsMidiRefresh(),
            [midi] {
                if (midi) midi->refresh();
            },
            false, content_);
        refresh->setObjectName(QStringLiteral("midiRefresh"));
        status->addWidget(refresh, 0, Qt::AlignTop);
        v->addLayout(status);
        layout()->addWidget(content_);
    }

    CvStrings strings_;
    // build() uses this without a null test because it runs only from the constructor and from the
    // controller's own signal.
    QPointer<MidiInputController> midi_;
    // Null until the first build(), which therefore has nothing to take away.
    QWidget* content_ = nullptr;
};

} // namespace

// Dividing by 44.1 frames per millisecond gives the duration at 44.1 kHz, rounded to whole
// milliseconds: 512 frames are 11.6 ms and show as 12, 256 are 5.8 and show as 6.
QString bufferSizeLabel(int frames) {
    return QStringLiteral("%1 (≈ %2 ms)").arg(frames).arg(std::lround(frames / 44.1));
}

QWidget* buildAudioTab(const SettingsTabContext& context) {
    const CvStrings& t = context.strings;
    const AppSettings& s = context.settings;
    // The handlers capture this pointer and not the context, whose references are valid only while
    // the tab is being built.
    AppSettingsController* c = &context.controller;
    SettingsColumn column(QStringLiteral("AudioTab"));
    MidiInputController* midi = context.options.midi;
    if (midi && midi->isAvailable()) {
        auto* section = new MidiDeviceSection(t, *midi);
        column.gap(0);
        // note() leaves no pending gap behind, so the distance to the next section is exactly the
        // gap(16) further down, in both branches.
        column.note(section, 0);
        // The list is read again once the tab has been on screen for a frame.
        QPointer<MidiInputController> weak(midi);
        auto refresh = [weak] {
            if (weak) weak->refresh();
        };
        if (context.services.frames) {
            context.services.frames->afterFrame(section, refresh);
        } else {
            // A zero timer fires once control is back in the event loop. The section is its
            // context object, so the call is dropped if the section has been destroyed by then.
            QTimer::singleShot(0, section, refresh);
        }
    } else {
        // No controller, or a system without MIDI: a notice instead of a list that cannot fill.
        QLabel* line =
            settingsText(t.settingsMidiUnavailable(), {.color = CvColors::textSecondary(), .size = 12});
        line->setObjectName(QStringLiteral("midiUnavailable"));
        line->setContentsMargins(0, 8, 0, 8);
        column.note(line, 0);
    }
    column.gap(16);
    column.header(t.settingsSectionSound());
    // A choice is saved at once; the panel then rebuilds, and this drop-down is replaced by one
    // that shows the new value.
    QComboBox* voicing = settingsChoice<ChordVoicingStyle>(
        {{t.labelForChordVoicing(ChordVoicingStyle::block), ChordVoicingStyle::block},
         {t.labelForChordVoicing(ChordVoicingStyle::smooth), ChordVoicingStyle::smooth},
         {t.labelForChordVoicing(ChordVoicingStyle::rich), ChordVoicingStyle::rich}},
        s.chordVoicing, [c](const ChordVoicingStyle& v) { c->setChordVoicing(v); });
    voicing->setObjectName(QStringLiteral("chordVoicing"));
    column.note(settingsRow(QStringLiteral("rowChordVoicing"), t.settingsChordVoicing(),
                            t.settingsChordVoicingHint(), voicing, nullptr),
                0);
    std::vector<std::pair<QString, int>> sizes;
    for (int frames : kAudioBufferFrameChoices)
        sizes.emplace_back(bufferSizeLabel(frames), frames);
    QComboBox* buffer = settingsChoice<int>(sizes, s.audioBufferFrames,
                                            [c](const int& frames) { c->setAudioBufferFrames(frames); });
    buffer->setObjectName(QStringLiteral("audioBuffer"));
    // The voicing row was added with note(), so no automatic 16 pixels follow it and the 12 here
    // are the whole distance.
    column.gap(12);
    column.note(settingsRow(QStringLiteral("rowAudioBuffer"), t.settingsAudioBuffer(),
                            t.settingsAudioBufferHint(), buffer, nullptr),
                0);
    return column.widget();
}

} // namespace cv
