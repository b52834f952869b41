// Reading a user's file whole: only a regular file, and none larger than the cap, so that a pipe, a
// device or an endless file can neither block the program nor fill its memory.
#include "platform/text_file.h"

#include "support/full_disk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace cv;

namespace {

// Opens the pipe for writing when the test has not finished with it within five seconds, so that a
// reader blocked on it comes back with nothing and the test fails instead of hanging.
class PipeWatchdog {
  public:
    explicit PipeWatchdog(const QString& path)
        : thread_([this, name = QFile::encodeName(path)] {
              std::unique_lock lock(mutex_);
              if (finished_.wait_for(lock, std::chrono::seconds(5), [this] { return done_; })) return;
              fired_ = true;
              const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
              if (fd >= 0) ::close(fd);
          }) {}
    ~PipeWatchdog() {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        finished_.notify_one();
        thread_.join();
    }
    bool fired() const { return fired_; }

  private:
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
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

// Writing onto a disk that runs out of space: the write reports it as a full disk and the song that
// was there keeps every byte; no temporary file is left behind. With room enough the same write
// goes through, so the refusal is the disk's, not the helper's.
TEST(UserFiles, AWriteThatMeetsAFullDiskFailsAndKeepsTheOldFile) {
    const QByteArray old = QByteArrayLiteral("{\"formatVersion\": 1, \"song\": {\"title\": \"Old\"}}\n");
    const struct {
        const char* what;
        qint64 keepFree;
        qsizetype newBytes;
        bool fits;
    } cases[] = {
        {"no byte free, a short text that fits Qt's buffer", 0, 300, false},
        {"8 KB free, a text of 20 KB", 8192, 20000, false},
        {"64 KB free, a text of 20 KB", 65536, 20000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::FullDisk disk;
        if (!disk.ready())
            GTEST_SKIP() << "no small file system to fill here: " << disk.whyNot().toStdString();
        const QString song = disk.filePath(QStringLiteral("song.cvt"));
        {
            QFile f(song);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(old) == old.size());
        }
        ASSERT_TRUE(disk.fill(c.keepFree)) << "the disk filled up";
        const QByteArray text(c.newBytes, 'n');

        const std::optional<FileError> error = writeFileAtomically(song, text);
        EXPECT_EQ(!error, c.fits) << (error ? fileErrorDetail(*error, song).toStdString() : std::string());
        if (error) {
            EXPECT_TRUE(isDiskFull(*error)) << fileErrorDetail(*error, song).toStdString();
        }
        QFile kept(song);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), c.fits ? text : old);
        const QStringList left = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        EXPECT_EQ(left, (QStringList{QStringLiteral(".filler"), QStringLiteral("song.cvt")}));

        // The text writer throws the same error.
        if (!c.fits) {
            try {
                writeTextFile(song, QString::fromLatin1(text));
                ADD_FAILURE() << "the text was reported written";
            } catch (const FileAccessError& e) {
                EXPECT_TRUE(isDiskFull(e.error()));
            }
        }
    }
}
