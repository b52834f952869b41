/*
 * Works out the bows that cross a line's barlines or its ends, then turns them into filled
 * crescents. computeCrossBarTies appends to one list in passes: neighbouring bars, anticipated
 * chords, then the two line ends. Those passes use bar-row coordinates without the print header;
 * flattening for rhythm lines and the header offset are applied to the whole list at the end. A
 * line with neither notes nor a staff goes to computeChordNameBows, which adds the header itself.
 * Geometry supplies the positions and the fallbacks for per-bar data, and crossBarTieItems paints
 * the finished list.
 */
#include "sheet/engrave/cross_bar_ties.h"

#include "model/auto_chord_notes.h"
#include "model/bar_rules.h"
#include "model/beat_tolerance.h"
#include "model/chord_tones.h"
#include "model/pitch.h"
#include "sheet/engrave/note_values.h"
#include "sheet/engrave/resolved_notes.h"
#include "sheet/engrave/row_geometry.h"

#include <algorithm>

namespace cv {

namespace {

// Gate for the tie, slur and held-chord cases of neighbouring bars: a blank block, a lone "/" or a
// no-chord block starts no bow there.
bool carriesChord(const ChordBar& c) {
    const QString t = c.chord.trimmed();
    return !t.isEmpty() && t != QStringLiteral("/") && !c.isNoChord();
}

// The tolerance shifts both edges of the block alike, so a beat on the border of two blocks
// belongs to the later one. The first match wins and a gap gives null. The pointer refers into the
// bar's own list and must not outlive it.
const ChordBar* slotAt(const Bar& bar, double beat) {
    for (const ChordBar& c : bar.chordBars) {
        if (c.startBeat - kBeatEps <= beat && beat < c.startBeat + c.lengthBeats - kBeatEps) return &c;
    }
    return nullptr;
}

StaffPosition renderedPosition(const Note& note, const Bar& bar, int clef, AccidentalDisplayMode mode,
                               int flats) {
    // The pitch is dereferenced unchecked, so callers must have ruled out rests and notes without
    // a pitch.
    const int pitch = *note.pitchMidi;
    if (note.forcedAcc) {
        const int a = *note.forcedAcc;
        // Taking the accidental off the pitch finds the natural's step: 61 forced sharp sits where
        // 60 does, and 61 forced flat where 62 does. A forced 0 sets no glyph.
        StaffPosition p{std::nullopt, staffStepFromMidi(pitch - a, clef)};
        if (a < 0) p.glyph = kFlatGlyph;
        if (a > 0) p.glyph = kSharpGlyph;
        return p;
    }
    // The block sounding at the note's start decides the spelling. Outside any block flats are
    // preferred and no chord tones are passed on.
    const ChordBar* c = slotAt(bar, note.startBeat);
    const bool preferFlat = c ? ChordTones::preferFlat(c->chord) : true;
    const std::optional<QList<int>> tones = c && !c->isNoChord() ? ChordTones::tones(c->chord) : std::nullopt;
    return mode == AccidentalDisplayMode::keyBased
               ? keyAwareStaffPosition(pitch, tones, preferFlat, flats, clef)
               : staffPositionForChordTone(pitch, preferFlat, clef);
}

// A view over the caller's line, held by reference, so it must not outlive it. The optional
// per-bar lists may be shorter than the bars and then fall back, for instance to a length of 4
// beats or no automatic notes. The bars themselves are indexed unchecked.
struct Geometry {
    const CrossBarLine& line;

    int count() const { return int(line.bars.size()); }
    double s() const { return line.scale; }
    // Index k + 1 is the right edge of bar k, since lefts ends with the line's right end. Larger
    // indexes stay at that end.
    double left(int k) const {
        if (line.lefts.isEmpty()) return 0;
        return k < line.lefts.size() ? line.lefts[k] : line.lefts.last();
    }
    double lengthOf(int k) const { return k < line.barLengths.size() ? line.barLengths[k] : 4; }
    double lineEnd() const { return line.lefts.isEmpty() ? 0 : line.lefts.last(); }
    // Pixels per beat of a bar drawn without a staff row: its width less the frame's room.
    double plainPxPerBeat(int k) const {
        // The 16 is 8 of room on each side, and headX adds the left 8 back. A bar 216 wide with 4
        // beats gives 50 per beat; one without width or length gives 0.
        const double w = left(k + 1) - left(k) - 16;
        const double l = lengthOf(k);
        return w > 0 && l > 0 ? w / l : 0;
    }
    double pxPerBeat(int k) const {
        if (k < line.heads.size() && line.heads[k]) return line.heads[k]->pxPerBeat;
        return plainPxPerBeat(k);
    }
    // Head centre of a note starting at the beat in bar k, where the bar really draws it.
    double headX(int k, double beat) const {
        if (k < line.heads.size() && line.heads[k]) return line.heads[k]->headX(beat);
        // In such a bar with its left edge at 100, beat 2 has its head at 100 + 8 + 100 + 7 = 215.
        return left(k) + 8 + beat * plainPxPerBeat(k) + 7;
    }
    int step(const Note& n, int k) const {
        // Keeps renderedPosition from dereferencing a missing pitch. Real steps count from the
        // middle line upwards, 4.5 × scale apart.
        if (n.isRest || !n.pitchMidi) return -1;
        return renderedPosition(n, *line.bars[k], line.clefStepOffset, line.accidentalMode, line.keyFlats)
            .step;
    }
    // y of a note tie's end over a head on step n, as the bars draw their own ties.
    double tieY(int n) const { return line.midY - n * 4.5 * s() - 4.5 * s(); }
    // y of a slur's end over a head on step n: half a space off it on the side the bow bends to.
    double slurY(int n, bool above) const { return line.midY - n * 4.5 * s() + (above ? -4.5 : 4.5) * s(); }
    // y of a bow between chord notes on step n, as the bars draw their chord bows.
    double chordY(int n) const { return line.midY - n * 4.5 * s() + chordBowSpreadAdj(n, s()) - 8.5 * s(); }
    AutoChordNotesMode modeOf(int k) const {
        return k < line.chordNotesModes.size() ? line.chordNotesModes[k] : AutoChordNotesMode::none;
    }
    // Whole-number automatic chord-note pitches of a block.
    QList<int> autoPitches(int k, int slot) const {
        const AutoChordNotesMode mode = modeOf(k);
        if (mode == AutoChordNotesMode::none) return {};
        const Bar& bar = *line.bars[k];
        QList<int> voicing;
        // The voicing stays empty when the bar or the block has none stored. The slot must be a
        // valid index into the bar's chord blocks, as it is used unchecked below.
        if (k < line.voicings.size() && slot < line.voicings[k].size() && line.voicings[k][slot])
            voicing = *line.voicings[k][slot];
        QList<int> out;
        for (const std::optional<int>& p :
             autoChordStackPitches(bar.chordBars[slot].chord, line.clefStepOffset, mode, voicing))
            if (p) out << *p;
        // Pitches without a value have been dropped, so the list can be empty; callers then draw a
        // single bow at a fixed height or none.
        return out;
    }
    // A stand-alone note sends a chord pitch through the same placement as a written one. The
    // start matters because it selects the block that decides the spelling.
    int chordStep(int pitch, double start, double length, int k) const {
        Note n;
        n.startBeat = start;
        n.lengthBeats = length;
        n.pitchMidi = pitch;
        return step(n, k);
    }
    bool showsAccidental(int pitch, double start, double length, int k) const {
        Note n;
        n.startBeat = start;
        n.lengthBeats = length;
        n.pitchMidi = pitch;
        return renderedPosition(n, *line.bars[k], line.clefStepOffset, line.accidentalMode, line.keyFlats)
            .glyph.has_value();
    }
    // Room an accidental takes at a bar's start, behind the barline in front of it.
    double barStartAccShift(int j, const QList<int>& pitches) const {
        const bool any =
            std::any_of(pitches.cbegin(), pitches.cend(), [&](int p) { return showsAccidental(p, 0, 1, j); });
        if (!any) return 0;
        // The first bar has no neighbour in the line, so its preceding barline comes from the
        // caller and counts as normal when absent.
        const Barline before =
            j == 0 ? line.barlineBeforeLine.value_or(Barline::normal) : line.bars[j - 1]->endBarline;
        // Behind a repeat opening the shift is dropped unless a print header is given.
        if ((line.bars[j]->leadingRepeat || opensRepeat(before)) && !line.printHeaderGiven) return 0;
        return before == Barline::repeatEnd || before == Barline::finalDouble ? 18 : 12;
    }
    // Where a bow leaving the bar's note starts: its last printed piece.
    double bowSourceBeat(int k, const Note& a) const {
        // Resolves the bar again for each bow. The length, beat unit and syncopation setting must
        // match those used to draw the bar, or the bow would start at a beat where no head is
        // printed.
        const QList<ResolvedEntry> pieces =
            resolveBarNotes({.bar = line.bars[k].get(),
                             .barLength = lengthOf(k),
                             .beatUnit = k < line.beatUnits.size() ? line.beatUnits[k] : 1,
                             .syncopationSingleGlyph = line.syncopationSingleGlyph});
        return lastPieceStart(pieces, a);
    }
    // Beats from the line's start to bar k: with bars of 4 beats, bar 2 starts at 8. This lets a
    // held chord's end be compared with later barlines.
    double lineBeatAt(int k) const {
        double b = 0;
        for (int i = 0; i < k; ++i)
            b += lengthOf(i);
        return b;
    }
};

} // namespace

int renderedStepOf(const Note& note, const Bar& bar, int clefStepOffset, AccidentalDisplayMode mode,
                   int keyFlats) {
    if (note.isRest || !note.pitchMidi) return -1;
    return renderedPosition(note, bar, clefStepOffset, mode, keyFlats).step;
}

// Gives each inner barline at most one bow. An anticipated first chord is tried first, and only
// without it does a last chord overhanging the previous bar count.
QList<CrossBarTie> computeChordNameBows(const CrossBarLine& line) {
    QList<CrossBarTie> out;
    const Geometry g{line};
    if (line.lefts.isEmpty() || line.bars.isEmpty()) return out;
    const double h = line.headerWidth;
    for (int i = 1; i < line.lefts.size() && i < line.bars.size(); ++i) {
        std::optional<double> x1;
        const QList<ChordBar>& chords = line.bars[i]->chordBars;
        if (!chords.isEmpty()) {
            const ChordBar& f = chords.first();
            // The pre-extension times 4 gives beats, measured at the previous bar's spacing
            // because that is where the anticipation lies: 0.125 becomes half a beat, or 25 at 50
            // per beat.
            const double w = f.preExtension * 4 * g.pxPerBeat(i - 1);
            if (f.preExtension > 0 && std::abs(f.startBeat) < kBeatEps && !f.chord.isEmpty() && w > 0)
                x1 = h + g.left(i) - w;
        }
        const QList<ChordBar>& before = line.bars[i - 1]->chordBars;
        if (!x1 && !before.isEmpty()) {
            const ChordBar& l = before.last();
            if (l.startBeat + l.lengthBeats > g.lengthOf(i - 1) + kBeatEps && !l.chord.isEmpty())
                x1 = h + g.left(i) - 18;
        }
        if (!x1) continue;
        // The bow ends 18 past the barline. An overhanging chord's bow also starts 18 before it,
        // while an anticipated one starts at the width computed above.
        out << CrossBarTie{
            .x1 = *x1, .x2 = h + g.left(i) + 18, .y = line.chordBowY, .arch = 1.8, .thickness = 2.4};
    }
    return out;
}

QList<CrossBarTie> computeCrossBarTies(const CrossBarLine& line) {
    QList<CrossBarTie> out;
    if (line.lefts.isEmpty() || line.bars.isEmpty()) return out;
    // Returning here keeps the header offset at the end of this function from being added twice to
    // the chord-name bows.
    if (!line.showsNotes) return line.hasStaff ? out : computeChordNameBows(line);
    const Geometry g{line};
    const double s = line.scale;
    const int n = g.count();

    for (int k = 0; k + 1 < n; ++k) {
        const Bar& bar = *line.bars[k];
        const Bar& next = *line.bars[k + 1];
        // Written notes take precedence: a bar that has any never reaches the chord cases below,
        // because this branch always ends in continue.
        if (!bar.notes.isEmpty()) {
            // a. A tie or slur from the bar's last note to the next bar's first.
            const Note& a = bar.notes.last();
            if (a.isRest || a.bowToNext == BowToNext::none || next.notes.isEmpty()) continue;
            const Note& b = next.notes.first();
            if (b.isRest) continue;
            const bool tie = a.bowToNext == BowToNext::tie;
            // A tie joins equal pitches only; a slur may join different ones.
            if (tie && a.pitchMidi != b.pitchMidi) continue;
            const int na = g.step(a, k);
            const int nb = g.step(b, k + 1);
            // The leaving note alone picks the side, so both ends of the bow bend the same way.
            const bool above = na >= 0;
            const double x1 = g.headX(k, g.bowSourceBeat(k, a));
            const double x2 = g.headX(k + 1, b.startBeat);
            // Equal pitches can still be drawn on different steps when the two bars spell them
            // differently. A tie has one height, so the outer end decides: with midY 100, scale 1
            // and steps 2 and 3, the ends are 86.5 and 82, and the tie takes 82.
            if (tie) {
                const double ya = g.tieY(na);
                const double yb = g.tieY(nb);
                out << CrossBarTie{
                    .x1 = x1, .x2 = x2, .y = above ? std::min(ya, yb) : std::max(ya, yb), .above = above};
            } else {
                // A slur between manual notes across the barline, drawn like the bars draw theirs.
                out << CrossBarTie{
                    .x1 = x1, .x2 = x2, .y = g.slurY(na, above), .yEnd = g.slurY(nb, above), .above = above};
            }
            continue;
        }
        if (bar.chordBars.isEmpty()) continue;
        const int lastSlot = int(bar.chordBars.size()) - 1;
        const ChordBar& l = bar.chordBars.last();
        // b. The last block tied to the same chord at the next bar's start.
        if (l.bowToNext == BowToNext::tie && carriesChord(l) && !next.chordBars.isEmpty() &&
            next.chordBars.first().chord == l.chord) {
            // The chord texts are identical, so the left block's pitches and heights serve both
            // ends. There is one tie per automatic pitch and none without automatic notes.
            for (int p : g.autoPitches(k, lastSlot)) {
                out << CrossBarTie{.x1 = g.headX(k, l.startBeat),
                                   .x2 = g.headX(k + 1, 0),
                                   .y = g.chordY(g.chordStep(p, l.startBeat, l.lengthBeats, k))};
            }
        }
        // c. A slur from the last block to the next bar's first.
        if (l.bowToNext == BowToNext::slur && carriesChord(l) && !next.chordBars.isEmpty() &&
            carriesChord(next.chordBars.first())) {
            const ChordBar& f = next.chordBars.first();
            const QList<int> pl = g.autoPitches(k, lastSlot);
            const QList<int> pf = g.autoPitches(k + 1, 0);
            // A slur is drawn once, between the lowest notes of the two blocks, and only if both
            // have automatic notes. Each end keeps its own height.
            if (!pl.isEmpty() && !pf.isEmpty()) {
                const int lowL = *std::min_element(pl.cbegin(), pl.cend());
                const int lowF = *std::min_element(pf.cbegin(), pf.cend());
                out << CrossBarTie{.x1 = g.headX(k, l.startBeat),
                                   .x2 = g.headX(k + 1, f.startBeat),
                                   .y = g.chordY(g.chordStep(lowL, l.startBeat, l.lengthBeats, k)),
                                   .yEnd = g.chordY(g.chordStep(lowF, f.startBeat, f.lengthBeats, k + 1))};
            }
        }
        // d. A chord held over the barline, on until a bar with a chord at its start.
        const double m = l.startBeat;
        const double o = l.lengthBeats;
        // The part of the block inside its own bar. A block at beat 2 lasting 6 in a 4-beat bar
        // has 2 inside and ends at 8, past the barline.
        const double inside = g.lengthOf(k) - m;
        if (m + o > g.lengthOf(k) + kBeatEps && carriesChord(l) && inside > kBeatEps) {
            // The part inside the bar may print as several values, and the first bow leaves the
            // last of them. If that value is 1 beat in a 4-beat bar, the bow starts at beat 3.
            const QList<double> pieces = splitToStandardValues(m, inside, g.lengthOf(k));
            const double q = pieces.isEmpty() ? inside : pieces.last();
            const QList<int> pitches = g.autoPitches(k, lastSlot);
            // Bar j is the one left of each barline the chord may cross.
            for (int j = k; j + 1 < n; ++j) {
                // Stops once the chord ends at or before the barline. A chord from beat 2 lasting
                // 6 in 4-beat bars ends at 8: it crosses the barline at 4, and the one at 8 ends
                // the loop.
                if (g.lineBeatAt(k) + m + o <= g.lineBeatAt(j + 1) + kBeatEps) break;
                const QList<ChordBar>& following = line.bars[j + 1]->chordBars;
                if (!following.isEmpty()) {
                    // The minimum is searched because the blocks are not assumed to be sorted.
                    // Only a chord at the bar's start ends the hold; one entering later does not.
                    double earliest = following.first().startBeat;
                    for (const ChordBar& c : following)
                        earliest = std::min(earliest, c.startBeat);
                    if (earliest <= kBeatEps) break;
                }
                // Later bows start at beat 0 of the bar being held through.
                const double x1 = j == k ? g.headX(k, g.lengthOf(k) - q) : g.headX(j, 0);
                const double x2 = g.headX(j + 1, 0);
                // Without automatic notes a single bow at a fixed height stands for the whole
                // chord. Otherwise each pitch keeps the height it has in the chord's own bar
                // across every barline.
                if (pitches.isEmpty()) {
                    out << CrossBarTie{.x1 = x1, .x2 = x2, .y = line.midY - 13 * s};
                } else {
                    for (int p : pitches)
                        out << CrossBarTie{
                            .x1 = x1, .x2 = x2, .y = g.chordY(g.chordStep(p, g.lengthOf(k) - q, q, k))};
                }
            }
        }
    }

    // Anticipation ties into a bar whose first chord starts before its barline.
    for (int j = line.startsSong ? 1 : 0; j < n; ++j) {
        // The song's first bar is left out, as nothing precedes it. On other lines the first bar
        // is included, and its bow reaches back to the left of the row.
        const Bar& bar = *line.bars[j];
        if (bar.chordBars.isEmpty() || !bar.notes.isEmpty()) continue;
        const ChordBar& f = bar.chordBars.first();
        // A chord is anticipated only when it has a positive pre-extension and starts on the
        // barline itself.
        if (!(f.preExtension > 0) || std::abs(f.startBeat) >= kBeatEps || f.chord.isEmpty()) continue;
        // The anticipation lies in the previous bar and uses its spacing. The line's first bar has
        // no such neighbour and uses its own.
        const double w = f.preExtension * 4 * g.pxPerBeat(j == 0 ? 0 : j - 1);
        const QList<int> pitches = g.autoPitches(j, 0);
        const bool acc = std::any_of(pitches.cbegin(), pitches.cend(), [&](int p) {
            return g.showsAccidental(p, f.startBeat, f.lengthBeats, j);
        });
        // With the barline at 400 and a width of 25, the bow starts at 374, or at 383 when one of
        // the chord's notes shows an accidental.
        const double x1 = g.left(j) - w - 8 + 7 + (acc ? 9 : 0);
        // An accidental at the bar's start pushes its heads right, and the bow's end has to follow
        // them.
        const double x2 = g.headX(j, 0) + g.barStartAccShift(j, pitches);
        if (pitches.isEmpty()) {
            out << CrossBarTie{.x1 = x1, .x2 = x2, .y = line.midY};
        } else {
            for (int p : pitches)
                out << CrossBarTie{
                    .x1 = x1, .x2 = x2, .y = g.chordY(g.chordStep(p, f.startBeat, f.lengthBeats, j))};
        }
    }

    // The next line's first chord anticipated at this line's end.
    if (line.nextLineLeadingPreExtensionBeats > 0) {
        // This value is already in beats, so it is not multiplied by 4. The bow extends past the
        // line's end by the same width.
        const double w = line.nextLineLeadingPreExtensionBeats * g.pxPerBeat(n - 1);
        out << CrossBarTie{.x1 = g.lineEnd() - w + 7, .x2 = g.lineEnd() + w, .y = line.midY};
    }

    // A tie or slur leaving the line to the next one: half a bow, out past the line's end.
    if (line.nextLineFirstNote && !line.bars[n - 1]->notes.isEmpty()) {
        const Note& a = line.bars[n - 1]->notes.last();
        const Note& b = *line.nextLineFirstNote;
        // A tie flag towards a different pitch gives neither a tie nor a slur, so no bow is drawn.
        const bool tie = a.bowToNext == BowToNext::tie && a.pitchMidi == b.pitchMidi;
        const bool slur = a.bowToNext == BowToNext::slur;
        if ((tie || slur) && !a.isRest && !b.isRest) {
            const int na = g.step(a, n - 1);
            // The other end lies on the next line, so this half has no yEnd and stays level at the
            // leaving note's height, 24 past the line's end.
            out << CrossBarTie{.x1 = g.headX(n - 1, g.bowSourceBeat(n - 1, a)),
                               .x2 = g.lineEnd() + 24,
                               .y = tie ? g.tieY(na) : g.slurY(na, na >= 0),
                               .above = na >= 0};
        }
    }
    // A tie or slur arriving from the previous line.
    if (line.prevLineLastBowedNote && !line.bars[0]->notes.isEmpty()) {
        const Note& a = *line.prevLineLastBowedNote;
        const Note& b = line.bars[0]->notes.first();
        const bool tie = a.bowToNext == BowToNext::tie && b.pitchMidi == a.pitchMidi;
        const bool slur = a.bowToNext == BowToNext::slur;
        if ((tie || slur) && !b.isRest) {
            // The arriving half takes its side and height from the note it reaches, starting 24
            // before the bar row.
            const int nb = g.step(b, 0);
            out << CrossBarTie{.x1 = -24,
                               .x2 = g.headX(0, b.startBeat),
                               .y = tie ? g.tieY(nb) : g.slurY(nb, nb >= 0),
                               .above = nb >= 0};
        }
    }

    // On a rhythm line every bow lies under it, as the bars draw theirs.
    if (!line.modeB) {
        // Has to follow every pass that appends bows, as it overwrites the heights and sides they
        // chose. Dropping yEnd makes slurs level too.
        for (CrossBarTie& t : out) {
            t.y = line.midY + 4.5 * s;
            t.yEnd.reset();
            t.above = false;
        }
    }
    if (line.headerWidth != 0) {
        // Until here x counted from the first bar. With a header of 60, a bow arriving from the
        // previous line moves from -24 to 36.
        for (CrossBarTie& t : out) {
            t.x1 += line.headerWidth;
            t.x2 += line.headerWidth;
        }
    }
    return out;
}

// Each crescent is a closed five-point path: end, outer control point, end, inner control point
// and back. Read as quadratic curves, a control point pulls the middle half its own distance. At
// scale 1 with arch and thickness 1, the controls at 16 and 12.8 put the edges 8 and 6.4 from the
// ends' mean height, so the middle is 1.6 thick.
DisplayList crossBarTieItems(const QList<CrossBarTie>& ties, double s, Argb color) {
    DisplayList items;
    for (const CrossBarTie& t : ties) {
        const double a = t.x1 + s;
        const double b = t.x2 - s;
        // Both ends are drawn in by the scale, so a bow no wider than twice the scale has nothing
        // left to fill and is dropped.
        if (!(b - a > 0)) continue;
        // y grows downwards, so -1 bends the bow up. The same sign moves the ends 3 × scale
        // further out on that side.
        const double g = t.above ? -1 : 1;
        const double o = 3 * s;
        const double yl = t.y + o * g;
        const double yr = t.yEnd.value_or(t.y) + o * g;
        const double xm = (a + b) / 2;
        const double ym = (yl + yr) / 2;
        const double r = 8 * s * t.arch;
        items << DrawItem{.kind = DrawItem::Kind::shape,
                          .color = color,
                          .points = {QPointF(a, yl), QPointF(xm, ym + 2 * g * r), QPointF(b, yr),
                                     QPointF(xm, ym + g * (2 * r - 3.2 * s * t.thickness)), QPointF(a, yl)}};
    }
    return items;
}

} // namespace cv
