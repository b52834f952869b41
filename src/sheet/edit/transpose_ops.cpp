/*
 * Turns transpose requests from the bus into edits of the open document. The free functions
 * compute an outcome without installing it: the key changes go through the model's transpose
 * functions, while the octave shift rewrites note pitches itself. The handler takes one pending
 * request per signal, marks it as consumed, applies the outcome and announces it.
 */
#include "sheet/edit/transpose_ops.h"

#include "model/bar_rules.h"
#include "model/transpose.h"

#include <algorithm>

namespace cv {

namespace {

EditOutcome transposed(SongPtr song) {
    EditOutcome o = EditOutcome::commit(std::move(song), false);
    o.effects << PublishSongInfo{} << ReclaimSheetFocus{};
    return o;
}

} // namespace

// `semitones` is the target value here, so asking for the current one does nothing;
// applyTransposeBy takes a distance, for which 0 is the idle case.
EditOutcome applyTranspose(const SongPtr& song, int semitones) {
    if (!song || semitones == song->transpose) return EditOutcome::nothing();
    return transposed(transposeSongTo(song, semitones));
}

EditOutcome applyTransposeBy(const SongPtr& song, int semitones) {
    if (!song || semitones == 0) return EditOutcome::nothing();
    return transposed(verschoben(song, semitones));
}

EditOutcome transposeNotesOctave(const Song& song, const Selection& selection, int semitones,
                                 bool selectedOnly) {
    QList<int> chosen;
    if (selectedOnly) {
        // Only whole selected bars count; selected chords don't choose their bar here.
        for (int b : selection.bars) {
            if (validBar(song, b) && !chosen.contains(b)) chosen << b;
        }
    } else {
        for (int b = 0; b < song.bars.size(); ++b)
            chosen << b;
    }
    // The pitch range is collected before any note is changed, so the shift happens for all chosen
    // notes or for none.
    std::optional<int> lowest;
    std::optional<int> highest;
    for (int b : chosen) {
        for (const Note& n : song.bars[b]->notes) {
            if (!n.pitchMidi || n.isRest) continue;
            lowest = std::min(lowest.value_or(*n.pitchMidi), *n.pitchMidi);
            highest = std::max(highest.value_or(*n.pitchMidi), *n.pitchMidi);
        }
    }
    if (!lowest) return EditOutcome::nothing();
    // MIDI pitches run from 0 to 127. A lowest note of 5 moved by -12 would be -7, so the whole
    // shift is refused.
    if (*lowest + semitones < 0 || *highest + semitones > 127) {
        EditOutcome o = EditOutcome::refused(QStringLiteral("octaveOutOfRange"));
        o.refusal->style = EditRefusal::Style::snackBar;
        return o;
    }

    QList<BarPtr> bars = song.bars;
    for (int b : chosen) {
        QList<Note> notes = bars[b]->notes;
        bool moved = false;
        for (Note& n : notes) {
            if (!n.pitchMidi || n.isRest) continue;
            n = n.copyWith({.pitchMidi = *n.pitchMidi + semitones});
            moved = true;
        }
        // Bars without a pitched note keep their old object.
        if (moved) bars[b] = bars[b]->copyWith({.notes = notes});
    }
    EditOutcome o = EditOutcome::commit(song.copyWith({.bars = bars}), false);
    o.effects << ReclaimSheetFocus{};
    return o;
}

TransposeRequestHandler::TransposeRequestHandler(TransposeBus& bus, EditDocument& document, QObject* parent)
    : QObject(parent), bus_(bus), document_(document) {
    connect(&bus_, &RequestBus::changed, this, &TransposeRequestHandler::onBusChanged);
}

void TransposeRequestHandler::finish(const EditOutcome& outcome) {
    document_.apply(outcome);
    emit outcomeApplied(outcome);
}

void TransposeRequestHandler::onBusChanged() {
    // An octave shift goes before a relative and that before an absolute request. Each branch
    // holds its own copy of the request, so the values remain usable after it is consumed, and a
    // refused edit uses up its request as well.
    if (const std::optional<OctaveShift> shift = bus_.pendingOctaveShift()) {
        bus_.consumeOctaveShift();
        finish(transposeNotesOctave(*document_.song(), document_.selection(), shift->semitones,
                                    shift->selectedOnly));
    } else if (const std::optional<int> by = bus_.pendingTransposeBy()) {
        bus_.consumeBy();
        finish(applyTransposeBy(document_.song(), *by));
    } else if (const std::optional<TransposeTo> to = bus_.pendingTranspose()) {
        bus_.consume();
        if (to->saveAsSuffix) {
            // The transposed version is left to the callback; the open document and the bus's
            // current value stay as they are.
            if (saveAs_) saveAs_(to->semitones, *to->saveAsSuffix);
            return;
        }
        const EditOutcome outcome = applyTranspose(document_.song(), to->semitones);
        const bool changed = outcome.changesSong();
        finish(outcome);
        // Read from the document after the outcome is applied, so the bus gets the value of the
        // installed song.
        if (changed) bus_.setCurrent(document_.song()->transpose);
    }
}

} // namespace cv
