#pragma once
// The song document: one immutable value. Edits build a new Song that shares every unchanged
// bar, list, volta group and free text with the old one; old songs stay valid (undo holds them).

#include "model/bar.h"
#include "model/bar_rules.h"
#include "model/free_text.h"
#include "model/model_enums.h"
#include "model/volta.h"

#include <QList>
#include <QMap>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>

namespace cv {

struct SongFields {
    QString title;
    QString composer;
    int tempoBpm = 120;
    QString playStyle;
    SongFeel feel = SongFeel::none;
    int timeSigNumerator = 4;
    int timeSigDenominator = 4;
    int keySigSharps = 0;
    int keySigFlats = 0;
    QString keyName = QStringLiteral("C-Dur");
    Clef clef = Clef::violin;
    QList<BarPtr> bars;
    int barsPerLine = 4;
    std::optional<int> firstLineBarsPerLine; // none = barsPerLine
    bool manualLineBreaks = false;
    SongModus modus = SongModus::modeA;    // carried, not read for display
    ChordStyle style = ChordStyle::balken; // carried, not read for display
    QList<VoltaPairPtr> voltaPairs;
    QList<FreeTextPtr> freeTexts;
    AutoChordNotesMode autoChordNotesMode = AutoChordNotesMode::none;
    QMap<int, AutoChordNotesMode> lineAutoChordNotes; // sheet-line index -> mode
    int transpose = 0;                                // semitones from concert pitch
};

class Song;
using SongPtr = std::shared_ptr<const Song>;
struct SongBarTable; // per-bar lookups of the geometry code, see song_bar_table.h

// Equality is identity: compare SongPtr values.
class Song final : public SongFields {
  public:
    explicit Song(SongFields fields = {}) : SongFields(std::move(fields)) {}
    Song(const Song&) = delete;
    Song& operator=(const Song&) = delete;

    // Named values, e.g. Song::make({.title = u"Blues"_s, .tempoBpm = 96}).
    static SongPtr make(SongFields fields = {});

    struct Changes {
        std::optional<AutoChordNotesMode> autoChordNotesMode;
        std::optional<QList<BarPtr>> bars;
        std::optional<int> barsPerLine;
        std::optional<Clef> clef;
        std::optional<QString> composer;
        std::optional<SongFeel> feel;
        std::optional<QList<FreeTextPtr>> freeTexts;
        std::optional<QString> keyName;
        std::optional<int> keySigFlats;
        std::optional<int> keySigSharps;
        std::optional<bool> manualLineBreaks;
        std::optional<QString> playStyle;
        std::optional<int> tempoBpm;
        std::optional<int> timeSigDenominator;
        std::optional<int> timeSigNumerator;
        std::optional<QString> title;
        std::optional<int> transpose;
        std::optional<QList<VoltaPairPtr>> voltaPairs;
    };
    // Always a new song object. firstLineBarsPerLine, modus, style and lineAutoChordNotes are
    // carried over unchanged.
    SongPtr copyWith(const Changes& c) const;

    const SongFields& fields() const { return *this; }

    // The line starts are computed once per song object by the geometry code.
    template <typename Compute> const QList<int>& cachedLineStarts(Compute compute) const {
        std::call_once(lineStartsOnce_, [&] { lineStarts_ = compute(*this); });
        return lineStarts_;
    }

    // The per-bar table (time signatures, start beats, rest heads) is computed once per song object
    // too, so that walking every bar stays linear.
    template <typename Compute> const SongBarTable& cachedBarTable(Compute compute) const {
        std::call_once(barTableOnce_, [&] { barTable_ = compute(*this); });
        return *barTable_;
    }
    // The same table as shared, for a following song whose bars leave it as it is.
    template <typename Compute> std::shared_ptr<const SongBarTable> sharedBarTable(Compute compute) const {
        cachedBarTable(compute);
        return barTable_;
    }

  private:
    mutable std::once_flag lineStartsOnce_;
    mutable QList<int> lineStarts_;
    mutable std::once_flag barTableOnce_;
    mutable std::shared_ptr<const SongBarTable> barTable_;
};

// Whether `bar` names a bar of the song (the rule of bar_rules.h).
inline bool validBar(const Song& song, qint64 bar) {
    return validBar(song.bars, bar);
}

} // namespace cv
