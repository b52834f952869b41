#pragma once
// A folder on a small file system of its own that the test fills up, so that writes meet a real
// full disk (ENOSPC from the kernel, not a stand-in device). The file system is a tmpfs mounted in
// a private mount namespace of the calling thread: other processes and the test's earlier threads
// never see it, and it goes away with the thread even when the test dies. Mounting needs the right
// to manage mounts (root or CAP_SYS_ADMIN); without it `ready()` is false and `whyNot()` says why.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace cv::test {

class FullDisk {
  public:
    // A file system of `bytes` (whole pages), empty until fill().
    explicit FullDisk(qint64 bytes = 256 * 1024) {
        if (!mountPoint_.isValid()) {
            whyNot_ = QStringLiteral("no temporary folder for the mount point");
            return;
        }
        // Once per thread: a namespace of its own whose mounts do not propagate anywhere else.
        thread_local bool ownNamespace = false;
        if (!ownNamespace) {
            if (::unshare(CLONE_NEWNS) != 0) {
                whyNot_ =
                    QStringLiteral("no mount namespace: ") + QString::fromLocal8Bit(std::strerror(errno));
                return;
            }
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
                whyNot_ =
                    QStringLiteral("mounts stay shared: ") + QString::fromLocal8Bit(std::strerror(errno));
                return;
            }
            ownNamespace = true;
        }
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        if (::mount("cvfull", native().constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) !=
            0) {
            whyNot_ = QStringLiteral("no tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        mounted_ = true;
    }
    ~FullDisk() {
        if (mounted_) ::umount2(native().constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool ready() const { return mounted_; }
    const QString& whyNot() const { return whyNot_; }
    QString path() const { return mountPoint_.path(); }
    QString filePath(const QString& name) const { return mountPoint_.filePath(name); }

    // Takes all the space that is left but `keepFree` bytes (whole pages); whether the disk refused
    // the filler's last write with ENOSPC, as a full disk does.
    bool fill(qint64 keepFree = 0) {
        const QByteArray filler = QFile::encodeName(filePath(QStringLiteral(".filler")));
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const QByteArray page(4096, 'x');
        int last = 0;
        while (true) {
            const ssize_t n = ::write(fd, page.constData(), size_t(page.size()));
            if (n < 0) {
                last = errno;
                if (last == EINTR) continue;
                break;
            }
        }
        bool ok = last == ENOSPC;
        if (ok && keepFree > 0) {
            const off_t size = ::lseek(fd, 0, SEEK_END);
            ok = size >= keepFree && ::ftruncate(fd, size - keepFree) == 0;
        }
        ::close(fd);
        return ok;
    }

  private:
    QByteArray native() const { return QFile::encodeName(mountPoint_.path()); }

    QTemporaryDir mountPoint_;
    bool mounted_ = false;
    QString whyNot_;
};

} // namespace cv::test
