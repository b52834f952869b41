#pragma once
// The file dialogs through QFileDialog, opened window-modal with open() so that nothing waits in a
// nested event loop; replacing an existing file is confirmed the same way.

#include "platform/file_dialogs.h"

#include <QPointer>
#include <QWidget>

namespace cv {

class QtFileDialogs final : public FileDialogs {
  public:
    // The dialogs lie over the window of `anchor`; without it they are windows of their own.
    explicit QtFileDialogs(QWidget* anchor) : anchor_(anchor) {}

    AsyncResult<std::optional<QString>> openFile(const OpenFileRequest& request) override;
    AsyncResult<std::optional<QString>> saveLocation(const SaveFileRequest& request) override;
    AsyncResult<std::optional<QString>> chooseFolder(const ChooseFolderRequest& request) override;

  private:
    QWidget* parentWindow() const { return anchor_ ? anchor_->window() : nullptr; }

    QPointer<QWidget> anchor_;
};

// The dialog's name filters for the groups, as "Label (*.ext1 *.ext2)".
QStringList fileDialogNameFilters(const std::vector<FileTypeGroup>& types);

} // namespace cv
