// Reading a user's file whole: only a regular file, and none larger than the cap, so that a pipe, a
// device or an endless file can neither block the program nor fill its memory.
#include "platform/text_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace cv;

namespace {

// Opens the pipe for writing after a while, so that a reader blocked on it comes back with nothing
// and the test fails instead of hanging.
class PipeWatchdog {
  public:
    explicit PipeWatchdog(const QString& path)
        : thread_([this, name = QFile::encodeName(path)] {
              for (int i = 0; i < 100 && !done_; ++i)
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
              if (done_) return;
              fired_ = true;
              const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
              if (fd >= 0) ::close(fd);
          }) {}
    ~PipeWatchdog() {
        done_ = true;
        thread_.join();
    }
    bool fired() const { return fired_; }

  private:
    std::atomic<bool> done_{false};
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

std::optional<FileRefusal> refusalOf(const QString& path) {
    try {
        (void)readUserFile(path);
    } catch (const FileAccessError& e) {
        return e.error().refusal;
    }
    return std::nullopt;
}

QString sparseFile(const QDir& dir, const char* name, qint64 size) {
    QFile f(dir.filePath(QString::fromUtf8(name)));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    EXPECT_TRUE(f.resize(size));
    return f.fileName();
}

} // namespace

TEST(UserFiles, WhatIsNoRegularFileOrTooLargeIsRefusedBeforeItIsRead) {
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    const QString pipe = dir.filePath(QStringLiteral("pipe.cvt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString zero = dir.filePath(QStringLiteral("zero.cvt"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString folder = dir.filePath(QStringLiteral("folder.cvt"));
    ASSERT_TRUE(dir.mkdir(QStringLiteral("folder.cvt")));
    const QString huge = sparseFile(dir, "huge.cvt", kMaxUserFileBytes + 1);
    const QString linkToHuge = dir.filePath(QStringLiteral("link.cvt"));
    ASSERT_TRUE(QFile::link(huge, linkToHuge));

    const struct {
        const char* what;
        QString path;
        FileRefusal refusal;
    } cases[] = {
        {"a named pipe without a writer", pipe, FileRefusal::notRegularFile},
        {"a link to an endless device", zero, FileRefusal::notRegularFile},
        {"the device itself", QStringLiteral("/dev/zero"), FileRefusal::notRegularFile},
        {"a folder", folder, FileRefusal::notRegularFile},
        {"one byte past the cap", huge, FileRefusal::tooLarge},
        {"a link to a file past the cap", linkToHuge, FileRefusal::tooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PipeWatchdog watchdog(pipe);
        EXPECT_EQ(refusalOf(c.path), c.refusal);
        EXPECT_FALSE(watchdog.fired()) << "the read waited for a writer";
    }
    // The text reader refuses them the same way.
    EXPECT_THROW(readTextFile(zero), FileAccessError);

    // A file that cannot be opened is an error of the file system, not a refusal.
    try {
        (void)readUserFile(dir.filePath(QStringLiteral("missing.cvt")));
        FAIL() << "a missing file was read";
    } catch (const FileAccessError& e) {
        EXPECT_FALSE(e.error().refusal.has_value());
        EXPECT_FALSE(e.error().message.isEmpty());
    }
}

TEST(UserFiles, RegularFilesUpToTheCapAreReadWhole) {
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    const QString song = dir.filePath(QStringLiteral("song.cvt"));
    writeTextFile(song, QStringLiteral("{\"title\": \"Grüße 𝄞\"}"));
    EXPECT_EQ(readTextFile(song), QStringLiteral("{\"title\": \"Grüße 𝄞\"}"));
    const QString link = dir.filePath(QStringLiteral("link.cvt"));
    ASSERT_TRUE(QFile::link(song, link));
    EXPECT_EQ(readTextFile(link), readTextFile(song)) << "a link to a regular file is read";
    const QString empty = sparseFile(dir, "empty.cvt", 0);
    EXPECT_TRUE(readUserFile(empty).isEmpty());
    const QString full = sparseFile(dir, "full.cvt", kMaxUserFileBytes);
    EXPECT_EQ(readUserFile(full).size(), kMaxUserFileBytes);
}
