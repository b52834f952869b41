#pragma once
// Shared by the sheet view tests: the application with the real fonts registered, and the
// comparison of a picture with its stored reference.

#include "sheet/engrave/paint/music_fonts.h"
#include "support/fontconfig_leaks.h"
#include "support/gui_app.h"
#include "support/image_compare.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <cmath>

namespace cv::test {

inline void registerTestFonts() {
    static const bool registered =
        registerMusicFonts(QDir::cleanPath(QStringLiteral(CV_BUILD_DIR "/../fonts"))).isEmpty();
    ASSERT_TRUE(registered);
}

// Saves the picture into the build tree for looking at it, and compares it with the reference of the
// same name under tests/data/sheet_view (CV_UPDATE_GOLDEN=1 rewrites the reference).
inline void expectMatchesReference(const QImage& image, const QString& name,
                                   double tolerance = kPictureTolerance) {
    const QString outDir = QStringLiteral(CV_BUILD_DIR "/sheet-view-images");
    QDir().mkpath(outDir);
    image.save(outDir + QLatin1Char('/') + name + QStringLiteral(".png"));
    const QString reference = QStringLiteral(CV_TEST_DATA_DIR "/sheet_view/") + name + QStringLiteral(".png");
    if (qEnvironmentVariableIsSet("CV_UPDATE_GOLDEN")) {
        QDir().mkpath(QStringLiteral(CV_TEST_DATA_DIR "/sheet_view"));
        ASSERT_TRUE(image.save(reference));
        return;
    }
    const QImage expected(reference);
    ASSERT_FALSE(expected.isNull()) << reference.toStdString();
    ASSERT_EQ(expected.size(), image.size()) << name.toStdString();
    EXPECT_LE(worstTileDifference(image, expected), tolerance) << name.toStdString();
}

// Compares what is drawn, one line per text run, shape or picture, with the description of the same
// name under tests/data/sheet_view (CV_UPDATE_GOLDEN=1 rewrites it; the build tree keeps a copy).
inline void expectMatchesDescription(const QStringList& lines, const QString& name) {
    const QByteArray text = lines.join(QLatin1Char('\n')).toUtf8() + '\n';
    const auto write = [&](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
    };
    const QString outDir = QStringLiteral(CV_BUILD_DIR "/sheet-view-images");
    QDir().mkpath(outDir);
    write(outDir + QLatin1Char('/') + name + QStringLiteral(".txt"));
    const QString reference = QStringLiteral(CV_TEST_DATA_DIR "/sheet_view/") + name + QStringLiteral(".txt");
    if (qEnvironmentVariableIsSet("CV_UPDATE_GOLDEN")) {
        ASSERT_TRUE(write(reference)) << reference.toStdString();
        return;
    }
    QFile f(reference);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << reference.toStdString();
    const QStringList expected = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The first line that differs names what went missing, moved or changed. Positions and sizes
    // agree within a tenth of a pixel: the music font's metrics, read once per process, move the
    // glyphs of a clef by a hundredth of a pixel depending on what a test process drew before.
    static const QRegularExpression number(QStringLiteral("-?\\d+\\.\\d+"));
    const auto sameLine = [](const QString& a, const QString& b) {
        QString shapeA = a, shapeB = b;
        if (shapeA.replace(number, QStringLiteral("#")) != shapeB.replace(number, QStringLiteral("#")))
            return false;
        auto ia = number.globalMatch(a), ib = number.globalMatch(b);
        while (ia.hasNext() && ib.hasNext()) {
            if (std::abs(ia.next().captured().toDouble() - ib.next().captured().toDouble()) > 0.1)
                return false;
        }
        return true;
    };
    const qsizetype n = std::min(lines.size(), expected.size());
    qsizetype first = 0;
    while (first < n && sameLine(lines[first], expected[first]))
        ++first;
    EXPECT_TRUE(first == n && lines.size() == expected.size())
        << name.toStdString() << ": line " << first + 1 << " is \""
        << lines.value(first, QStringLiteral("(none)")).toStdString() << "\", expected \""
        << expected.value(first, QStringLiteral("(none)")).toStdString() << "\"";
}

} // namespace cv::test
