// Song files as a damaged or hostile file may hold them: every number beyond what the program
// offers is brought into range where the file is read, so that playback, the MIDI and the
// MusicXML export do bounded work and meet no value they cannot handle. And one tempo rule for
// all three.
#include "audio/playback/playback_events.h"
#include "export/midi_export.h"
#include "export/musicxml_export.h"
#include "io/musicxml_import.h"
#include "model/cvt_file.h"
#include "model/playback_order.h"
#include "model/song_bounds.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <pugixml.hpp>
#include <vector>

using namespace cv;

namespace {

class ZeroRandom final : public RandomSource {
  public:
    double nextDouble() override { return 0.0; }
    int nextInt(int) override { return 0; }
};

QString songFile(const QString& songMembers, const QString& editorState = {}) {
    QString text =
        QStringLiteral(R"({"formatVersion": 1, "appVersion": "2.0.3", "song": {%1})").arg(songMembers);
    if (!editorState.isEmpty()) text += QStringLiteral(R"(, "editorState": {%1})").arg(editorState);
    return text + QLatin1Char('}');
}

QList<SeqEvent> eventsOf(const Song& song, PlaybackRequest request) {
    ZeroRandom random;
    return buildEvents(song, request, random);
}

// Each note-on has its note-off on the same channel and key, later or at the same frame.
bool notesArePaired(const QList<SeqEvent>& events) {
    std::vector<int> open(16 * 128, 0);
    for (const SeqEvent& e : events) {
        int& n = open.at(static_cast<std::size_t>(e.channel * 128 + e.key));
        if (e.on)
            ++n;
        else if (--n < 0)
            return false;
    }
    return std::all_of(open.begin(), open.end(), [](int n) { return n == 0; });
}

// Beats per minute as each consumer sees them.
double playbackBpm(const Song& song) {
    return 60.0 / secondsPerBeat(song);
}

double midiBpm(const Song& song) {
    const QByteArray file = MidiExport::encode(song);
    const qsizetype at = file.indexOf(QByteArray("\xFF\x51\x03", 3));
    if (at < 0) return 0.0;
    const auto byte = [&](qsizetype i) { return static_cast<quint8>(file.at(at + 3 + i)); };
    const int micros = (byte(0) << 16) | (byte(1) << 8) | byte(2);
    return 60'000'000.0 / micros;
}

QList<double> musicXmlBpm(const Song& song) {
    const QByteArray xml = MusicXmlExport::encode(song).toUtf8();
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_buffer(xml.constData(), static_cast<size_t>(xml.size())));
    const pugi::xml_node direction =
        doc.child("score-partwise").child("part").child("measure").child("direction");
    return {direction.child("direction-type").child("metronome").child("per-minute").text().as_double(),
            direction.child("sound").attribute("tempo").as_double()};
}

} // namespace

TEST(HostileSongFile, HugeTimeSignatureAndCountInPlayOnlyWhatTheProgramOffers) {
    // Before reading bounded them, this file made playback build billions of clicks.
    const QString text = songFile(QStringLiteral(R"("timeSigNumerator": 2147483647, "timeSigDenominator": 4,
        "bars": [{}, {"timeSigNum": 2147483647, "timeSigDen": 8}])"),
                                  QStringLiteral(R"("countInBars": 1e300)"));
    const SongPtr song = CvtFile::decode(text);
    const std::optional<CvtEditorState> state = CvtFile::decodeEditorState(text);
    ASSERT_TRUE(state && state->countInBars);
    EXPECT_EQ(boundedCountInBars(*state->countInBars, 1.0), kMaxCountInBars);

    const QList<SeqEvent> events = eventsOf(
        *song, {.metronome = true, .countInBars = *state->countInBars, .voicing = ChordVoicingStyle::smooth});
    // Two bars of 32/4 counted in (64 clicks), then 32 clicks in 32/4 and 32 in 32/8 (a click
    // every eighth): one note-on and one note-off each.
    EXPECT_EQ(events.size(), 2 * (64 + 32 + 32));
    EXPECT_TRUE(notesArePaired(events));
}

TEST(HostileSongFile, EndlessRepeatsStopAtTheEventCap) {
    // A thousand bars of 32/4, each repeating itself as often as an int can say.
    QStringList bars;
    for (int i = 0; i < 1000; ++i) {
        bars << QStringLiteral(R"({"endBarline": "repeatEnd", "repeatCount": 2147483647, "chordBars":
            [{"startBeat": 0, "lengthBeats": 32, "chord": "C7"}]})");
    }
    const SongPtr song = CvtFile::decode(
        songFile(QStringLiteral(R"("timeSigNumerator": 32, "bars": [%1])").arg(bars.join(QLatin1Char(',')))));
    const QList<int> order = expandPlaybackOrder(*song);
    ASSERT_GT(order.size(), 60000);

    const QList<SeqEvent> events = eventsOf(*song, {.metronome = true, .order = order});
    EXPECT_LE(events.size(), kMaxPlaybackEvents);
    // Each bar sounds 74 events (32 clicks, and C7 as four tones over its bass): the list holds
    // the first bars of the order, as many as fit, each whole.
    const auto played = std::count_if(events.begin(), events.end(), [](const SeqEvent& e) {
        return e.on && e.channel == kClickChannel && e.key == 76;
    });
    EXPECT_EQ(events.size(), 74 * played);
    EXPECT_GT(events.size(), kMaxPlaybackEvents - 74);
    EXPECT_TRUE(notesArePaired(events));
    EXPECT_EQ(events.first().sample, 0);
    EXPECT_EQ(events.last().sample,
              *sampleAtBeats(32.0 * static_cast<double>(played), secondsPerBeat(*song)));
}

TEST(HostileSongFile, ExtremeKeysAndPitchesExportCleanly) {
    const QString text = songFile(QStringLiteral(R"("keySigSharps": -2147483648, "keySigFlats": -2147483648,
        "bars": [{"notes": [
            {"startBeat": 0, "lengthBeats": 1, "pitchMidi": -2147483648, "forcedAcc": 1},
            {"startBeat": 1, "lengthBeats": 1, "pitchMidi": 2147483647, "forcedAcc": -1},
            {"startBeat": 2, "lengthBeats": 1, "pitchMidi": 60, "forcedAcc": -2147483648},
            {"startBeat": 3, "lengthBeats": 1, "pitchMidi": 61, "forcedAcc": 2147483647}]}])"));
    const SongPtr song = CvtFile::decode(text);
    // Under the undefined-behaviour sanitizer these ran into signed overflow before.
    const QString xml = MusicXmlExport::encode(*song);
    EXPECT_TRUE(xml.contains(QStringLiteral("<fifths>0</fifths>")));
    const SongPtr back = MusicXmlImport::decode(xml);
    ASSERT_EQ(back->bars.size(), 1);
    ASSERT_EQ(back->bars[0]->notes.size(), 4);
    // MusicXML has no octave below 0: the lowest MIDI octave reads back an octave up.
    for (qsizetype k = 0; k < 4; ++k) {
        EXPECT_EQ(back->bars[0]->notes[k].pitchMidi.value_or(-1) % 12,
                  song->bars[0]->notes[k].pitchMidi.value_or(-2) % 12)
            << k;
    }
    EXPECT_FALSE(MidiExport::encode(*song).isEmpty());
    EXPECT_EQ(eventsOf(*song, {}).size(), 8);
}

TEST(HostileSongFile, OneTempoRuleForPlaybackAndBothExports) {
    const struct {
        int stored;
        int plays;
    } cases[] = {
        {std::numeric_limits<int>::min(), 120},
        {-5, 120},
        {0, 120},
        {1, 20},
        {19, 20},
        {20, 20},
        {96, 96},
        {400, 400},
        {401, 400},
        {std::numeric_limits<int>::max(), 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const SongPtr song = CvtFile::decode(songFile(QStringLiteral(R"("tempoBpm": %1, "bars": [{"chordBars":
            [{"startBeat": 0, "lengthBeats": 4, "chord": "C"}]}])")
                                                          .arg(c.stored)));
        EXPECT_EQ(effectiveTempoBpm(*song), c.plays);
        EXPECT_DOUBLE_EQ(playbackBpm(*song), c.plays);
        EXPECT_DOUBLE_EQ(midiBpm(*song), c.plays);
        EXPECT_EQ(musicXmlBpm(*song), (QList<double>{double(c.plays), double(c.plays)}));
    }
}
