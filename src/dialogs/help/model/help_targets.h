#pragma once
// Which help topic explains a screen region or a dialog's help button: the table from help ids
// ("tt.play", "sheet.balken", "dialog.key") to topic ids of the outlines, with a fallback per prefix.

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace cv {

// The topic id for a help id; for an id without an entry of its own the topic of its prefix ("tt",
// "st", "sheet"); nothing for any other id, and the help browser then opens at its first chapter.
std::optional<QString> helpTargetFor(const QString& id);

// Every entry of the table in its order: (help id, topic id).
const std::vector<std::pair<QString, QString>>& helpAnchorTable();
// The topic ids of the prefixes.
const std::vector<std::pair<QString, QString>>& helpPrefixTable();

} // namespace cv
