#include "audio/sound_font_synth.h"

#include "audio_engine_fakes.h"

#include <QFile>
#include <QTemporaryFile>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

using namespace cv;
using cv::test::kTimGm;

namespace {

const QString kFluidGm = QStringLiteral("/usr/share/sounds/sf2/FluidR3_GM.sf2"); // 148 MB

double residentMb() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096 / (1024 * 1024) : 0;
}

int samplePeak(const std::vector<int16_t>& s) {
    int p = 0;
    for (int16_t v : s)
        p = std::max(p, std::abs(int(v)));
    return p;
}

std::vector<int16_t> renderFrames(SoundFontSynth& synth, int frames) {
    std::vector<int16_t> out(frames, 0x7F7F);
    synth.render(out.data(), frames);
    return out;
}

class SynthTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        synth_ = createSoundFontSynth(SoundFontSource::fromFile(kTimGm)).release();
    }
    static void TearDownTestSuite() { delete synth_; }
    static SoundFontSynth* synth_;
};
SoundFontSynth* SynthTest::synth_ = nullptr;

} // namespace

TEST_F(SynthTest, ListsPresetsByBankAndProgramWithDrumKits) {
    const auto& presets = synth_->presets();
    ASSERT_GE(presets.size(), 128);
    EXPECT_EQ(presets[0].bank, 0);
    EXPECT_EQ(presets[0].program, 0);
    EXPECT_FALSE(presets[0].name.isEmpty());
    EXPECT_TRUE(std::is_sorted(presets.begin(), presets.end(), [](const auto& a, const auto& b) {
        return std::pair(a.bank, a.program) < std::pair(b.bank, b.program);
    }));
    EXPECT_TRUE(std::any_of(presets.begin(), presets.end(), [](const auto& p) { return p.bank == 128; }));
}

TEST_F(SynthTest, NoteSoundsWhileHeldAndFadesAfterRelease) {
    synth_->selectPreset(0, presetIndexForPatch(synth_->presets(), 0));
    EXPECT_EQ(samplePeak(renderFrames(*synth_, 4410)), 0) << "silent before any note";
    synth_->noteOn(0, 60, 100);
    EXPECT_GT(samplePeak(renderFrames(*synth_, 4410)), 500);
    synth_->noteOff(0, 60);
    renderFrames(*synth_, 4 * kSampleRate); // release and reverb tail
    EXPECT_EQ(samplePeak(renderFrames(*synth_, 4410)), 0);
}

TEST_F(SynthTest, AllSoundsOffCutsAtOnceWhileAllNotesOffReleases) {
    synth_->selectPreset(0, presetIndexForPatch(synth_->presets(), 48)); // strings: long release
    synth_->noteOn(0, 60, 110);
    renderFrames(*synth_, 4410);
    synth_->allNotesOff();
    EXPECT_GT(samplePeak(renderFrames(*synth_, 512)), 0) << "a released note still rings";
    synth_->allSoundsOff();
    renderFrames(*synth_, 64); // a voice killed mid-block may finish its 64-frame block
    // Reverb and chorus keep the synth's own tail; the dry voices are gone, so the level drops fast.
    renderFrames(*synth_, 2 * kSampleRate);
    EXPECT_EQ(samplePeak(renderFrames(*synth_, 4410)), 0);
}

// Key 76 is a hi wood block in a drum kit and a high E on a piano. Held for half a second, the
// block's click has died away while the piano still rings; a percussion channel that played the
// piano (a program change without the drum bank) would give the piano's samples exactly.
TEST_F(SynthTest, PercussionChannelPlaysTheDrumKitOfPresetZero) {
    const auto heldHalfASecond = [](int channel) {
        synth_->allSoundsOff();
        renderFrames(*synth_, 2 * kSampleRate); // nothing left of earlier sounds
        synth_->noteOn(channel, 76, 118);
        std::vector<int16_t> out = renderFrames(*synth_, kSampleRate / 2);
        synth_->noteOff(channel, 76);
        return out;
    };
    const auto part = [](const std::vector<int16_t>& s, int from, int to) {
        return std::vector<int16_t>(s.begin() + from, s.begin() + to);
    };
    synth_->selectPreset(9, 0);
    synth_->selectPreset(0, presetIndexForPatch(synth_->presets(), 0));
    const std::vector<int16_t> drum = heldHalfASecond(9);
    const std::vector<int16_t> piano = heldHalfASecond(0);
    synth_->allSoundsOff();
    renderFrames(*synth_, 2 * kSampleRate);

    const int attackFrames = kSampleRate / 20;
    const int tailFrom = kSampleRate * 2 / 5;
    EXPECT_GT(samplePeak(part(drum, 0, attackFrames)), 300);
    EXPECT_GT(samplePeak(part(piano, 0, attackFrames)), 300);
    EXPECT_NE(drum, piano);
    EXPECT_LT(samplePeak(part(drum, tailFrom, kSampleRate / 2)) * 10, samplePeak(part(drum, 0, attackFrames)))
        << "a wood block is a short click";
    EXPECT_GT(samplePeak(part(piano, tailFrom, kSampleRate / 2)) * 10,
              samplePeak(part(piano, 0, attackFrames)))
        << "a held piano key still sounds";
}

TEST_F(SynthTest, InvalidChannelKeyAndPresetIndexDoNothing) {
    synth_->selectPreset(16, 0);
    synth_->selectPreset(0, -1);
    synth_->selectPreset(0, int(synth_->presets().size()));
    synth_->noteOn(16, 60, 100);
    synth_->noteOn(0, 128, 100);
    synth_->noteOn(-1, 60, 100);
    EXPECT_EQ(samplePeak(renderFrames(*synth_, 4410)), 0);
}

TEST(SoundFontSynth, LoadsFromBytesWithTheSamePresetsAsFromTheFile) {
    QFile f(kTimGm);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto fromBytes = createSoundFontSynth(SoundFontSource::fromBytes(f.readAll()));
    const auto fromFile = createSoundFontSynth(SoundFontSource::fromFile(kTimGm));
    EXPECT_EQ(fromBytes->presets(), fromFile->presets());
    fromBytes->selectPreset(0, 0);
    fromBytes->noteOn(0, 64, 100);
    std::vector<int16_t> out(4410);
    fromBytes->render(out.data(), int(out.size()));
    EXPECT_GT(samplePeak(out), 500);
}

// The engine keeps two synthesisers of the General MIDI SoundFont: together they hold the samples
// of the presets in use once, not the whole font twice or even once.
TEST(SoundFontSynth, TheGeneralMidiSoundFontIsReadOnlyForThePresetsInUse) {
    ASSERT_TRUE(QFile::exists(kFluidGm)) << "fluid-soundfont-gm is part of the setup";
    const double before = residentMb();
    const auto synth = createSoundFontSynth(SoundFontSource::fromFile(kFluidGm));
    const auto audition = createSoundFontSynth(SoundFontSource::fromFile(kFluidGm));
    // An instrument chosen later is read when it is chosen, and sounds.
    synth->selectPreset(0, presetIndexForPatch(synth->presets(), 24)); // nylon guitar
    synth->noteOn(0, 64, 100);
    EXPECT_GT(samplePeak(renderFrames(*synth, 4410)), 500);
    audition->selectPreset(1, presetIndexForPatch(audition->presets(), 24));
    audition->noteOn(1, 52, 100);
    EXPECT_GT(samplePeak(renderFrames(*audition, 4410)), 500);
    // Reading the whole font once would take more than 148 MB.
    EXPECT_LT(residentMb() - before, 100.0);
}

TEST(SoundFontSynth, UnreadableSoundFontsThrow) {
    QTemporaryFile notSf2;
    ASSERT_TRUE(notSf2.open());
    notSf2.write("RIFF\x10\0\0\0sfbkLIST", 16);
    notSf2.close();
    const QByteArray truncated = [] {
        QFile f(kTimGm);
        return f.open(QIODevice::ReadOnly) ? f.read(4096) : QByteArray();
    }();
    ASSERT_EQ(truncated.size(), 4096);

    EXPECT_THROW(createSoundFontSynth(SoundFontSource::fromFile(QStringLiteral("/nonexistent/x.sf2"))),
                 SoundFontError);
    EXPECT_THROW(createSoundFontSynth(SoundFontSource::fromFile(QString())), SoundFontError);
    EXPECT_THROW(createSoundFontSynth(SoundFontSource::fromFile(notSf2.fileName())), SoundFontError);
    EXPECT_THROW(createSoundFontSynth(SoundFontSource::fromBytes(QByteArray())), SoundFontError);
    EXPECT_THROW(createSoundFontSynth(SoundFontSource::fromBytes(truncated)), SoundFontError);
}

TEST(PresetIndexForPatch, FindsProgramInBankZeroOrTheFirstDrumKit) {
    const QList<SoundFontPreset> presets = {
        {"Piano", 0, 0}, {"Var", 8, 4}, {"EP", 0, 4}, {"Std kit", 128, 0}, {"Room kit", 128, 8}};
    struct Case {
        int patch;
        int index;
    };
    for (const auto c : {Case{0, 0}, Case{4, 2}, Case{5, 0}, Case{128, 3}, Case{200, 3}}) {
        EXPECT_EQ(presetIndexForPatch(presets, c.patch), c.index) << "patch " << c.patch;
    }
    EXPECT_EQ(presetIndexForPatch({{"Piano", 0, 0}}, 128), 0) << "no drum kit: first preset";
    EXPECT_EQ(presetIndexForPatch({}, 3), 0);
}
