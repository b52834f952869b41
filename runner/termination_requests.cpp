#include "runner/termination_requests.h"

#include <QSocketNotifier>
#include <QtDebug>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace cv {

namespace {
// The pipe of the one instance: [0] read by the notifier, [1] written by the handler.
int wakePipe[2] = {-1, -1};
} // namespace

TerminationRequests::TerminationRequests(QObject* parent) : QObject(parent) {
    if (wakePipe[0] >= 0) {
        qWarning() << "[Runner] SIGTERM is already taken";
        return;
    }
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning() << "[Runner] no pipe for SIGTERM:" << strerror(errno);
        wakePipe[0] = wakePipe[1] = -1;
        return;
    }
    struct sigaction action {};
    action.sa_handler = &TerminationRequests::onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, &previous_) != 0) {
        qWarning() << "[Runner] cannot take SIGTERM:" << strerror(errno);
        ::close(wakePipe[0]);
        ::close(wakePipe[1]);
        wakePipe[0] = wakePipe[1] = -1;
        return;
    }
    notifier_ = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationRequests::drain);
    active_ = true;
}

TerminationRequests::~TerminationRequests() {
    if (!active_) return;
    ::sigaction(SIGTERM, &previous_, nullptr);
    delete notifier_;
    ::close(wakePipe[0]);
    ::close(wakePipe[1]);
    wakePipe[0] = wakePipe[1] = -1;
}

void TerminationRequests::onSignal(int) {
    // Only async-signal-safe calls here. A full pipe already holds a wake-up: nothing is lost.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakePipe[1], &byte, 1);
    errno = saved;
}

void TerminationRequests::drain() {
    // Several signals before this turn make one request.
    char bytes[64];
    while (::read(wakePipe[0], bytes, sizeof bytes) > 0) {
    }
    emit requested();
}

} // namespace cv
