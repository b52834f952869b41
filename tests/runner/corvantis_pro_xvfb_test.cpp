// Runs the real program on a private virtual X display: its window appears, the splash gives way to
// the shell, the picture matches the reference within a tolerance, and closing the window through
// the window manager's close request ends the program with status 0.

#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <optional>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

const char* const kTitle = "Corvantis Pro";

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

// The share of pixels whose channels all lie within `tolerance` of the reference.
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

} // namespace

TEST(CorvantisProOnX11, StartsShowsTheShellAndClosesCleanly) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    VirtualDisplay x;
    ASSERT_TRUE(x.start()) << "Xvfb is installed by scripts/setup.sh";
    QTemporaryDir home;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.name());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    // The system's D-Bus library, which Qt's X11 platform loads, keeps a buffer at exit; our own
    // allocations stay checked.
    env.insert(QStringLiteral("LSAN_OPTIONS"),
               QStringLiteral("suppressions=" CV_TEST_DATA_DIR "/sanitizers/x11_platform.supp"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(CV_BUILD_DIR "/runner/corvantis-pro"), {});
    ASSERT_TRUE(program.waitForStarted(10'000));

    std::optional<Window> window;
    QElapsedTimer clock;
    clock.start();
    while (!window && clock.elapsed() < 30'000 && program.state() == QProcess::Running) {
        QThread::msleep(100);
        window = findViewableWindow(x.display(), kTitle);
    }
    ASSERT_TRUE(window) << "the main window appears, titled " << kTitle;

    // The splash covers everything for 3 s (more while the SoundFont loads) and fades in 450 ms;
    // then the status bar shows below the workspace and the picture stays still.
    QImage shot, previous;
    clock.restart();
    while (clock.elapsed() < 60'000) {
        QThread::msleep(500);
        shot = grab(x.display(), *window);
        ASSERT_FALSE(shot.isNull());
        const bool frameShown = shot.pixel(2, shot.height() - 10) != shot.pixel(2, shot.height() / 2);
        if (frameShown && shot == previous) break;
        previous = shot;
    }
    shot.save(QStringLiteral(CV_BUILD_DIR "/corvantis-pro-x11.png"));
    EXPECT_EQ(shot.size(), QSize(1280, 820));
    const QImage reference(QStringLiteral(CV_TEST_DATA_DIR "/screens/shell_first_start.png"));
    ASSERT_FALSE(reference.isNull());
    // Text is antialiased by the font engine; everything else matches closely.
    EXPECT_GE(matchingShare(shot.convertToFormat(QImage::Format_RGB32),
                            reference.convertToFormat(QImage::Format_RGB32), 12),
              0.995);

    requestClose(x.display(), *window);
    ASSERT_TRUE(program.waitForFinished(30'000)) << "a clean song lets the window close";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}
