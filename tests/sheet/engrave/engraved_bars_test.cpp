// Engraved bars as display lists (glyph, position, size, colour per line) against stored expected
// files, so that a change in engraving shows up as a readable diff. CV_UPDATE_GOLDEN=1 rewrites them.
#include "sheet/engrave/engraved_bar.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

TEST(EngravedBars, DisplayListsMatchTheStoredOnes) {
    const SmuflMetrics metrics = SmuflMetrics::fromFolder(fontFolder());
    for (const char* family : {"Bravura", "Petaluma", "Sebastian"}) {
        ASSERT_TRUE(metrics.knows(QString::fromLatin1(family)))
            << family << " metadata missing in " << fontFolder().toStdString();
    }
    const bool update = qEnvironmentVariableIsSet("CV_UPDATE_GOLDEN");
    for (const BarCase& c : barCases()) {
        const QString actual = describe(engraveBar(c, metrics));
        const QString path = QStringLiteral(CV_TEST_DATA_DIR "/engrave/") + c.name + QStringLiteral(".txt");
        QFile f(path);
        if (update) {
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(actual.toUtf8());
            continue;
        }
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_EQ(actual.toStdString(), QString::fromUtf8(f.readAll()).toStdString()) << c.name.toStdString();
    }
}
