/*
 * Watches paint events through a filter on the whole application and prints each start-up
 * milestone once. A flag is set when its condition first holds, while the printing is queued to
 * the event loop. The filter consumes no event and removes itself once the three flags are set.
 */
#include "runner/frame_report.h"

#include <QApplication>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPointer>
#include <QRegularExpression>
#include <QWidget>
#include <cstdio>

namespace cv {

namespace {

// Takes the number from the VmRSS line, so "VmRSS:   51200 kB" gives 51200; -1 means the file or
// the line could not be read.
long residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    static const QRegularExpression rss(QStringLiteral("VmRSS:\\s*(\\d+)"));
    const QRegularExpressionMatch m = rss.match(QString::fromLatin1(status.readAll()));
    return m.hasMatch() ? m.captured(1).toLong() : -1;
}

void report(const char* what) {
    std::fprintf(stderr, "[FrameReport] %s rss-kb=%ld\n", what, residentKb());
    std::fflush(stderr);
}

class FrameReport : public QObject {
  public:
    // The window is the parent and so deletes the filter with itself.
    explicit FrameReport(QWidget* window) : QObject(window), window_(window) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        // Dialogs and menus are windows of their own, so their paints do not count.
        if (!window_ || widget->window() != window_) return false;
        // Reported once the paint that is running now has ended.
        if (!firstFrame_) {
            firstFrame_ = true;
            QMetaObject::invokeMethod(
                this, [] { report("first-frame"); }, Qt::QueuedConnection);
        }
        // A graphics view paints on its viewport, a child widget, so the view is looked up as the
        // painted widget's parent. An empty scene is not yet a sheet.
        auto* view = qobject_cast<QGraphicsView*>(widget->parentWidget());
        const bool sheet =
            view && view->viewport() == widget && view->scene() && !view->scene()->items().isEmpty();
        // With no splash screen, one paint can set several flags; the queued lines still print in
        // this order.
        if (sheet && !sheetFrame_) {
            sheetFrame_ = true;
            QMetaObject::invokeMethod(
                this, [] { report("sheet-frame"); }, Qt::QueuedConnection);
        }
        // The splash screen is a child of the window (named by the library) until it has faded out.
        if (sheet && !pageVisible_ && !window_->findChild<QWidget*>(QStringLiteral("SplashScreen"))) {
            pageVisible_ = true;
            QMetaObject::invokeMethod(
                this, [] { report("page-visible"); }, Qt::QueuedConnection);
        }
        if (firstFrame_ && sheetFrame_ && pageVisible_) qApp->removeEventFilter(this);
        return false;
    }

  private:
    QPointer<QWidget> window_;
    bool firstFrame_ = false;
    bool sheetFrame_ = false;
    bool pageVisible_ = false;
};

} // namespace

void installFrameReportWhenAsked(QWidget* window) {
    // A variable set to an empty text counts as not set.
    if (qEnvironmentVariableIsEmpty("CV_FRAME_REPORT") || !window) return;
    qApp->installEventFilter(new FrameReport(window));
}

} // namespace cv
