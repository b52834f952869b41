/*
 * Lays the bars of the requested order end to end on a beat axis, then places chords, melody and
 * clicks on it and converts each beat to a frame. One builder does a single pass: the order and
 * its start beats come first, then the count-in length, then the cut to the event cap, because
 * every later step reads these. Chord, melody and click steps append independently to one shared
 * list, and a final sort interleaves them. Beats along the order are moved by the count-in and the
 * start beat before they become frames.
 */
#include "audio/playback/playback_events.h"

#include "audio/playback/chord_voicing.h"
#include "audio/playback/tied_melody.h"
#include "model/chord_tones.h"
#include "model/song_bounds.h"
#include "model/song_geometry.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace cv {
namespace {

// In beats. Start positions are sums of doubles, so an onset a hair below the requested start
// still has to count as being on it.
constexpr double kStartTolerance = 0.000001;
// Largest distance in beats between one chord's end and the next one's onset at which a tie still
// joins them.
constexpr double kTieGap = 0.01;
constexpr int kClickFrames = 2205; // 50 ms
constexpr double kHumaniseSeconds = 0.006;

// A chord slot that sounds, at its place along the order.
struct ChordOccurrence {
    QString chord;
    qsizetype ci = 0; // index among the chords sounding in its bar
    double offB = 0.0;
    // Written onset in beats along the order, before anticipation and before the count-in shift.
    double onB = 0.0;
    qsizetype slot = 0; // position of its bar in the order
    ChordBar block;     // the sounding chord slot (tie flag, anticipation)
    QList<int> tones;
};

// NaN, infinities and negatives become 0, since one such length would spoil the start beat of
// every later bar.
double finiteOrZero(double v) {
    return std::isfinite(v) && v > 0.0 ? v : 0.0;
}

// Bar length for timing; a bar whose time signature gives no finite positive length takes no time.
double safeBarLength(const Song& song, int bar) {
    return finiteOrZero(barLengthInBeatsAt(song, bar));
}

double beatUnitOf(const Song& song, int bar) {
    const TimeSig ts = timeSigAt(song, bar);
    return beatUnitInBeats(ts.num, ts.den);
}

bool positiveFinite(double v) {
    return std::isfinite(v) && v > 0.0;
}

// Keeps references to the song, request and random source, so these must outlive it. The finished
// list is moved out, so an instance is good for one build only.
class Builder {
  public:
    Builder(const Song& song, const PlaybackRequest& req, RandomSource& random)
        : song_(song), req_(req), random_(random), spb_(secondsPerBeat(song)) {}

    QList<SeqEvent> build() {
        takeOrder();
        // After this step: starts_[j] is the beat where order position j begins.
        double start = 0.0;
        for (int bar : order_) {
            starts_.append(start);
            start += safeBarLength(song_, bar);
        }
        const int firstBar = order_.isEmpty() ? 0 : order_.first();
        // A negative count-in (a damaged setting) would move the song before the first frame,
        // and one longer than the offered choices would count for as long as it says.
        const double countInBars = boundedCountInBars(req_.countInBars, 0.0);
        // In beats, measured by the first bar of the order even when playback starts further
        // along: two bars of 4 beats give 8.
        countIn_ = countInBars * safeBarLength(song_, firstBar);
        keepWithinEventCap(firstBar);

        chords();
        if (!req_.muteMelody) melody();
        countInClicks(firstBar, countInBars);
        if (req_.metronome) metronomeClicks();

        // At equal frames the offs go first, so a key struck again at the moment it ends is not
        // silenced by its own earlier note-off. Stability keeps the remaining ties in the order
        // they were appended: chords, melody, clicks.
        std::stable_sort(events_.begin(), events_.end(), [](const SeqEvent& a, const SeqEvent& b) {
            if (a.sample != b.sample) return a.sample < b.sample;
            return !a.on && b.on; // note-offs first
        });
        return std::move(events_);
    }

  private:
    void takeOrder() {
        const int n = static_cast<int>(song_.bars.size());
        if (req_.order) {
            for (int bar : *req_.order) {
                // Indices outside the song are dropped here, which lets the later steps index the
                // bars unchecked.
                if (bar >= 0 && bar < n) order_.append(bar);
            }
        } else {
            for (int bar = 0; bar < n; ++bar)
                order_.append(bar);
        }
    }

    // Upper bound of the events one position of the order adds from the start beat on.
    qint64 eventsAt(qsizetype j) {
        const int bar = order_[j];
        // A bar that ends before the start beat adds nothing; one that straddles it is counted
        // whole, which keeps this an upper bound.
        if (beforeStart(starts_[j] + safeBarLength(song_, bar))) return 0;
        qint64 n = 0;
        for (const ChordBar& cb : soundingChordsAt(song_, bar)) {
            const ChordSound& sound = soundOf(cb.chord);
            // An on and an off for each tone and for the bass: three tones with a bass make 2 * (3
            // + 1) = 8. Ties that later merge chords only lower the real number.
            if (!sound.tones.isEmpty()) n += 2 * (sound.tones.size() + (sound.bass ? 1 : 0));
        }
        if (!req_.muteMelody) {
            for (const Note& note : song_.bars[bar]->notes)
                n += note.isRest || !note.pitchMidi ? 0 : 2;
        }
        if (req_.metronome) n += 2 * clicksIn(bar);
        return n;
    }

    long long clicksIn(int bar) const {
        const double w = beatUnitOf(song_, bar);
        // Rounded to whole clicks: a bar of 3 beats with a unit of 1.5 gives 2. The check also
        // prevents a division by zero.
        return positiveFinite(w) ? std::llround(safeBarLength(song_, bar) / w) : 0;
    }

    // A playback too long for the event cap (a damaged file repeating its bars thousands of
    // times) plays the positions of its order that fit.
    void keepWithinEventCap(int firstBar) {
        const double t = beatUnitOf(song_, firstBar);
        // Count-in clicks are charged first, at two events each, so they reduce what is left for
        // the bars.
        qint64 total = positiveFinite(t) ? 2 * std::llround(countIn_ / t) : 0;
        for (qsizetype j = 0; j < order_.size(); ++j) {
            total += eventsAt(j);
            if (total > kMaxPlaybackEvents) {
                // Both lists are cut together because they are indexed by the same order position.
                order_.resize(j);
                starts_.resize(j);
                return;
            }
        }
    }

    bool beforeStart(double beatAlongOrder) const {
        return beatAlongOrder < req_.startBeat - kStartTolerance;
    }
    // Puts the start beat right after the count-in: with a start at 8 and a count-in of 4, beat 10
    // becomes beat 6 from the first frame.
    double shifted(double beatAlongOrder) const { return beatAlongOrder + countIn_ - req_.startBeat; }
    std::optional<std::int64_t> sample(double beatFromFirstFrame) const {
        return sampleAtBeats(beatFromFirstFrame, spb_);
    }

    void note(std::int64_t on, std::int64_t off, int channel, int key, int velocity) {
        events_.append({.sample = on, .on = true, .channel = channel, .key = key, .velocity = velocity});
        events_.append({.sample = off, .on = false, .channel = channel, .key = key, .velocity = 0});
    }

    void chords() {
        // After this step: every chord slot with tones, in order-then-slot order.
        QList<ChordOccurrence> occ;
        for (qsizetype j = 0; j < order_.size(); ++j) {
            const QList<ChordBar> blocks = soundingChordsAt(song_, order_[j]);
            for (qsizetype ci = 0; ci < blocks.size(); ++ci) {
                const ChordBar& cb = blocks[ci];
                QList<int> tones = soundOf(cb.chord).tones;
                if (tones.isEmpty()) continue;
                const double onB = cb.startBeat + starts_[j];
                occ.append({.chord = cb.chord,
                            .ci = ci,
                            .offB = onB + cb.lengthBeats,
                            .onB = onB,
                            .slot = j,
                            .block = cb,
                            .tones = std::move(tones)});
            }
        }

        // After this step: a tied head knows where its chain ends, its continuations are absorbed.
        QList<bool> absorbed(occ.size(), false);
        QList<std::optional<double>> chainEnd(occ.size());
        for (qsizetype h = 0; h < occ.size(); ++h) {
            // Only an unabsorbed chord with a tie can head a chain. Blocks 0 to 4 (tied) and 4 to
            // 8 with the same chord text become one note ending at 8; a different chord, a gap or
            // a block without a tie ends the chain.
            if (absorbed[h] || occ[h].block.bowToNext != BowToNext::tie) continue;
            double end = occ[h].offB;
            for (qsizetype k = h + 1; k < occ.size(); ++k) {
                if (occ[k].chord != occ[h].chord || std::abs(occ[k].onB - end) > kTieGap) break;
                absorbed[k] = true;
                end = occ[k].offB;
                if (occ[k].block.bowToNext != BowToNext::tie) break;
            }
            chainEnd[h] = end;
        }

        std::optional<QList<int>> prevUpper;
        for (qsizetype i = 0; i < occ.size(); ++i) {
            if (absorbed[i]) continue;
            const ChordOccurrence& o = occ[i];
            if (beforeStart(o.onB)) continue;
            // Anticipation pulls the onset earlier, by 4 beats for each unit of the extension, but
            // never ahead of the start beat, so it cannot reach into the count-in.
            const double soundingOn = std::max(o.onB - o.block.preExtension * 4.0, req_.startBeat);
            const double offB = chainEnd[i].value_or(o.onB + o.block.lengthBeats);
            const ChordVoicing v = voiceChord(req_.voicing, o.tones, soundOf(o.chord).bass, prevUpper);
            // Set before the checks below, so a chord left out for having no length still guides
            // the voicing of the next one.
            prevUpper = v.upper;

            const auto on = sample(shifted(soundingOn));
            const auto off = sample(shifted(offB));
            if (!on || !off || *off <= *on) continue;
            const auto offset =
                static_cast<std::int64_t>(std::round(random_.nextDouble() * kHumaniseSeconds * kSampleRate));
            // One delay is drawn per chord, so its keys start together: a draw of 0.5 gives
            // round(0.5 * 0.006 * 44100) = 132 frames. When the delay would reach the note-off,
            // the exact onset is used instead.
            const std::int64_t onSample = *on + offset < *off ? *on + offset : *on;
            for (int key : v.keys) {
                const int velocity = std::clamp(85 + random_.nextInt(6), 1, 127);
                note(onSample, *off, kChordChannel, key, velocity);
            }
        }
    }

    void melody() {
        QList<MelodyNote> notes;
        for (qsizetype j = 0; j < order_.size(); ++j) {
            for (const Note& n : song_.bars[order_[j]]->notes) {
                // Pitches outside the MIDI range 0 to 127 are skipped along with rests.
                if (n.isRest || !n.pitchMidi || *n.pitchMidi < 0 || *n.pitchMidi > 127) continue;
                const double onset = n.startBeat + starts_[j];
                if (beforeStart(onset)) continue;
                const double onBeat = shifted(onset);
                notes.append({.offBeat = onBeat + n.lengthBeats,
                              .onBeat = onBeat,
                              .pitch = *n.pitchMidi,
                              .tied = n.bowToNext == BowToNext::tie});
            }
        }
        // Ties are merged over a list in onset order; notes with equal onsets stay as collected.
        // Their beats are already shifted, so they go to frames directly afterwards.
        std::stable_sort(notes.begin(), notes.end(),
                         [](const MelodyNote& a, const MelodyNote& b) { return a.onBeat < b.onBeat; });
        for (const MergedMelodyNote& m : mergeTiedMelody(notes)) {
            const auto on = sample(m.onBeat);
            const auto off = sample(m.offBeat);
            if (on && off && *off > *on) note(*on, *off, kMelodyChannel, m.pitch, 105);
        }
    }

    void click(double beatFromFirstFrame, bool accented) {
        const auto at = sample(beatFromFirstFrame);
        if (!at) return;
        note(*at, *at + kClickFrames, kClickChannel, accented ? 76 : 77, accented ? 118 : 100);
    }

    void countInClicks(int firstBar, double countInBars) {
        const double t = beatUnitOf(song_, firstBar);
        long long clicks = 0;
        long long perBar = 1;
        if (positiveFinite(t)) {
            clicks = std::llround(countIn_ / t);
            perBar = std::max(1LL, std::llround(safeBarLength(song_, firstBar) / t));
        }
        for (long long k = 0; k < clicks; ++k) {
            // Accents mark bar starts, and only when the count-in lasts at least one bar. With a
            // unit of 1 and bars of 4 beats, two bars give 8 clicks, accented at k = 0 and 4.
            click(static_cast<double>(k) * t, countInBars >= 1.0 && k % perBar == 0);
        }
    }

    void metronomeClicks() {
        for (qsizetype j = 0; j < order_.size(); ++j) {
            const double w = beatUnitOf(song_, order_[j]);
            const long long count = clicksIn(order_[j]);
            for (long long l = 0; l < count; ++l) {
                const double at = starts_[j] + static_cast<double>(l) * w;
                // Starting inside a bar drops its earlier clicks, the accented one included, so
                // the next accent falls on the following bar.
                if (beforeStart(at)) continue;
                click(shifted(at), l == 0);
            }
        }
    }

    // Tones and bass of a chord text, read once per text: a song repeats few chords many times.
    struct ChordSound {
        QList<int> tones;
        std::optional<int> bass;
    };
    // The reference points into the hash, and a later call may insert and move entries, so use or
    // copy the result before asking for another chord.
    const ChordSound& soundOf(const QString& chord) {
        auto it = sounds_.find(chord);
        if (it == sounds_.end()) {
            it = sounds_.insert(chord,
                                {ChordTones::tones(chord).value_or(QList<int>{}), ChordTones::bass(chord)});
        }
        return *it;
    }

    const Song& song_;
    const PlaybackRequest& req_;
    QHash<QString, ChordSound> sounds_;
    RandomSource& random_;
    const double spb_;
    QList<int> order_;
    QList<double> starts_;
    double countIn_ = 0.0;
    QList<SeqEvent> events_;
};

} // namespace

double secondsPerBeat(const Song& song) {
    return 60.0 / effectiveTempoBpm(song);
}

std::optional<std::int64_t> sampleAtBeats(double beats, double spb) {
    // Each position is converted from its absolute beat, so rounding errors do not add up. At 120
    // beats per minute spb is 0.5, and beat 3 lands on frame 66150.
    const double frames = beats * spb * kSampleRate;
    // Beyond ±2^62 frames (a hundred million years) llround would overflow.
    if (!std::isfinite(frames) || std::abs(frames) > 4.6e18) return std::nullopt;
    return static_cast<std::int64_t>(std::llround(frames));
}

QList<SeqEvent> buildEvents(const Song& song, const PlaybackRequest& request, RandomSource& random) {
    return Builder(song, request, random).build();
}

} // namespace cv
