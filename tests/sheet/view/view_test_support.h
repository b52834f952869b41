#pragma once
// Shared by the sheet view tests: the application with the real fonts registered, and the
// comparison of a picture with its stored reference.

#include "sheet/engrave/paint/music_fonts.h"
#include "support/gui_app.h"
#include "support/image_compare.h"

#include <QDir>
#include <QImage>
#include <QString>
#include <gtest/gtest.h>

// Fontconfig keeps its caches for the life of the process; they are not leaks of ours.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libfreetype\n";
}

namespace cv::test {

inline void registerTestFonts() {
    static const bool registered =
        registerMusicFonts(QDir::cleanPath(QStringLiteral(CV_BUILD_DIR "/../fonts"))).isEmpty();
    ASSERT_TRUE(registered);
}

// Saves the picture into the build tree for looking at it, and compares it with the reference of the
// same name under tests/data/sheet_view (CV_UPDATE_GOLDEN=1 rewrites the reference).
inline void expectMatchesReference(const QImage& image, const QString& name, double tolerance = 0.004) {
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
    // Anti-aliasing and font rasterisation may move edges by a pixel; shapes may not.
    EXPECT_LT(differingShare(image.convertToFormat(QImage::Format_ARGB32),
                             expected.convertToFormat(QImage::Format_ARGB32)),
              tolerance)
        << name.toStdString();
}

} // namespace cv::test
