#pragma once

#include "support/image_compare.h"

#include <QDir>
#include <QImage>
#include <QString>
#include <gtest/gtest.h>

namespace cv::test {

// Compares a picture with the stored reference `folder/name.png` by the picture tests' one measure:
// font rasterisation may move an edge by a pixel; a changed colour, size or place does not stay
// within it. A picture that differs is saved beside the temporary files to look at.
// CV_UPDATE_REFERENCE_IMAGES=1 writes the reference anew (look at it before committing).
inline void expectLooksLikeReference(const QImage& actual, const QString& folder, const QString& name) {
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    if (qEnvironmentVariableIntValue("CV_UPDATE_REFERENCE_IMAGES")) {
        QDir().mkpath(folder);
        ASSERT_TRUE(actual.save(path)) << path.toStdString();
        return;
    }
    const QImage expected(path);
    ASSERT_FALSE(expected.isNull()) << "missing reference " << path.toStdString();
    ASSERT_EQ(actual.size(), expected.size()) << name.toStdString();
    const double worst = worstTileDifference(actual, expected);
    EXPECT_LE(worst, kPictureTolerance) << name.toStdString();
    if (worst > kPictureTolerance) actual.save(QDir::temp().filePath(name + QStringLiteral("-actual.png")));
}

} // namespace cv::test
