#pragma once
// The real program on a private X display of its own, for the program tests: the display server, the
// program started in a home of its own, what it writes to standard error, real input through the
// server's input devices, and waits that end when what a step expects is there (a window, a report,
// a picture, a file), each up to a deadline.

#include "support/image_compare.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVariant>
#include <cstdio>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace cv::x11test {

using cv::test::picturesMatch;

inline constexpr const char* kTitle = "Corvantis Pro";

// The longest a step may take before it counts as failed. A wait ends as soon as what it waits for is
// there, so the bound costs nothing when a step works; on a machine busy with the whole suite the
// sanitized program may take tens of seconds for a start, a save or a dialog.
inline constexpr int kStepMs = 90'000;

// An Xvfb server on a display number it picks itself, and this process's connection to it.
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

    // The input devices as a fresh server has them, for the next test on the same server: no button
    // or key held (a failed step may leave one down), no lock key on, the pointer in the screen's
    // middle (where the reference pictures were taken).
    void resetInput() {
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int buttons = 0;
        XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rootX, &rootY, &x, &y, &buttons);
        const unsigned int masks[] = {Button1Mask, Button2Mask, Button3Mask};
        for (unsigned int b = 0; b < 3; ++b)
            if (buttons & masks[b]) XTestFakeButtonEvent(display_, b + 1, False, CurrentTime);
        char keys[32] = {};
        XQueryKeymap(display_, keys);
        for (int code = 0; code < 256; ++code)
            if (keys[code / 8] & (1 << (code % 8)))
                XTestFakeKeyEvent(display_, static_cast<unsigned>(code), False, CurrentTime);
        XkbLockModifiers(display_, XkbUseCoreKbd, LockMask | Mod2Mask, 0);
        const Screen* screen = DefaultScreenOfDisplay(display_);
        XTestFakeMotionEvent(display_, -1, screen->width / 2, screen->height / 2, CurrentTime);
        XSync(display_, False);
    }

  private:
    QProcess server_;
    QString name_;
    Display* display_ = nullptr;
};

inline std::optional<Window> findViewableWindow(Display* d, const char* title) {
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

inline QImage grab(Display* d, Window w) {
    XWindowAttributes a;
    XGetWindowAttributes(d, w, &a);
    XImage* x = XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                          AllPlanes, ZPixmap);
    if (!x) return {};
    QImage image(a.width, a.height, QImage::Format_RGB32);
    // The server's 24-bit visual keeps a pixel in 32 bits as 0x00RRGGBB, as Format_RGB32 does: rows are
    // copied whole (a shot is taken every tenth of a second while a step waits; one call per pixel cost
    // more than the program's own frame).
    const bool sameLayout = x->bits_per_pixel == 32 && x->red_mask == 0xFF0000 && x->green_mask == 0xFF00 &&
                            x->blue_mask == 0xFF && x->byte_order == LSBFirst;
    for (int y = 0; y < a.height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        if (sameLayout) {
            std::memcpy(row, x->data + qsizetype(y) * x->bytes_per_line, size_t(a.width) * 4);
            for (int x0 = 0; x0 < a.width; ++x0)
                row[x0] |= 0xFF000000u;
        } else {
            for (int x0 = 0; x0 < a.width; ++x0)
                row[x0] = static_cast<QRgb>(XGetPixel(x, x0, y)) | 0xFF000000u;
        }
    }
    XDestroyImage(x);
    return image;
}

inline void requestClose(Display* d, Window w) {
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
inline void click(Display* d, Window w, int x, int y) {
    Window child = 0;
    int rootX = 0, rootY = 0;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(d, -1, rootX, rootY, CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, 50);
    XFlush(d);
}

// The pointer moved to a point of the window without a click.
inline void movePointer(Display* d, Window w, int x, int y) {
    Window child = 0;
    int rootX = 0, rootY = 0;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(d, -1, rootX, rootY, CurrentTime);
    XFlush(d);
}

// Real key presses through the server's input devices: `keysym` with Control held when asked.
inline void key(Display* d, KeySym keysym, bool control = false) {
    const KeyCode ctrl = XKeysymToKeycode(d, XK_Control_L);
    const KeyCode code = XKeysymToKeycode(d, keysym);
    if (control) XTestFakeKeyEvent(d, ctrl, True, CurrentTime);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, 20);
    if (control) XTestFakeKeyEvent(d, ctrl, False, 20);
    XFlush(d);
}

// Lower-case letters and blanks, typed key by key.
inline void typeText(Display* d, const char* text) {
    for (const char* c = text; *c; ++c) {
        const char name[2] = {*c, 0};
        key(d, *c == ' ' ? XK_space : XStringToKeysym(name));
    }
}

// Lower-case letters and digits with no pause between the keys nor before the first, as a fast typist
// (or `xdotool type --delay 0`) sends them.
inline void typeAtOnce(Display* d, const char* text) {
    for (const char* c = text; *c; ++c) {
        const char name[2] = {*c, 0};
        const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(name));
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
    }
    XFlush(d);
}

// Preferences under which the program starts without a question: the language was chosen before,
// the view stays, the first tab keeps its empty song, no title question, no tour.
inline QMap<QString, QVariant> quietPreferences() {
    return {{QStringLiteral("cv.languagePrompted"), true},
            {QStringLiteral("cv.startView"), QStringLiteral("lastUsed")},
            {QStringLiteral("cv.startupMode"), QStringLiteral("emptySheet")},
            {QStringLiteral("cv.askTitleOnNewSong"), false},
            {QStringLiteral("cv.tutorialAtStart"), false}};
}

// The program on the display, with its own preferences and folders in a home of its own. Its standard
// error is read (and passed on to ours) for the start-up report that says when the page is visible to
// the user.
struct Program {
    QTemporaryDir home;
    QProcess process;
    std::optional<Window> window;
    QByteArray errors;
    // What the preferences hold at the first start; empty: the program's very first start.
    QMap<QString, QVariant> preferences = quietPreferences();
    // The program of the build tree, unless an installed one is started.
    QString executable = QStringLiteral(CV_BUILD_DIR "/runner/corvantis-pro");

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
        errors.clear();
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
        env.insert(QStringLiteral("CV_FRAME_REPORT"), QStringLiteral("1"));
        // The system's D-Bus library, which Qt's X11 platform loads, keeps a buffer at exit; our own
        // allocations stay checked.
        env.insert(QStringLiteral("LSAN_OPTIONS"),
                   QStringLiteral("suppressions=" CV_TEST_DATA_DIR "/sanitizers/x11_platform.supp"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        process.setReadChannel(QProcess::StandardError);
        process.start(executable, args);
        if (!process.waitForStarted(10'000)) return false;
        QElapsedTimer clock;
        clock.start();
        while (!window && clock.elapsed() < kStepMs && process.state() == QProcess::Running) {
            pump(100);
            window = findViewableWindow(x.display(), kTitle);
        }
        return window.has_value();
    }

    // Waits up to `ms` for the program to write to standard error, keeps what it wrote and passes it
    // on; also the pause between two looks at the screen, so the pipe never fills.
    void pump(int ms) {
        if (process.state() == QProcess::Running) process.waitForReadyRead(ms);
        const QByteArray text = process.readAllStandardError();
        if (!text.isEmpty()) {
            std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
            errors += text;
        }
    }

    // Whether the program reported "[FrameReport] <what>" within `ms`.
    bool waitForReport(const char* what, int ms = kStepMs) {
        const QByteArray line = QByteArray("[FrameReport] ") + what + ' ';
        QElapsedTimer clock;
        clock.start();
        while (!errors.contains(line) && clock.elapsed() < ms && process.state() == QProcess::Running)
            pump(200);
        return errors.contains(line);
    }

    QImage shot(Display* d) { return grab(d, *window).convertToFormat(QImage::Format_RGB32); }

    // The first picture that `done` accepts, looked at every tenth of a second for up to `ms`; the
    // last picture seen (and `ok` false) when none was accepted in time.
    QImage waitForPicture(Display* d, const std::function<bool(const QImage&)>& done, bool* ok = nullptr,
                          int ms = kStepMs) {
        QElapsedTimer clock;
        clock.start();
        QImage last;
        while (true) {
            last = shot(d);
            if (!last.isNull() && done(last)) {
                if (ok) *ok = true;
                return last;
            }
            if (clock.elapsed() > ms) break;
            pump(100);
        }
        if (ok) *ok = false;
        return last;
    }

    // The picture once the same picture has been seen for `quiet` ms, within `ms`.
    QImage stillShot(Display* d, int quiet = 400, int ms = kStepMs) {
        return stillShotOf(d, *window, quiet, ms);
    }

    // The same for another window of the program (a file dialog).
    QImage stillShotOf(Display* d, Window w, int quiet = 400, int ms = kStepMs) {
        const auto take = [&] { return grab(d, w).convertToFormat(QImage::Format_RGB32); };
        QElapsedTimer clock, same;
        clock.start();
        same.start();
        QImage previous = take();
        while (clock.elapsed() < ms) {
            pump(100);
            const QImage now = take();
            if (now != previous) {
                previous = now;
                same.restart();
            } else if (same.elapsed() >= quiet) {
                break;
            }
        }
        return previous;
    }

    // Whether `done` holds within `ms`, asked every tenth of a second.
    bool waitFor(const std::function<bool()>& done, int ms = kStepMs) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms)
            pump(100);
        return done();
    }

    // The settled picture once it no longer shows `before`.
    QImage changedFrom(Display* d, const QImage& before, bool* ok) {
        waitForPicture(
            d, [&](const QImage& s) { return !picturesMatch(s, before); }, ok);
        return stillShot(d);
    }
};

inline QImage reference(const char* name) {
    return QImage(QStringLiteral(CV_TEST_DATA_DIR "/screens/") + QLatin1String(name))
        .convertToFormat(QImage::Format_RGB32);
}

// The settled picture once the page is visible to the user (the splash has gone).
inline QImage pageShot(Display* d, Program& program) {
    EXPECT_TRUE(program.waitForReport("page-visible")) << "the program reports the visible page";
    return program.stillShot(d);
}

// The settled picture once the song of the command line is on the page: the program shows its empty
// first song while it opens the file, and on a busy machine it may still do so after the splash.
inline QImage songShot(Display* d, Program& program) {
    pageShot(d, program);
    bool opened = false;
    program.waitForPicture(
        d, [](const QImage& s) { return !picturesMatch(s, reference("shell_first_start.png")); }, &opened);
    EXPECT_TRUE(opened) << "the song of the command line replaced the empty first song";
    return program.stillShot(d);
}

// The loudest 16-bit sample of a raw file from byte `from` on.
inline int peakFrom(const QString& path, qint64 from) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(from & ~qint64(1))) return -1;
    const QByteArray data = f.readAll();
    int peak = 0;
    for (qsizetype i = 0; i + 1 < data.size(); i += 2)
        peak = std::max(peak, std::abs(int(qint16(quint8(data[i]) | (quint8(data[i + 1]) << 8)))));
    return peak;
}

// A real key of the keyboard, pressed or released through the server's input devices.
inline void pressKey(Display* d, KeySym sym, bool down) {
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), down ? True : False, CurrentTime);
    XFlush(d);
}

// The first bar's staff in a shot, found by its five evenly spaced grey lines: the x where its lines

// Any printable ASCII character, typed with Shift where the US layout needs it.
inline void typeAny(Display* d, const QString& text) {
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
    }
}

// The file's contents once `done` accepts them, within `ms`; empty when they never did.
inline QByteArray waitForFileContents(Program& program, const QString& path,
                                      const std::function<bool(const QByteArray&)>& done, int ms = kStepMs) {
    QByteArray contents;
    program.waitFor(
        [&] {
            QFile f(path);
            contents = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            return done(contents);
        },
        ms);
    return done(contents) ? contents : QByteArray();
}

// Whether `w` says it is a dialog window (Qt says so for every QDialog).
inline bool isDialogWindow(Display* d, Window w) {
    const Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    const Atom dialog = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool is = false;
    if (XGetWindowProperty(d, w, type, 0, 16, False, XA_ATOM, &actual, &format, &count, &after, &data) ==
            Success &&
        data && actual == XA_ATOM && format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count && !is; ++i)
            is = atoms[i] == dialog;
    }
    if (data) XFree(data);
    return is;
}

// A viewable dialog window of the program (a file dialog), once it shows. Tooltips and popup menus
// are override-redirect windows and other top-level windows no dialogs: never taken for it, even when
// one shows meanwhile.
inline std::optional<Window> waitForDialogWindow(Display* d, Program& program, int ms = kStepMs) {
    std::optional<Window> found;
    program.waitFor(
        [&] {
            Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (XQueryTree(d, root, &root, &parent, &children, &count)) {
                for (unsigned int i = 0; i < count && !found; ++i) {
                    XWindowAttributes a;
                    char* name = nullptr;
                    if (children[i] != *program.window && XFetchName(d, children[i], &name) && name &&
                        *name && XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
                        !a.override_redirect && isDialogWindow(d, children[i]))
                        found = children[i];
                    if (name) XFree(name);
                }
            }
            if (children) XFree(children);
            return found.has_value();
        },
        ms);
    return found;
}

// Whether the keyboard's focus is `w` or a window inside it.
inline bool holdsInputFocus(Display* d, Window w) {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    while (focus != None && focus != PointerRoot) {
        if (focus == w) return true;
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d, focus, &root, &parent, &children, &count)) return false;
        if (children) XFree(children);
        if (parent == root) return false;
        focus = parent;
    }
    return false;
}

// A file dialog of the program answered with a full path typed into its name field: once the dialog
// shows, holds the keyboard and has settled, and Return once the field shows the path.
inline bool answerFileDialog(Display* d, Program& program, const QString& path) {
    const std::optional<Window> dialog = waitForDialogWindow(d, program);
    if (!dialog) return false;
    // Keys typed before the dialog holds the keyboard go to the window that held it (the sheet takes
    // letters as tools), and the dialog's own first paint then passed for the typed path.
    if (!program.waitFor([&] { return holdsInputFocus(d, *dialog); })) return false;
    const QImage shown = program.stillShotOf(d, *dialog);
    key(d, XK_a, true);
    typeAny(d, path);
    const bool typed = program.waitFor(
        [&] { return !picturesMatch(grab(d, *dialog).convertToFormat(QImage::Format_RGB32), shown); });
    program.stillShotOf(d, *dialog);
    key(d, XK_Return);
    return typed;
}

// A real right click at a point of the window.
inline void rightClick(Display* d, Window w, int x, int y) {
    movePointer(d, w, x, y);
    XTestFakeButtonEvent(d, 3, True, CurrentTime);
    XTestFakeButtonEvent(d, 3, False, 50);
    XFlush(d);
}

// A keysym typed as the keyboard makes it: with Shift when it lies on the key's shifted level; a
// symbol no key carries ("≥", "≤") is first put on a spare key, as a layout with a third level would.
// The server tells every client of the new mapping before it delivers the key.
inline void typeKeysym(Display* d, KeySym sym) {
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
    }
    const bool shifted = XkbKeycodeToKeysym(d, code, 0, 0) != sym && XkbKeycodeToKeysym(d, code, 0, 1) == sym;
    const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
    if (shifted) XTestFakeKeyEvent(d, shift, True, CurrentTime);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, 20);
    if (shifted) XTestFakeKeyEvent(d, shift, False, 20);
    XFlush(d);
}

} // namespace cv::x11test
