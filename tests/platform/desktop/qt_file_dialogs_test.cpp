/*
 * Drives the file dialogs through real QFileDialog widgets over a shown window and checks both how
 * they are set up and what they answer. A request returns a pending result at once; the test then
 * finds the visible dialog among the window's children, answers it from code and, where the answer
 * is delivered later, calls runPosted() before reading it. An answer has two layers: the outer
 * optional says whether there is one yet, the inner one whether it holds a path or the dialog
 * ended without a choice.
 */
#include "platform/desktop/qt_file_dialogs.h"
#include "support/gui_app.h"

#include <QAbstractButton>
#include <QAbstractFileIconProvider>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QTest>

using namespace cv;
using namespace cv::test;

namespace {

// QFileDialog keeps its state (history, last folder) in the user's settings; these tests keep theirs in
// a folder of their own, so they neither touch the user's nor share a file with other test processes.
struct PrivateSettingsFolder {
    QTemporaryDir dir;
    PrivateSettingsFolder() { qputenv("XDG_CONFIG_HOME", dir.path().toUtf8()); }
};
// Built during static initialization, ahead of the tests below, so the variable is set before the
// first dialog reads its settings. The folder lives until the process ends.
const PrivateSettingsFolder privateSettings;

// The order of the members matters: the dialogs take the window's address, so the window is built
// before them and destroyed after them, and the folder outlives both.
struct DialogsFixture {
    QTemporaryDir dir;
    QWidget window;
    QtFileDialogs dialogs{&window};
    DialogsFixture() {
        window.resize(800, 600);
        window.show();
    }
    // The one dialog open over the window.
    QFileDialog* open() const {
        // A dialog that was answered can still be a child of the window while it waits for
        // deletion, so only a visible one counts. Null means that no dialog is on screen.
        QFileDialog* found = nullptr;
        for (QFileDialog* d : window.findChildren<QFileDialog*>())
            if (d->isVisible()) found = d;
        return found;
    }
    // Creates an empty file in the fixture's folder and returns its full path; the QFile closes it
    // on return. The check is an EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    QString file(const QString& name) const {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return f.fileName();
    }
};

using Answer = std::optional<std::optional<QString>>;

} // namespace

TEST(QtFileDialogs, NameFiltersNameEachGroupWithItsExtensions) {
    EXPECT_EQ(
        fileDialogNameFilters({{QStringLiteral("Corvantis"), {QStringLiteral("cvt"), QStringLiteral("qxt")}},
                               {QStringLiteral("MusicXML"), {QStringLiteral("musicxml")}}}),
        (QStringList{QStringLiteral("Corvantis (*.cvt *.qxt)"), QStringLiteral("MusicXML (*.musicxml)")}));
}

TEST(QtFileDialogs, OpeningAFileOffersTheGroupsInTheStartFolderWithoutBlocking) {
    DialogsFixture f;
    const QString song = f.file(QStringLiteral("evening.cvt"));
    const auto chosen = f.dialogs.openFile(
        {.types = {{QStringLiteral("Corvantis"), {QStringLiteral("cvt"), QStringLiteral("qxt")}}},
         .initialDirectory = f.dir.path()});
    QFileDialog* dialog = f.open();
    ASSERT_NE(dialog, nullptr) << "open() returned at once with the dialog on screen";
    // Window modality blocks input to the parent window only and needs no nested event loop, which
    // lets the request return while the dialog is open.
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("Corvantis (*.cvt *.qxt)")});
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link, and then the two spellings differ.
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(f.dir.path()).canonicalPath());
    EXPECT_FALSE(chosen.isComplete());
    dialog->selectFile(song);
    // QFileDialog makes accept() protected while QDialog has it public. The call is virtual, so
    // the cast still runs the file dialog's own checks.
    static_cast<QDialog*>(dialog)->accept(); // what the dialog's own button does
    runPosted();
    EXPECT_EQ(chosen.value(), Answer(song));
    EXPECT_EQ(f.open(), nullptr);
}

TEST(QtFileDialogs, CancellingOrLosingADialogAnswersNone) {
    DialogsFixture f;
    const auto cancelled = f.dialogs.chooseFolder({.initialDirectory = f.dir.path()});
    ASSERT_NE(f.open(), nullptr);
    f.open()->reject();
    runPosted();
    ASSERT_TRUE(cancelled.isComplete());
    EXPECT_EQ(*cancelled.value(), std::nullopt);

    const auto lost = f.dialogs.saveLocation({.suggestedName = QStringLiteral("a.cvt")});
    ASSERT_NE(f.open(), nullptr);
    // Deleting the dialog stands for its window going away. The result is complete right after the
    // delete, without runPosted(), so whoever waits for it is not left waiting.
    delete f.open();
    ASSERT_TRUE(lost.isComplete());
    EXPECT_EQ(*lost.value(), std::nullopt);
}

TEST(QtFileDialogs, ChoosingAFolderAnswersTheFolder) {
    DialogsFixture f;
    QDir(f.dir.path()).mkdir(QStringLiteral("Projects"));
    const QString projects = f.dir.filePath(QStringLiteral("Projects"));
    const auto chosen = f.dialogs.chooseFolder({.initialDirectory = f.dir.path()});
    QFileDialog* dialog = f.open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
    dialog->selectFile(projects);
    static_cast<QDialog*>(dialog)->accept(); // what the dialog's own button does
    runPosted();
    // Both layers are checked before the double dereference below: the result has arrived, and it
    // holds a path.
    ASSERT_TRUE(chosen.isComplete() && chosen.value()->has_value());
    EXPECT_EQ(QDir(**chosen.value()).canonicalPath(), QDir(projects).canonicalPath());
}

TEST(QtFileDialogs, SavingSuggestsTheNameAndAsksBeforeReplacingAFileWithoutBlocking) {
    DialogsFixture f;
    const auto fresh =
        f.dialogs.saveLocation({.types = {{QStringLiteral("Corvantis"), {QStringLiteral("cvt")}}},
                                .initialDirectory = f.dir.path(),
                                .suggestedName = QStringLiteral("Evening Song.cvt")});
    QFileDialog* dialog = f.open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    // The suffix comes from the group's extension, without a dot, and Qt appends it to a typed
    // name that has none.
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("cvt"));
    ASSERT_EQ(dialog->selectedFiles().size(), 1);
    EXPECT_EQ(QFileInfo(dialog->selectedFiles().first()).fileName(), QStringLiteral("Evening Song.cvt"));
    static_cast<QDialog*>(dialog)->accept(); // what the dialog's own button does
    runPosted();
    ASSERT_TRUE(fresh.isComplete() && fresh.value()->has_value());
    EXPECT_EQ(QFileInfo(**fresh.value()).fileName(), QStringLiteral("Evening Song.cvt"));

    // A file that exists: the question comes over the dialog; No keeps the dialog, Yes answers.
    const QString existing = f.file(QStringLiteral("kept.cvt"));
    const auto replace =
        f.dialogs.saveLocation({.types = {{QStringLiteral("Corvantis"), {QStringLiteral("cvt")}}},
                                .initialDirectory = f.dir.path(),
                                .suggestedName = QStringLiteral("kept.cvt")});
    dialog = f.open();
    ASSERT_NE(dialog, nullptr);
    // No has to come first, since Yes ends the dialog. After No the result is still open and the
    // same dialog is accepted a second time, which brings up the question again; after Yes the
    // result is complete.
    for (QMessageBox::StandardButton press : {QMessageBox::No, QMessageBox::Yes}) {
        static_cast<QDialog*>(dialog)->accept(); // what the dialog's own button does
        QMessageBox* box = nullptr;
        // The box of the first round may still exist as a hidden child in the second, so the
        // visible one is taken.
        for (QMessageBox* b : dialog->findChildren<QMessageBox*>(QStringLiteral("ReplaceFileQuestion")))
            if (b->isVisible()) box = b;
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_FALSE(replace.isComplete()) << "nothing is answered while the question stands";
        QTest::mouseClick(box->button(press), Qt::LeftButton);
        runPosted();
        EXPECT_EQ(replace.isComplete(), press == QMessageBox::Yes);
    }
    EXPECT_EQ(replace.value(), Answer(existing));
}

// Listing a folder must never read its files: a read from a file of /proc or a device can block the
// interface thread for good.
TEST(QtFileDialogs, ListedFilesAreTypedByTheirNamesWithoutReadingThem) {
    DialogsFixture f;
    // The name has no extension and the content starts like a PDF, so typing by name and typing by
    // content give different results.
    QFile blob(f.dir.filePath(QStringLiteral("blob")));
    ASSERT_TRUE(blob.open(QIODevice::WriteOnly));
    blob.write("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
    blob.close();
    const auto chosen = f.dialogs.openFile({.initialDirectory = f.dir.path()});
    QFileDialog* dialog = f.open();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->iconProvider(), nullptr);
    const QString pdf = QMimeDatabase().mimeTypeForName(QStringLiteral("application/pdf")).comment();
    // Makes sure that reading the bytes does yield PDF here; otherwise the check on the icon
    // provider would pass without proving anything.
    ASSERT_EQ(QMimeDatabase().mimeTypeForFile(blob.fileName()).comment(), pdf) << "the bytes say PDF";
    EXPECT_NE(dialog->iconProvider()->type(QFileInfo(blob.fileName())), pdf);
    dialog->reject();
    runPosted();
    EXPECT_TRUE(chosen.isComplete());
}
