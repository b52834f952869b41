/*
 * Swaps in a process-wide Qt message handler for the object's lifetime and gathers warning texts
 * in one static list.
 */
#pragma once
// Collects the lines logged with qWarning while it lives.

#include <QStringList>
#include <QtGlobal>

namespace cv::test {

class WarningCapture {
  public:
    // The handler is a plain function without an object, hence the static list; clearing it drops
    // an earlier capture's lines.
    WarningCapture() : previous_(qInstallMessageHandler(&WarningCapture::handle)) { lines().clear(); }
    ~WarningCapture() { qInstallMessageHandler(previous_); }
    WarningCapture(const WarningCapture&) = delete;
    WarningCapture& operator=(const WarningCapture&) = delete;

    const QStringList& warnings() const { return lines(); }

  private:
    static QStringList& lines() {
        static QStringList collected;
        return collected;
    }
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg) lines().append(text);
    }
    QtMessageHandler previous_;
};

} // namespace cv::test
