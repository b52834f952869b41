#pragma once
// Hearing the program through SDL's "disk" driver, which writes what the device plays into a file
// at the speed of a sound card. Tests wait until the file holds what they need (so many frames, a
// sample above a level), never for a fixed time: a loaded machine only makes them slower.

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>

namespace cv::test {

class DiskAudio {
  public:
    // An upper bound for any wait, far beyond what a device needs to play what a test asks for.
    static constexpr int kWaitLimitMs = 60'000;
    static constexpr int kSampleRate = 44100;

    // Devices opened from now until this object ends write into its file.
    DiskAudio()
        : path_(dir_.filePath(QStringLiteral("device.raw"))), savedDriver_(qgetenv("SDL_AUDIODRIVER")),
          savedFile_(qgetenv("SDL_DISKAUDIOFILE")) {
        qputenv("SDL_AUDIODRIVER", "disk");
        qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(path_));
    }
    ~DiskAudio() {
        restore("SDL_AUDIODRIVER", savedDriver_);
        restore("SDL_DISKAUDIOFILE", savedFile_);
    }
    DiskAudio(const DiskAudio&) = delete;
    DiskAudio& operator=(const DiskAudio&) = delete;

    QByteArray bytes() const {
        QFile f(path_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    qsizetype bytesWritten() const { return QFile(path_).size(); }
    // Whole frames of 16-bit samples the device has played so far.
    qsizetype frames(int channels = 2) const { return bytesWritten() / (2 * channels); }
    // The loudest 16-bit sample written so far.
    int peak() const { return peakOf(bytes()); }

    static int peakOf(const QByteArray& pcm) {
        int p = 0;
        for (qsizetype i = 0; i + 1 < pcm.size(); i += 2)
            p = std::max(p, std::abs(int(qFromLittleEndian<qint16>(pcm.constData() + i))));
        return p;
    }

    // Runs the event loop until the device has played `seconds` more than it had when called.
    bool waitForPlayed(double seconds, int channels = 2) const {
        const qsizetype target = frames(channels) + qsizetype(seconds * kSampleRate);
        return QTest::qWaitFor([&] { return frames(channels) >= target; }, kWaitLimitMs);
    }
    // Runs the event loop until a sample louder than `level` was played.
    bool waitForPeakAbove(int level) const {
        return QTest::qWaitFor([&] { return peak() > level; }, kWaitLimitMs);
    }

  private:
    static void restore(const char* name, const QByteArray& saved) {
        if (saved.isNull())
            qunsetenv(name);
        else
            qputenv(name, saved);
    }

    QTemporaryDir dir_;
    QString path_;
    QByteArray savedDriver_;
    QByteArray savedFile_;
};

} // namespace cv::test
