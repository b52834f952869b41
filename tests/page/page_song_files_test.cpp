// The whole-page songs as song files: each stored file is exactly what the writer makes of its song and
// reads back to that song, so the files (which also seed the fuzzing of the reader and the page) stay
// the songs the page tests show. CV_UPDATE_GOLDEN=1 writes them anew.
#include "page/page_songs.h"

#include "model/cvt_file.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

TEST(PageSongFiles, EachFileIsTheWritersTextOfItsSongAndReadsBackToIt) {
    const QList<std::pair<const char*, SongPtr>> songs{
        {"harbour_lights", harbourLights()}, {"meadow_gate", meadowSong()}, {"northbound", grooveChart()}};
    const QString folder = QStringLiteral(CV_TEST_DATA_DIR "/songs/");
    for (const auto& [name, song] : songs) {
        SCOPED_TRACE(name);
        const QString text = CvtFile::encode(*song);
        QFile file(folder + QString::fromUtf8(name) + QStringLiteral(".cvt"));
        if (qEnvironmentVariableIsSet("CV_UPDATE_GOLDEN")) {
            QDir().mkpath(folder);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text.toUtf8());
            continue;
        }
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QString stored = QString::fromUtf8(file.readAll());
        EXPECT_EQ(stored, text);
        const SongPtr back = CvtFile::decode(stored);
        EXPECT_EQ(CvtFile::encode(*back), text);
        ASSERT_EQ(back->bars.size(), song->bars.size());
        for (qsizetype i = 0; i < song->bars.size(); ++i) {
            EXPECT_EQ(back->bars[i]->chordBars, song->bars[i]->chordBars) << i;
            EXPECT_EQ(back->bars[i]->notes, song->bars[i]->notes) << i;
        }
    }
}
