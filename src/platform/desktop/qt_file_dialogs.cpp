/*
 * Each request builds and configures its own dialog, then passes it to one shared function that
 * wires the answer, opens the dialog and returns while it is still on screen. The dialog's signals
 * complete the result later, and the dialog deletes itself when closed. Saving goes through a
 * subclass that holds back acceptance until the user has agreed to replace an existing file.
 */
#include "platform/desktop/qt_file_dialogs.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>

namespace cv {

namespace {

// A save dialog that asks before replacing a file through a window-modal box: QFileDialog's own
// question runs a nested event loop.
class SaveFileDialog final : public QFileDialog {
  public:
    explicit SaveFileDialog(QWidget* parent) : QFileDialog(parent) {
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        setOption(QFileDialog::DontConfirmOverwrite);
    }

    // A single existing file turns the confirmation into a question and returns with the dialog
    // still open. Anything else, such as a new name or a folder, goes straight to the base class.
    void accept() override {
        const QStringList files = selectedFiles();
        if (replaceConfirmed_ || files.size() != 1 || !QFileInfo(files.first()).isFile()) {
            QFileDialog::accept();
            return;
        }
        // Confirming again while the question is up must not stack a second box.
        if (asking_) return;
        asking_ = true;
        auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(),
                                    QFileDialog::tr("%1 already exists.\nDo you want to replace it?")
                                        .arg(QFileInfo(files.first()).fileName()),
                                    QMessageBox::Yes | QMessageBox::No, this);
        box->setObjectName(QStringLiteral("ReplaceFileQuestion"));
        box->setDefaultButton(QMessageBox::No);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // Any end but Yes leaves the save dialog open, so the user can pick another name.
        connect(box, &QDialog::finished, this, [this, box] {
            asking_ = false;
            if (box->clickedButton() != box->button(QMessageBox::Yes)) return;
            // The flag lets a nested call during the base accept pass without a second question.
            // It is cleared at once so that a dialog that stays open asks again for the next name.
            // A closing dialog is deleted through the event loop, so the member still exists here.
            replaceConfirmed_ = true;
            QFileDialog::accept();
            replaceConfirmed_ = false;
        });
        box->open();
    }

  private:
    bool replaceConfirmed_ = false;
    bool asking_ = false;
};

// Names and draws entries from their names alone. Qt's own provider reads a file's first bytes to
// tell its type, and a read from a pipe, a device or a file of /proc can block the interface
// thread for good while a folder is listed.
class NameOnlyIconProvider final : public QFileIconProvider {
  public:
    QIcon icon(const QFileInfo& info) const override {
        if (info.isRoot()) return QFileIconProvider::icon(QAbstractFileIconProvider::Drive);
        return QFileIconProvider::icon(info.isDir() ? QAbstractFileIconProvider::Folder
                                                    : QAbstractFileIconProvider::File);
    }
    QString type(const QFileInfo& info) const override {
        if (info.isDir()) return QFileIconProvider::type(info);
        // MatchExtension decides by the file name and leaves the contents unread.
        return QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension).comment();
    }
};

void listByNameOnly(QFileDialog* dialog) {
    // The dialog does not take ownership of its icon provider, so one static instance outlives
    // them all.
    static NameOnlyIconProvider provider;
    dialog->setIconProvider(&provider);
}

// Opens the dialog window-modal; the first of a chosen path, the dialog finishing and the dialog
// going away answers.
AsyncResult<std::optional<QString>> run(QFileDialog* dialog) {
    // The lambdas hold copies of this completer that share one state, which keeps the answer
    // reachable after the function returns.
    AsyncCompleter<std::optional<QString>> chosen;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    listByNameOnly(dialog);
    // The path has to be signalled before the dialog finishes: the first answer wins, so the empty
    // one below counts only when no path was chosen.
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [chosen](const QString& path) mutable { chosen.complete(path); });
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [chosen]() mutable { chosen.complete(std::nullopt); });
    // Covers a dialog destroyed without finishing, for example together with its parent window;
    // the asker would otherwise wait forever.
    QObject::connect(dialog, &QObject::destroyed, [chosen]() mutable { chosen.complete(std::nullopt); });
    dialog->open();
    return chosen.result();
}

void startIn(QFileDialog* dialog, const std::optional<QString>& directory) {
    // A blank directory counts as none and leaves the dialog its own starting folder.
    if (directory && !directory->trimmed().isEmpty()) dialog->setDirectory(*directory);
}

} // namespace

QStringList fileDialogNameFilters(const std::vector<FileTypeGroup>& types) {
    QStringList filters;
    for (const FileTypeGroup& group : types) {
        QStringList patterns;
        for (const QString& ext : group.extensions)
            patterns << QStringLiteral("*.") + ext;
        filters << QStringLiteral("%1 (%2)").arg(group.label, patterns.join(QLatin1Char(' ')));
    }
    return filters;
}

AsyncResult<std::optional<QString>> QtFileDialogs::openFile(const OpenFileRequest& request) {
    auto* dialog = new QFileDialog(parentWindow());
    dialog->setObjectName(QStringLiteral("OpenFileDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    if (!request.types.empty()) dialog->setNameFilters(fileDialogNameFilters(request.types));
    startIn(dialog, request.initialDirectory);
    return run(dialog);
}

AsyncResult<std::optional<QString>> QtFileDialogs::saveLocation(const SaveFileRequest& request) {
    auto* dialog = new SaveFileDialog(parentWindow());
    dialog->setObjectName(QStringLiteral("SaveLocationDialog"));
    if (!request.types.empty()) {
        dialog->setNameFilters(fileDialogNameFilters(request.types));
        // A group may come without extensions, and taking the front of an empty list is undefined.
        // With "cvt" first, a typed "song" becomes "song.cvt".
        if (!request.types.front().extensions.isEmpty())
            dialog->setDefaultSuffix(request.types.front().extensions.front());
    }
    // The directory is set before the name, since a bare name is selected within the directory the
    // dialog shows at that moment.
    startIn(dialog, request.initialDirectory);
    if (!request.suggestedName.isEmpty()) dialog->selectFile(request.suggestedName);
    return run(dialog);
}

AsyncResult<std::optional<QString>> QtFileDialogs::chooseFolder(const ChooseFolderRequest& request) {
    auto* dialog = new QFileDialog(parentWindow());
    dialog->setObjectName(QStringLiteral("ChooseFolderDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::Directory);
    // Directory mode limits the choice to folders; this option also hides the files from the list.
    dialog->setOption(QFileDialog::ShowDirsOnly);
    startIn(dialog, request.initialDirectory);
    return run(dialog);
}

} // namespace cv
