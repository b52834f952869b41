// Runs the real program on a private virtual X display: its window appears, the splash gives way to
// the shell with the page, the picture matches the reference within a tolerance (also with a song
// given on the command line), a real click edits the song, closing the window then asks first, and
// a clean or discarded close ends the program with status 0.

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
#include <QThread>
#include <gtest/gtest.h>
#include <optional>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

const char* const kTitle = "Corvantis Pro";
// The menu bar (24 px), the top toolbar (54 px) and the tab bar (31 px) above the sheet of the
// 1280 × 820 window.
constexpr int kMenuBar = 24;
constexpr int kToolbar = 54;
constexpr int kTabBar = 31;
constexpr int kChromeTop = kMenuBar + kToolbar + kTabBar;
// The File menu's title in the menu bar.
const QPoint kFileMenu(22, 12);
// The play button of the top toolbar.
const QPoint kPlayButton(58, kMenuBar + 34);
// The PDF button, the last of the top toolbar (the row is a little wider than the window and starts
// scrolled to its left end).
const QPoint kPdfButton(1252, kMenuBar + 34);

class VirtualDisplay {
  public:
    bool start() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) return false;
        // -displayfd 1: the server picks a free display and writes its number to our pipe.
        server_.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                             QStringLiteral("0"), QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp")});
        if (!server_.waitForStarted(10'000)) return false;
        QByteArray number;
        QElapsedTimer clock;
        clock.start();
        while (!number.contains('\n') && clock.elapsed() < 15'000) {
            server_.waitForReadyRead(500);
            number += server_.readAllStandardOutput();
        }
        name_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        display_ = XOpenDisplay(name_.toLatin1().constData());
        return display_ != nullptr;
    }
    ~VirtualDisplay() {
        if (display_) XCloseDisplay(display_);
        server_.kill();
        server_.waitForFinished(5'000);
    }
    Display* display() const { return display_; }
    const QString& name() const { return name_; }

  private:
    QProcess server_;
    QString name_;
    Display* display_ = nullptr;
};

std::optional<Window> findViewableWindow(Display* d, const char* title) {
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned int count = 0;
    std::optional<Window> found;
    if (!XQueryTree(d, root, &root, &parent, &children, &count)) return found;
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(d, children[i], &name) && name && std::string(name) == title &&
            XGetWindowAttributes(d, children[i], &attributes) && attributes.map_state == IsViewable)
            found = children[i];
        if (name) XFree(name);
    }
    if (children) XFree(children);
    return found;
}

QImage grab(Display* d, Window w) {
    XWindowAttributes a;
    XGetWindowAttributes(d, w, &a);
    XImage* x = XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                          AllPlanes, ZPixmap);
    if (!x) return {};
    QImage image(a.width, a.height, QImage::Format_RGB32);
    for (int y = 0; y < a.height; ++y)
        for (int x0 = 0; x0 < a.width; ++x0)
            image.setPixel(x0, y, static_cast<QRgb>(XGetPixel(x, x0, y)) | 0xFF000000u);
    XDestroyImage(x);
    return image;
}

void requestClose(Display* d, Window w) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &event);
    XFlush(d);
}

// A real click of the primary button at a point of the window, through the server's input devices.
void click(Display* d, Window w, int x, int y) {
    Window child = 0;
    int rootX = 0, rootY = 0;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(d, -1, rootX, rootY, CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, 50);
    XFlush(d);
}

// The pointer moved to a point of the window without a click.
void movePointer(Display* d, Window w, int x, int y) {
    Window child = 0;
    int rootX = 0, rootY = 0;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(d, -1, rootX, rootY, CurrentTime);
    XFlush(d);
}

// The share of pixels whose channels all lie within `tolerance` of the reference.
// Real key presses through the server's input devices: `keysym` with Control held when asked.
void key(Display* d, KeySym keysym, bool control = false) {
    const KeyCode ctrl = XKeysymToKeycode(d, XK_Control_L);
    const KeyCode code = XKeysymToKeycode(d, keysym);
    if (control) XTestFakeKeyEvent(d, ctrl, True, CurrentTime);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, 20);
    if (control) XTestFakeKeyEvent(d, ctrl, False, 20);
    XFlush(d);
}

// Lower-case letters and blanks, typed key by key.
void typeText(Display* d, const char* text) {
    for (const char* c = text; *c; ++c) {
        const char name[2] = {*c, 0};
        key(d, *c == ' ' ? XK_space : XStringToKeysym(name));
        QThread::msleep(30);
    }
}

double matchingShare(const QImage& a, const QImage& b, int tolerance) {
    if (a.size() != b.size()) return 0;
    qint64 same = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) <= tolerance && std::abs(p.green() - q.green()) <= tolerance &&
                std::abs(p.blue() - q.blue()) <= tolerance)
                ++same;
        }
    return double(same) / (double(a.width()) * a.height());
}

// Preferences under which the program starts without a question: the language was chosen before,
// the view stays, the first tab keeps its empty song, no title question, no tour.
QMap<QString, QVariant> quietPreferences() {
    return {{QStringLiteral("cv.languagePrompted"), true},
            {QStringLiteral("cv.startView"), QStringLiteral("lastUsed")},
            {QStringLiteral("cv.startupMode"), QStringLiteral("emptySheet")},
            {QStringLiteral("cv.askTitleOnNewSong"), false},
            {QStringLiteral("cv.tutorialAtStart"), false}};
}

// The program on the display, with its own preferences and folders in a home of its own.
struct Program {
    QTemporaryDir home;
    QProcess process;
    std::optional<Window> window;
    // What the preferences hold at the first start; empty: the program's very first start.
    QMap<QString, QVariant> preferences = quietPreferences();

    QString preferencesFile() const {
        return home.filePath(QStringLiteral("config/Corvantis/Corvantis Pro.conf"));
    }
    QString documentsDir() const { return home.filePath(QStringLiteral("Documents")); }
    QString backupDir() const {
        return home.filePath(QStringLiteral("data/Corvantis/Corvantis Pro/Sicherungskopien"));
    }

    // `audioFile`: SDL's disk driver writes what the program plays into it; else the dummy driver.
    // Starting again keeps what the program stored in its home.
    bool start(const VirtualDisplay& x, const QStringList& args, const QString& audioFile = {}) {
        window.reset();
        if (!QFileInfo::exists(preferencesFile())) {
            QSettings stored(preferencesFile(), QSettings::IniFormat);
            for (auto it = preferences.cbegin(); it != preferences.cend(); ++it)
                stored.setValue(it.key(), it.value());
        }
        // The documents (where the presets folder is made) inside the home, not the user's own.
        QDir().mkpath(home.filePath(QStringLiteral("config")));
        QFile dirs(home.filePath(QStringLiteral("config/user-dirs.dirs")));
        if (dirs.open(QIODevice::WriteOnly))
            dirs.write("XDG_DOCUMENTS_DIR=\"" + documentsDir().toUtf8() + "\"\n");
        dirs.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), x.name());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("SDL_AUDIODRIVER"),
                   audioFile.isEmpty() ? QStringLiteral("dummy") : QStringLiteral("disk"));
        if (!audioFile.isEmpty()) env.insert(QStringLiteral("SDL_DISKAUDIOFILE"), audioFile);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        // The system's D-Bus library, which Qt's X11 platform loads, keeps a buffer at exit; our own
        // allocations stay checked.
        env.insert(QStringLiteral("LSAN_OPTIONS"),
                   QStringLiteral("suppressions=" CV_TEST_DATA_DIR "/sanitizers/x11_platform.supp"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(CV_BUILD_DIR "/runner/corvantis-pro"), args);
        if (!process.waitForStarted(10'000)) return false;
        QElapsedTimer clock;
        clock.start();
        while (!window && clock.elapsed() < 30'000 && process.state() == QProcess::Running) {
            QThread::msleep(100);
            window = findViewableWindow(x.display(), kTitle);
        }
        return window.has_value();
    }
};

bool uniform(const QImage& image) {
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            if (image.pixel(x, y) != image.pixel(0, 0)) return false;
    return true;
}

// The first painted picture is the splash, which covers everything for 3 s (longer while the
// SoundFont loads) and fades in 450 ms. The picture counts as settled once it differs from the splash
// and two shots half a second apart agree.
QImage settledShot(Display* d, Window w) {
    QImage shot, previous, splash;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 90'000) {
        QThread::msleep(splash.isNull() ? 100 : 500);
        shot = grab(d, w).convertToFormat(QImage::Format_RGB32);
        if (shot.isNull()) return shot;
        if (splash.isNull()) {
            if (!uniform(shot)) splash = shot;
            continue;
        }
        if (shot == previous && matchingShare(shot, splash, 12) < 0.9) break;
        previous = shot;
    }
    return shot;
}

// The next picture that stays the same for half a second.
QImage stillShot(Display* d, Window w) {
    QImage shot, previous;
    for (int i = 0; i < 60; ++i) {
        QThread::msleep(500);
        shot = grab(d, w).convertToFormat(QImage::Format_RGB32);
        if (shot.isNull() || shot == previous) break;
        previous = shot;
    }
    return shot;
}

// The loudest 16-bit sample of a raw file from byte `from` on.
int peakFrom(const QString& path, qint64 from) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(from & ~qint64(1))) return -1;
    const QByteArray data = f.readAll();
    int peak = 0;
    for (qsizetype i = 0; i + 1 < data.size(); i += 2)
        peak = std::max(peak, std::abs(int(qint16(quint8(data[i]) | (quint8(data[i + 1]) << 8)))));
    return peak;
}

QImage reference(const char* name) {
    return QImage(QStringLiteral(CV_TEST_DATA_DIR "/screens/") + QLatin1String(name))
        .convertToFormat(QImage::Format_RGB32);
}

// A real key of the keyboard, pressed or released through the server's input devices.
void pressKey(Display* d, KeySym sym, bool down) {
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), down ? True : False, CurrentTime);
    XFlush(d);
}

// The first bar's staff in a shot, found by its five evenly spaced grey lines: the x where its lines
// begin and end and the y of its middle line.
struct FoundStaff {
    int left = 0;
    int right = 0;
    int middle = 0;
    int lineGap = 9; // at the window's zoom
};
std::optional<FoundStaff> firstStaff(const QImage& shot) {
    // Rows crossed by a long run of the staff's grey (#999999, or its anti-aliased halves).
    const auto greyish = [](QRgb p) {
        const int r = qRed(p), g = qGreen(p), b = qBlue(p);
        return r == g && g == b && r >= 0x90 && r <= 0xD8;
    };
    // Each bar draws its own piece of the lines: the first long run of a row is the first bar's.
    QList<std::pair<int, std::pair<int, int>>> rows; // y, (first x, last x) of the first long run
    for (int y = 0; y < shot.height(); ++y) {
        int run = 0, start = 0;
        for (int x = 0; x <= shot.width(); ++x) {
            if (x < shot.width() && greyish(shot.pixel(x, y))) {
                if (run++ == 0) start = x;
                continue;
            }
            if (run >= 100) { // the middle line may be cut by a whole rest
                rows.append({y, {start, start + run - 1}});
                break;
            }
            run = 0;
        }
    }
    // Five lines nine pixels apart (a line may spread over two rows).
    for (int i = 0; i < rows.size(); ++i) {
        QList<int> lines{rows[i].first};
        for (int j = i + 1; j < rows.size() && lines.size() < 5; ++j) {
            const int gap = rows[j].first - lines.last();
            if (gap >= 7 && gap <= 10) lines << rows[j].first;
            if (gap > 10) break;
        }
        if (lines.size() == 5)
            return FoundStaff{rows[i].second.first, rows[i].second.second, lines[2],
                              (lines[4] - lines[0] + 2) / 4};
    }
    return std::nullopt;
}

// The first line of bars in a shot, whatever its staff: the bars hang from a frame line across the
// page, and the line's final barline runs down to its foot.
struct FoundLine {
    int left = 0;    // where the frame line begins
    int top = 0;     // the frame line's row
    int barline = 0; // the final barline's column
    int foot = 0;    // the barline's lowest row
};
std::optional<FoundLine> firstLine(const QImage& shot, int top) {
    const int right = shot.width() - 30; // left of the view's scroll bar
    const auto dark = [&](int x, int y) { return qGray(shot.pixel(x, y)) < 0x80; };
    std::optional<FoundLine> line;
    for (int y = top; y < shot.height() && !line; ++y) {
        int run = 0;
        for (int x = 0; x < right && !line; ++x) {
            const QRgb p = shot.pixel(x, y); // the frame's neutral grey, not the bluish desk around the page
            const bool grey =
                qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) && qRed(p) >= 0x90 && qRed(p) <= 0xD8;
            run = grey ? run + 1 : 0;
            if (run >= 200) line = FoundLine{x - run + 1, y, -1, 0};
        }
    }
    if (!line || line->top + 5 >= shot.height()) return std::nullopt;
    for (int x = line->left; x < right; ++x)
        if (dark(x, line->top + 5)) line->barline = x;
    if (line->barline < 0) return std::nullopt;
    line->foot = line->top + 5;
    while (line->foot + 1 < shot.height() && dark(line->barline, line->foot + 1))
        ++line->foot;
    return line;
}

// The "−" button at the end of the first line: the buttons stand just below the line's foot, the
// "−" as the rightmost short dark stroke (the "+" left of it).
std::optional<QPoint> lineMinusButton(const QImage& shot, int top) {
    const std::optional<FoundLine> line = firstLine(shot, top);
    if (!line) return std::nullopt;
    std::optional<QPoint> found;
    for (int y = line->foot + 3; y <= line->foot + 20 && y < shot.height(); ++y) {
        int run = 0;
        for (int x = line->left; x <= line->barline; ++x) {
            if (qGray(shot.pixel(x, y)) < 0xA0) {
                ++run;
                continue;
            }
            if (run >= 3 && run <= 12 && (!found || x - 1 - run / 2 > found->x()))
                found = QPoint(x - 1 - run / 2, y);
            run = 0;
        }
    }
    return found;
}

// The lowest button of the song toolbar at the window's left edge (the text tool): its label is the
// lowest ink in the column, its icon the ink above the gap over the label.
std::optional<QPoint> lowestSongToolButton(const QImage& shot, int top) {
    const auto inkRow = [&](int y, int* left, int* right) {
        *left = -1;
        for (int x = 4; x < 68; ++x)
            if (qGray(shot.pixel(x, y)) < 0x80) {
                if (*left < 0) *left = x;
                *right = x;
            }
        return *left >= 0;
    };
    int left = 0, right = 0;
    int y = shot.height() - 30; // above the status line
    while (y > top && !inkRow(y, &left, &right))
        --y; // up to the label
    while (y > top && inkRow(y, &left, &right))
        --y; // across it
    while (y > top && !inkRow(y, &left, &right))
        --y; // up to the icon
    const int iconBottom = y;
    int iconLeft = left, iconRight = right;
    while (y > top && inkRow(y, &left, &right)) {
        iconLeft = std::min(iconLeft, left);
        iconRight = std::max(iconRight, right);
        --y;
    }
    if (y <= top) return std::nullopt;
    return QPoint((iconLeft + iconRight) / 2, (y + 1 + iconBottom) / 2);
}

// Blank paper well below the song's last line at column x: 120 px under the lowest ink there.
std::optional<QPoint> paperBelowTheLines(const QImage& shot, int x, int top) {
    int lowest = -1;
    for (int y = top; y < shot.height() - 60; ++y)
        if (qGray(shot.pixel(x, y)) < 0xC0) lowest = y;
    if (lowest < 0 || lowest + 120 >= shot.height() - 60) return std::nullopt;
    return QPoint(x, lowest + 120);
}

// Any printable ASCII character, typed with Shift where the US layout needs it.
void typeAny(Display* d, const QString& text) {
    const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
    for (const QChar c : text) {
        const KeySym sym = c == QLatin1Char('/')   ? XK_slash
                           : c == QLatin1Char('.') ? XK_period
                           : c == QLatin1Char('-') ? XK_minus
                           : c == QLatin1Char(' ') ? XK_space
                           : c == QLatin1Char('_') ? XK_underscore
                                                   : XStringToKeysym(QString(c).toLatin1().constData());
        const bool shifted = c.isUpper() || c == QLatin1Char('_');
        if (shifted) XTestFakeKeyEvent(d, shift, True, CurrentTime);
        const KeyCode code = XKeysymToKeycode(d, sym);
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, 10);
        if (shifted) XTestFakeKeyEvent(d, shift, False, 10);
        XFlush(d);
        QThread::msleep(25);
    }
}

// Waits until `path` exists and holds something.
bool waitForFile(const QString& path, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        if (QFileInfo(path).size() > 0) {
            QThread::msleep(300);
            return true;
        }
        QThread::msleep(100);
    }
    return false;
}

// A viewable top-level window other than `main` (a file dialog of the program), once it shows.
std::optional<Window> waitForOtherWindow(Display* d, Window main, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
        unsigned int count = 0;
        std::optional<Window> found;
        if (XQueryTree(d, root, &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count && !found; ++i) {
                XWindowAttributes a;
                char* name = nullptr;
                if (children[i] != main && XFetchName(d, children[i], &name) && name && *name &&
                    XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
                    found = children[i];
                if (name) XFree(name);
            }
        }
        if (children) XFree(children);
        if (found) return found;
        QThread::msleep(100);
    }
    return std::nullopt;
}

// A file dialog of the program answered by typing a full path into its name field, once it shows.
bool answerFileDialog(Display* d, Window main, const QString& path) {
    if (!waitForOtherWindow(d, main, 30'000)) return false;
    QThread::msleep(800);
    key(d, XK_a, true);
    typeAny(d, path);
    QThread::msleep(200);
    key(d, XK_Return);
    return true;
}

// Waits until the window's picture has changed against `before` (a question laid over it).
bool waitForChange(Display* d, Window w, const QImage& before, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QThread::msleep(200);
        if (matchingShare(grab(d, w).convertToFormat(QImage::Format_RGB32), before, 12) < 0.9) return true;
    }
    return false;
}

// Keys one after another, far enough apart that none reads as a held key's repeat.
void keys(Display* d, KeySym keysym, int times) {
    for (int i = 0; i < times; ++i) {
        key(d, keysym);
        QThread::msleep(150);
    }
}

// The menu bar's File menu opened with a click, then keys in the menu.
void fileMenu(Display* d, Window w) {
    click(d, w, kFileMenu.x(), kFileMenu.y());
    QThread::msleep(600);
}

} // namespace

TEST(CorvantisProOnX11, StartsShowsTheShellAndClosesCleanly) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    VirtualDisplay x;
    ASSERT_TRUE(x.start()) << "Xvfb is installed by scripts/setup.sh";
    Program program;
    ASSERT_TRUE(program.start(x, {})) << "the main window appears, titled " << kTitle;
    const QImage shot = settledShot(x.display(), *program.window);
    ASSERT_FALSE(shot.isNull());
    shot.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11.png"));
    EXPECT_EQ(shot.size(), QSize(1280, 820));
    const QImage expected = reference("shell_first_start.png");
    ASSERT_FALSE(expected.isNull());
    // Text is antialiased by the font engine; everything else matches closely.
    EXPECT_GE(matchingShare(shot, expected, 12), 0.995);

    requestClose(x.display(), *program.window);
    ASSERT_TRUE(program.process.waitForFinished(30'000)) << "a clean song lets the window close";
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process.exitCode(), 0);
}

TEST(CorvantisProOnX11, OpensTheSongOfItsArgumentAndAsksBeforeClosingItUnsaved) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    VirtualDisplay x;
    ASSERT_TRUE(x.start());
    // A copy: the test must not change the song it starts with.
    QTemporaryDir dir;
    const QString song = dir.filePath(QStringLiteral("evening_song.cvt"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CV_TEST_DATA_DIR "/screens/evening_song.cvt"), song));
    Program program;
    ASSERT_TRUE(program.start(x, {song}));
    ASSERT_FALSE(settledShot(x.display(), *program.window).isNull());
    // The note that the song was opened shows for 2 s; the page stays.
    QThread::msleep(2'500);
    const QImage shot = stillShot(x.display(), *program.window);
    ASSERT_FALSE(shot.isNull());
    shot.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-song.png"));
    const QImage expected = reference("song_first_start.png");
    ASSERT_FALSE(expected.isNull());
    // The song's title, composer and bars on the page; text is antialiased by the font engine.
    EXPECT_GE(matchingShare(shot, expected, 12), 0.995);
    EXPECT_LT(matchingShare(shot, reference("shell_first_start.png"), 12), 0.99) << "not the empty start";

    // The line's "−" button sends its last bar down to the next line: the song is now unsaved.
    const std::optional<QPoint> minus = lineMinusButton(shot, kChromeTop);
    ASSERT_TRUE(minus) << "the first line's \"−\" button";
    click(x.display(), *program.window, minus->x(), minus->y());
    QThread::msleep(1500);
    const QImage edited = stillShot(x.display(), *program.window);
    edited.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-edited.png"));
    EXPECT_LT(matchingShare(edited, shot, 12), 0.99) << "the bar moved";

    // Closing asks first; the window stays open while the question stands.
    requestClose(x.display(), *program.window);
    QThread::msleep(2000);
    EXPECT_EQ(program.process.state(), QProcess::Running);
    const QImage asked = stillShot(x.display(), *program.window);
    asked.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-asked.png"));
    EXPECT_LT(matchingShare(asked, edited, 12), 0.9) << "the question lies over the window";

    // "Verwerfen" (discard) in the question: the window closes and the file stays as it was.
    click(x.display(), *program.window, 696, 450);
    ASSERT_TRUE(program.process.waitForFinished(30'000)) << "a discarded song lets the window close";
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process.exitCode(), 0);
    QFile original(QStringLiteral(CV_TEST_DATA_DIR "/screens/evening_song.cvt"));
    QFile kept(song);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly) && kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), original.readAll());
}

// The song header opens from a click on the sheet's header; the title typed there is the one Ctrl+S
// writes into the song's file.
TEST(CorvantisProOnX11, TheSheetsHeaderRenamesTheSongAndCtrlSSavesTheTitle) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    VirtualDisplay x;
    ASSERT_TRUE(x.start());
    QTemporaryDir dir;
    const QString song = dir.filePath(QStringLiteral("evening_song.cvt"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CV_TEST_DATA_DIR "/screens/evening_song.cvt"), song));
    Program program;
    ASSERT_TRUE(program.start(x, {song}));
    ASSERT_FALSE(settledShot(x.display(), *program.window).isNull());
    QThread::msleep(2'500);
    const QImage page = stillShot(x.display(), *program.window);

    // The clef, time signature and key name left of the first line.
    const std::optional<FoundLine> line = firstLine(page, kChromeTop);
    ASSERT_TRUE(line) << "the first line of bars";
    click(x.display(), *program.window, line->left - 40, (line->top + line->foot) / 2);
    QThread::msleep(1'000);
    const QImage dialog = stillShot(x.display(), *program.window);
    dialog.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-header.png"));
    EXPECT_LT(matchingShare(dialog, page, 12), 0.9) << "the dialog lies over the page";

    // The title field has the focus: replace its text, Enter ends the edit and closes the dialog.
    key(x.display(), XK_a, true);
    typeText(x.display(), "night walk");
    key(x.display(), XK_Return);
    QThread::msleep(1'000);
    const QImage renamed = stillShot(x.display(), *program.window);
    renamed.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-renamed.png"));
    EXPECT_GE(matchingShare(renamed, page, 12), 0.95) << "the dialog is gone";
    EXPECT_LT(matchingShare(renamed, page, 2), 0.9999) << "the page shows the new title";

    key(x.display(), XK_s, true);
    QThread::msleep(2'000);
    QFile saved(song);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray json = saved.readAll();
    EXPECT_TRUE(json.contains("\"title\": \"night walk\"")) << json.left(300).toStdString();

    // Saved: the window closes without asking.
    requestClose(x.display(), *program.window);
    ASSERT_TRUE(program.process.waitForFinished(30'000)) << "a saved song lets the window close";
    EXPECT_EQ(program.process.exitCode(), 0);
}

// Over several starts, with and without a song, an unchanged song ends the program at the first
// request: the window manager's close request or SIGTERM, which a desktop sends when it logs out.
TEST(CorvantisProOnX11, AnUnchangedSongEndsAtTheFirstCloseRequestOrSigtermInEveryStart) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    VirtualDisplay x;
    ASSERT_TRUE(x.start());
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
        ASSERT_FALSE(settledShot(x.display(), *program.window).isNull());
        if (bySignal) {
            program.process.terminate();
        } else {
            requestClose(x.display(), *program.window);
        }
        // One request only: the program ends without being asked again.
        const bool ended = program.process.waitForFinished(20'000);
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
TEST(CorvantisProOnX11, NotesClickedIntoAModeBBarAreSavedByCtrlS) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    VirtualDisplay x;
    ASSERT_TRUE(x.start());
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
    ASSERT_FALSE(settledShot(x.display(), *program.window).isNull());
    QThread::msleep(2'500); // the note that the song was opened goes
    const QImage shot = stillShot(x.display(), *program.window);
    shot.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-staff.png"));
    const std::optional<FoundStaff> staff = firstStaff(shot);
    ASSERT_TRUE(staff) << "a five-line staff on the page";
    // Three notes in the first bar: on the middle line (B) at its first beat, a line above (D) and a line
    // below (G) further on. The bar widens once it holds notes; its first beat stays where it was.
    const int beat = (staff->right - staff->left) / 4; // a bar of four beats
    const QList<std::pair<int, int>> points{{staff->left + 2, staff->middle},
                                            {staff->left + beat * 3 / 2, staff->middle - staff->lineGap},
                                            {staff->left + beat * 5 / 2, staff->middle + staff->lineGap}};
    for (const auto& [px, py] : points) {
        click(x.display(), *program.window, px, py);
        QThread::msleep(400);
    }
    // The real Alt key held: a click on the first note removes it.
    pressKey(x.display(), XK_Alt_L, true);
    QThread::msleep(200);
    click(x.display(), *program.window, staff->left + 6, staff->middle);
    QThread::msleep(300);
    pressKey(x.display(), XK_Alt_L, false);
    QThread::msleep(300);
    stillShot(x.display(), *program.window).save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-notes.png"));

    const QDateTime before = QFileInfo(song).lastModified();
    pressKey(x.display(), XK_Control_L, true);
    pressKey(x.display(), XK_s, true);
    pressKey(x.display(), XK_s, false);
    pressKey(x.display(), XK_Control_L, false);
    QElapsedTimer clock;
    clock.start();
    QList<int> pitches;
    while (clock.elapsed() < 10'000) {
        QThread::msleep(200);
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
    ASSERT_TRUE(program.process.waitForFinished(30'000)) << "a saved song closes at once";
    EXPECT_EQ(program.process.exitCode(), 0);
}

// The top toolbar's play button in the real program: a click plays the opened song through the audio
// device (SDL's disk driver writes it to a file), a second click stops it and the device falls silent.
TEST(CorvantisProOnX11, TheCompassKeyArrowsAndEnterWriteANoteThatCtrlSSaves) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    VirtualDisplay x;
    ASSERT_TRUE(x.start());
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
    ASSERT_FALSE(settledShot(x.display(), *program.window).isNull());
    QThread::msleep(2'500); // the note that the song was opened goes
    const QImage before = stillShot(x.display(), *program.window);
    const std::optional<FoundStaff> staff = firstStaff(before);
    ASSERT_TRUE(staff) << "a five-line staff on the page";
    // The keyboard goes where the pointer is (no window manager): a click on the bare paper under the
    // staff brings it to the page without touching a bar.
    click(x.display(), *program.window, staff->left + 200, staff->middle + 300);
    QThread::msleep(400);
    const auto type = [&x](KeySym sym) {
        pressKey(x.display(), sym, true);
        pressKey(x.display(), sym, false);
        QThread::msleep(250);
    };
    // K: the compass opens on the song's note; Enter puts the step cursor behind it; two steps up and
    // one grid step on; Enter writes a D there.
    type(XK_k);
    type(XK_Return);
    type(XK_Up);
    type(XK_Up);
    type(XK_Right);
    type(XK_Return);
    QThread::msleep(500);
    const QImage after = stillShot(x.display(), *program.window);
    after.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-compass.png"));
    EXPECT_NE(after, before) << "the page shows the note";

    const QDateTime saved = QFileInfo(song).lastModified();
    pressKey(x.display(), XK_Control_L, true);
    pressKey(x.display(), XK_s, true);
    pressKey(x.display(), XK_s, false);
    pressKey(x.display(), XK_Control_L, false);
    QElapsedTimer clock;
    clock.start();
    QList<std::pair<double, int>> notes;
    while (clock.elapsed() < 10'000) {
        QThread::msleep(200);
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
    ASSERT_TRUE(program.process.waitForFinished(30'000)) << "a saved song closes at once";
    EXPECT_EQ(program.process.exitCode(), 0);
}

TEST(CorvantisProOnX11, PlayAndStopInTheToolbarSoundTheSongAndEndIt) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    VirtualDisplay x;
    ASSERT_TRUE(x.start());
    QTemporaryDir dir;
    const QString song = dir.filePath(QStringLiteral("evening_song.cvt"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CV_TEST_DATA_DIR "/screens/evening_song.cvt"), song));
    const QString audio = dir.filePath(QStringLiteral("device.raw"));
    Program program;
    ASSERT_TRUE(program.start(x, {song}, audio));
    ASSERT_FALSE(settledShot(x.display(), *program.window).isNull());
    QThread::msleep(2'500);
    const QImage before = stillShot(x.display(), *program.window);
    const qint64 silentUpTo = QFileInfo(audio).size();
    EXPECT_LE(peakFrom(audio, 0), 2) << "nothing sounds before Play";

    click(x.display(), *program.window, kPlayButton.x(), kPlayButton.y());
    QThread::msleep(3'000);
    const QImage playing = grab(x.display(), *program.window).convertToFormat(QImage::Format_RGB32);
    playing.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-playing.png"));
    EXPECT_GT(peakFrom(audio, silentUpTo), 1000) << "the song sounds through the device";
    EXPECT_LT(matchingShare(playing.copy(0, kMenuBar, 1280, kToolbar),
                            before.copy(0, kMenuBar, 1280, kToolbar), 12),
              1.0)
        << "the play button shows the stop glyph";

    click(x.display(), *program.window, kPlayButton.x(), kPlayButton.y());
    movePointer(x.display(), *program.window, 640, 700); // off the toolbar: no hover look
    QThread::msleep(1'500);
    const qint64 stoppedAt = QFileInfo(audio).size();
    QThread::msleep(1'500);
    EXPECT_LE(peakFrom(audio, stoppedAt), 2) << "after Stop the device plays silence or nothing";
    const QImage stopped = stillShot(x.display(), *program.window);
    EXPECT_GE(matchingShare(stopped.copy(0, kMenuBar, 1280, kToolbar),
                            before.copy(0, kMenuBar, 1280, kToolbar), 12),
              0.999)
        << "the play glyph is back";

    requestClose(x.display(), *program.window);
    ASSERT_TRUE(program.process.waitForFinished(30'000));
    EXPECT_EQ(program.process.exitCode(), 0);
}

// The window's menus and the shell's keys in the real program: File ▸ Export ▸ PDF writes a PDF,
// File ▸ Open opens a second song in a tab of its own, Ctrl+N asks for a title and the new song is
// saved under it, and File ▸ Quit with an unsaved tab asks first.
TEST(CorvantisProOnX11, TheMenusExportOpenMakeNewSongsAndQuitThroughTheQuestion) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    VirtualDisplay x;
    ASSERT_TRUE(x.start());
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
    ASSERT_FALSE(settledShot(d, w).isNull());
    QThread::msleep(2'500);

    // File ▸ Export ▸ PDF…: New, Open…, Recent files…, the opened song, Save, Save as…, Presets,
    // Export, whose submenu starts with PDF.
    fileMenu(d, w);
    const QImage menu = stillShot(d, w);
    menu.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-file-menu.png"));
    keys(d, XK_Down, 7);
    keys(d, XK_Right, 1);
    QThread::msleep(400);
    stillShot(d, w).save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-export-menu.png"));
    key(d, XK_Return);
    const QString pdf = dir + QStringLiteral("/evening.pdf");
    ASSERT_TRUE(answerFileDialog(d, w, pdf)) << "the save dialog";
    ASSERT_TRUE(waitForFile(pdf, 60'000)) << "the PDF is written";
    QFile written(pdf);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.read(5).startsWith("%PDF-"));
    QThread::msleep(1'000);

    // File ▸ Open…: the second entry; the first song has a file, so the second opens in a new tab.
    const QImage oneTab = stillShot(d, w);
    fileMenu(d, w);
    keys(d, XK_Down, 1);
    key(d, XK_Return);
    ASSERT_TRUE(answerFileDialog(d, w, second)) << "the open dialog";
    QThread::msleep(2'500);
    const QImage twoTabs = stillShot(d, w);
    twoTabs.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-two-tabs.png"));
    const QRect tabBar(0, kMenuBar + kToolbar, 1280, kTabBar);
    EXPECT_LT(matchingShare(twoTabs.copy(tabBar), oneTab.copy(tabBar), 12), 0.99) << "a second tab button";

    // Ctrl+N: a third tab and the title question; the title typed there names the song, which is
    // saved where the save dialog says.
    const QImage beforeNew = stillShot(d, w);
    key(d, XK_n, true);
    ASSERT_TRUE(waitForChange(d, w, beforeNew, 20'000)) << "the title question";
    QThread::msleep(800);
    stillShot(d, w).save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-title-question.png"));
    // Into the title field (it has the focus already; under load the window system's input method
    // may swallow the first key after a focus change, which a click and Ctrl+A absorb, as the header
    // test does).
    click(d, w, 640, 381);
    QThread::msleep(300);
    key(d, XK_a, true);
    QThread::msleep(200);
    typeText(d, "blue moon");
    key(d, XK_Return);
    const QString named = dir + QStringLiteral("/blue.cvt");
    ASSERT_TRUE(answerFileDialog(d, w, named)) << "the save dialog of the new song";
    ASSERT_TRUE(waitForFile(named, 20'000)) << "the new song is saved under its title";
    QFile saved(named);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray json = saved.readAll();
    EXPECT_TRUE(json.contains("\"title\": \"blue moon\"")) << json.left(300).toStdString();
    QThread::msleep(1'000);
    stillShot(d, w).save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-three-tabs.png"));

    // An edit in the first tab (a click on its button brings it forward), then File ▸ Quit: the
    // question comes first.
    click(d, w, 40, kMenuBar + kToolbar + kTabBar / 2);
    QThread::msleep(800);
    const std::optional<QPoint> minus = lineMinusButton(stillShot(d, w), kChromeTop);
    ASSERT_TRUE(minus) << "the first line's \"−\" button";
    click(d, w, minus->x(), minus->y());
    QThread::msleep(1'500);
    const QImage edited = stillShot(d, w);
    fileMenu(d, w);
    keys(d, XK_Up, 1); // wraps to Quit, the last entry
    key(d, XK_Return);
    QThread::msleep(2'000);
    EXPECT_EQ(program.process.state(), QProcess::Running) << "the unsaved tab asks first";
    const QImage asked = stillShot(d, w);
    asked.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-quit-asked.png"));
    EXPECT_LT(matchingShare(asked, edited, 12), 0.9) << "the question lies over the window";
    click(d, w, 696, 450); // discard
    ASSERT_TRUE(program.process.waitForFinished(30'000)) << "discarded, the program ends";
    EXPECT_EQ(program.process.exitCode(), 0);
    QDir(dir).removeRecursively();
}

// A chord typed on the real page: a click into the first bar's empty chord slot opens its field,
// "cmaj7" and Return store "Cmaj7", the chord menu opens on a right click, and Ctrl+S saves the chord.
TEST(CorvantisProOnX11, AChordTypedIntoAnEmptySlotIsSavedByCtrlS) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    VirtualDisplay x;
    ASSERT_TRUE(x.start());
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
    ASSERT_FALSE(settledShot(x.display(), *program.window).isNull());
    const QImage shot = stillShot(x.display(), *program.window);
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

    // The field opens in place of the slot; on a loaded machine that can take longer than a fixed
    // wait, and a letter typed before it would go to the sheet. The slot's hover look comes first.
    const QRect slotArea(slot.x() - 30, slot.y() - 15, 120, 30);
    const auto slotPicture = [&] {
        return grab(x.display(), *program.window).convertToFormat(QImage::Format_RGB32).copy(slotArea);
    };
    movePointer(x.display(), *program.window, slot.x(), slot.y());
    QThread::msleep(600);
    const QImage hovered = slotPicture();
    click(x.display(), *program.window, slot.x(), slot.y());
    QElapsedTimer opening;
    opening.start();
    while (opening.elapsed() < 10'000 && slotPicture() == hovered)
        QThread::msleep(100);
    QThread::msleep(300);
    typeText(x.display(), "cmaj7");
    stillShot(x.display(), *program.window)
        .save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-chord-field.png"));
    key(x.display(), XK_Return);
    stillShot(x.display(), *program.window)
        .save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-chord-selected.png"));

    // The chord menu on a right click, closed again with Escape.
    Window child = 0;
    int rootX = 0, rootY = 0;
    XTranslateCoordinates(x.display(), *program.window, DefaultRootWindow(x.display()), slot.x(), slot.y(),
                          &rootX, &rootY, &child);
    XTestFakeMotionEvent(x.display(), -1, rootX, rootY, CurrentTime);
    XTestFakeButtonEvent(x.display(), 3, True, CurrentTime);
    XTestFakeButtonEvent(x.display(), 3, False, 50);
    XFlush(x.display());
    stillShot(x.display(), *program.window)
        .save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-chord-menu.png"));
    key(x.display(), XK_Escape);
    QThread::msleep(300);

    const QDateTime before = QFileInfo(song).lastModified();
    key(x.display(), XK_s, true);
    QElapsedTimer clock;
    clock.start();
    QString chord;
    while (clock.elapsed() < 10'000 && chord.isEmpty()) {
        QThread::msleep(200);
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
    EXPECT_EQ(chord, QStringLiteral("Cmaj7"));

    requestClose(x.display(), *program.window);
    ASSERT_TRUE(program.process.waitForFinished(30'000)) << "a saved song closes at once";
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

// Ctrl+S, then the chords of the saved bars once the file changed (empty texts for bars without).
QStringList saveAndReadChords(Display* d, const QString& song) {
    const QDateTime before = QFileInfo(song).lastModified();
    QThread::msleep(1'100); // a new modification time
    key(d, XK_s, true);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10'000) {
        QThread::msleep(200);
        QFile f(song);
        if (QFileInfo(song).lastModified() == before || !f.open(QIODevice::ReadOnly)) continue;
        const QJsonArray bars = QJsonDocument::fromJson(f.readAll())
                                    .object()[QStringLiteral("song")]
                                    .toObject()[QStringLiteral("bars")]
                                    .toArray();
        QStringList chords;
        for (const QJsonValue& b : bars) {
            const QJsonArray blocks = b.toObject()[QStringLiteral("chordBars")].toArray();
            chords << (blocks.isEmpty() ? QString()
                                        : blocks.at(0).toObject()[QStringLiteral("chord")].toString());
        }
        return chords;
    }
    return {};
}

// A real right click at a point of the window.
void rightClick(Display* d, Window w, int x, int y) {
    movePointer(d, w, x, y);
    XTestFakeButtonEvent(d, 3, True, CurrentTime);
    XTestFakeButtonEvent(d, 3, False, 50);
    XFlush(d);
}

// A keysym typed as the keyboard makes it: with Shift when it lies on the key's shifted level; a
// symbol no key carries ("≥", "≤") is first put on a spare key, as a layout with a third level would.
void typeKeysym(Display* d, KeySym sym) {
    KeyCode code = XKeysymToKeycode(d, sym);
    if (code == 0) {
        int min = 0, max = 0, per = 0;
        XDisplayKeycodes(d, &min, &max);
        KeySym* map = XGetKeyboardMapping(d, min, max - min + 1, &per);
        for (int c = max; c >= min && code == 0; --c) {
            bool empty = true;
            for (int i = 0; i < per; ++i)
                empty = empty && map[(c - min) * per + i] == NoSymbol;
            if (empty) code = static_cast<KeyCode>(c);
        }
        XFree(map);
        KeySym one[1] = {sym};
        XChangeKeyboardMapping(d, code, 1, one, 1);
        XSync(d, False);
        QThread::msleep(300); // the program reads the new mapping
    }
    const bool shifted = XkbKeycodeToKeysym(d, code, 0, 0) != sym && XkbKeycodeToKeysym(d, code, 0, 1) == sym;
    const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
    if (shifted) XTestFakeKeyEvent(d, shift, True, CurrentTime);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, 20);
    if (shifted) XTestFakeKeyEvent(d, shift, False, 20);
    XFlush(d);
    QThread::msleep(150);
}

} // namespace

// Right-click a bar, choose "Delete bar" in its menu: one bar fewer; Ctrl+Z brings it back.
TEST(CorvantisProOnX11, TheBarMenuDeletesTheRightClickedBarAndCtrlZBringsItBack) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    VirtualDisplay x;
    ASSERT_TRUE(x.start());
    QTemporaryDir dir;
    const QString song = writeChordSong(dir);
    ASSERT_FALSE(song.isEmpty());
    Program program;
    ASSERT_TRUE(program.start(x, {song}));
    ASSERT_FALSE(settledShot(x.display(), *program.window).isNull());
    QThread::msleep(2'500);
    const QImage shot = stillShot(x.display(), *program.window);
    const std::optional<FoundStaff> staff = firstStaff(shot);
    ASSERT_TRUE(staff) << "the first bar's staff";
    // The second bar, over its staff (which takes only the primary button).
    const int barWidth = staff->right - staff->left;
    const int clickX = staff->left + barWidth + barWidth / 2;
    const int clickY = staff->middle + staff->lineGap;
    rightClick(x.display(), *program.window, clickX, clickY);
    QThread::msleep(800);
    const QImage menu = stillShot(x.display(), *program.window);
    menu.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-bar-menu.png"));
    EXPECT_LT(matchingShare(menu, shot, 8), 0.99) << "a menu opened";
    // The menu opens with its corner at the pointer; "Delete bar" is its seventh row (before, after,
    // hide, repeat, time signature, copy, delete) under the close row and the count field.
    click(x.display(), *program.window, clickX + 70, clickY + 4 + 73 + 6 * 25);
    QThread::msleep(600);
    stillShot(x.display(), *program.window)
        .save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-bar-deleted.png"));
    EXPECT_EQ(saveAndReadChords(x.display(), song), (QStringList{"C", "Em", "F", "G", "Am", "Bb", "C7"}));
    key(x.display(), XK_z, true);
    QThread::msleep(500);
    EXPECT_EQ(saveAndReadChords(x.display(), song),
              (QStringList{"C", "Dm", "Em", "F", "G", "Am", "Bb", "C7"}));

    requestClose(x.display(), *program.window);
    ASSERT_TRUE(program.process.waitForFinished(30'000));
    EXPECT_EQ(program.process.exitCode(), 0);
}

// The keys a desktop layout makes awkward, as the keyboard sends them: ">" (Shift with the period key)
// and the third-level "≥" and "≤" move and size the bar marking that Delete then empties.
TEST(CorvantisProOnX11, TheMarkingKeysFromTheRealKeyboardMarkTheBarsDeleteEmpties) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    VirtualDisplay x;
    ASSERT_TRUE(x.start());
    QTemporaryDir dir;
    const QString song = writeChordSong(dir);
    Program program;
    ASSERT_TRUE(program.start(x, {song}));
    ASSERT_FALSE(settledShot(x.display(), *program.window).isNull());
    QThread::msleep(2'500);
    Display* d = x.display();
    // ">" marks the first bar, "≥" twice extends to the third, "≤" takes the third back.
    typeKeysym(d, XK_greater);
    typeKeysym(d, kGreaterThanEqual);
    typeKeysym(d, kGreaterThanEqual);
    typeKeysym(d, kLessThanEqual);
    stillShot(d, *program.window).save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-marking.png"));
    key(d, XK_Delete);
    QThread::msleep(400);
    EXPECT_EQ(saveAndReadChords(d, song), (QStringList{"", "", "Em", "F", "G", "Am", "Bb", "C7"}));

    requestClose(x.display(), *program.window);
    ASSERT_TRUE(program.process.waitForFinished(30'000));
    EXPECT_EQ(program.process.exitCode(), 0);
}

// Alt+H shows the harmony analysis of the opened song over the page and Alt+A the arrangement check;
// Escape closes each, and the unchanged song lets the window close without asking.
TEST(CorvantisProOnX11, AltHAndAltAShowTheAnalysisAndTheArrangementCheck) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    VirtualDisplay x;
    ASSERT_TRUE(x.start());
    QTemporaryDir dir;
    const QString song = dir.filePath(QStringLiteral("evening_song.cvt"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CV_TEST_DATA_DIR "/screens/evening_song.cvt"), song));
    Program program;
    ASSERT_TRUE(program.start(x, {song}));
    ASSERT_FALSE(settledShot(x.display(), *program.window).isNull());
    QThread::msleep(2'500);
    const QImage page = stillShot(x.display(), *program.window);

    const struct {
        KeySym letter;
        const char* shot;
    } dialogs[] = {{XK_h, "corvantis-pro-x11-harmony.png"}, {XK_a, "corvantis-pro-x11-arrangement.png"}};
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.shot);
        pressKey(x.display(), XK_Alt_L, true);
        pressKey(x.display(), d.letter, true);
        pressKey(x.display(), d.letter, false);
        pressKey(x.display(), XK_Alt_L, false);
        QThread::msleep(1'500);
        const QImage shown = stillShot(x.display(), *program.window);
        shown.save(QStringLiteral(CV_BUILD_DIR "/") + QLatin1String(d.shot));
        EXPECT_LT(matchingShare(shown, page, 12), 0.9) << "the dialog lies over the page";
        key(x.display(), XK_Escape);
        QThread::msleep(1'000);
        EXPECT_GE(matchingShare(stillShot(x.display(), *program.window), page, 12), 0.95)
            << "the dialog is gone";
    }

    // Nothing changed: the window closes without asking.
    requestClose(x.display(), *program.window);
    ASSERT_TRUE(program.process.waitForFinished(30'000)) << "an unchanged song lets the window close";
    EXPECT_EQ(program.process.exitCode(), 0);
}

// The song toolbar's text tool in the real program: a click on its button and then on the sheet puts a
// text there, typed and committed with Enter; Ctrl+S writes it into the song file.
TEST(CorvantisProOnX11, TheTextToolPlacesATextTypedOnTheSheet) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    VirtualDisplay x;
    ASSERT_TRUE(x.start());
    QTemporaryDir dir;
    const QString song = dir.filePath(QStringLiteral("evening_song.cvt"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CV_TEST_DATA_DIR "/screens/evening_song.cvt"), song));
    Program program;
    ASSERT_TRUE(program.start(x, {song}));
    ASSERT_FALSE(settledShot(x.display(), *program.window).isNull());
    QThread::msleep(2'500);
    const QImage page = stillShot(x.display(), *program.window);

    const std::optional<QPoint> textTool = lowestSongToolButton(page, kChromeTop);
    ASSERT_TRUE(textTool) << "the text button at the foot of the song toolbar";
    const std::optional<QPoint> paper = paperBelowTheLines(page, 700, kChromeTop);
    ASSERT_TRUE(paper) << "blank paper below the song's lines";
    click(x.display(), *program.window, textTool->x(), textTool->y());
    QThread::msleep(500);
    click(x.display(), *program.window, paper->x(), paper->y());
    QThread::msleep(1'000);
    typeText(x.display(), "intro");
    key(x.display(), XK_Return);
    QThread::msleep(1'000);
    const QImage typed = stillShot(x.display(), *program.window);
    typed.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-free-text.png"));
    EXPECT_LT(matchingShare(typed, page, 2), 0.9999) << "the text stands on the page";
    EXPECT_GE(matchingShare(typed, page, 12), 0.97) << "and nothing else changed much";

    key(x.display(), XK_s, true);
    QThread::msleep(2'000);
    QFile saved(song);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray json = saved.readAll();
    EXPECT_TRUE(json.contains("\"text\": \"intro\"")) << json.left(400).toStdString();
    requestClose(x.display(), *program.window);
    ASSERT_TRUE(program.process.waitForFinished(30'000));
    EXPECT_EQ(program.process.exitCode(), 0);
}

namespace {

// The marker's gold (0xD4A02A and its anti-aliased edges on light ground).
bool golden(QRgb p) {
    return qRed(p) > 180 && qGreen(p) > 130 && qGreen(p) < 190 && qBlue(p) < 90;
}

// The box of the golden pixels inside `area`; empty when there are none.
QRect goldenBox(const QImage& image, const QRect& area) {
    QRect box;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (golden(image.pixel(x, y))) box |= QRect(x, y, 1, 1);
    return box;
}

// The share of every second pixel of `picture` that the shot shows at `at` within `tolerance`.
double sampledShare(const QImage& shot, const QImage& picture, QPoint at, int tolerance) {
    qint64 same = 0, all = 0;
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width(); x += 2) {
            const QPoint s = at + QPoint(x, y);
            if (!shot.rect().contains(s)) return 0;
            const QRgb p = shot.pixel(s), q = picture.pixel(x, y);
            ++all;
            same += std::abs(qRed(p) - qRed(q)) <= tolerance &&
                    std::abs(qGreen(p) - qGreen(q)) <= tolerance &&
                    std::abs(qBlue(p) - qBlue(q)) <= tolerance;
        }
    return all ? double(same) / double(all) : 0;
}

// How well a help picture with the golden marker in it stands in `area` of the shot: the shot's
// golden blob gives the scale and place the browser drew it at, a small search around them the best
// agreement.
double helpPictureShare(const QImage& shot, const QRect& area, const QString& file) {
    const QImage picture = QImage(file).convertToFormat(QImage::Format_RGB32);
    const QRect own = goldenBox(picture, picture.rect());
    const QRect shown = goldenBox(shot, area);
    if (picture.isNull() || own.isEmpty() || shown.isEmpty()) return 0;
    const double guess = double(shown.height()) / own.height();
    double best = 0;
    for (double scale = guess * 0.92; scale <= guess * 1.08; scale += guess * 0.01) {
        const QImage scaled =
            picture.scaled(qRound(picture.width() * scale), qRound(picture.height() * scale),
                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QPointF ownCentre = QPointF(own.center()) * scale;
        const QPoint origin = (QPointF(shown.center()) - ownCentre).toPoint();
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx)
                best = std::max(best, sampledShare(shot, scaled, origin + QPoint(dx, dy), 28));
    }
    return best;
}

// A chord block's fill (a light blue-grey).
bool chordBlockFill(QRgb p) {
    return qBlue(p) - qRed(p) >= 14 && qRed(p) >= 160 && qRed(p) <= 235;
}

// The middle of the first bar's chord block below the window's chrome: the first row with a long
// run of the block's fill, then down that run's column to the block's lower edge.
std::optional<QPoint> firstChordBlock(const QImage& shot) {
    for (int y = kChromeTop + 20; y < shot.height(); ++y) {
        int run = 0;
        for (int x = 0; x < shot.width(); ++x) {
            run = chordBlockFill(shot.pixel(x, y)) ? run + 1 : 0;
            if (run < 120) continue;
            const int column = x - 60;
            int bottom = y;
            while (bottom + 1 < shot.height() && chordBlockFill(shot.pixel(column, bottom + 1)))
                ++bottom;
            if (bottom - y < 12) break;
            return QPoint(column, (y + bottom) / 2);
        }
    }
    return std::nullopt;
}

} // namespace

// "?" from the real keyboard turns help mode on: the golden marker stands at the sheet's corner and
// the toolbar still takes clicks. The marker dragged with the real pointer onto the first bar's
// chord row ends help mode and opens the help at the chord row's topic, whose picture shows.
TEST(CorvantisProOnX11, TheQuestionKeyAndADragOntoAChordRowOpenItsHelpTopic) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    VirtualDisplay x;
    ASSERT_TRUE(x.start());
    QTemporaryDir dir;
    const QString song = dir.filePath(QStringLiteral("evening_song.cvt"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CV_TEST_DATA_DIR "/screens/evening_song.cvt"), song));
    Program program;
    ASSERT_TRUE(program.start(x, {song}));
    Display* d = x.display();
    const Window w = *program.window;
    ASSERT_FALSE(settledShot(d, w).isNull());
    QThread::msleep(2'500);
    const QImage page = stillShot(d, w);
    page.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-help-page.png"));
    const std::optional<QPoint> chordRow = firstChordBlock(page);
    ASSERT_TRUE(chordRow) << "the first bar's chord block";
    // The keyboard follows the pointer: a click on the bare paper below the lines.
    const std::optional<QPoint> paper = paperBelowTheLines(page, 700, kChromeTop);
    ASSERT_TRUE(paper) << "blank paper below the song's lines";
    click(d, w, paper->x(), paper->y());
    QThread::msleep(400);
    // The sheet area's corner, beside the song toolbar.
    const QRect corner(0, kChromeTop, 320, 120);
    EXPECT_TRUE(goldenBox(page, corner).isEmpty());

    typeKeysym(d, XK_question);
    QThread::msleep(600);
    const QImage helpMode = stillShot(d, w);
    helpMode.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-help-mode.png"));
    const QRect marker = goldenBox(helpMode, corner);
    ASSERT_GE(marker.width(), 10) << "the golden marker at the sheet area's corner";

    // The Loop switch of the toolbar still works under the frames and leaves help mode on.
    const QRect loop(126, kMenuBar + 18, 34, 32);
    click(d, w, loop.center().x(), loop.center().y());
    QThread::msleep(600);
    const QImage looped = stillShot(d, w);
    EXPECT_NE(looped.copy(loop), helpMode.copy(loop)) << "the click switched the loop";
    EXPECT_EQ(goldenBox(looped, corner), marker) << "help mode stays on";
    click(d, w, loop.center().x(), loop.center().y());
    QThread::msleep(600);

    // The drag: pressed on the marker, moved in steps onto the chord row, let go there.
    const QPoint from = marker.center();
    const QPoint to = *chordRow;
    movePointer(d, w, from.x(), from.y());
    QThread::msleep(100);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XFlush(d);
    for (int i = 1; i <= 12; ++i) {
        QThread::msleep(40);
        movePointer(d, w, from.x() + (to.x() - from.x()) * i / 12, from.y() + (to.y() - from.y()) * i / 12);
    }
    QThread::msleep(500);
    grab(d, w).save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-help-drag.png"));
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
    QThread::msleep(1'000);
    const QImage topic = stillShot(d, w);
    topic.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-help-topic.png"));
    EXPECT_TRUE(goldenBox(topic, corner).isEmpty()) << "help mode ended with the drop";
    // The browser's right-hand pane shows the chord row's topic with its picture (0.94 of the picture's
    // pixels agree on this display).
    EXPECT_GT(helpPictureShare(topic, topic.rect(),
                               QStringLiteral(CV_TEST_DATA_DIR "/../../images/help/takt-zonen.png")),
              0.85);

    key(d, XK_Escape);
    QThread::msleep(1'000);
    EXPECT_GE(matchingShare(stillShot(d, w), page, 12), 0.95) << "the browser is gone";
    requestClose(d, w);
    ASSERT_TRUE(program.process.waitForFinished(30'000)) << "an unchanged song lets the window close";
    EXPECT_EQ(program.process.exitCode(), 0);
}

namespace {

// The centres of the menu bar's titles, left to right, found as runs of dark text pixels in the
// bar's middle rows (titles stand more than 8 px apart, letters less).
QList<int> menuTitleCentres(const QImage& shot) {
    QList<int> centres;
    std::optional<int> start;
    int last = 0;
    for (int x = 0; x < std::min(shot.width(), 420); ++x) {
        bool dark = false;
        for (int y = 5; y < 20 && !dark; ++y)
            dark = qGray(shot.pixel(x, y)) < 130;
        if (!dark) continue;
        if (start && x - last > 8) {
            centres << (*start + last) / 2;
            start.reset();
        }
        if (!start) start = x;
        last = x;
    }
    if (start) centres << (*start + last) / 2;
    return centres;
}

} // namespace

TEST(CorvantisProOnX11, TheTourFromTheHelpMenuWalksWithTheKeysAndTakesNoClickUnderItsVeil) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    VirtualDisplay x;
    ASSERT_TRUE(x.start());
    QTemporaryDir dir;
    const QString song = dir.filePath(QStringLiteral("evening_song.cvt"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CV_TEST_DATA_DIR "/screens/evening_song.cvt"), song));
    Program program;
    ASSERT_TRUE(program.start(x, {song}));
    Display* d = x.display();
    const Window w = *program.window;
    ASSERT_FALSE(settledShot(d, w).isNull());
    QThread::msleep(2'500);
    const QImage page = stillShot(d, w);

    // Help ▸ Tutorial: the fifth title of the menu bar, its second entry.
    const QList<int> titles = menuTitleCentres(page);
    ASSERT_GE(titles.size(), 5) << "File, Transposition, Bar, Tools, Help";
    click(d, w, titles[4], 12);
    QThread::msleep(600);
    keys(d, XK_Down, 1);
    key(d, XK_Return);
    ASSERT_TRUE(waitForChange(d, w, page, 20'000)) << "the tour's veil over the window";
    QThread::msleep(1'000); // past the fade-in
    const QImage welcome = stillShot(d, w);
    welcome.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-tour-welcome.png"));
    // The whole window lies under the veil: the sheet's white paper is darker everywhere.
    const QPoint paper(640, 700);
    EXPECT_LT(qGray(welcome.pixel(paper)), qGray(page.pixel(paper)) - 20) << "veiled";

    // Right to the transport step: the play button stands in the hole, but a real click on it
    // reaches nothing below the veil and playback does not start.
    key(d, XK_Right);
    QThread::msleep(800);
    const QImage transport = stillShot(d, w);
    transport.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-tour-transport.png"));
    EXPECT_EQ(transport.pixel(kPlayButton), page.pixel(kPlayButton))
        << "the play button shows clear in the hole";
    click(d, w, kPlayButton.x(), kPlayButton.y());
    QThread::msleep(1'500);
    const QImage afterClick = stillShot(d, w);
    EXPECT_GE(matchingShare(afterClick, transport, 4), 0.999) << "nothing under the veil reacted";

    // On to the Transposition menu step (the tenth) and back one step with Left: the same picture.
    keys(d, XK_Right, 7);
    QThread::msleep(800);
    const QImage barStep = stillShot(d, w);
    key(d, XK_Right);
    QThread::msleep(800);
    const QImage menuStep = stillShot(d, w);
    menuStep.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-tour-menu.png"));
    EXPECT_LT(matchingShare(menuStep, barStep, 12), 0.98) << "the menu's picture and the new card";
    key(d, XK_Left);
    QThread::msleep(800);
    EXPECT_GE(matchingShare(stillShot(d, w), barStep, 4), 0.999) << "Left shows the step before again";

    // Escape ends the tour: the window as it was.
    key(d, XK_Escape);
    QThread::msleep(1'000);
    EXPECT_GE(matchingShare(stillShot(d, w), page, 12), 0.99) << "the tour is gone";
    requestClose(d, w);
    ASSERT_TRUE(program.process.waitForFinished(30'000)) << "an unchanged song lets the window close";
    EXPECT_EQ(program.process.exitCode(), 0);
}

namespace {

// A setting of the program as its settings file holds it ("cv." and the field's name), once it
// reads `expected`; the last value read otherwise.
std::string settingOnDisk(const Program& program, const char* field, const std::string& expected = {}) {
    const QString path = program.home.filePath(QStringLiteral("config/Corvantis/Corvantis Pro.conf"));
    const QByteArray prefix = QByteArray("cv.") + field + '=';
    std::string value;
    QElapsedTimer clock;
    clock.start();
    do {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : f.readAll().split('\n'))
                if (line.startsWith(prefix)) value = line.mid(prefix.size()).trimmed().toStdString();
        }
        if (!expected.empty() && value == expected) break;
        QThread::msleep(100);
    } while (!expected.empty() && clock.elapsed() < 5'000);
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
    XChangeKeyboardMapping(d, code, 2, levels, 1);
    XSync(d, False);
    QThread::msleep(300); // the program reads the new mapping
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
    QThread::msleep(250);
}

} // namespace

// The note-entry keys as a musician's keyboard sends them, with the second note-input layout (values
// on 7 … 3): Shift with a digit arrives as the symbol above it ("%" on this server's US layout, "&"
// from a German key), the keypad digits with Num Lock on carry the keypad flag, and "#" is Shift+3,
// which the page's handler takes before the grid key of the same keys.
TEST(CorvantisProOnX11, ShiftDigitsKeypadDigitsAndTheHashKeyReachTheSheet) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    VirtualDisplay x;
    ASSERT_TRUE(x.start());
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
    ASSERT_FALSE(settledShot(d, w).isNull());
    QThread::msleep(2'500);
    const std::optional<FoundStaff> staff = firstStaff(stillShot(d, w));
    ASSERT_TRUE(staff) << "a five-line staff on the page";
    // Without a window manager nothing activates the window, and Qt matches shortcuts only in the
    // active window: a click on the bare paper under the staff activates it, as a desktop would.
    click(d, w, staff->left + 200, staff->middle + 300);
    QThread::msleep(400);

    // Shift+5 types "%": the grid of the quarter-note key, one step per beat.
    typeKeysym(d, XK_percent);
    EXPECT_EQ(settingOnDisk(program, "subdivisionsPerBeat", "1"), "1");
    // A German keyboard's Shift+6 types "&": the grid of the half-note key.
    shiftedKey(d, layoutKey(d, XK_6, XK_ampersand));
    EXPECT_EQ(settingOnDisk(program, "subdivisionsPerBeat", "0.5"), "0.5");
    // Num Lock on, keypad 4 and 6: an eighth (the grid back to two per beat), then a half note.
    key(d, XK_Num_Lock);
    QThread::msleep(250);
    key(d, XK_KP_4);
    EXPECT_EQ(settingOnDisk(program, "activeNoteValue", "0.5"), "0.5");
    EXPECT_EQ(settingOnDisk(program, "subdivisionsPerBeat", "2"), "2");
    QThread::msleep(250);
    key(d, XK_KP_6);
    EXPECT_EQ(settingOnDisk(program, "activeNoteValue", "2"), "2");

    // K opens the compass on the song's C; "#" (Shift+3) sharpens it and leaves the grid alone.
    key(d, XK_k);
    QThread::msleep(400);
    typeKeysym(d, XK_numbersign);
    QThread::msleep(400);
    stillShot(d, w).save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-sharp.png"));
    EXPECT_EQ(settingOnDisk(program, "subdivisionsPerBeat"), "2");
    key(d, XK_Escape);
    QThread::msleep(300);
    const QDateTime before = QFileInfo(song).lastModified();
    QThread::msleep(1'100); // a new modification time
    key(d, XK_s, true);
    QElapsedTimer clock;
    clock.start();
    QJsonObject note;
    while (clock.elapsed() < 10'000 && note.isEmpty()) {
        QThread::msleep(200);
        QFile f(song);
        if (QFileInfo(song).lastModified() == before || !f.open(QIODevice::ReadOnly)) continue;
        note = QJsonDocument::fromJson(f.readAll())
                   .object()[QStringLiteral("song")]
                   .toObject()[QStringLiteral("bars")]
                   .toArray()
                   .at(0)
                   .toObject()[QStringLiteral("notes")]
                   .toArray()
                   .at(0)
                   .toObject();
    }
    EXPECT_EQ(note[QStringLiteral("pitchMidi")].toInt(), 73) << "C sharp";
    EXPECT_EQ(note[QStringLiteral("forcedAcc")].toInt(), 1);

    requestClose(d, w);
    ASSERT_TRUE(program.process.waitForFinished(30'000)) << "a saved song closes at once";
    EXPECT_EQ(program.process.exitCode(), 0);
}

// The toolbar's PDF button in the real program: its save dialog takes a typed path, and the file
// written there is the PDF of the song: A4 pages, the first with the song's lines drawn under its
// title block, the following ones headed by the title and composer as text, each with its footer.
TEST(CorvantisProOnX11, ThePdfButtonWritesThePdfOfTheSongWhereTheSaveDialogSays) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    ASSERT_FALSE(pdfinfo.isEmpty() || pdftotext.isEmpty())
        << "poppler-utils are installed by scripts/setup.sh";
    VirtualDisplay x;
    ASSERT_TRUE(x.start());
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
    ASSERT_FALSE(settledShot(d, w).isNull());
    QThread::msleep(2'500);

    click(d, w, kPdfButton.x(), kPdfButton.y());
    const std::optional<Window> dialog = waitForOtherWindow(d, w, 30'000);
    ASSERT_TRUE(dialog) << "the save dialog";
    QThread::msleep(800);
    const QString pdf = dir + QStringLiteral("/Night Train 2.pdf");
    key(d, XK_a, true);
    typeAny(d, pdf);
    QThread::msleep(300);
    grab(d, *dialog).save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-pdf-dialog.png"));
    key(d, XK_Return);
    ASSERT_TRUE(waitForFile(pdf, 60'000)) << "the PDF is written";
    QThread::msleep(1'000);
    stillShot(d, w).save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-pdf-written.png"));
    const QString kept = QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-toolbar.pdf");
    QFile::remove(kept);
    QFile::copy(pdf, kept); // to be looked at

    QFile written(pdf);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.read(5).startsWith("%PDF-"));
    const auto run = [](const QString& tool, const QStringList& args) {
        QProcess p;
        p.start(tool, args);
        EXPECT_TRUE(p.waitForFinished(30'000));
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
    ASSERT_TRUE(program.process.waitForFinished(30'000));
    EXPECT_EQ(program.process.exitCode(), 0);
    QDir(dir).removeRecursively();
}

namespace {

// The panel of the question over the window: the box of the colour found at the window's centre
// (the veil darkens everything else).
QRect questionPanel(const QImage& shot) {
    const QRgb panel = shot.pixel(shot.width() / 2, shot.height() / 2);
    QRect box;
    for (int y = 40; y < shot.height() - 20; ++y)
        for (int x = 150; x < shot.width() - 150; ++x)
            if (shot.pixel(x, y) == panel) box |= QRect(x, y, 1, 1);
    return box;
}

// The y of each horizontal line drawn across the panel's content (the borders of its rows and tiles),
// from the top: rows where the panel's colour is broken near both content edges and in the middle.
QList<int> linesAcross(const QImage& shot, const QRect& panel) {
    const QRgb bg = shot.pixel(panel.center());
    const int xs[] = {panel.left() + 28, panel.center().x(), panel.right() - 28};
    QList<int> lines;
    for (int y = panel.top() + 4; y < panel.bottom() - 4; ++y) {
        bool across = true;
        for (int x : xs)
            across = across && shot.pixel(x, y) != bg;
        if (across && (lines.isEmpty() || lines.last() < y - 1)) lines << y;
    }
    return lines;
}

// A click into the middle of the `index`-th framed row of the question (row borders come in pairs).
bool clickRow(Display* d, Window w, const QImage& shot, int index) {
    const QRect panel = questionPanel(shot);
    const QList<int> lines = linesAcross(shot, panel);
    if (panel.width() < 200 || lines.size() < 2 * (index + 1)) return false;
    click(d, w, panel.left() + 60, (lines[2 * index] + lines[2 * index + 1]) / 2);
    return true;
}

// The window once a question with at least `lines` lines across its panel lies over it and differs
// from `other`; a null picture when none came within `ms`.
QImage waitForQuestion(Display* d, Window w, int lines, const QImage& other, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QThread::msleep(300);
        const QImage shot = grab(d, w).convertToFormat(QImage::Format_RGB32);
        if (!other.isNull() && matchingShare(shot, other, 12) > 0.9) continue;
        const QRect panel = questionPanel(shot);
        // A question's panel, not the page or the splash's card (both far wider).
        if (panel.width() < 200 || panel.width() > 700 || linesAcross(shot, panel).size() < lines) continue;
        QThread::msleep(300); // the question's own first frames
        return grab(d, w).convertToFormat(QImage::Format_RGB32);
    }
    return {};
}

QString preference(const Program& program, const char* key) {
    return QSettings(program.preferencesFile(), QSettings::IniFormat).value(QLatin1String(key)).toString();
}

} // namespace

// The very first start with empty preferences: the language question over the splash, then the
// start-view question in the language chosen, the factory preset in the first tab with the question
// for its title, the title typed there saved as the song's file, and then the tour. Each screen is
// kept.
TEST(CorvantisProOnX11, TheFirstStartAsksLanguageViewAndTitleOneAfterTheOther) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    VirtualDisplay x;
    ASSERT_TRUE(x.start());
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
    const QImage language = waitForQuestion(d, w, 8, {}, 20'000);
    ASSERT_FALSE(language.isNull()) << "the language question";
    language.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-first-1-language.png"));
    const QList<int> rows = linesAcross(language, questionPanel(language));
    ASSERT_EQ(rows.size(), 8) << "four language rows";
    ASSERT_TRUE(clickRow(d, w, language, 1)) << "English";
    movePointer(d, w, 5, 5);

    // After the splash: the start view, in English now.
    const QImage view = waitForQuestion(d, w, 6, language, 20'000);
    ASSERT_FALSE(view.isNull()) << "the start-view question";
    view.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-first-2-start-view.png"));
    EXPECT_LT(matchingShare(view, language, 12), 0.9) << "another question";
    EXPECT_GE(linesAcross(view, questionPanel(view)).size(), 6) << "three tiles";
    EXPECT_EQ(preference(program, "cv.language"), QStringLiteral("en"));
    EXPECT_EQ(preference(program, "cv.languagePrompted"), QStringLiteral("true"));
    ASSERT_TRUE(clickRow(d, w, view, 0)) << "Chord chart";
    movePointer(d, w, 5, 5);

    // The factory preset's song in the first tab, and the question for its title.
    ASSERT_TRUE(waitForChange(d, w, view, 20'000)) << "the title question";
    QThread::msleep(800);
    const QImage title = stillShot(d, w);
    title.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-first-3-title.png"));
    EXPECT_LT(matchingShare(title, view, 12), 0.9) << "the title question followed";
    EXPECT_TRUE(
        QFileInfo::exists(program.documentsDir() + QStringLiteral("/Corvantis Projects/Presets/default.cvt")))
        << "the factory preset was copied into the presets folder";
    EXPECT_EQ(preference(program, "cv.globalModus"), QStringLiteral("modeA")) << "the chart view applied";
    typeText(d, "morning song");
    key(d, XK_Return);
    const QString named = dir + QStringLiteral("/morning.cvt");
    ASSERT_TRUE(answerFileDialog(d, w, named)) << "the save dialog of the named song";
    ASSERT_TRUE(waitForFile(named, 20'000));
    QFile saved(named);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QJsonObject song =
        QJsonDocument::fromJson(saved.readAll()).object()[QStringLiteral("song")].toObject();
    EXPECT_EQ(song[QStringLiteral("title")].toString(), QStringLiteral("morning song"));
    EXPECT_EQ(song[QStringLiteral("bars")].toArray().size(), 8) << "the factory preset's bars";

    // A second later the tour starts over the named song.
    const QImage tour = waitForQuestion(d, w, 0, {}, 15'000);
    ASSERT_FALSE(tour.isNull()) << "the tour's card";
    tour.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-first-4-tour.png"));
    requestClose(d, w);
    ASSERT_TRUE(program.process.waitForFinished(30'000)) << "a saved song lets the window close";
    EXPECT_EQ(program.process.exitCode(), 0);
    QDir(dir).removeRecursively();
}

// Unsaved work, a backup a minute later, the program killed; the next start offers to restore it, and
// the restored song is the unsaved work of its file, which Ctrl+S then writes.
TEST(CorvantisProOnX11, AfterACrashTheNextStartRestoresTheUnsavedWork) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    VirtualDisplay x;
    ASSERT_TRUE(x.start());
    Display* d = x.display();
    QTemporaryDir dir;
    const QString song = dir.filePath(QStringLiteral("evening_song.cvt"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CV_TEST_DATA_DIR "/screens/evening_song.cvt"), song));
    QFile::setPermissions(song, QFile::ReadOwner | QFile::WriteOwner);
    Program program;
    program.preferences[QStringLiteral("cv.zwischenspeicherMinuten")] = 1;
    ASSERT_TRUE(program.start(x, {song}));
    ASSERT_FALSE(settledShot(d, *program.window).isNull());
    QThread::msleep(2'500);
    // The line's "−": its last bar goes down to the next line; the song is unsaved now.
    const std::optional<QPoint> minus = lineMinusButton(stillShot(d, *program.window), kChromeTop);
    ASSERT_TRUE(minus) << "the first line's \"−\" button";
    click(d, *program.window, minus->x(), minus->y());
    QThread::msleep(1'500);
    const QImage edited = stillShot(d, *program.window);
    edited.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-crash-1-edited.png"));

    // The backup of the minute.
    QString backup;
    QElapsedTimer clock;
    clock.start();
    while (backup.isEmpty() && clock.elapsed() < 90'000) {
        QThread::msleep(500);
        const QStringList files = QDir(program.backupDir()).entryList({QStringLiteral("*.cvt")}, QDir::Files);
        if (!files.isEmpty()) backup = QDir(program.backupDir()).filePath(files.first());
    }
    ASSERT_FALSE(backup.isEmpty()) << "a backup within the minute";
    QThread::msleep(500);
    QFile backupFile(backup);
    ASSERT_TRUE(backupFile.open(QIODevice::ReadOnly));
    const QJsonObject unsaved =
        QJsonDocument::fromJson(backupFile.readAll()).object()[QStringLiteral("song")].toObject();
    backupFile.close();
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

    // The next start: the restore question once the splash is gone.
    ASSERT_TRUE(program.start(x, {}));
    const Window w = *program.window;
    movePointer(d, w, 5, 5);
    ASSERT_FALSE(settledShot(d, w).isNull()) << "the splash has gone";
    const QImage asked = waitForQuestion(d, w, 0, {}, 30'000);
    ASSERT_FALSE(asked.isNull());
    asked.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-crash-2-restore-question.png"));
    const QRect panel = questionPanel(asked);
    ASSERT_GT(panel.width(), 300) << "the restore question";
    // "Wiederherstellen", the right one of the two buttons at the panel's foot.
    click(d, w, panel.right() - 20 - 40, panel.bottom() - 20 - 14);
    QThread::msleep(2'500);
    const QImage restored = stillShot(d, w);
    restored.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11-crash-3-restored.png"));
    EXPECT_LT(matchingShare(restored, asked, 12), 0.9) << "the question is gone";
    EXPECT_GE(
        matchingShare(restored.copy(0, kChromeTop, 1280, 500), edited.copy(0, kChromeTop, 1280, 500), 12),
        0.97)
        << "the page shows the unsaved work again";

    // The restored song belongs to its file: Ctrl+S writes the work there.
    pressKey(d, XK_Control_L, true);
    pressKey(d, XK_s, true);
    pressKey(d, XK_s, false);
    pressKey(d, XK_Control_L, false);
    QJsonObject written;
    clock.restart();
    while (clock.elapsed() < 10'000 && written != unsaved) {
        QThread::msleep(200);
        QFile f(song);
        if (f.open(QIODevice::ReadOnly))
            written = QJsonDocument::fromJson(f.readAll()).object()[QStringLiteral("song")].toObject();
    }
    EXPECT_EQ(written, unsaved) << "the file now holds the work that was lost with the crash";
    requestClose(d, w);
    ASSERT_TRUE(program.process.waitForFinished(30'000));
    EXPECT_EQ(program.process.exitCode(), 0);
    EXPECT_TRUE(QDir(program.backupDir()).entryList({QStringLiteral("*.cvt")}, QDir::Files).isEmpty())
        << "saved and closed: nothing is offered again at the next start";
}
