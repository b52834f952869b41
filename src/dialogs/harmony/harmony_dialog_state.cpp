/*
 * Keeps the working song of the harmony dialog and derives keys, chord candidates and a
 * progression from it. The constructor runs the key analysis, and choosing a key or switching
 * sevenths runs the chord part again through rechneAkkorde(). Edits replace song_ with a changed
 * copy and leave given_ alone, so changes() can compare the two. geleerte_ remembers bars the user
 * emptied, which filling and listening then respect. empfehlung() is the one source of the
 * recommended chord for sorting, filling and listening.
 */
#include "dialogs/harmony/harmony_dialog_state.h"

#include "model/bar_repeat.h"
#include "model/song_geometry.h"
#include "settings/app_settings_controller.h"

#include <QStringList>

namespace cv {

namespace {

// Lives outside the class, so a newly made state finds the switch as the last one left it.
bool mitNotenFlag = true;

// Rests and notes without a pitchMidi do not count, so a bar holding nothing else gets no row and
// is counted as skipped.
bool hatEigeneToene(const Bar& bar) {
    for (const Note& n : bar.notes)
        if (!n.isRest && n.pitchMidi) return true;
    return false;
}

bool isReal(const ChordBar& c) {
    return !c.chord.trimmed().isEmpty() && !c.isNoChord();
}

// A bar's chords as one text, to tell whether Apply would change them.
QString chordsText(const Bar& bar) {
    // Start beats are part of the text: C on beat 0 and G7 on beat 2 give "0:C|2:G7", so moving a
    // chord counts as a change. A bar without chord entries gives the empty text, by which
    // changes() recognises a cleared bar.
    QStringList parts;
    for (const ChordBar& c : bar.chordBars)
        parts << QString::number(c.startBeat) + u':' + c.chord;
    return parts.join(u'|');
}

} // namespace

// given_ takes its copy before the pointer is moved into song_. The song must not be null, since
// rechne() dereferences it at once.
HarmonyDialogState::HarmonyDialogState(SongPtr song, AppSettingsController& settings, AudioEngine* engine)
    : given_(song), song_(std::move(song)), settings_(settings) {
    if (engine) preview_ = std::make_unique<BarPreview>(*engine);
    rechne();
}

bool HarmonyDialogState::mitNoten() {
    return mitNotenFlag;
}

void HarmonyDialogState::setMitNoten(bool on) {
    mitNotenFlag = on;
}

bool HarmonyDialogState::septimen() const {
    return settings_.settings().harmonySevenths;
}

void HarmonyDialogState::rechne() {
    const QList<BarPtr> sounding = soundingBars(*song_);
    ergebnis_ = analyzeHarmony(sounding);
    // No candidates means no key, and rechneAkkorde() then empties the chord lists. Otherwise the
    // first candidate is the starting choice.
    if (ergebnis_.candidates.isEmpty()) {
        tonart_.reset();
    } else if (!tonart_) {
        tonart_ = ergebnis_.candidates.first();
    }
    rechneAkkorde();
    zweifel_ = explainKeyDoubt(ergebnis_, sounding);
}

void HarmonyDialogState::rechneAkkorde() {
    // Without a key the old candidates would belong to nothing, so both lists are emptied and
    // empfehlung() returns nothing.
    if (!tonart_) {
        akkorde_.clear();
        verlauf_.clear();
        return;
    }
    const QList<BarPtr> sounding = soundingBars(*song_);
    akkorde_ = guessChordsForBars(sounding, *tonart_, septimen());
    verlauf_ = suggestProgression(sounding, *tonart_, septimen());
}

void HarmonyDialogState::waehleTonart(const KeyGuess& key) {
    tonart_ = key;
    rechneAkkorde();
}

void HarmonyDialogState::schalteSeptimen() {
    // The setting must be stored first, because rechneAkkorde() reads it back through septimen().
    settings_.setHarmonySevenths(!septimen());
    if (tonart_) rechneAkkorde();
}

void HarmonyDialogState::schalteErklaerung(const QString& id) {
    // QSet::remove() tells whether the id was there, so one call closes an open explanation and a
    // failed removal opens it.
    if (!offen_.remove(id)) offen_.insert(id);
}

// Puts one chord block from beat 0 over the whole given length in place of all chords of the bar.
// The index is not checked here; callers do that. The repeat rules get the bar as it was before,
// so `old` must still be intact when the right-hand side is evaluated.
void HarmonyDialogState::replaceBar(QList<BarPtr>& bars, int bar, const QString& chord, double length) const {
    ChordBar block;
    block.startBeat = 0;
    block.lengthBeats = length;
    block.chord = chord;
    const BarPtr& old = bars[bar];
    bars[bar] = applyBarRepeatRules(old->copyWith({.chordBars = QList<ChordBar>{block}}), old);
}

void HarmonyDialogState::setzeAkkord(int bar, const QString& chord) {
    if (bar < 0 || bar >= song_->bars.size()) return;
    // A chord chosen by hand lifts the cleared mark, or changes made later would still treat the
    // bar as emptied on purpose.
    geleerte_.remove(bar);
    QList<BarPtr> bars = song_->bars;
    replaceBar(bars, bar, chord, barLengthInBeatsAt(*song_, bar));
    song_ = song_->copyWith({.bars = bars});
}

void HarmonyDialogState::leereAkkord(int bar) {
    if (bar < 0 || bar >= song_->bars.size()) return;
    // The mark keeps fuelleLeere() from filling the bar again and keeps hoerAkkord() from playing
    // the recommendation for it.
    geleerte_.insert(bar);
    QList<BarPtr> bars = song_->bars;
    // No repeat rules: a one-bar repeat stays one and still sounds what it repeats.
    bars[bar] = bars[bar]->copyWith({.chordBars = QList<ChordBar>{}});
    song_ = song_->copyWith({.bars = bars});
    hoere(bar, std::nullopt);
}

void HarmonyDialogState::hoere(int bar, const std::optional<QString>& chord) {
    if (!preview_) return;
    const QList<BarPtr> sounding = soundingBars(*song_);
    if (bar < 0 || bar >= sounding.size()) return;
    // With notes off and no chord the preview gets neither, just tempo and bar length.
    const QList<Note> notes = mitNotenFlag ? sounding[bar]->notes : QList<Note>{};
    preview_->play(song_->tempoBpm, chord, notes, barLengthInBeatsAt(*song_, bar));
}

void HarmonyDialogState::fuelleLeere() {
    QList<BarPtr> bars = song_->bars;
    bool filled = false;
    for (auto it = akkorde_.cbegin(); it != akkorde_.cend(); ++it) {
        const int bar = it.key();
        if (bar < 0 || bar >= bars.size()) continue;
        const Bar& b = *bars[bar];
        // Passed over are one-bar repeats, bars the user emptied, bars that already have a chord
        // and bars without candidates.
        if (b.repeatPrevBar || geleerte_.contains(bar) || barHasChord(b) || it.value().isEmpty()) continue;
        const std::optional<QString> chord = empfehlung(bar);
        if (!chord) continue;
        const TimeSig sig = timeSigAt(*song_, bar);
        // The length is in quarter-note beats: 4/4 gives 4, 6/8 gives 6 * 4.0 / 8 = 3. The
        // recommendations do not change while the loop runs, so filling one bar has no effect on
        // the next.
        replaceBar(bars, bar, *chord, sig.num * 4.0 / sig.den);
        filled = true;
    }
    // Nothing to fill keeps the very song, so an Apply after it hands back the song as it was.
    if (filled) song_ = song_->copyWith({.bars = bars});
}

QList<int> HarmonyDialogState::zeilenIndizes() const {
    QList<int> rows;
    const QList<BarPtr> sounding = soundingBars(*song_);
    for (int i = 0; i < sounding.size(); ++i)
        if (!sounding[i]->hidden && hatEigeneToene(*sounding[i])) rows << i;
    return rows;
}

int HarmonyDialogState::uebersprungeneTakte() const {
    int n = 0;
    for (const BarPtr& b : soundingBars(*song_))
        if (!b->hidden && !hatEigeneToene(*b)) ++n;
    return n;
}

const ProgressionStep* HarmonyDialogState::stepFor(int bar) const {
    for (const ProgressionStep& s : verlauf_)
        if (s.barIndex == bar) return &s;
    return nullptr;
}

std::optional<QString> HarmonyDialogState::empfehlung(int bar) const {
    // With the progression on, a bar without a step has no recommendation; the best local
    // candidate does not stand in for it.
    if (kette_) {
        const ProgressionStep* step = stepFor(bar);
        if (!step) return std::nullopt;
        return step->chord;
    }
    const auto it = akkorde_.constFind(bar);
    if (it == akkorde_.cend() || it->isEmpty()) return std::nullopt;
    return it->first().chord;
}

QList<ChordGuess> HarmonyDialogState::sortiert(int bar, const QList<ChordGuess>& candidates) const {
    const std::optional<QString> r = empfehlung(bar);
    if (!r) return candidates;
    QList<ChordGuess> first;
    QList<ChordGuess> rest;
    // Both parts keep their order: C, F, Am with F recommended becomes F, C, Am. If the
    // recommendation is G, which is not among them, it is put in front with the score of its
    // progression step.
    for (const ChordGuess& c : candidates)
        (c.chord == *r ? first : rest) << c;
    if (first.isEmpty()) {
        const ProgressionStep* step = stepFor(bar);
        if (!step) return candidates;
        first << ChordGuess{*r, step->score};
    }
    return first + rest;
}

bool HarmonyDialogState::weichtAb(int bar) const {
    if (!kette_) return false;
    const ProgressionStep* step = stepFor(bar);
    return step && step->differsFromLocal();
}

// Works in two passes: the first asks whether any entry is a real chord, the second takes the
// first non-blank text. A bar with nothing but blanks and no-chord marks therefore shows no chord.
std::optional<QString> HarmonyDialogState::currentChord(int bar) const {
    const QList<ChordBar> chords = soundingChordsAt(*song_, bar);
    bool real = false;
    for (const ChordBar& c : chords)
        real = real || isReal(c);
    if (!real) return std::nullopt;
    for (const ChordBar& c : chords)
        if (!c.chord.trimmed().isEmpty()) return c.chord;
    return std::nullopt;
}

// A written chord comes first, then silence for a bar the user emptied, then the recommendation.
// "N.C." in any case is passed over.
std::optional<QString> HarmonyDialogState::hoerAkkord(int bar) const {
    for (const ChordBar& c : soundingChordsAt(*song_, bar))
        if (!c.chord.trimmed().isEmpty() && c.chord.toUpper() != QStringLiteral("N.C.")) return c.chord;
    if (geleerte_.contains(bar)) return std::nullopt;
    return empfehlung(bar);
}

HarmonyDialogState::Changes HarmonyDialogState::changes() const {
    Changes c;
    // Bars are compared by index, up to the shorter of the two lists. A bar going from "0:C" to
    // the empty text counts as cleared, one going to "0:F" as changed.
    const qsizetype n = std::min(song_->bars.size(), given_->bars.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QString now = chordsText(*song_->bars[i]);
        if (now == chordsText(*given_->bars[i])) continue;
        ++(now.isEmpty() ? c.cleared : c.changed);
    }
    c.keyChanged = tonart_ && tonart_->keyName != given_->keyName;
    return c;
}

QString HarmonyDialogState::wirkungsSatz(const CvStrings& strings, bool international) const {
    const Changes c = changes();
    QStringList parts;
    if (c.keyChanged) parts << strings.harmonyPartKey(tonartName(strings, tonart_->keyName, international));
    if (c.changed > 0) parts << strings.harmonyPartChords(c.changed);
    if (c.cleared > 0) parts << strings.harmonyPartCleared(c.cleared);
    if (parts.isEmpty()) return strings.harmonyWillWriteNothing();
    return strings.harmonyWillWrite(parts.join(QStringLiteral(", ")));
}

SongPtr HarmonyDialogState::ergebnisSong() const {
    // Without a key the working song itself is handed back, the very pointer if nothing was
    // edited.
    if (!tonart_) return song_;
    return song_->copyWith(
        {.keyName = tonart_->keyName, .keySigFlats = tonart_->flats, .keySigSharps = tonart_->sharps});
}

QString HarmonyDialogState::tonartName(const CvStrings& strings, const QString& keyName, bool international) {
    return strings.keyNameLabel(keyName, international);
}

QString HarmonyDialogState::zweifelText(const CvStrings& strings, const KeyDoubt& doubt) {
    const QString a = doubt.keyA.value_or(QString());
    const QString b = doubt.keyB.value_or(QString());
    switch (doubt.kind) {
    case KeyDoubtKind::parallelKeys:
        return strings.harmonyDoubtParallel(a, b);
    case KeyDoubtKind::oneToneApart:
        return strings.harmonyDoubtOneTone(a, b, doubt.tone.value_or(QString()));
    case KeyDoubtKind::noDominantSeventh:
        return strings.harmonyDoubtNoDominant();
    case KeyDoubtKind::littleMaterial:
        return strings.harmonyDoubtLittle();
    }
    return {};
}

} // namespace cv
