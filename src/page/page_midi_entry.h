#pragma once
// What the page of the active tab does with the MIDI keyboard: in step time each key becomes the next
// note at the step cursor; in record mode, while the song plays, each key held becomes a note placed
// live (quantised, split at barlines, one undo entry for the take); and the page follows a change of
// the input mode. The decisions are the rules of midi_note_entry.h.

#include "audio/midi_input.h"
#include "sheet/interaction/step_cursor_rules.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <optional>

namespace cv {

class PageNoteKeys;
class PageIntents;

class AudioEngine;
class PageContext;

// The live take while playback runs with the input recording.
struct LiveTake {
    bool recordArmed = false;
    QList<std::pair<int, double>> heldPitches; // pitch and start beat, in the order pressed
    bool takeUndoPushed = false;
    std::optional<double> lastRecordedEnd;
};

class PageMidiEntry : public QObject {
    Q_OBJECT
  public:
    PageMidiEntry(PageContext& page, PageIntents& intents, PageNoteKeys& noteKeys);
    ~PageMidiEntry() override;

    // The tab's MIDI input and engine while the tab is active (none otherwise): the callbacks and
    // the mode listener move there.
    void setInputs(MidiInputController* midi, AudioEngine* engine);

    void onMidiModeChanged();
    void handleStepNote(int pitch);
    // Positions are the engine's, along its playback order.
    void handleRecordNoteOn(double position, int pitch);
    void handleRecordNoteOff(double position, int pitch);
    // Playback stopped during a take: the keys still held end where playback was last heard.
    void flushRecording();
    // A key from raw start to raw end, in beats of the written song.
    void placeRecordedNoteLive(int pitch, double start, double end);
    // Playback started while recording: a new take, armed.
    void startTake();
    // Playback stopped: a take running ends with the keys still held.
    void endTake();
    const LiveTake& take() const { return take_; }
    LiveTake& take() { return take_; }

  private:
    double layoutBeat(double position) const;
    void noteEnginePosition();

    PageContext& page_;
    PageNoteKeys& noteKeys_;
    PageIntents& intents_;
    QPointer<MidiInputController> midi_;
    QPointer<AudioEngine> engine_;
    QList<QMetaObject::Connection> connections_;
    std::optional<MidiInputMode> mode_; // the mode seen last
    // What the engine said while the take played: it forgets its order and position at stop.
    std::optional<QList<int>> takeOrder_;
    double takeLatency_ = 0;
    std::optional<double> lastPlayingPosition_;
    LiveTake take_;
};

} // namespace cv
