#pragma once
// Transposing the open song: to an instrument part, by an interval, and the song's own notes by an
// octave (all bars or the selected ones). The moves themselves are the song model's.

#include "buses/edit_request_buses.h"
#include "sheet/edit/edit_document.h"

#include <QObject>
#include <functional>

namespace cv {

// To the part `semitones` above concert pitch; nothing when the song is already there.
EditOutcome applyTranspose(const SongPtr& song, int semitones);
// By an interval; the song's part stays.
EditOutcome applyTransposeBy(const SongPtr& song, int semitones);
// The pitched notes of the chosen bars by `semitones`; refused as a whole when one would leave the
// MIDI range.
EditOutcome transposeNotesOctave(const Song& song, const Selection& selection, int semitones,
                                 bool selectedOnly);

// Takes the tab's transposition requests, one per notification (octave shift, then by, then to),
// and keeps the bus's mirror of the song's part.
class TransposeRequestHandler : public QObject {
    Q_OBJECT
  public:
    // Writes a transposed copy under a new name and leaves the open song alone.
    using SaveAsHandler = std::function<void(int semitones, const QString& suffix)>;

    TransposeRequestHandler(TransposeBus& bus, EditDocument& document, QObject* parent = nullptr);
    void setSaveAsHandler(SaveAsHandler handler) { saveAs_ = std::move(handler); }

  signals:
    // After the document applied it (also a refusal, which it did not apply): the page shows the
    // refusal and carries out the requests.
    void outcomeApplied(const cv::EditOutcome& outcome);

  private:
    void onBusChanged();
    void finish(const EditOutcome& outcome);

    TransposeBus& bus_;
    EditDocument& document_;
    SaveAsHandler saveAs_;
};

} // namespace cv
