#pragma once
// Lints the repeat and jump structure of a song (jumps without targets, marks nothing uses,
// endings that distinguish nothing, bars that never sound, repeats that never act, runaway flows)
// and cuts the playing order into runs of consecutive bars for "How the song runs".

#include "model/model_enums.h"
#include "model/song.h"

#include <QList>
#include <QString>
#include <optional>

namespace cv {

enum class ArrangementSeverity { fehler, hinweis };
CV_ENUM_INFO(ArrangementSeverity, "fehler", "hinweis")

enum class ArrangementIssueKind {
    dsOhneSegno,
    alCodaOhneCoda,
    alCodaOhneToCoda,
    alFineOhneFine,
    segnoOhneDs,
    codaOhneAlCoda,
    fineOhneAlFine,
    toCodaOhneAlCoda,
    zweitesSegno,
    zweiteCoda,
    voltaOhneWiederholung,
    letzteVoltaMitWiederholung,
    taktKlingtNie,
    wiederholungGreiftNie,
    ablaufDrehtSich
};
CV_ENUM_INFO(ArrangementIssueKind, "dsOhneSegno", "alCodaOhneCoda", "alCodaOhneToCoda", "alFineOhneFine",
             "segnoOhneDs", "codaOhneAlCoda", "fineOhneAlFine", "toCodaOhneAlCoda", "zweitesSegno",
             "zweiteCoda", "voltaOhneWiederholung", "letzteVoltaMitWiederholung", "taktKlingtNie",
             "wiederholungGreiftNie", "ablaufDrehtSich")

// How a run of the playing order is reached.
enum class ArrangementLink { anfang, wiederholung, daCapo, dalSegno, zurCoda, uebersprungen };
CV_ENUM_INFO(ArrangementLink, "anfang", "wiederholung", "daCapo", "dalSegno", "zurCoda", "uebersprungen")

struct ArrangementIssue {
    ArrangementIssueKind kind = ArrangementIssueKind::dsOhneSegno;
    ArrangementSeverity severity = ArrangementSeverity::fehler;
    std::optional<int> bar;
    QList<int> relatedBars; // the further bars that never sound, for taktKlingtNie
    friend bool operator==(const ArrangementIssue&, const ArrangementIssue&) = default;
};

// A run of consecutive bars in the playing order.
struct ArrangementSegment {
    int firstBar = 0;
    int lastBar = 0;
    QStringList labels;     // trimmed, non-empty section labels of the run's bars
    QList<int> skippedBars; // jumped over forwards between the previous run and this one
    ArrangementLink link = ArrangementLink::anfang;
    bool seenBefore = false; // the same run was played before
    friend bool operator==(const ArrangementSegment&, const ArrangementSegment&) = default;
};

struct ArrangementReport {
    QList<ArrangementIssue> issues; // errors first, then by bar (none first)
    QList<ArrangementSegment> segments;
    QList<int> order;
    int gespielteTakte() const { return static_cast<int>(order.size()); }
};

ArrangementReport checkArrangement(const Song& song);

} // namespace cv
