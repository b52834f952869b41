#pragma once
// Internals of the MusicXML import shared by its source files: the walk over the measures and
// the reading of one measure.

#include "model/bar.h"
#include "model/volta.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <vector>

namespace cv::musicxml {

struct EndingMark {
    QString number;
    QString type;
};

struct ParsedMeasure {
    BarPtr bar;
    QList<EndingMark> endings;
    bool forwardRepeat = false;
};

struct ParsedScore {
    QList<BarPtr> bars;
    QList<std::optional<int>> multiRestCounts;
    QList<VoltaPairPtr> voltaPairs;
};

// The smallest staff number of any note of the part, as text; nothing when no note names one.
std::optional<QString> melodyStaff(const std::vector<pugi::xml_node>& measures);

// MIDI number of a pitch element (middle C = 60), brought into 0..127 by whole octaves.
int pitchToMidi(const pugi::xml_node& pitch);

// `divisions` are those in force when the measure starts; a divisions element inside it changes
// them from where it stands on, and they leave the measure with the value in force at its end.
ParsedMeasure parseMeasure(const pugi::xml_node& measure, int64_t& divisions,
                           const std::optional<QString>& melodyStaff, double barLength);

ParsedScore parseScore(const std::vector<pugi::xml_node>& measures);

} // namespace cv::musicxml
