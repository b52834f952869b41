#pragma once
// The compound controls of the "Files & startup" rows: a folder with Reset and Choose…, the start
// mode with the choice of a start preset, and the start view. Choices go through the platform's
// dialogs and are stored through the controller when they answer, also after the window closed.

#include "dialogs/settings/settings_dialog.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace cv {

struct FolderFieldInputs {
    std::optional<QString> path;
    // Called with the chosen folder and its bookmark (none when no bookmark could be made).
    std::function<void(const QString& path, const std::optional<QString>& bookmark)> onPicked;
    std::function<void()> onReset;
    // What stands in place of the path while none is set.
    QString emptyLabel;
};

QWidget* folderField(const SettingsTabContext& context, FolderFieldInputs inputs, const QString& name);
QWidget* startupField(const SettingsTabContext& context);
QWidget* startViewField(const SettingsTabContext& context);

// The file name of a start preset without its song extension: the last part of the path split at
// "/" and at "\".
QString startPresetDisplayName(const QString& path);

} // namespace cv
