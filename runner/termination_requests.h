#pragma once
// A polite end for the program: SIGTERM (sent when the desktop logs out or the system shuts down)
// becomes a request on the event loop, which the program answers as it answers the window's close
// button. The signal handler only writes one byte into a pipe; a socket notifier on the pipe's
// other end emits requested() on the interface thread.

#include <QObject>
#include <csignal>

class QSocketNotifier;

namespace cv {

class TerminationRequests : public QObject {
    Q_OBJECT
  public:
    // Takes SIGTERM for the program until destroyed; only one may exist at a time.
    explicit TerminationRequests(QObject* parent = nullptr);
    // Gives SIGTERM back to the handler in force before.
    ~TerminationRequests() override;

    // Whether SIGTERM is taken (false when the pipe or the handler could not be set up; the
    // program then ends on SIGTERM as it would without us).
    bool active() const { return active_; }

  signals:
    void requested();

  private:
    static void onSignal(int);
    void drain();

    bool active_ = false;
    struct sigaction previous_ {};
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace cv
