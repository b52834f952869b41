#pragma once
// The list of keyboard shortcuts: the song tools, the note values and grid of the note-input scheme
// in force, and the general commands. Text only: it binds no key. The key texts are written as this
// platform writes shortcuts. It follows the settings while open (another scheme rebuilds it).

#include "platform/async_result.h"
#include "settings/note_input_scheme.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace cv {

class AppSettingsScope;
class CvStrings;

struct ShortcutRow {
    QString keys;
    std::optional<QString> secondKeys; // only in the rows of the three-column section
    QString description;
    friend bool operator==(const ShortcutRow&, const ShortcutRow&) = default;
};

struct ShortcutSection {
    QString title;
    std::optional<QString> hint;
    // Headers over the first and the second key column.
    std::optional<std::pair<QString, QString>> columnHeaders;
    bool threeColumns = false;
    std::vector<ShortcutRow> rows;
};

// The three sections in the catalogue's language for a scheme.
std::vector<ShortcutSection> shortcutSections(const CvStrings& t, NoteInputScheme scheme);

AsyncResult<Done> showShortcutsDialog(QWidget* context, AppSettingsScope& settings);

} // namespace cv
