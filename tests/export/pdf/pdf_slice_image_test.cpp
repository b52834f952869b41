// The memory of a PDF slice: a plain RGB32 image of the asked size that takes drawing to its last
// row, or none for a size that holds no pixel.
#include "export/pdf/pdf_slice_image.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace cv;

TEST(PdfSliceImage, HoldsEveryPixelOfTheAskedSize) {
    struct Case {
        int width;
        int height;
    };
    // A slice of the export, one smaller than a huge page, one of two pixels.
    for (const Case c : {Case{2600, 3369}, Case{333, 7}, Case{2, 1}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        QImage image = pdfSliceImage(c.width, c.height);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(c.width, c.height));
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.fillRect(QRect(c.width - 1, c.height - 1, 1, 1), QColor(10, 20, 30));
        }
        EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel(c.width - 1, c.height - 1), qRgb(10, 20, 30));
        // A copy is its own: drawing into it leaves the slice as it was.
        QImage copy = image;
        copy.fill(Qt::black);
        EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
    }
}

TEST(PdfSliceImage, ASizeWithoutPixelsGivesNoImage) {
    for (const QSize size : {QSize(0, 10), QSize(10, 0), QSize(-5, 10), QSize(10, -5)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        EXPECT_TRUE(pdfSliceImage(size.width(), size.height()).isNull());
    }
}
