// Runs the real program on a private virtual X display: its window appears, the splash gives way to
// the shell with the page, the picture matches the reference (also with a song given on the command
// line), a real click edits the song, closing the window then asks first, and a clean or discarded
// close ends the program with status 0. Nothing here waits a fixed time: each step waits, up to a
// deadline, for what it expects (the program's report that the page is visible, a picture that
// changes or settles, a file written), and every click lands where the picture shows its target.

#include <QColor>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

#include "support/image_compare.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "runner/x11_page_finders.h"
#include "runner/x11_session.h"

namespace {

using namespace cv::x11test;

QImage eveningSongShown(Display* d, Program& program);

// The display server of this test process and the application object its waits run in, shared by
// every case: started before the first and ended after the last.
class X11Environment : public ::testing::Environment {
  public:
    void SetUp() override {
        app_ = std::make_unique<QCoreApplication>(argc_, argv_);
        display_ = std::make_unique<VirtualDisplay>();
        runs_ = display_->start();
    }
    void TearDown() override {
        display_.reset();
        app_.reset();
    }
    static VirtualDisplay* display() { return runs_ ? display_.get() : nullptr; }

  private:
    static inline int argc_ = 1;
    static inline char name_[] = "test";
    static inline char* argv_[] = {name_, nullptr};
    static inline std::unique_ptr<QCoreApplication> app_;
    static inline std::unique_ptr<VirtualDisplay> display_;
    static inline bool runs_ = false;
};
::testing::Environment* const kX11Environment = ::testing::AddGlobalTestEnvironment(new X11Environment);

// Each case starts on the shared display with its input devices as a fresh server has them, and starts
// the program in the state it needs (a first start, a restore after a crash, its own song or
// preferences).
class CorvantisProOnX11 : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(X11Environment::display()) << "Xvfb is installed by scripts/setup.sh";
        display().resetInput();
    }
    static VirtualDisplay& display() { return *X11Environment::display(); }
};

// The cases that only look at the evening song and leave it as they found it share one running
// program, the start being the slowest step of a case. A suite's cases run one after another, so no
// other case's program is on the display meanwhile; after the last the unchanged song closes at the
// first request.
class SharedEveningSongOnX11 : public CorvantisProOnX11 {
  protected:
    static void TearDownTestSuite() {
        if (shared_ && shared_->window && shared_->process.state() == QProcess::Running) {
            requestClose(display().display(), *shared_->window);
            EXPECT_TRUE(shared_->process.waitForFinished(kStepMs))
                << "the shared program's unchanged song lets the window close";
            EXPECT_EQ(shared_->process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(shared_->process.exitCode(), 0);
        }
        shared_.reset();
    }

    // The program showing the evening song as the reference picture does, with nothing over it: the one
    // an earlier case left so, else a new one (the one it replaces is ended).
    static Program& sharedEveningSong() {
        Display* d = display().display();
        if (shared_ && shared_->window && shared_->process.state() == QProcess::Running) {
            bool same = false;
            shared_->waitForPicture(
                d, [](const QImage& s) { return picturesMatch(s, reference("song_first_start.png")); }, &same,
                5'000);
            if (same) return *shared_;
            std::fprintf(stderr, "[test] the shared program shows something else: started again\n");
        }
        shared_ = std::make_unique<Program>();
        const QString song = shared_->home.filePath(QStringLiteral("evening_song.cvt"));
        EXPECT_TRUE(QFile::copy(QStringLiteral(CV_TEST_DATA_DIR "/screens/evening_song.cvt"), song));
        EXPECT_TRUE(shared_->start(display(), {song})) << "the program starts";
        if (shared_->window) eveningSongShown(d, *shared_);
        return *shared_;
    }

  private:
    static inline std::unique_ptr<Program> shared_;
};

// The evening song on the page with nothing over it (the note that it was opened gone).
QImage eveningSongShown(Display* d, Program& program) {
    pageShot(d, program);
    bool shown = false;
    const QImage shot = program.waitForPicture(
        d, [](const QImage& s) { return picturesMatch(s, reference("song_first_start.png")); }, &shown);
    EXPECT_TRUE(shown) << "the song's page as in the reference";
    return shot;
}

// Keys one after another, each seen on the window before the next (a menu's highlight moves).
bool keysSeen(Display* d, Program& program, KeySym keysym, int times) {
    QImage shown = program.stillShot(d);
    bool all = true;
    for (int i = 0; i < times; ++i) {
        key(d, keysym);
        bool changed = false;
        shown = program.changedFrom(d, shown, &changed);
        all = all && changed;
    }
    return all;
}

// The menu bar's File menu opened with a click on its title.
bool openFileMenu(Display* d, Program& program) {
    const QImage before = program.stillShot(d);
    const QList<QPoint> titles = menuBarTitles(before);
    if (titles.isEmpty()) return false;
    click(d, *program.window, titles[0].x(), titles[0].y());
    bool opened = false;
    program.changedFrom(d, before, &opened);
    return opened;
}

} // namespace

TEST_F(CorvantisProOnX11, StartsShowsTheShellAndClosesCleanly) {
    VirtualDisplay& x = display();
    Program program;
    ASSERT_TRUE(program.start(x, {})) << "the main window appears, titled " << kTitle;
    const QImage shot = pageShot(x.display(), program);
    ASSERT_FALSE(shot.isNull());
    shot.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11.png"));
    EXPECT_EQ(shot.size(), QSize(1280, 820));
    const QImage expected = reference("shell_first_start.png");
    ASSERT_FALSE(expected.isNull());
    EXPECT_TRUE(picturesMatch(shot, expected));

    requestClose(x.display(), *program.window);
    ASSERT_TRUE(program.process.waitForFinished(kStepMs)) << "a clean song lets the window close";
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process.exitCode(), 0);
}

TEST_F(CorvantisProOnX11, OpensTheSongOfItsArgumentAndAsksBeforeClosingItUnsaved) {
    VirtualDisplay& x = display();
    // A copy: the test must not change the song it starts with.
    QTemporaryDir dir;
    const QString song = dir.filePath(QStringLiteral("evening_song.cvt"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CV_TEST_DATA_DIR "/screens/evening_song.cvt"), song));
    Program program;
    ASSERT_TRUE(program.start(x, {song}));
    // The song's title, composer and bars on the page, once the note that it was opened has gone.
    const QImage shot = eveningSongShown(x.display(), program);
    shot.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-song.png"));
    EXPECT_FALSE(picturesMatch(shot, reference("shell_first_start.png"))) << "not the empty start";

    // The first line's "−" control sends its last bar down to the next line: the song is now unsaved.
    const std::optional<FoundLine> line = firstLine(shot);
    ASSERT_TRUE(line) << "the first line's bar row on the page";
    const std::optional<QPoint> pushDown = pushDownControl(shot, *line);
    ASSERT_TRUE(pushDown) << "the two line-break controls below the first line";
    click(x.display(), *program.window, pushDown->x(), pushDown->y());
    bool moved = false;
    const QImage edited = program.changedFrom(x.display(), shot, &moved);
    edited.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-edited.png"));
    EXPECT_TRUE(moved) << "the bar moved";
    const std::optional<FoundLine> shorter = firstLine(edited);
    ASSERT_TRUE(shorter);
    EXPECT_EQ(shorter->left, line->left);
    EXPECT_EQ(shorter->right, line->right) << "the line keeps its width with a bar less";

    // Closing asks first: the question lies over the window, which stays open while it stands.
    requestClose(x.display(), *program.window);
    bool asked = false;
    const QImage question = program.changedFrom(x.display(), edited, &asked);
    question.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-asked.png"));
    EXPECT_TRUE(asked) << "the question lies over the window";
    EXPECT_EQ(program.process.state(), QProcess::Running);

    // "Verwerfen" (discard), the middle of "Abbruch", "Verwerfen" and "Speichern": the window closes
    // and the file stays as it was.
    const QList<QPoint> buttons = questionButtons(question);
    ASSERT_EQ(buttons.size(), 3) << "the question's three buttons";
    click(x.display(), *program.window, buttons[1].x(), buttons[1].y());
    ASSERT_TRUE(program.process.waitForFinished(kStepMs)) << "a discarded song lets the window close";
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process.exitCode(), 0);
    QFile original(QStringLiteral(CV_TEST_DATA_DIR "/screens/evening_song.cvt"));
    QFile kept(song);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly) && kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), original.readAll());
}

// The song header opens from a click on the sheet's header; the title typed there is the one Ctrl+S
// writes into the song's file.
TEST_F(CorvantisProOnX11, TheSheetsHeaderRenamesTheSongAndCtrlSSavesTheTitle) {
    VirtualDisplay& x = display();
    QTemporaryDir dir;
    const QString song = dir.filePath(QStringLiteral("evening_song.cvt"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CV_TEST_DATA_DIR "/screens/evening_song.cvt"), song));
    Program program;
    ASSERT_TRUE(program.start(x, {song}));
    const QImage page = eveningSongShown(x.display(), program);
    const std::optional<FoundLine> line = firstLine(page);
    ASSERT_TRUE(line);

    // The clef, time signature and key name beside the first line.
    const std::optional<QPoint> header = songHeader(page, *line);
    ASSERT_TRUE(header) << "the song header beside the first line";
    click(x.display(), *program.window, header->x(), header->y());
    bool opened = false;
    const QImage dialog = program.changedFrom(x.display(), page, &opened);
    dialog.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-header.png"));
    EXPECT_TRUE(opened) << "the dialog lies over the page";

    // The title field has the focus: replace its text, Enter ends the edit and closes the dialog.
    key(x.display(), XK_a, true);
    typeText(x.display(), "night walk");
    key(x.display(), XK_Return);
    movePointer(x.display(), *program.window, page.width() / 2, page.height() - 40); // no hover look
    // Below the title everything is as before: the dialog is gone and the page is the same.
    const auto belowTitle = [&](const QImage& s) {
        return s.copy(0, line->top, s.width(), s.height() - line->top);
    };
    bool closed = false;
    const QImage renamed = program.waitForPicture(
        x.display(),
        [&](const QImage& s) {
            return picturesMatch(belowTitle(s), belowTitle(page)) && !picturesMatch(s, page);
        },
        &closed);
    renamed.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-renamed.png"));
    EXPECT_TRUE(closed) << "the dialog is gone and the page shows the new title";

    const QDateTime before = QFileInfo(song).lastModified();
    key(x.display(), XK_s, true);
    QElapsedTimer clock;
    clock.start();
    QByteArray json;
    while (clock.elapsed() < kStepMs && !json.contains("\"title\": \"night walk\"")) {
        program.pump(100);
        QFile saved(song);
        if (QFileInfo(song).lastModified() != before && saved.open(QIODevice::ReadOnly))
            json = saved.readAll();
    }
    EXPECT_TRUE(json.contains("\"title\": \"night walk\"")) << json.left(300).toStdString();

    // Saved: the window closes without asking.
    requestClose(x.display(), *program.window);
    ASSERT_TRUE(program.process.waitForFinished(kStepMs)) << "a saved song lets the window close";
    EXPECT_EQ(program.process.exitCode(), 0);
}

// Over several starts, with and without a song, an unchanged song ends the program at the first
// request: the window manager's close request or SIGTERM, which a desktop sends when it logs out.
TEST_F(CorvantisProOnX11, AnUnchangedSongEndsAtTheFirstCloseRequestOrSigtermInEveryStart) {
    VirtualDisplay& x = display();
    QTemporaryDir dir;
    const QString song = dir.filePath(QStringLiteral("evening_song.cvt"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CV_TEST_DATA_DIR "/screens/evening_song.cvt"), song));
    for (int start = 1; start <= 9; ++start) {
        const bool withSong = start % 2 == 1;
        const bool bySignal = start % 3 == 0;
        SCOPED_TRACE(QStringLiteral("start %1%2, %3")
                         .arg(start)
                         .arg(withSong ? QStringLiteral(" with a song") : QString())
                         .arg(bySignal ? QStringLiteral("SIGTERM") : QStringLiteral("close request"))
                         .toStdString());
        Program program;
        ASSERT_TRUE(program.start(x, withSong ? QStringList{song} : QStringList{}));
        ASSERT_TRUE(program.waitForReport("page-visible")) << "the page is visible to the user";
        if (bySignal) {
            program.process.terminate();
        } else {
            requestClose(x.display(), *program.window);
        }
        // One request only: the program ends without being asked again.
        const bool ended = program.process.waitForFinished(kStepMs);
        EXPECT_TRUE(ended) << "the program ended at the first request";
        if (!ended) {
            program.process.kill();
            program.process.waitForFinished(5'000);
            continue;
        }
        EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.process.exitCode(), 0);
    }
}

// Notes clicked into a bar of mode B land in the song file that Ctrl+S writes; an Alt-click with the
// real Alt key of the keyboard removes one of them again.
TEST_F(CorvantisProOnX11, NotesClickedIntoAModeBBarAreSavedByCtrlS) {
    VirtualDisplay& x = display();
    QTemporaryDir dir;
    const QString song = dir.filePath(QStringLiteral("staff.cvt"));
    {
        QFile f(song);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QJsonArray bars;
        for (int i = 0; i < 4; ++i)
            bars.append(QJsonObject{{QStringLiteral("modus"), QStringLiteral("modeB")}});
        const QJsonObject file{
            {QStringLiteral("formatVersion"), 1},
            {QStringLiteral("appVersion"), QStringLiteral("2.0.3")},
            {QStringLiteral("song"), QJsonObject{{QStringLiteral("title"), QStringLiteral("Staff")},
                                                 {QStringLiteral("bars"), bars}}}};
        f.write(QJsonDocument(file).toJson());
    }
    Program program;
    ASSERT_TRUE(program.start(x, {song}));
    const QImage shot = songShot(x.display(), program);
    shot.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-staff.png"));
    const std::optional<FoundStaff> staff = firstStaff(shot);
    ASSERT_TRUE(staff) << "a five-line staff on the page";
    // Three notes in the first bar: on the middle line (B) at its first beat, a line above (D) and a line
    // below (G) further on. The bar widens once it holds notes; its first beat stays where it was.
    // Each click is seen on the page before the next: the pointer's preview alone does not count, so
    // the picture is compared with the pointer moved away.
    const int beat = (staff->right - staff->left) / 4; // a bar of four beats
    const QList<std::pair<int, int>> points{{staff->left + 2, staff->middle},
                                            {staff->left + beat * 3 / 2, staff->middle - staff->lineGap},
                                            {staff->left + beat * 5 / 2, staff->middle + staff->lineGap}};
    const auto awayShot = [&] {
        movePointer(x.display(), *program.window, shot.width() / 2, shot.height() - 40);
        return program.stillShot(x.display());
    };
    QImage page = awayShot();
    for (const auto& [px, py] : points) {
        click(x.display(), *program.window, px, py);
        movePointer(x.display(), *program.window, shot.width() / 2, shot.height() - 40);
        bool placed = false;
        page = program.changedFrom(x.display(), page, &placed);
        EXPECT_TRUE(placed) << "a note at " << px << "," << py;
    }
    // The real Alt key held: a click on the first note removes it (the server delivers the key before
    // the click).
    pressKey(x.display(), XK_Alt_L, true);
    click(x.display(), *program.window, staff->left + 6, staff->middle);
    pressKey(x.display(), XK_Alt_L, false);
    movePointer(x.display(), *program.window, shot.width() / 2, shot.height() - 40);
    bool removed = false;
    page = program.changedFrom(x.display(), page, &removed);
    EXPECT_TRUE(removed) << "the Alt-click took a note away";
    page.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-notes.png"));

    const QDateTime before = QFileInfo(song).lastModified();
    pressKey(x.display(), XK_Control_L, true);
    pressKey(x.display(), XK_s, true);
    pressKey(x.display(), XK_s, false);
    pressKey(x.display(), XK_Control_L, false);
    QElapsedTimer clock;
    clock.start();
    QList<int> pitches;
    while (clock.elapsed() < kStepMs) {
        program.pump(100);
        QFile f(song);
        if (QFileInfo(song).lastModified() == before || !f.open(QIODevice::ReadOnly)) continue;
        const QJsonArray notes = QJsonDocument::fromJson(f.readAll())
                                     .object()[QStringLiteral("song")]
                                     .toObject()[QStringLiteral("bars")]
                                     .toArray()
                                     .at(0)
                                     .toObject()[QStringLiteral("notes")]
                                     .toArray();
        pitches.clear();
        for (const QJsonValue& n : notes) {
            const QJsonObject o = n.toObject();
            if (o.contains(QStringLiteral("pitchMidi"))) pitches << o[QStringLiteral("pitchMidi")].toInt();
        }
        if (!pitches.isEmpty()) break;
    }
    EXPECT_EQ(pitches, (QList<int>{74, 67})) << "B was removed by Alt-click; D and G were saved";

    requestClose(x.display(), *program.window);
    ASSERT_TRUE(program.process.waitForFinished(kStepMs)) << "a saved song closes at once";
    EXPECT_EQ(program.process.exitCode(), 0);
}

// The top toolbar's play button in the real program: a click plays the opened song through the audio
// device (SDL's disk driver writes it to a file), a second click stops it and the device falls silent.
TEST_F(CorvantisProOnX11, TheCompassKeyArrowsAndEnterWriteANoteThatCtrlSSaves) {
    VirtualDisplay& x = display();
    QTemporaryDir dir;
    const QString song = dir.filePath(QStringLiteral("compass.cvt"));
    {
        QFile f(song);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QJsonArray bars;
        for (int i = 0; i < 4; ++i) {
            QJsonObject bar{{QStringLiteral("modus"), QStringLiteral("modeB")}};
            if (i == 0)
                bar[QStringLiteral("notes")] = QJsonArray{QJsonObject{{QStringLiteral("startBeat"), 0.0},
                                                                      {QStringLiteral("lengthBeats"), 1.0},
                                                                      {QStringLiteral("pitchMidi"), 71}}};
            bars.append(bar);
        }
        const QJsonObject file{
            {QStringLiteral("formatVersion"), 1},
            {QStringLiteral("appVersion"), QStringLiteral("2.0.3")},
            {QStringLiteral("song"), QJsonObject{{QStringLiteral("title"), QStringLiteral("Compass")},
                                                 {QStringLiteral("bars"), bars}}},
            // The compass writes into the staff: the sheet is shown in mode B.
            {QStringLiteral("editorState"),
             QJsonObject{{QStringLiteral("globalModus"), QStringLiteral("modeB")},
                         {QStringLiteral("subdivisionsPerBeat"), 2.0}}}};
        f.write(QJsonDocument(file).toJson());
    }
    Program program;
    ASSERT_TRUE(program.start(x, {song}));
    const QImage before = songShot(x.display(), program);
    const std::optional<FoundStaff> staff = firstStaff(before);
    ASSERT_TRUE(staff) << "a five-line staff on the page";
    // The keyboard goes where the pointer is (no window manager): a click on the bare paper under the
    // staff brings it to the page without touching a bar.
    click(x.display(), *program.window, staff->left + 200, staff->middle + 300);
    QImage shown = program.stillShot(x.display());
    // Each key is seen on the page before the next one is pressed.
    const auto type = [&](KeySym sym) {
        pressKey(x.display(), sym, true);
        pressKey(x.display(), sym, false);
        bool changed = false;
        shown = program.changedFrom(x.display(), shown, &changed);
        EXPECT_TRUE(changed) << "key " << XKeysymToString(sym);
    };
    // K: the compass opens on the song's note; Enter puts the step cursor behind it; two steps up and
    // one grid step on; Enter writes a D there.
    type(XK_k);
    type(XK_Return);
    type(XK_Up);
    type(XK_Up);
    type(XK_Right);
    type(XK_Return);
    shown.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-compass.png"));
    EXPECT_FALSE(picturesMatch(shown, before)) << "the page shows the note";

    const QDateTime saved = QFileInfo(song).lastModified();
    pressKey(x.display(), XK_Control_L, true);
    pressKey(x.display(), XK_s, true);
    pressKey(x.display(), XK_s, false);
    pressKey(x.display(), XK_Control_L, false);
    QElapsedTimer clock;
    clock.start();
    QList<std::pair<double, int>> notes;
    while (clock.elapsed() < kStepMs) {
        program.pump(100);
        QFile f(song);
        if (QFileInfo(song).lastModified() == saved || !f.open(QIODevice::ReadOnly)) continue;
        const QJsonArray list = QJsonDocument::fromJson(f.readAll())
                                    .object()[QStringLiteral("song")]
                                    .toObject()[QStringLiteral("bars")]
                                    .toArray()
                                    .at(0)
                                    .toObject()[QStringLiteral("notes")]
                                    .toArray();
        notes.clear();
        for (const QJsonValue& n : list) {
            const QJsonObject o = n.toObject();
            notes << std::pair(o[QStringLiteral("startBeat")].toDouble(),
                               o[QStringLiteral("pitchMidi")].toInt());
        }
        if (notes.size() > 1) break;
    }
    EXPECT_EQ(notes, (QList<std::pair<double, int>>{{0.0, 71}, {1.5, 74}}))
        << "the B stays and the D was written at beat 1.5";

    requestClose(x.display(), *program.window);
    ASSERT_TRUE(program.process.waitForFinished(kStepMs)) << "a saved song closes at once";
    EXPECT_EQ(program.process.exitCode(), 0);
}

TEST_F(CorvantisProOnX11, PlayAndStopInTheToolbarSoundTheSongAndEndIt) {
    VirtualDisplay& x = display();
    QTemporaryDir dir;
    const QString song = dir.filePath(QStringLiteral("evening_song.cvt"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CV_TEST_DATA_DIR "/screens/evening_song.cvt"), song));
    const QString audio = dir.filePath(QStringLiteral("device.raw"));
    Program program;
    ASSERT_TRUE(program.start(x, {song}, audio));
    const QImage before = eveningSongShown(x.display(), program);
    const qint64 silentUpTo = QFileInfo(audio).size();
    EXPECT_LE(peakFrom(audio, 0), 2) << "nothing sounds before Play";

    const std::optional<FoundLine> line = firstLine(before);
    ASSERT_TRUE(line);
    const std::optional<QPoint> play = playButton(before, *line);
    ASSERT_TRUE(play) << "the play button's accent glyph in the toolbar";
    // The button and a margin round it.
    const QRect button(play->x() - 24, play->y() - 20, 48, 40);
    const std::optional<QPoint> paper = paperBelowTheLines(before, 700, line->top);
    ASSERT_TRUE(paper) << "blank paper below the song's lines";
    click(x.display(), *program.window, play->x(), play->y());
    EXPECT_TRUE(program.waitFor([&] { return peakFrom(audio, silentUpTo) > 1000; }))
        << "the song sounds through the device";
    bool stopGlyph = false;
    const QImage playing = program.waitForPicture(
        x.display(), [&](const QImage& s) { return !picturesMatch(s.copy(button), before.copy(button)); },
        &stopGlyph);
    playing.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-playing.png"));
    EXPECT_TRUE(stopGlyph) << "the play button shows the stop glyph";

    click(x.display(), *program.window, play->x(), play->y());
    movePointer(x.display(), *program.window, paper->x(), paper->y()); // off the toolbar: no hover look
    bool playGlyph = false;
    program.waitForPicture(
        x.display(), [&](const QImage& s) { return picturesMatch(s.copy(button), before.copy(button)); },
        &playGlyph);
    EXPECT_TRUE(playGlyph) << "the play glyph is back";
    // Once the notes have died away (the last quarter second written is silent), the device plays
    // silence or nothing: a paused device writes nothing more, a running one a second of silence.
    const qint64 second = 44'100 * 2 * 2;
    EXPECT_TRUE(program.waitFor([&] {
        const qint64 size = QFileInfo(audio).size();
        return peakFrom(audio, std::max<qint64>(silentUpTo, size - second / 4)) <= 2;
    })) << "the sound ends after Stop";
    const qint64 stoppedAt = QFileInfo(audio).size();
    // What must not sound has no event to wait for: watched until a running device has written a
    // second more, or for two seconds in which a paused one writes nothing.
    QElapsedTimer quiet;
    quiet.start();
    program.waitFor([&] { return QFileInfo(audio).size() >= stoppedAt + second || quiet.elapsed() > 2'000; });
    EXPECT_LE(peakFrom(audio, stoppedAt), 2) << "after Stop the device plays silence or nothing";

    requestClose(x.display(), *program.window);
    ASSERT_TRUE(program.process.waitForFinished(kStepMs));
    EXPECT_EQ(program.process.exitCode(), 0);
}

// The window's menus and the shell's keys in the real program: File ▸ Export ▸ PDF writes a PDF,
// File ▸ Open opens a second song in a tab of its own, Ctrl+N asks for a title and the new song is
// saved under it, and File ▸ Quit with an unsaved tab asks first.
TEST_F(CorvantisProOnX11, TheMenusExportOpenMakeNewSongsAndQuitThroughTheQuestion) {
    VirtualDisplay& x = display();
    // A folder whose path can be typed key by key.
    const QString dir = QStringLiteral("/tmp/cvxmenu%1").arg(QCoreApplication::applicationPid());
    QDir(dir).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString first = dir + QStringLiteral("/evening.cvt");
    const QString second = dir + QStringLiteral("/second.cvt");
    ASSERT_TRUE(QFile::copy(QStringLiteral(CV_TEST_DATA_DIR "/screens/evening_song.cvt"), first));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CV_TEST_DATA_DIR "/screens/evening_song.cvt"), second));
    Program program;
    program.preferences[QStringLiteral("cv.askTitleOnNewSong")] = true;
    ASSERT_TRUE(program.start(x, {first}));
    Display* d = x.display();
    const Window w = *program.window;
    const QImage shown = eveningSongShown(d, program);
    // Every picture compared below is taken with the pointer on the paper's empty foot, above the
    // status line: no hover look.
    const auto pointerAway = [&] { movePointer(d, w, shown.width() / 2, shown.height() - 40); };
    pointerAway();
    const QImage oneTab = program.stillShot(d);
    const std::optional<FoundLine> line = firstLine(oneTab);
    ASSERT_TRUE(line) << "the first line's bar row on the page";

    // File ▸ Export ▸ PDF…: New, Open…, Recent files…, the opened song, Save, Save as…, Presets,
    // Export, whose submenu starts with PDF.
    ASSERT_TRUE(openFileMenu(d, program)) << "the File menu opens";
    program.stillShot(d).save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-file-menu.png"));
    EXPECT_TRUE(keysSeen(d, program, XK_Down, 7));
    EXPECT_TRUE(keysSeen(d, program, XK_Right, 1)) << "the Export submenu opens";
    program.stillShot(d).save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-export-menu.png"));
    key(d, XK_Return);
    const QString pdf = dir + QStringLiteral("/evening.pdf");
    ASSERT_TRUE(answerFileDialog(d, program, pdf)) << "the save dialog";
    const QByteArray written = waitForFileContents(
        program, pdf,
        [](const QByteArray& c) { return c.startsWith("%PDF-") && c.trimmed().endsWith("%%EOF"); }, kStepMs);
    EXPECT_FALSE(written.isEmpty()) << "the PDF is written";
    pointerAway();

    // File ▸ Open…: the second entry; the first song has a file, so the second opens in a new tab in
    // front: the page is the same song, the tab bar above it shows a second tab.
    const auto above = [&](const QImage& s) { return s.copy(0, 0, s.width(), line->top); };
    const auto below = [&](const QImage& s) {
        return s.copy(0, line->top, s.width(), s.height() - line->top);
    };
    bool dialogGone = false;
    const QImage exported = program.waitForPicture(
        d, [&](const QImage& s) { return picturesMatch(below(s), below(oneTab)); }, &dialogGone);
    exported.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-exported.png"));
    EXPECT_TRUE(dialogGone) << "the page as before the export";
    ASSERT_TRUE(openFileMenu(d, program));
    EXPECT_TRUE(keysSeen(d, program, XK_Down, 1));
    key(d, XK_Return);
    ASSERT_TRUE(answerFileDialog(d, program, second)) << "the open dialog";
    pointerAway();
    bool secondTab = false;
    const QImage twoTabs = program.waitForPicture(
        d,
        [&](const QImage& s) {
            return picturesMatch(below(s), below(oneTab)) && !picturesMatch(above(s), above(exported));
        },
        &secondTab);
    twoTabs.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-two-tabs.png"));
    EXPECT_TRUE(secondTab) << "a second tab button above the same page";
    // The tab bar: the last rows above the page that the second tab changed (the toolbar above it
    // shows the new tab's zoom).
    const QList<std::pair<int, int>> changedRows = rowsThatDiffer(twoTabs, exported, line->top);
    ASSERT_FALSE(changedRows.isEmpty());
    const std::optional<std::pair<int, int>> tabRows = changedRows.last();
    ASSERT_LT(tabRows->second - tabRows->first, 40) << "a band of the tab bar's height";

    // Ctrl+N: a third tab and the title question; the title typed there names the song, which is
    // saved where the save dialog says.
    key(d, XK_n, true);
    bool asked = false;
    const QImage question = program.waitForPicture(
        d, [](const QImage& s) { return questionField(s).has_value() && questionButtons(s).size() == 2; },
        &asked);
    question.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-title-question.png"));
    ASSERT_TRUE(asked) << "the title question with its field and two buttons";
    // Into the title field (it has the focus already; under load the window system's input method
    // may swallow the first key after a focus change, which a click and Ctrl+A absorb, as the header
    // test does).
    const std::optional<QPoint> titleField = questionField(program.stillShot(d));
    ASSERT_TRUE(titleField);
    const QPoint field = *titleField;
    click(d, w, field.x(), field.y());
    key(d, XK_a, true);
    typeText(d, "blue moon");
    bool typed = false;
    program.changedFrom(d, question, &typed);
    EXPECT_TRUE(typed) << "the field shows the title";
    key(d, XK_Return);
    const QString named = dir + QStringLiteral("/blue.cvt");
    ASSERT_TRUE(answerFileDialog(d, program, named)) << "the save dialog of the new song";
    const QByteArray json = waitForFileContents(
        program, named, [](const QByteArray& c) { return c.contains("\"title\": \"blue moon\""); });
    EXPECT_FALSE(json.isEmpty()) << "the new song is saved under its title";
    pointerAway();
    const QImage threeTabs = program.stillShot(d);
    threeTabs.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-three-tabs.png"));

    // An edit in the first tab (a click on its name brings it forward), then File ▸ Quit: the question
    // comes first.
    const QRgb tabGround = threeTabs.pixel(threeTabs.width() - 4, (tabRows->first + tabRows->second) / 2);
    const QList<QRect> tabWords = wordsAcross(
        threeTabs, QRect(0, tabRows->first, threeTabs.width(), tabRows->second - tabRows->first + 1),
        [&](QRgb p) { return std::abs(qGray(p) - qGray(tabGround)) > 48; });
    ASSERT_FALSE(tabWords.isEmpty()) << "the first tab's name";
    click(d, w, tabWords.first().center().x(), tabWords.first().center().y());
    pointerAway();
    bool front = false;
    const QImage firstInFront = program.waitForPicture(
        d, [&](const QImage& s) { return picturesMatch(below(s), below(oneTab)); }, &front);
    EXPECT_TRUE(front) << "the first song in front";
    const std::optional<QPoint> pushDown = pushDownControl(firstInFront, *line);
    ASSERT_TRUE(pushDown) << "the first line's push-down control";
    click(d, w, pushDown->x(), pushDown->y());
    bool edited = false;
    program.changedFrom(d, firstInFront, &edited);
    EXPECT_TRUE(edited) << "the bar moved";
    ASSERT_TRUE(openFileMenu(d, program));
    EXPECT_TRUE(keysSeen(d, program, XK_Up, 1)); // wraps to Quit, the last entry
    key(d, XK_Return);
    bool quitAsked = false;
    const QImage asking = program.waitForPicture(
        d, [](const QImage& s) { return questionButtons(s).size() == 3; }, &quitAsked);
    asking.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-quit-asked.png"));
    ASSERT_TRUE(quitAsked) << "the question lies over the window";
    EXPECT_EQ(program.process.state(), QProcess::Running) << "the unsaved tab asks first";
    // "Verwerfen" (discard), the middle of "Abbruch", "Verwerfen" and "Speichern".
    const QList<QPoint> buttons = questionButtons(program.stillShot(d));
    ASSERT_EQ(buttons.size(), 3) << "the question's three buttons";
    click(d, w, buttons[1].x(), buttons[1].y());
    ASSERT_TRUE(program.process.waitForFinished(kStepMs)) << "discarded, the program ends";
    EXPECT_EQ(program.process.exitCode(), 0);
    QDir(dir).removeRecursively();
}

// A chord typed on the real page: a click into the first bar's empty chord slot opens its field,
// "cdim7" typed at once and Return store "Cdim7" with no tool switched by its letters, the chord menu
// opens on a right click, Ctrl+S saves the chord, and Ctrl+Q in the next slot's field quits.
TEST_F(CorvantisProOnX11, AChordTypedIntoAnEmptySlotIsSavedByCtrlSAndCtrlQQuitsFromAField) {
    VirtualDisplay& x = display();
    QTemporaryDir dir;
    const QString song = dir.filePath(QStringLiteral("chords.cvt"));
    {
        QFile f(song);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QJsonArray bars;
        for (int i = 0; i < 4; ++i)
            bars.append(QJsonObject{{QStringLiteral("modus"), QStringLiteral("modeB")}});
        f.write(QJsonDocument(QJsonObject{{QStringLiteral("formatVersion"), 1},
                                          {QStringLiteral("song"),
                                           QJsonObject{{QStringLiteral("title"), QStringLiteral("Chords")},
                                                       {QStringLiteral("bars"), bars}}}})
                    .toJson());
    }
    Program program;
    ASSERT_TRUE(program.start(x, {song}));
    const QImage shot = songShot(x.display(), program);
    const std::optional<FoundStaff> staff = firstStaff(shot);
    ASSERT_TRUE(staff) << "a five-line staff on the page";
    // The empty slot's dashed frame above the staff: the first grey row met going up from the top line.
    const int column = staff->left + 40;
    const int topLine = staff->middle - 2 * staff->lineGap;
    std::optional<int> slotBottom;
    for (int y = topLine - 4; y > topLine - 160 && !slotBottom; --y) {
        for (int dx = 0; dx < 12; ++dx) {
            const QColor p = shot.pixelColor(column + dx, y);
            if (p.red() < 0xE8 && std::abs(p.red() - p.blue()) < 12) {
                slotBottom = y;
                break;
            }
        }
    }
    ASSERT_TRUE(slotBottom) << "an empty chord slot above the first bar's staff";
    const QPoint slot(column, *slotBottom - 10);

    // Typed with no pause after the click, as a musician does: the field opens a frame or two later
    // and still gets every key. Each letter is also a key of the sheet's tools or of the shell ("c"
    // scissors, "d" da capo, "i" barlines, "m" the chord-notes mode); none of them may switch one:
    // the song toolbar and the strip above the line (where the chord-notes badge would show) stay.
    const auto toolsAndBadge = [&](const QImage& s) {
        const int top = std::max(0, *slotBottom - 120); // below the tab bar, whose dot marks the edit
        // The column down to its last button, above the note that start-up may still show.
        return std::pair{s.copy(0, top, 60, s.height() - 90 - top),
                         s.copy(60, top, s.width() / 3, *slotBottom - 50 - top)};
    };
    click(x.display(), *program.window, slot.x(), slot.y());
    typeAtOnce(x.display(), "cdim7");
    bool typed = false;
    const QImage text = program.changedFrom(x.display(), shot, &typed);
    EXPECT_TRUE(typed) << "the field opens with the text";
    text.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-chord-field.png"));
    key(x.display(), XK_Return);
    bool entered = false;
    const QImage selected = program.changedFrom(x.display(), text, &entered);
    EXPECT_TRUE(entered) << "the field closes on the chord";
    selected.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-chord-selected.png"));
    EXPECT_TRUE(picturesMatch(toolsAndBadge(selected).first, toolsAndBadge(shot).first))
        << "no tool of the song toolbar switched";
    EXPECT_TRUE(picturesMatch(toolsAndBadge(selected).second, toolsAndBadge(shot).second))
        << "no chord-notes badge over the sheet";

    // The chord menu on a right click, closed again with Escape.
    Window child = 0;
    int rootX = 0, rootY = 0;
    XTranslateCoordinates(x.display(), *program.window, DefaultRootWindow(x.display()), slot.x(), slot.y(),
                          &rootX, &rootY, &child);
    XTestFakeMotionEvent(x.display(), -1, rootX, rootY, CurrentTime);
    XTestFakeButtonEvent(x.display(), 3, True, CurrentTime);
    XTestFakeButtonEvent(x.display(), 3, False, 50);
    XFlush(x.display());
    bool menu = false;
    const QImage withMenu = program.changedFrom(x.display(), selected, &menu);
    EXPECT_TRUE(menu) << "the chord menu opens";
    withMenu.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-chord-menu.png"));
    key(x.display(), XK_Escape);
    bool closedMenu = false;
    program.changedFrom(x.display(), withMenu, &closedMenu);
    EXPECT_TRUE(closedMenu) << "Escape closes the menu";

    const QDateTime before = QFileInfo(song).lastModified();
    key(x.display(), XK_s, true);
    QElapsedTimer clock;
    clock.start();
    QString chord;
    while (clock.elapsed() < kStepMs && chord.isEmpty()) {
        program.pump(100);
        QFile f(song);
        if (QFileInfo(song).lastModified() == before || !f.open(QIODevice::ReadOnly)) continue;
        chord = QJsonDocument::fromJson(f.readAll())
                    .object()[QStringLiteral("song")]
                    .toObject()[QStringLiteral("bars")]
                    .toArray()
                    .at(0)
                    .toObject()[QStringLiteral("chordBars")]
                    .toArray()
                    .at(0)
                    .toObject()[QStringLiteral("chord")]
                    .toString();
    }
    EXPECT_EQ(chord, QStringLiteral("Cdim7"));

    // Ctrl+Q, the key the File menu shows beside Quit, from inside a chord field (opened on the second
    // bar's empty slot): the program ends, after the question for the new empty slot if it asks.
    const QImage saved = program.stillShot(x.display());
    click(x.display(), *program.window, slot.x() + (staff->right - staff->left), slot.y());
    bool fieldOpen = false;
    program.changedFrom(x.display(), saved, &fieldOpen);
    EXPECT_TRUE(fieldOpen) << "the second bar's chord field opened";
    key(x.display(), XK_q, true);
    const bool asked = program.waitFor(
        [&] {
            return program.process.state() != QProcess::Running ||
                   questionButtons(program.shot(x.display())).size() == 3;
        },
        kStepMs);
    ASSERT_TRUE(asked) << "Ctrl+Q from the chord field ends the program or asks first";
    if (program.process.state() == QProcess::Running) {
        const QList<QPoint> buttons = questionButtons(program.stillShot(x.display()));
        ASSERT_EQ(buttons.size(), 3);
        click(x.display(), *program.window, buttons[1].x(), buttons[1].y()); // "Verwerfen" (discard)
    }
    ASSERT_TRUE(program.process.waitForFinished(kStepMs)) << "the program ends";
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process.exitCode(), 0);
}

namespace {

// Keysyms of the technical set, which the default keysym header leaves out.
constexpr KeySym kLessThanEqual = 0x8bc;
constexpr KeySym kGreaterThanEqual = 0x8be;

// A song of eight bars in mode B, each with one chord, in lines of four.
QString writeChordSong(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("bars.cvt"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    QJsonArray bars;
    for (const char* chord : {"C", "Dm", "Em", "F", "G", "Am", "Bb", "C7"})
        bars.append(QJsonObject{{QStringLiteral("modus"), QStringLiteral("modeB")},
                                {QStringLiteral("chordBars"),
                                 QJsonArray{QJsonObject{{QStringLiteral("startBeat"), 0},
                                                        {QStringLiteral("lengthBeats"), 4},
                                                        {QStringLiteral("chord"), QLatin1String(chord)}}}}});
    const QJsonObject file{
        {QStringLiteral("formatVersion"), 1},
        {QStringLiteral("appVersion"), QStringLiteral("2.0.3")},
        {QStringLiteral("song"), QJsonObject{{QStringLiteral("title"), QStringLiteral("Bars")},
                                             {QStringLiteral("barsPerLine"), 4},
                                             {QStringLiteral("bars"), bars}}}};
    f.write(QJsonDocument(file).toJson());
    return path;
}

// Ctrl+S, then the chords of the saved bars once the file's contents changed (empty texts for bars
// without).
QStringList saveAndReadChords(Display* d, Program& program, const QString& song) {
    QFile old(song);
    const QByteArray before = old.open(QIODevice::ReadOnly) ? old.readAll() : QByteArray();
    key(d, XK_s, true);
    QJsonArray bars;
    waitForFileContents(program, song, [&](const QByteArray& c) {
        if (c == before) return false;
        QJsonParseError error;
        const QJsonDocument json = QJsonDocument::fromJson(c, &error);
        bars = json.object()[QStringLiteral("song")].toObject()[QStringLiteral("bars")].toArray();
        return error.error == QJsonParseError::NoError;
    });
    QStringList chords;
    for (const QJsonValue& b : bars) {
        const QJsonArray blocks = b.toObject()[QStringLiteral("chordBars")].toArray();
        chords << (blocks.isEmpty() ? QString()
                                    : blocks.at(0).toObject()[QStringLiteral("chord")].toString());
    }
    return chords;
}

} // namespace

// Right-click a bar, choose "Delete bar" in its menu: one bar fewer; Ctrl+Z brings it back, also
// right after the help browser from the Help menu was closed; bars marked with Ctrl+Shift+click take
// copied bars with Ctrl+V.
TEST_F(CorvantisProOnX11, TheBarMenuDeletesTheRightClickedBarAndCtrlZBringsItBack) {
    VirtualDisplay& x = display();
    QTemporaryDir dir;
    const QString song = writeChordSong(dir);
    ASSERT_FALSE(song.isEmpty());
    Program program;
    ASSERT_TRUE(program.start(x, {song}));
    Display* d = x.display();
    const QImage shot = songShot(d, program);
    const std::optional<FoundStaff> staff = firstStaff(shot);
    ASSERT_TRUE(staff) << "the first bar's staff";
    // The second bar, over its staff (which takes only the primary button).
    const int barWidth = staff->right - staff->left;
    const int clickX = staff->left + barWidth + barWidth / 2;
    const int clickY = staff->middle + staff->lineGap;
    rightClick(d, *program.window, clickX, clickY);
    bool opened = false;
    const QImage menu = program.changedFrom(d, shot, &opened);
    menu.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-bar-menu.png"));
    ASSERT_TRUE(opened) << "a menu opened";
    // The menu opens with its corner at the pointer; its rows of text right of their icons: the close
    // row, the count field, then insert before, insert after, hide, repeat, time signature, copy and
    // delete.
    const QList<std::pair<int, int>> rows =
        rowBands(menu, QRect(clickX + 40, clickY, 120, menu.height() - clickY), ink);
    ASSERT_GE(rows.size(), 9) << "the menu's rows";
    const QList<QRect> deleteWords =
        wordsAcross(menu, QRect(clickX + 40, rows[8].first, 120, rows[8].second - rows[8].first + 1), ink);
    ASSERT_FALSE(deleteWords.isEmpty()) << "the delete row's text";
    click(d, *program.window, deleteWords.first().center().x(), deleteWords.first().center().y());
    bool deleted = false;
    const QImage fewer = program.changedFrom(d, menu, &deleted);
    fewer.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-bar-deleted.png"));
    EXPECT_TRUE(deleted) << "the menu closed on the deleted bar";
    EXPECT_EQ(saveAndReadChords(d, program, song), (QStringList{"C", "Em", "F", "G", "Am", "Bb", "C7"}));

    // The help browser from the Help menu, closed with Escape: the sheet has the keys again at once.
    const QImage beforeHelp = program.stillShot(d);
    const QList<QPoint> titles = menuBarTitles(beforeHelp);
    ASSERT_GE(titles.size(), 5) << "File, Transposition, Bar, Tools, Help";
    click(d, *program.window, titles[4].x(), titles[4].y());
    bool helpMenu = false;
    program.changedFrom(d, beforeHelp, &helpMenu);
    ASSERT_TRUE(helpMenu) << "the Help menu opens";
    key(d, XK_Return); // its first entry, the help browser
    bool browser = false;
    const QImage help = program.changedFrom(d, beforeHelp, &browser);
    help.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-help-browser.png"));
    ASSERT_TRUE(browser) << "the help browser lies over the page";
    key(d, XK_Escape);
    bool helpGone = false;
    const QImage afterHelp = program.changedFrom(d, help, &helpGone);
    ASSERT_TRUE(helpGone) << "Escape closed the help browser";
    key(d, XK_z, true);
    bool back = false;
    program.changedFrom(d, afterHelp, &back);
    EXPECT_TRUE(back) << "Ctrl+Z shows the bar again";
    EXPECT_EQ(saveAndReadChords(d, program, song),
              (QStringList{"C", "Dm", "Em", "F", "G", "Am", "Bb", "C7"}));

    // Bars marked with Ctrl+Shift+click take the copied bars with Ctrl+V: the first two bars copied
    // with Ctrl+C, the marking cleared, the third and fourth marked and overwritten.
    // Each click is seen on the page (its bar marked) before the next; the picture before it is taken
    // with the pointer already over that bar, so its hover look does not count.
    const auto barClicks = [&](int first, int last) {
        bool all = true;
        pressKey(d, XK_Control_L, true);
        pressKey(d, XK_Shift_L, true);
        for (const int bar : {first, last}) {
            const int barX = staff->left + bar * barWidth + barWidth / 2;
            movePointer(d, *program.window, barX, clickY);
            const QImage before = program.stillShot(d);
            click(d, *program.window, barX, clickY);
            bool marked = false;
            program.changedFrom(d, before, &marked);
            all = all && marked;
        }
        pressKey(d, XK_Shift_L, false);
        pressKey(d, XK_Control_L, false);
        return all;
    };
    const QImage unmarked = program.stillShot(d);
    ASSERT_TRUE(barClicks(0, 1)) << "the first two bars are marked";
    key(d, XK_c, true);
    key(d, XK_Escape);
    const std::optional<QPoint> paper = paperBelowTheLines(unmarked, unmarked.width() / 2, staff->middle);
    ASSERT_TRUE(paper);
    click(d, *program.window, paper->x(), paper->y());
    program.stillShot(d);
    EXPECT_TRUE(barClicks(2, 3)) << "the third and fourth bars are marked";
    const QImage targets = program.stillShot(d);
    targets.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-bars-marked.png"));
    key(d, XK_v, true);
    bool pasted = false;
    program.changedFrom(d, targets, &pasted);
    EXPECT_TRUE(pasted) << "Ctrl+V overwrote the marked bars";
    EXPECT_EQ(saveAndReadChords(d, program, song),
              (QStringList{"C", "Dm", "C", "Dm", "G", "Am", "Bb", "C7"}));

    requestClose(d, *program.window);
    ASSERT_TRUE(program.process.waitForFinished(kStepMs));
    EXPECT_EQ(program.process.exitCode(), 0);
}

// The keys a desktop layout makes awkward, as the keyboard sends them: ">" (Shift with the period key)
// and the third-level "≥" and "≤" move and size the bar marking that Delete then empties.
TEST_F(CorvantisProOnX11, TheMarkingKeysFromTheRealKeyboardMarkTheBarsDeleteEmpties) {
    VirtualDisplay& x = display();
    QTemporaryDir dir;
    const QString song = writeChordSong(dir);
    Program program;
    ASSERT_TRUE(program.start(x, {song}));
    Display* d = x.display();
    QImage shown = songShot(d, program);
    // ">" marks the first bar, "≥" twice extends to the third, "≤" takes the third back; each key is
    // seen on the page before the next.
    for (const KeySym sym : {KeySym(XK_greater), kGreaterThanEqual, kGreaterThanEqual, kLessThanEqual}) {
        typeKeysym(d, sym);
        bool marked = false;
        shown = program.changedFrom(d, shown, &marked);
        EXPECT_TRUE(marked) << "keysym " << std::hex << sym;
    }
    shown.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-marking.png"));
    key(d, XK_Delete);
    bool emptied = false;
    program.changedFrom(d, shown, &emptied);
    EXPECT_TRUE(emptied) << "Delete empties the marked bars";
    EXPECT_EQ(saveAndReadChords(d, program, song), (QStringList{"", "", "Em", "F", "G", "Am", "Bb", "C7"}));

    requestClose(d, *program.window);
    ASSERT_TRUE(program.process.waitForFinished(kStepMs));
    EXPECT_EQ(program.process.exitCode(), 0);
}

// Alt+H shows the harmony analysis of the opened song over the page and Alt+A the arrangement check;
// Escape closes each and leaves the song unchanged.
TEST_F(SharedEveningSongOnX11, AltHAndAltAShowTheAnalysisAndTheArrangementCheck) {
    Program& program = sharedEveningSong();
    ASSERT_TRUE(program.window);
    Display* d = display().display();
    const QImage page = program.stillShot(d);

    const struct {
        KeySym letter;
        const char* shot;
    } dialogs[] = {{XK_h, "corvantis-pro-x11-harmony.png"}, {XK_a, "corvantis-pro-x11-arrangement.png"}};
    for (const auto& dialog : dialogs) {
        SCOPED_TRACE(dialog.shot);
        pressKey(d, XK_Alt_L, true);
        pressKey(d, dialog.letter, true);
        pressKey(d, dialog.letter, false);
        pressKey(d, XK_Alt_L, false);
        bool shown = false;
        const QImage over = program.changedFrom(d, page, &shown);
        over.save(QStringLiteral(CV_BUILD_DIR "/") + QLatin1String(dialog.shot));
        EXPECT_TRUE(shown) << "the dialog lies over the page";
        key(d, XK_Escape);
        bool gone = false;
        program.waitForPicture(
            d, [&](const QImage& s) { return picturesMatch(s, page); }, &gone);
        EXPECT_TRUE(gone) << "the dialog is gone";
    }
    // Nothing changed: the shared program's window closes without asking after the last case.
}

// The song toolbar's text tool in the real program: a click on its button and then on the sheet puts a
// text there, typed and committed with Enter; Ctrl+S writes it into the song file.
TEST_F(CorvantisProOnX11, TheTextToolPlacesATextTypedOnTheSheet) {
    VirtualDisplay& x = display();
    QTemporaryDir dir;
    const QString song = dir.filePath(QStringLiteral("evening_song.cvt"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CV_TEST_DATA_DIR "/screens/evening_song.cvt"), song));
    Program program;
    ASSERT_TRUE(program.start(x, {song}));
    Display* d = x.display();
    const QImage page = eveningSongShown(d, program);
    const std::optional<FoundLine> line = firstLine(page);
    ASSERT_TRUE(line) << "the first line's bar row on the page";

    const std::optional<QPoint> textTool = lowestSongToolButton(page, line->top);
    ASSERT_TRUE(textTool) << "the text button at the foot of the song toolbar";
    const std::optional<QPoint> paper = paperBelowTheLines(page, 700, line->top);
    ASSERT_TRUE(paper) << "blank paper below the song's lines";
    click(d, *program.window, textTool->x(), textTool->y());
    bool toolOn = false;
    const QImage armed = program.changedFrom(d, page, &toolOn);
    EXPECT_TRUE(toolOn) << "the text tool shows it is on";
    click(d, *program.window, paper->x(), paper->y());
    bool editing = false;
    const QImage field = program.changedFrom(d, armed, &editing);
    EXPECT_TRUE(editing) << "a text field on the paper";
    typeText(d, "intro");
    bool shown = false;
    const QImage withText = program.changedFrom(d, field, &shown);
    EXPECT_TRUE(shown) << "the field shows the text";
    key(d, XK_Return);
    bool committed = false;
    const QImage typed = program.changedFrom(d, withText, &committed);
    typed.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-free-text.png"));
    EXPECT_TRUE(committed) << "Enter ends the edit";
    // The text stands below the lines, which are as before.
    const QRect lines(line->left - 60, line->top, page.width() - line->left + 60,
                      paper->y() - 40 - line->top);
    EXPECT_FALSE(picturesMatch(typed.copy(0, paper->y() - 40, typed.width(), 80),
                               page.copy(0, paper->y() - 40, page.width(), 80)))
        << "the text stands on the page";
    EXPECT_TRUE(picturesMatch(typed.copy(lines), page.copy(lines))) << "the song's lines are unchanged";

    key(d, XK_s, true);
    const QByteArray json = waitForFileContents(
        program, song, [](const QByteArray& c) { return c.contains("\"text\": \"intro\""); });
    EXPECT_FALSE(json.isEmpty()) << "the text is saved";
    requestClose(d, *program.window);
    ASSERT_TRUE(program.process.waitForFinished(kStepMs));
    EXPECT_EQ(program.process.exitCode(), 0);
}

// "?" from the real keyboard turns help mode on: the golden marker stands at the sheet's corner and
// the toolbar still takes clicks. The marker dragged with the real pointer onto the first bar's
// chord row ends help mode and opens the help at the chord row's topic, whose picture shows.
TEST_F(SharedEveningSongOnX11, TheQuestionKeyAndADragOntoAChordRowOpenItsHelpTopic) {
    Program& program = sharedEveningSong();
    ASSERT_TRUE(program.window);
    Display* d = display().display();
    const Window w = *program.window;
    const QImage shown = program.stillShot(d);
    const std::optional<FoundLine> line = firstLine(shown);
    ASSERT_TRUE(line) << "the first line's bar row on the page";
    const std::optional<QPoint> chordRow = firstChordBlock(shown, line->top);
    ASSERT_TRUE(chordRow) << "the first bar's chord block";
    // The keyboard follows the pointer: a click on the bare paper below the lines.
    const std::optional<QPoint> paper = paperBelowTheLines(shown, 700, line->top);
    ASSERT_TRUE(paper) << "blank paper below the song's lines";
    click(d, w, paper->x(), paper->y());
    const QImage page = program.stillShot(d);
    page.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-help-page.png"));
    // The sheet area's corner, beside the song toolbar, above the first line.
    const QRect corner(0, 0, 320, line->top);
    EXPECT_TRUE(goldenBox(page, corner).isEmpty());

    typeKeysym(d, XK_question);
    bool marked = false;
    const QImage helpMode = program.waitForPicture(
        d, [&](const QImage& s) { return goldenBox(s, corner).width() >= 10; }, &marked);
    helpMode.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-help-mode.png"));
    ASSERT_TRUE(marked) << "the golden marker at the sheet area's corner";
    const QRect marker = goldenBox(program.stillShot(d), corner);

    // The Loop switch of the toolbar still works under the frames and leaves help mode on.
    const std::optional<QPoint> play = playButton(page, *line);
    ASSERT_TRUE(play) << "the play button's accent glyph in the toolbar";
    const QList<QRect> glyphs = toolbarGlyphs(page, *play);
    ASSERT_GE(glyphs.size(), 4) << "the transport buttons and the loop switch";
    const QRect loop = glyphs[3].adjusted(-8, -8, 8, 8);
    // Each look at the switch with the pointer back on the paper: no hover look.
    click(d, w, loop.center().x(), loop.center().y());
    movePointer(d, w, paper->x(), paper->y());
    bool switched = false;
    const QImage looped = program.waitForPicture(
        d, [&](const QImage& s) { return !picturesMatch(s.copy(loop), helpMode.copy(loop)); }, &switched);
    EXPECT_TRUE(switched) << "the click switched the loop";
    EXPECT_EQ(goldenBox(program.stillShot(d), corner), marker) << "help mode stays on";
    click(d, w, loop.center().x(), loop.center().y());
    movePointer(d, w, paper->x(), paper->y());
    bool switchedBack = false;
    program.waitForPicture(
        d, [&](const QImage& s) { return picturesMatch(s.copy(loop), helpMode.copy(loop)); }, &switchedBack);
    EXPECT_TRUE(switchedBack) << "a second click switched it back";

    // The drag: pressed on the marker, moved in steps onto the chord row, each step seen on the
    // window (the marker follows the pointer), let go there.
    const QPoint from = marker.center();
    const QPoint to = *chordRow;
    movePointer(d, w, from.x(), from.y());
    QImage dragged = program.stillShot(d);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XFlush(d);
    bool followed = true;
    for (int i = 1; i <= 12; ++i) {
        movePointer(d, w, from.x() + (to.x() - from.x()) * i / 12, from.y() + (to.y() - from.y()) * i / 12);
        bool moved = false;
        dragged = program.changedFrom(d, dragged, &moved);
        followed = followed && moved;
    }
    EXPECT_TRUE(followed) << "the marker follows the pointer";
    dragged.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-help-drag.png"));
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
    bool dropped = false;
    const QImage topic = program.waitForPicture(
        d, [&](const QImage& s) { return goldenBox(s, corner).isEmpty(); }, &dropped);
    topic.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-help-topic.png"));
    EXPECT_TRUE(dropped) << "help mode ended with the drop";
    // The browser's right-hand pane shows the chord row's topic with its picture (0.94 of the picture's
    // pixels agree on this display).
    EXPECT_GT(helpPictureShare(program.stillShot(d), topic.rect(),
                               QStringLiteral(CV_TEST_DATA_DIR "/../../images/help/takt-zonen.png")),
              0.85);

    key(d, XK_Escape);
    movePointer(d, w, paper->x(), paper->y());
    bool gone = false;
    program.waitForPicture(
        d, [&](const QImage& s) { return picturesMatch(s, page); }, &gone);
    EXPECT_TRUE(gone) << "the browser is gone";
    // Nothing changed: the shared program's window closes without asking after the last case.
}

TEST_F(SharedEveningSongOnX11, TheTourFromTheHelpMenuWalksWithTheKeysAndTakesNoClickUnderItsVeil) {
    Program& program = sharedEveningSong();
    ASSERT_TRUE(program.window);
    Display* d = display().display();
    const Window w = *program.window;
    const QImage shown = program.stillShot(d);
    const std::optional<FoundLine> line = firstLine(shown);
    ASSERT_TRUE(line) << "the first line's bar row on the page";
    const std::optional<QPoint> paper = paperBelowTheLines(shown, 700, line->top);
    ASSERT_TRUE(paper) << "blank paper below the song's lines";
    const std::optional<QPoint> play = playButton(shown, *line);
    ASSERT_TRUE(play) << "the play button's accent glyph in the toolbar";
    // Every picture compared below is taken with the pointer on the blank paper: no hover look.
    movePointer(d, w, paper->x(), paper->y());
    const QImage page = program.stillShot(d);

    // Help ▸ Tutorial: the fifth title of the menu bar, its second entry.
    const QList<QPoint> titles = menuBarTitles(page);
    ASSERT_GE(titles.size(), 5) << "File, Transposition, Bar, Tools, Help";
    click(d, w, titles[4].x(), titles[4].y());
    bool opened = false;
    program.changedFrom(d, page, &opened);
    EXPECT_TRUE(opened) << "the Help menu opens";
    EXPECT_TRUE(keysSeen(d, program, XK_Down, 1));
    key(d, XK_Return);
    movePointer(d, w, paper->x(), paper->y());
    // The whole window lies under the veil: the sheet's white paper is darker everywhere.
    bool veiled = false;
    const QImage welcome = program.waitForPicture(
        d, [&](const QImage& s) { return qGray(s.pixel(*paper)) < qGray(page.pixel(*paper)) - 20; }, &veiled);
    EXPECT_TRUE(veiled) << "the tour's veil over the window";
    program.stillShot(d).save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-tour-welcome.png"));

    // Right to the transport step: the play button stands in the hole, but a real click on it
    // reaches nothing below the veil and playback does not start.
    key(d, XK_Right);
    bool stepped = false;
    const QImage transport = program.changedFrom(d, welcome, &stepped);
    transport.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-tour-transport.png"));
    EXPECT_TRUE(stepped) << "the transport step";
    EXPECT_EQ(transport.pixel(*play), page.pixel(*play)) << "the play button shows clear in the hole";
    click(d, w, play->x(), play->y());
    movePointer(d, w, paper->x(), paper->y());
    // A step on and back, both seen on the window, come after the click: the transport step is then
    // shown as before the click.
    key(d, XK_Right);
    bool on = false;
    program.changedFrom(d, transport, &on);
    key(d, XK_Left);
    bool back = false;
    program.waitForPicture(
        d, [&](const QImage& s) { return picturesMatch(s, transport); }, &back);
    EXPECT_TRUE(on && back) << "nothing under the veil reacted to the click";

    // On to the Transposition menu step (the tenth) and back one step with Left: the same picture.
    EXPECT_TRUE(keysSeen(d, program, XK_Right, 7));
    const QImage barStep = program.stillShot(d);
    key(d, XK_Right);
    bool menuShown = false;
    const QImage menuStep = program.changedFrom(d, barStep, &menuShown);
    menuStep.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-tour-menu.png"));
    EXPECT_TRUE(menuShown) << "the menu's picture and the new card";
    key(d, XK_Left);
    bool before = false;
    program.waitForPicture(
        d, [&](const QImage& s) { return picturesMatch(s, barStep); }, &before);
    EXPECT_TRUE(before) << "Left shows the step before again";

    // Escape ends the tour: the window as it was.
    key(d, XK_Escape);
    bool gone = false;
    program.waitForPicture(
        d, [&](const QImage& s) { return picturesMatch(s, page); }, &gone);
    EXPECT_TRUE(gone) << "the tour is gone";
    // Nothing changed: the shared program's window closes without asking after the last case.
}

namespace {

// A click into the middle of the `index`-th framed row of the question (row borders come in pairs).
bool clickRow(Display* d, Window w, const QImage& shot, int index) {
    const QRect panel = questionPanel(shot);
    const QList<int> lines = linesAcross(shot, panel);
    if (panel.width() < 200 || lines.size() < 2 * (index + 1)) return false;
    click(d, w, panel.left() + 60, (lines[2 * index] + lines[2 * index + 1]) / 2);
    return true;
}

// The window once a question with at least `lines` lines across its panel lies over it, differs from
// `other` and has settled; a null picture when none came within `ms`.
QImage waitForQuestion(Display* d, Program& program, int lines, const QImage& other, int ms) {
    bool shown = false;
    program.waitForPicture(
        d,
        [&](const QImage& shot) {
            if (!other.isNull() && picturesMatch(shot, other)) return false;
            const QRect panel = questionPanel(shot);
            // A question's panel, not the page or the splash's card (both far wider).
            return panel.width() >= 200 && panel.width() <= 700 && linesAcross(shot, panel).size() >= lines;
        },
        &shown, ms);
    return shown ? program.stillShot(d) : QImage();
}

QString preference(const Program& program, const char* key) {
    return QSettings(program.preferencesFile(), QSettings::IniFormat).value(QLatin1String(key)).toString();
}

} // namespace

// The very first start with empty preferences: the language question over the splash, then the
// start-view question in the language chosen, the factory preset in the first tab with the question
// for its title, the title typed there saved as the song's file, and then the tour. Each screen is
// kept.
TEST_F(CorvantisProOnX11, TheFirstStartAsksLanguageViewAndTitleOneAfterTheOther) {
    VirtualDisplay& x = display();
    Display* d = x.display();
    const QString dir = QStringLiteral("/tmp/cvxfirst%1").arg(QCoreApplication::applicationPid());
    QDir(dir).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(dir));
    Program program;
    program.preferences.clear();
    ASSERT_TRUE(program.start(x, {}));
    const Window w = *program.window;
    movePointer(d, w, 5, 5);

    // Over the splash, at once.
    const QImage language = waitForQuestion(d, program, 8, {}, kStepMs);
    ASSERT_FALSE(language.isNull()) << "the language question";
    language.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-first-1-language.png"));
    const QList<int> rows = linesAcross(language, questionPanel(language));
    ASSERT_EQ(rows.size(), 8) << "four language rows";
    ASSERT_TRUE(clickRow(d, w, language, 1)) << "English";
    movePointer(d, w, 5, 5);

    // After the splash: the start view, in English now.
    const QImage view = waitForQuestion(d, program, 6, language, kStepMs);
    ASSERT_FALSE(view.isNull()) << "the start-view question";
    view.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-first-2-start-view.png"));
    EXPECT_FALSE(picturesMatch(view, language)) << "another question";
    EXPECT_GE(linesAcross(view, questionPanel(view)).size(), 6) << "three tiles";
    EXPECT_EQ(preference(program, "cv.language"), QStringLiteral("en"));
    EXPECT_EQ(preference(program, "cv.languagePrompted"), QStringLiteral("true"));
    ASSERT_TRUE(clickRow(d, w, view, 0)) << "Chord chart";
    movePointer(d, w, 5, 5);

    // The factory preset's song in the first tab, and the question for its title.
    const QImage title = waitForQuestion(d, program, 0, view, kStepMs);
    ASSERT_FALSE(title.isNull()) << "the title question followed";
    title.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-first-3-title.png"));
    EXPECT_TRUE(
        QFileInfo::exists(program.documentsDir() + QStringLiteral("/Corvantis Projects/Presets/default.cvt")))
        << "the factory preset was copied into the presets folder";
    EXPECT_EQ(preference(program, "cv.globalModus"), QStringLiteral("modeA")) << "the chart view applied";
    typeText(d, "morning song");
    key(d, XK_Return);
    const QString named = dir + QStringLiteral("/morning.cvt");
    ASSERT_TRUE(answerFileDialog(d, program, named)) << "the save dialog of the named song";
    const QByteArray saved = waitForFileContents(program, named, [](const QByteArray& c) {
        return !QJsonDocument::fromJson(c).object()[QStringLiteral("song")].toObject().isEmpty();
    });
    ASSERT_FALSE(saved.isEmpty()) << "the named song is saved";
    const QJsonObject song = QJsonDocument::fromJson(saved).object()[QStringLiteral("song")].toObject();
    EXPECT_EQ(song[QStringLiteral("title")].toString(), QStringLiteral("morning song"));
    EXPECT_EQ(song[QStringLiteral("bars")].toArray().size(), 8) << "the factory preset's bars";

    // A second later the tour starts over the named song.
    const QImage tour = waitForQuestion(d, program, 0, {}, kStepMs);
    ASSERT_FALSE(tour.isNull()) << "the tour's card";
    tour.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-first-4-tour.png"));
    requestClose(d, w);
    ASSERT_TRUE(program.process.waitForFinished(kStepMs)) << "a saved song lets the window close";
    EXPECT_EQ(program.process.exitCode(), 0);
    QDir(dir).removeRecursively();
}

namespace {

// The evening song copied into `dir` and opened; its first line's "−" pushed, so the song is unsaved
// and its last bar stands on the next line. Fails the test (and answers no picture) when a step fails.
struct EditedEveningSong {
    QString path;
    FoundLine line;
    QImage edited;
};
std::optional<EditedEveningSong> openAndEditTheEveningSong(VirtualDisplay& x, Display* d, Program& program,
                                                           const QTemporaryDir& dir) {
    EditedEveningSong e;
    e.path = dir.filePath(QStringLiteral("evening_song.cvt"));
    EXPECT_TRUE(QFile::copy(QStringLiteral(CV_TEST_DATA_DIR "/screens/evening_song.cvt"), e.path));
    QFile::setPermissions(e.path, QFile::ReadOwner | QFile::WriteOwner);
    if (!program.start(x, {e.path})) {
        ADD_FAILURE() << "the program starts";
        return std::nullopt;
    }
    const QImage shown = eveningSongShown(d, program);
    const std::optional<FoundLine> line = firstLine(shown);
    if (!line) {
        ADD_FAILURE() << "the first line's bar row on the page";
        return std::nullopt;
    }
    e.line = *line;
    const std::optional<QPoint> minus = pushDownControl(shown, *line);
    if (!minus) {
        ADD_FAILURE() << "the first line's \"−\" button";
        return std::nullopt;
    }
    click(d, *program.window, minus->x(), minus->y());
    bool moved = false;
    e.edited = program.changedFrom(d, shown, &moved);
    EXPECT_TRUE(moved) << "the bar moved";
    return e;
}

// The start after a kill: once the splash has gone the restore question is answered with
// "Wiederherstellen" (the right one of the two buttons at the panel's foot), and the page below the
// first line's top shows `edited` again. The question and the page are kept under `shots`-2 and -3.
bool restoreOfferedAtTheNextStart(VirtualDisplay& x, Display* d, Program& program, const EditedEveningSong& e,
                                  const QString& shots) {
    if (!program.start(x, {})) return false;
    const Window w = *program.window;
    movePointer(d, w, 5, 5);
    if (!program.waitForReport("page-visible")) {
        ADD_FAILURE() << "the splash has gone";
        return false;
    }
    const QImage asked = waitForQuestion(d, program, 0, {}, kStepMs);
    if (asked.isNull()) {
        ADD_FAILURE() << "the restore question";
        return false;
    }
    asked.save(shots + QStringLiteral("-2-restore-question.png"));
    const QRect panel = questionPanel(asked);
    if (panel.width() <= 300) {
        ADD_FAILURE() << "the restore question's panel";
        return false;
    }
    const QList<QPoint> buttons = buttonsOn(asked, panel);
    if (buttons.size() != 2) {
        ADD_FAILURE() << "the restore question's two buttons, found " << buttons.size();
        return false;
    }
    click(d, w, buttons.last().x(), buttons.last().y());
    movePointer(d, w, 5, 5);
    bool answered = false;
    program.waitForPicture(
        d,
        [](const QImage& s) {
            // No panel of a question's size at the window's middle (the paper is far wider).
            const int width = questionPanel(s).width();
            return width < 200 || width > 700;
        },
        &answered);
    if (!answered) {
        ADD_FAILURE() << "the restore question went away after the click on its right button";
        return false;
    }
    const QRect lines(0, e.line.top, e.edited.width(), 400);
    bool back = false;
    const QImage restored = program.waitForPicture(
        d, [&](const QImage& s) { return picturesMatch(s.copy(lines), e.edited.copy(lines)); }, &back);
    restored.save(shots + QStringLiteral("-3-restored.png"));
    return back;
}

} // namespace

// Unsaved work, a backup a minute later, the program killed; the next start offers to restore it, and
// the restored song is the unsaved work of its file, which Ctrl+S then writes.
TEST_F(CorvantisProOnX11, AfterACrashTheNextStartRestoresTheUnsavedWork) {
    VirtualDisplay& x = display();
    Display* d = x.display();
    QTemporaryDir dir;
    Program program;
    program.preferences[QStringLiteral("cv.zwischenspeicherMinuten")] = 1;
    const std::optional<EditedEveningSong> e = openAndEditTheEveningSong(x, d, program, dir);
    ASSERT_TRUE(e);
    const QString& song = e->path;
    e->edited.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-crash-1-edited.png"));

    // The backup of the minute, once the program reports it whole: the song first, then the record
    // that lists it (a kill between the two leaves nothing to restore).
    QString backup;
    const QByteArray report = "[Zwischenspeicher] geschrieben: ";
    program.waitFor([&] {
        const qsizetype at = program.errors.indexOf(report);
        if (at < 0) return false;
        const qsizetype end = program.errors.indexOf('\n', at);
        if (end < 0) return false;
        backup = QString::fromUtf8(program.errors.mid(at + report.size(), end - at - report.size()));
        return true;
    });
    ASSERT_FALSE(backup.isEmpty()) << "a backup within the minute";
    const QJsonObject unsaved =
        QJsonDocument::fromJson(
            waitForFileContents(
                program, backup,
                [](const QByteArray& c) {
                    return !QJsonDocument::fromJson(c).object()[QStringLiteral("song")].toObject().isEmpty();
                }))
            .object()[QStringLiteral("song")]
            .toObject();
    ASSERT_FALSE(unsaved.isEmpty()) << "the backup holds a song";
    QFile original(song);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray originalBytes = original.readAll();
    original.close();
    EXPECT_NE(unsaved, QJsonDocument::fromJson(originalBytes).object()[QStringLiteral("song")].toObject())
        << "the backup holds the edit";

    program.process.kill(); // SIGKILL: no chance to clean up
    ASSERT_TRUE(program.process.waitForFinished(10'000));
    EXPECT_EQ(program.process.exitStatus(), QProcess::CrashExit);
    ASSERT_TRUE(QFileInfo::exists(backup)) << "the backup outlives the crash";

    // The next start offers the backup; restored, the page shows the unsaved work again.
    ASSERT_TRUE(restoreOfferedAtTheNextStart(x, d, program, *e,
                                             QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-crash")))
        << "the question is gone and the page shows the unsaved work again";
    const Window w = *program.window;

    // The restored song belongs to its file: Ctrl+S writes the work there.
    pressKey(d, XK_Control_L, true);
    pressKey(d, XK_s, true);
    pressKey(d, XK_s, false);
    pressKey(d, XK_Control_L, false);
    const QByteArray written = waitForFileContents(program, song, [&](const QByteArray& c) {
        return QJsonDocument::fromJson(c).object()[QStringLiteral("song")].toObject() == unsaved;
    });
    EXPECT_FALSE(written.isEmpty()) << "the file now holds the work that was lost with the crash";
    requestClose(d, w);
    ASSERT_TRUE(program.process.waitForFinished(kStepMs));
    EXPECT_EQ(program.process.exitCode(), 0);
    EXPECT_TRUE(QDir(program.backupDir()).entryList({QStringLiteral("*.cvt")}, QDir::Files).isEmpty())
        << "saved and closed: nothing is offered again at the next start";
}

// A desktop that logs out sends SIGTERM and, soon after, SIGKILL. The unsaved edit is backed up at
// the SIGTERM, long before the backup timer's ten minutes, while the window still asks about it; the
// start after the kill offers the edit back.
TEST_F(CorvantisProOnX11, SigtermBacksUpTheUnsavedWorkBeforeTheKillThatFollows) {
    VirtualDisplay& x = display();
    Display* d = x.display();
    QTemporaryDir dir;
    Program program;
    program.preferences[QStringLiteral("cv.zwischenspeicherMinuten")] = 10;
    const std::optional<EditedEveningSong> e = openAndEditTheEveningSong(x, d, program, dir);
    ASSERT_TRUE(e);
    const auto backups = [&] {
        return QDir(program.backupDir()).entryList({QStringLiteral("*.cvt")}, QDir::Files);
    };
    ASSERT_TRUE(backups().isEmpty()) << "no backup tick before the signal";

    program.process.terminate();
    const QByteArray report = "[Zwischenspeicher] geschrieben: ";
    EXPECT_TRUE(program.waitFor([&] { return program.errors.contains(report); }))
        << "the backup is written at the signal";
    bool asked = false;
    const QImage question = program.changedFrom(d, e->edited, &asked);
    question.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-term-1-asked.png"));
    EXPECT_TRUE(asked) << "the close question lies over the window";
    EXPECT_EQ(program.process.state(), QProcess::Running) << "the unsaved work keeps the window";
    ASSERT_EQ(backups().size(), 1);

    program.process.kill();
    ASSERT_TRUE(program.process.waitForFinished(10'000));
    EXPECT_EQ(program.process.exitStatus(), QProcess::CrashExit);

    // The next start offers the backup; restored, the page shows the edit again.
    EXPECT_TRUE(restoreOfferedAtTheNextStart(x, d, program, *e,
                                             QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-term")))
        << "the restored page shows the edit made before the signal";
    program.process.kill();
    program.process.waitForFinished(10'000);
}

namespace {

// A setting of the program as its settings file holds it ("cv." and the field's name), once it
// reads `expected`; the last value read otherwise.
std::string settingOnDisk(Program& program, const char* field, const std::string& expected = {}) {
    const QByteArray prefix = QByteArray("cv.") + field + '=';
    std::string value;
    program.waitFor([&] {
        QFile f(program.preferencesFile());
        if (f.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : f.readAll().split('\n'))
                if (line.startsWith(prefix)) value = line.mid(prefix.size()).trimmed().toStdString();
        }
        return expected.empty() || value == expected;
    });
    return value;
}

// A key that a layout other than the server's makes: `base` on its first level and `shifted` on its
// second, put on a spare key code; pressed with Shift it types `shifted`.
KeyCode layoutKey(Display* d, KeySym base, KeySym shifted) {
    int min = 0, max = 0, per = 0;
    XDisplayKeycodes(d, &min, &max);
    KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(min), max - min + 1, &per);
    KeyCode code = 0;
    for (int c = max; c >= min && code == 0; --c) {
        bool empty = true;
        for (int i = 0; i < per; ++i)
            empty = empty && map[(c - min) * per + i] == NoSymbol;
        if (empty) code = static_cast<KeyCode>(c);
    }
    XFree(map);
    KeySym levels[2] = {base, shifted};
    // The server tells every client of the new mapping before it delivers the key.
    XChangeKeyboardMapping(d, code, 2, levels, 1);
    XSync(d, False);
    return code;
}

// A key code pressed with Shift held.
void shiftedKey(Display* d, KeyCode code) {
    const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
    XTestFakeKeyEvent(d, shift, True, CurrentTime);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, 20);
    XTestFakeKeyEvent(d, shift, False, 20);
    XFlush(d);
}

} // namespace

// The note-entry keys as a musician's keyboard sends them, with the second note-input layout (values
// on 7 … 3): Shift with a digit arrives as the symbol above it ("%" on this server's US layout, "&"
// from a German key), the keypad digits with Num Lock on carry the keypad flag, and "#" is Shift+3,
// which the page's handler takes before the grid key of the same keys.
TEST_F(CorvantisProOnX11, ShiftDigitsKeypadDigitsAndTheHashKeyReachTheSheet) {
    VirtualDisplay& x = display();
    Display* d = x.display();
    QTemporaryDir dir;
    const QString song = dir.filePath(QStringLiteral("keys.cvt"));
    {
        QFile f(song);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QJsonArray bars;
        for (int i = 0; i < 4; ++i) {
            QJsonObject bar{{QStringLiteral("modus"), QStringLiteral("modeB")}};
            if (i == 0)
                bar[QStringLiteral("notes")] = QJsonArray{QJsonObject{{QStringLiteral("startBeat"), 0.0},
                                                                      {QStringLiteral("lengthBeats"), 1.0},
                                                                      {QStringLiteral("pitchMidi"), 72}}};
            bars.append(bar);
        }
        f.write(QJsonDocument(
                    QJsonObject{{QStringLiteral("formatVersion"), 1},
                                {QStringLiteral("song"),
                                 QJsonObject{{QStringLiteral("title"), QStringLiteral("Keys")},
                                             {QStringLiteral("bars"), bars}}},
                                {QStringLiteral("editorState"),
                                 QJsonObject{{QStringLiteral("globalModus"), QStringLiteral("modeB")}}}})
                    .toJson());
    }
    Program program;
    program.preferences[QStringLiteral("cv.noteInputScheme")] = QStringLiteral("museScore");
    ASSERT_TRUE(program.start(x, {song}));
    const Window w = *program.window;
    const std::optional<FoundStaff> staff = firstStaff(songShot(d, program));
    ASSERT_TRUE(staff) << "a five-line staff on the page";
    // Without a window manager nothing activates the window, and Qt matches shortcuts only in the
    // active window: a click on the bare paper under the staff activates it, as a desktop would.
    // Each setting below is waited for in the settings file.
    click(d, w, staff->left + 200, staff->middle + 300);
    QImage shown = program.stillShot(d);

    // Shift+5 types "%": the grid of the quarter-note key, one step per beat.
    typeKeysym(d, XK_percent);
    EXPECT_EQ(settingOnDisk(program, "subdivisionsPerBeat", "1"), "1");
    // A German keyboard's Shift+6 types "&": the grid of the half-note key.
    shiftedKey(d, layoutKey(d, XK_6, XK_ampersand));
    EXPECT_EQ(settingOnDisk(program, "subdivisionsPerBeat", "0.5"), "0.5");
    // Num Lock on, keypad 4 and 6: an eighth (the grid back to two per beat), then a half note.
    key(d, XK_Num_Lock);
    key(d, XK_KP_4);
    EXPECT_EQ(settingOnDisk(program, "activeNoteValue", "0.5"), "0.5");
    EXPECT_EQ(settingOnDisk(program, "subdivisionsPerBeat", "2"), "2");
    key(d, XK_KP_6);
    EXPECT_EQ(settingOnDisk(program, "activeNoteValue", "2"), "2");

    // K opens the compass on the song's C; "#" (Shift+3) sharpens it and leaves the grid alone.
    // Each key is seen on the page before the next.
    shown = program.stillShot(d);
    key(d, XK_k);
    bool compass = false;
    shown = program.changedFrom(d, shown, &compass);
    EXPECT_TRUE(compass) << "the compass opens";
    typeKeysym(d, XK_numbersign);
    bool sharpened = false;
    shown = program.changedFrom(d, shown, &sharpened);
    shown.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-sharp.png"));
    EXPECT_TRUE(sharpened) << "the note shows its sharp";
    EXPECT_EQ(settingOnDisk(program, "subdivisionsPerBeat"), "2");
    key(d, XK_Escape);
    bool closed = false;
    program.changedFrom(d, shown, &closed);
    EXPECT_TRUE(closed) << "Escape closes the compass";
    QFile old(song);
    const QByteArray unsaved = old.open(QIODevice::ReadOnly) ? old.readAll() : QByteArray();
    key(d, XK_s, true);
    const auto firstNote = [](const QByteArray& c) {
        return QJsonDocument::fromJson(c)
            .object()[QStringLiteral("song")]
            .toObject()[QStringLiteral("bars")]
            .toArray()
            .at(0)
            .toObject()[QStringLiteral("notes")]
            .toArray()
            .at(0)
            .toObject();
    };
    const QJsonObject note = firstNote(waitForFileContents(
        program, song, [&](const QByteArray& c) { return c != unsaved && !firstNote(c).isEmpty(); }));
    EXPECT_EQ(note[QStringLiteral("pitchMidi")].toInt(), 73) << "C sharp";
    EXPECT_EQ(note[QStringLiteral("forcedAcc")].toInt(), 1);

    requestClose(d, w);
    ASSERT_TRUE(program.process.waitForFinished(kStepMs)) << "a saved song closes at once";
    EXPECT_EQ(program.process.exitCode(), 0);
}

// The toolbar's PDF button in the real program: its save dialog takes a typed path, and the file
// written there is the PDF of the song: A4 pages, the first with the song's lines drawn under its
// title block, the following ones headed by the title and composer as text, each with its footer.
TEST_F(CorvantisProOnX11, ThePdfButtonWritesThePdfOfTheSongWhereTheSaveDialogSays) {
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    ASSERT_FALSE(pdfinfo.isEmpty() || pdftotext.isEmpty())
        << "poppler-utils are installed by scripts/setup.sh";
    VirtualDisplay& x = display();
    Display* d = x.display();
    // A folder whose path can be typed key by key.
    const QString dir = QStringLiteral("/tmp/cvxpdf%1").arg(QCoreApplication::applicationPid());
    QDir(dir).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(dir));
    // 96 bars of chords in lines of four: more than one page.
    const QString song = dir + QStringLiteral("/night.cvt");
    {
        QFile f(song);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QJsonArray bars;
        const char* const chords[] = {"Cmaj7", "Am7", "Dm7", "G7"};
        for (int i = 0; i < 96; ++i)
            bars.append(QJsonObject{{QStringLiteral("chordBars"),
                                     QJsonArray{QJsonObject{{QStringLiteral("startBeat"), 0},
                                                            {QStringLiteral("lengthBeats"), 4},
                                                            {QStringLiteral("chord"), chords[i % 4]}}}}});
        f.write(
            QJsonDocument(QJsonObject{{QStringLiteral("formatVersion"), 1},
                                      {QStringLiteral("song"),
                                       QJsonObject{{QStringLiteral("title"), QStringLiteral("Night Train")},
                                                   {QStringLiteral("composer"), QStringLiteral("B. Player")},
                                                   {QStringLiteral("barsPerLine"), 4},
                                                   {QStringLiteral("bars"), bars}}}})
                .toJson());
    }
    Program program;
    ASSERT_TRUE(program.start(x, {song}));
    const Window w = *program.window;
    const QImage page = songShot(d, program);
    const std::optional<FoundLine> line = firstLine(page);
    ASSERT_TRUE(line) << "the first line's bar row on the page";
    const std::optional<QPoint> play = playButton(page, *line);
    ASSERT_TRUE(play) << "the play button's accent glyph in the toolbar";
    // The PDF button: the last glyph of the toolbar's row through the play button (the row is a
    // little wider than the window and starts scrolled to its left end).
    const QList<QRect> row = wordsAcross(page, QRect(0, play->y() - 8, page.width(), 17),
                                         [](QRgb p) { return ink(p) || accentBlue(p); });
    ASSERT_FALSE(row.isEmpty());
    click(d, w, row.last().center().x(), row.last().center().y());
    const QString pdf = dir + QStringLiteral("/Night Train 2.pdf");
    ASSERT_TRUE(answerFileDialog(d, program, pdf)) << "the save dialog";
    const QByteArray complete = waitForFileContents(
        program, pdf,
        [](const QByteArray& c) { return c.startsWith("%PDF-") && c.trimmed().endsWith("%%EOF"); }, kStepMs);
    ASSERT_FALSE(complete.isEmpty()) << "the PDF is written";
    program.stillShot(d).save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-pdf-written.png"));
    const QString kept = QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-toolbar.pdf");
    QFile::remove(kept);
    QFile::copy(pdf, kept); // to be looked at

    QFile written(pdf);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.read(5).startsWith("%PDF-"));
    const auto run = [](const QString& tool, const QStringList& args) {
        QProcess p;
        p.start(tool, args);
        EXPECT_TRUE(p.waitForFinished(kStepMs));
        EXPECT_EQ(p.exitCode(), 0) << tool.toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString info = run(pdfinfo, {pdf});
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)\\n")).match(info);
    ASSERT_TRUE(pages.hasMatch()) << info.toStdString();
    const int pageCount = pages.captured(1).toInt();
    EXPECT_GE(pageCount, 2) << "24 lines do not fit on one page";
    EXPECT_TRUE(info.contains(QStringLiteral("595.276 x 841.89 pts (A4)"))) << info.toStdString();
    // Page 1 draws the title block with the sheet; the pages after it name the song in their header.
    // The interface speaks German at a first start, so does the footer.
    const QString first = run(pdftotext, {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                          QStringLiteral("1"), pdf, QStringLiteral("-")});
    const QString second = run(pdftotext, {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"),
                                           QStringLiteral("2"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(first.contains(QStringLiteral("Seite 1 von %1").arg(pageCount))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("night"))) << "the song file's name in the footer";
    EXPECT_TRUE(second.contains(QStringLiteral("Night Train"))) << second.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("B. Player"))) << second.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("Seite 2 von %1").arg(pageCount))) << second.toStdString();

    // Nothing changed in the song: the window closes without asking.
    requestClose(d, w);
    ASSERT_TRUE(program.process.waitForFinished(kStepMs));
    EXPECT_EQ(program.process.exitCode(), 0);
    QDir(dir).removeRecursively();
}

// The program installed into a prefix of its own, started as the desktop starts it for a double-clicked
// song: the entry's command with the song for its %F, found through a PATH that leads to the prefix. It
// opens the song, drawn with the fonts installed beside it (nothing of the build tree in reach).
TEST_F(CorvantisProOnX11, TheInstalledProgramOpensTheSongTheDesktopHandsIt) {
    QTemporaryDir prefix;
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(CV_CMAKE_COMMAND),
                  {QStringLiteral("--install"), QStringLiteral(CV_BUILD_DIR), QStringLiteral("--prefix"),
                   prefix.path()});
    ASSERT_TRUE(install.waitForFinished(120'000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

    QFile entry(prefix.filePath(QStringLiteral("share/applications/corvantis-pro.desktop")));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList command;
    for (const QByteArray& line : entry.readAll().split('\n'))
        if (line.startsWith("Exec=")) command = QString::fromUtf8(line.mid(5)).split(QLatin1Char(' '));
    ASSERT_EQ(command.size(), 2) << "a command and its files";
    ASSERT_EQ(command[1], QStringLiteral("%F"));

    QTemporaryDir dir;
    const QString song = dir.filePath(QStringLiteral("evening_song.cvt"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CV_TEST_DATA_DIR "/screens/evening_song.cvt"), song));
    QStringList path = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    path.prepend(prefix.filePath(QStringLiteral("bin")));
    Program program;
    program.executable = QStandardPaths::findExecutable(command[0], path);
    ASSERT_TRUE(program.executable.startsWith(prefix.path())) << program.executable.toStdString();
    // The program looks for its fonts and icons beside itself, where nothing but the install lies.
    const QByteArray fonts = qgetenv("CV_FONT_DIR"), icons = qgetenv("CV_ICON_DIR");
    qunsetenv("CV_FONT_DIR");
    qunsetenv("CV_ICON_DIR");
    VirtualDisplay& x = display();
    const bool started = program.start(x, {song});
    if (!fonts.isEmpty()) qputenv("CV_FONT_DIR", fonts);
    if (!icons.isEmpty()) qputenv("CV_ICON_DIR", icons);
    ASSERT_TRUE(started);
    eveningSongShown(x.display(), program);
    EXPECT_FALSE(program.errors.contains("[MusicFonts]")) << "the installed fonts were found";

    requestClose(x.display(), *program.window);
    ASSERT_TRUE(program.process.waitForFinished(kStepMs)) << "the unchanged song lets the window close";
    EXPECT_EQ(program.process.exitCode(), 0);
}
