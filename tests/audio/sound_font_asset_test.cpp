/*
 * Checks a lookup that tries root folders in turn for a relative path and returns an absolute file
 * path or an empty string, then checks that the bundled SoundFont is found at full size.
 */
#include "audio/sound_font_asset.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace cv;

TEST(LocateAsset, FirstRootHoldingTheFileWins) {
    QTemporaryDir a, b;
    // Only b gets the file, so the first lookup succeeds only if a miss in a moves on to b.
    ASSERT_TRUE(QDir(b.path()).mkpath("soundfonts"));
    QFile f(b.filePath("soundfonts/x.sf2"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(locateAsset("soundfonts/x.sf2", {a.path(), b.path()}), QFileInfo(f).absoluteFilePath());
    EXPECT_EQ(locateAsset("soundfonts/y.sf2", {a.path(), b.path()}), QString());
    EXPECT_EQ(locateAsset("soundfonts", {b.path()}), QString()) << "a folder is not an asset";
    EXPECT_EQ(locateAsset(f.fileName(), {a.path()}), QString()) << "absolute paths are not looked up";
}

TEST(GeneralMidiSoundFont, IsPlacedInTheBuildTree) {
    const QString path = generalMidiSoundFontPath();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.endsWith("assets/soundfonts/FluidR3_GM.sf2"));
    EXPECT_GT(QFileInfo(path).size(), 100'000'000) << "the full General MIDI set";
}
