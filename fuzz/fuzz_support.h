#pragma once
// Shared by the fuzz targets: input bytes as text, and a failure that libFuzzer records.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace cv::fuzz {

// Invalid UTF-8 becomes replacement characters, as a file read as text would.
inline QString textOf(const uint8_t* data, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

inline QByteArray bytesOf(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// A property that must hold for every input: abort, so the input is saved as a crash.
[[noreturn]] inline void fail(const char* what, const QString& first = {}, const QString& second = {}) {
    std::fprintf(stderr, "fuzz property broken: %s\n", what);
    if (!first.isNull()) std::fprintf(stderr, "--- first\n%s\n", qPrintable(first));
    if (!second.isNull()) std::fprintf(stderr, "--- second\n%s\n", qPrintable(second));
    std::abort();
}

} // namespace cv::fuzz
