#pragma once
// What the harmony analysis dialog works on: a copy of the song, the key the material suggests,
// chord candidates per bar and the progression for the chosen key, and every edit the user makes
// before Apply hands the copy back. The key analysis runs once, when the state is made; candidates
// are worked out again only when the key or the sevenths switch changes.

#include "audio/bar_preview.h"
#include "i18n/cv_strings.h"
#include "model/chord_guess.h"
#include "model/key_guess.h"
#include "model/song.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

namespace cv {

class AppSettingsController;
class AudioEngine;

class HarmonyDialogState {
  public:
    // Without an engine there is no preview and listening does nothing.
    HarmonyDialogState(SongPtr song, AppSettingsController& settings, AudioEngine* engine);

    // "Play the notes too": one switch for the whole run of the program, never stored.
    static bool mitNoten();
    static void setMitNoten(bool on);

    const SongPtr& givenSong() const { return given_; }
    const SongPtr& song() const { return song_; }
    const HarmonyResult& ergebnis() const { return ergebnis_; }
    const QList<KeyGuess>& tonarten() const { return ergebnis_.candidates; }
    const QMap<int, QList<ChordGuess>>& akkorde() const { return akkorde_; }
    const QList<KeyDoubt>& zweifel() const { return zweifel_; }
    const QList<ProgressionStep>& verlauf() const { return verlauf_; }
    const std::optional<KeyGuess>& tonart() const { return tonart_; }
    const QSet<int>& geleerteTakte() const { return geleerte_; }
    const QSet<QString>& offeneErklaerungen() const { return offen_; }
    bool kette() const { return kette_; }
    bool septimen() const;
    bool hasPreview() const { return preview_ != nullptr; }
    const BarPreview* preview() const { return preview_.get(); }

    // Operations of the dialog's controls.
    void waehleTonart(const KeyGuess& key);
    void setzeAkkord(int bar, const QString& chord);
    // Also plays the bar without a chord (its notes only when they are switched on).
    void leereAkkord(int bar);
    void hoere(int bar, const std::optional<QString>& chord);
    void fuelleLeere();
    void schalteSeptimen();
    void schalteKette() { kette_ = !kette_; }
    void schalteErklaerung(const QString& id);

    // Queries of the view.
    QList<int> zeilenIndizes() const;
    int uebersprungeneTakte() const;
    std::optional<QString> empfehlung(int bar) const;
    QList<ChordGuess> sortiert(int bar, const QList<ChordGuess>& candidates) const;
    bool weichtAb(int bar) const;
    // The chord shown in the bar's row: the first non-blank sounding chord text, when one is real.
    std::optional<QString> currentChord(int bar) const;
    // What the listen button plays.
    std::optional<QString> hoerAkkord(int bar) const;

    struct Changes {
        int changed = 0; // bars whose chords differ and are not empty
        int cleared = 0; // bars whose chords differ and are empty now
        bool keyChanged = false;
    };
    Changes changes() const;
    QString wirkungsSatz(const CvStrings& strings, bool international) const;
    // The working copy, with the chosen key's name and signature when a key is chosen.
    SongPtr ergebnisSong() const;

    static QString tonartName(const CvStrings& strings, const QString& keyName, bool international);
    static QString zweifelText(const CvStrings& strings, const KeyDoubt& doubt);

  private:
    void rechne();
    void rechneAkkorde();
    const ProgressionStep* stepFor(int bar) const;
    void replaceBar(QList<BarPtr>& bars, int bar, const QString& chord, double length) const;

    SongPtr given_;
    SongPtr song_;
    AppSettingsController& settings_;
    std::unique_ptr<BarPreview> preview_;
    HarmonyResult ergebnis_;
    QMap<int, QList<ChordGuess>> akkorde_;
    QList<KeyDoubt> zweifel_;
    QSet<QString> offen_;
    QSet<int> geleerte_;
    bool kette_ = true;
    QList<ProgressionStep> verlauf_;
    std::optional<KeyGuess> tonart_;
};

} // namespace cv
