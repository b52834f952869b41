// The shell's MIDI and WAV exports: asked for on the export bus, saved through the scripted file
// dialogs and read back; the WAV file rendered beside the interface with its progress panel.
#include "audio/wav_file.h"
#include "i18n/cv_strings.h"
#include "shell/audio_export_run.h"
#include "shell/top_toolbar.h"
#include "shell/transient_message_bar.h"
#include "shell_fixture.h"
#include "support/qstring_print.h"
#include "widgets/modal_host.h"
#include "widgets/popup_rows.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QtEndian>

using namespace cv;
using namespace cv::test;

namespace {

// Each bar holds one C chord over its four beats, so at 120 bpm a bar lasts two seconds: the
// default four bars make 8 s of music and 150 bars make 300 s.
SongPtr fourChordBars(int bars = 4) {
    QList<BarPtr> list;
    for (int i = 0; i < bars; ++i)
        list << Bar::make({.chordBars = {{.lengthBeats = 4, .chord = "C"}}});
    return Song::make({.tempoBpm = 120, .bars = list});
}

// A file that cannot be opened reads as empty, so callers assert the size before they look at
// fixed offsets.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads at a byte offset without a bounds check; the caller must have asserted the size. WAV
// fields are little-endian, whereas the MIDI test reads its fields big-endian.
quint32 u32(const QByteArray& b, int at) {
    return qFromLittleEndian<quint32>(b.constData() + at);
}
quint16 u16(const QByteArray& b, int at) {
    return qFromLittleEndian<quint16>(b.constData() + at);
}

// Brings up a shown shell in English, so that message texts can be compared literally. A test
// scripts the dialog's answer first, then puts its request on the export bus, waits with
// waitForRender() and finally reads the file, the dialog requests and the messages.
struct ExportFixture : ShellFixture {
    ExportFixture() {
        settings.setLanguage(AppLanguage::en);
        shell->resize(1200, 800);
        shell->show();
        settle();
    }
    AudioEngine& engine() { return shell->audioEngine(); }
    // Opens the song from a file in the active tab: its page hands it to the engine.
    void open(const SongPtr& song, const QString& name = QStringLiteral("song.cvt")) {
        const QString path = dir.filePath(name);
        writeTextFile(path, CvtFile::encode(*song));
        shell->dateiInTabOeffnen(path);
        settle();
        // The engine must hold a song with the same number of bars before a test may export. A
        // failed ASSERT here leaves only this helper; the calling test carries on.
        ASSERT_NE(engine().song, nullptr);
        ASSERT_EQ(engine().song->bars.size(), song->bars.size());
    }
    // Waits for the rendering and the writing beside the interface to end.
    void waitForRender() {
        // qWaitFor keeps handling events while it polls, so results that come back to the
        // interface thread can arrive. It returns at once when nothing is busy, and after 60 s the
        // expectation fails instead of hanging.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !shell->audioExports().busy(); }, 60000));
        settle();
    }
    QWidget* progressPanel() const {
        // Only a visible panel counts: one that is hidden but not yet deleted must not pass for a
        // running export.
        for (QWidget* w : shell->window()->findChildren<QWidget*>(QStringLiteral("WavExportProgress")))
            if (w->isVisible()) return w;
        return nullptr;
    }
    QString message() const { return shell->messageBar().text(); }
    const CvStrings strings() const { return CvStrings(AppLanguage::en); }
};

} // namespace

TEST(AudioExport, MidiExportWritesAStandardMidiFileWhereTheUserChose) {
    ExportFixture f;
    f.settings.setProjectFolderPath(f.dir.path());
    f.open(fourChordBars(), "four bars.cvt");
    // The chosen name has no ending on purpose; the file is later looked for as "chosen.mid", so
    // the export has to append it.
    const QString target = f.dir.filePath("chosen");
    f.fileDialogs.script(target);
    f.shell->audioExportBus().requestExport(AudioExportFormat::midi);
    f.waitForRender();

    ASSERT_EQ(f.fileDialogs.requests().size(), 1u);
    const auto& asked = f.fileDialogs.requests().front();
    EXPECT_EQ(asked.kind, ScriptedFileDialogs::Kind::save);
    EXPECT_EQ(asked.types, (std::vector<FileTypeGroup>{{"MIDI", {"mid"}}}));
    // The suggested name comes from the song's title, not from the file: it stays "Ohne Titel"
    // even though the file is called "four bars" and the interface is English.
    EXPECT_EQ(asked.suggestedName, "Ohne Titel.mid") << "an untitled song";
    EXPECT_EQ(asked.initialDirectory, f.dir.filePath("Export/four bars")) << "named after the file";
    EXPECT_TRUE(QDir(f.dir.filePath("Export/four bars")).exists()) << "the export folder is made";

    const QByteArray midi = bytesOf(target + ".mid");
    // 14 bytes of file header and 8 bytes of track header make 22, the least that the reads below
    // need.
    ASSERT_GE(midi.size(), 22);
    EXPECT_EQ(midi.left(4), "MThd");
    EXPECT_EQ(qFromBigEndian<quint32>(midi.constData() + 4), 6u);
    EXPECT_EQ(qFromBigEndian<quint16>(midi.constData() + 8), 0) << "format 0";
    EXPECT_EQ(qFromBigEndian<quint16>(midi.constData() + 10), 1) << "one track";
    EXPECT_EQ(qFromBigEndian<quint16>(midi.constData() + 12), 960) << "ticks per quarter";
    EXPECT_EQ(midi.mid(14, 4), "MTrk");
    // The track's length field must cover everything behind the first 22 bytes, which rules out a
    // cut-off track as well as stray bytes after it.
    EXPECT_EQ(qFromBigEndian<quint32>(midi.constData() + 18), quint32(midi.size() - 22));
    EXPECT_EQ(f.status.message(), "Saved: chosen.mid");
    EXPECT_FALSE(f.shell->audioExportBus().pending().has_value()) << "the request was taken";
}

// A refusal shows in two ways: no dialog request is recorded and the message bar holds the "empty"
// text. Songs that do sound must show the opposite of both.
TEST(AudioExport, ASongWithoutSoundingContentIsRefusedBeforeAnyDialog) {
    struct Case {
        const char* what;
        SongPtr song;
        bool exports;
    };
    const Case cases[] = {
        {"no song", nullptr, false},
        {"rests only", Song::make({.bars = {Bar::make({.notes = {{.lengthBeats = 4, .isRest = true}}})}}),
         false},
        {"N.C. and a slash",
         Song::make({.bars = {Bar::make({.chordBars = {{.lengthBeats = 2, .chord = "N.C."},
                                                       {.startBeat = 2, .lengthBeats = 2, .chord = "/"}}})}}),
         false},
        {"lyrics only", Song::make({.bars = {Bar::make({.lyrics = "la la"})}}), false},
        {"one note among rests",
         Song::make({.bars = {Bar::make({.notes = {{.lengthBeats = 2, .isRest = true},
                                                   {.startBeat = 2, .lengthBeats = 2, .pitchMidi = 60}}})}}),
         true},
        {"one chord", fourChordBars(1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh shell for each case keeps the request count and the message of one case out of
        // the next.
        ExportFixture f;
        if (c.song) {
            f.open(c.song);
        } else {
            // Without a file to open, the engine's song is cleared directly, so the request meets
            // no song at all.
            f.engine().song = nullptr;
        }
        f.fileDialogs.script(std::nullopt); // cancelled: nothing is written either way
        f.shell->audioExportBus().requestExport(AudioExportFormat::midi);
        f.settle();
        EXPECT_EQ(f.fileDialogs.requests().size(), c.exports ? 1u : 0u);
        // Compares two truth values, so it also fails when a song that can be exported brings up
        // the "empty" message.
        EXPECT_EQ(f.message() == f.strings().audioExportEmpty(), !c.exports) << f.message().toStdString();
    }
}

TEST(AudioExport, WavExportStopsPlaybackRendersWithProgressAndWritesTheFile) {
    ExportFixture f;
    f.open(fourChordBars());
    f.engine().play(false, 0);
    ASSERT_TRUE(f.engine().isPlaying());
    // The answer is scripted ahead although the WAV path renders first and asks for the file name
    // afterwards.
    f.fileDialogs.script(f.dir.filePath("song.wav"));
    f.shell->audioExportBus().requestExport(AudioExportFormat::wav);
    // Checked straight after the request with no event handling between, so stopping, starting and
    // showing the panel must all happen within the request itself.
    EXPECT_FALSE(f.engine().isPlaying()) << "playback stops before the rendering";
    EXPECT_TRUE(f.shell->audioExports().rendering());
    EXPECT_NE(f.progressPanel(), nullptr) << "the progress panel covers the window";
    EXPECT_NE(f.progressPanel()->findChild<QWidget*>(QStringLiteral("WavExportCancel")), nullptr);
    f.waitForRender();
    EXPECT_EQ(f.progressPanel(), nullptr);

    // Four bars of 4/4 at 120 bpm: the last note-off at 8 s, a two-second tail, whole blocks.
    const QByteArray wav = bytesOf(f.dir.filePath("song.wav"));
    // Ten seconds at 44100 Hz are 441000 samples; filling the last block brings them to 441344. At
    // two bytes each that is 882688 bytes, behind a 44-byte header.
    ASSERT_EQ(wav.size(), 44 + 882688);
    EXPECT_EQ(wav.left(4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 + 882688 - 8 = 882724.
    EXPECT_EQ(u32(wav, 4), 882724u);
    EXPECT_EQ(wav.mid(8, 4), "WAVE");
    EXPECT_EQ(wav.mid(12, 4), "fmt ");
    EXPECT_EQ(u32(wav, 16), 16u);
    EXPECT_EQ(u16(wav, 20), 1) << "PCM";
    EXPECT_EQ(u16(wav, 22), 1) << "mono";
    EXPECT_EQ(u32(wav, 24), 44100u);
    // Bytes per second: 44100 samples, one channel, two bytes each. The next field is the two
    // bytes of one sample frame.
    EXPECT_EQ(u32(wav, 28), 88200u);
    EXPECT_EQ(u16(wav, 32), 2);
    EXPECT_EQ(u16(wav, 34), 16);
    EXPECT_EQ(wav.mid(36, 4), "data");
    EXPECT_EQ(u32(wav, 40), 882688u);
    int peak = 0;
    // Steps through the 16-bit samples behind the header; the i + 1 bound keeps the last read
    // whole. Widening to int before abs() lets -32768 become 32768 without overflow.
    for (int i = 44; i + 1 < wav.size(); i += 2)
        peak = std::max(peak, std::abs(int(qFromLittleEndian<qint16>(wav.constData() + i))));
    EXPECT_GT(peak, 1000) << "the chords sound";
    ASSERT_EQ(f.fileDialogs.requests().size(), 1u);
    EXPECT_EQ(f.fileDialogs.requests().front().types, (std::vector<FileTypeGroup>{{"WAV", {"wav"}}}));
    EXPECT_EQ(f.fileDialogs.requests().front().suggestedName, "Ohne Titel.wav");
    EXPECT_EQ(f.status.message(), "Saved: song.wav");
}

TEST(AudioExport, CancellingTheRenderingWritesNothingAndAsksNothing) {
    ExportFixture f;
    // 150 bars are five minutes of music, long enough that the rendering should still be running
    // when the click arrives.
    f.open(fourChordBars(150));
    // Taken after opening, so the later comparison holds whatever the message bar shows by then.
    const QString before = f.message();
    f.shell->audioExportBus().requestExport(AudioExportFormat::wav);
    QWidget* panel = f.progressPanel();
    ASSERT_NE(panel, nullptr);
    auto* cancel = panel->findChild<QWidget*>(QStringLiteral("WavExportCancel"));
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
    // A cancelled run must also bring busy() back to false, otherwise this wait runs into its
    // limit.
    f.waitForRender();
    EXPECT_EQ(f.progressPanel(), nullptr);
    EXPECT_TRUE(f.fileDialogs.requests().empty());
    EXPECT_EQ(f.message(), before) << "a cancel says nothing";
}

// The WAV path refuses a song of rests as the MIDI path does: with the "empty" message and before
// any file dialog.
TEST(AudioExport, WavOfASongWithNothingToPlayIsReported) {
    ExportFixture f;
    f.open(Song::make({.bars = {Bar::make({.notes = {{.lengthBeats = 4, .isRest = true}}})}}));
    f.shell->audioExportBus().requestExport(AudioExportFormat::wav);
    f.waitForRender();
    EXPECT_EQ(f.message(), f.strings().audioExportEmpty());
    EXPECT_TRUE(f.fileDialogs.requests().empty());
}

TEST(AudioExport, AFailedWriteGivesTheLocalisedErrorAndWritesNothing) {
    struct Case {
        const char* what;
        QString location;
    };
    // Both places refuse a new file on a Linux system. The locations carry no ending, so ".mid" is
    // added below to get the path that the error must name.
    const Case cases[] = {
        {"a read-only folder", QStringLiteral("/proc/song")},
        {"a folder that does not exist", QStringLiteral("/nonexistent-folder/song")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExportFixture f;
        // Overrides the English set by the fixture, which makes the German wording below proof
        // that the error is translated.
        f.settings.setLanguage(AppLanguage::de);
        f.open(fourChordBars());
        f.fileDialogs.script(c.location);
        f.shell->audioExportBus().requestExport(AudioExportFormat::midi);
        f.waitForRender();
        const QString path = c.location + ".mid";
        EXPECT_TRUE(f.message().startsWith("Fehler beim Speichern: ")) << f.message().toStdString();
        EXPECT_TRUE(f.message().contains(path));
        EXPECT_FALSE(QFile::exists(path));
        // Success is told in the status and failure in the message bar, so the status must stay
        // without a value here.
        EXPECT_FALSE(f.status.message().has_value());
    }
}

TEST(AudioExport, TheInstrumentPickerTicksTheCurrentOneAndChangesTheSound) {
    ExportFixture f;
    // Patch 5 is the entry labelled "E-Piano 2", and 48, expected after the click, is "Strings".
    f.settings.setInstrumentPatch(5);
    f.settle();
    ToolbarButton* button = f.shell->topToolbar()->instrumentButton();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    f.settle();
    QStringList labels, ticked;
    popup::MenuRow* strings = nullptr;
    for (auto* row : f.shell->window()->findChildren<popup::MenuRow*>()) {
        // Rows that exist but are not shown are left out, so the labels are those the user sees in
        // the open menu.
        if (!row->isVisible()) continue;
        labels << row->item().label;
        if (row->item().isCurrent) ticked << row->item().label;
        EXPECT_EQ(row->item().rowHeight, 30);
        if (row->item().label == "Strings") strings = row;
    }
    EXPECT_EQ(labels, (QStringList{"Grand Piano", "E-Piano 1", "E-Piano 2", "Drawbar Organ", "Church Organ",
                                   "Harpsichord", "Vibraphone", "Strings", "Nylon Guitar", "Drum Kit"}));
    EXPECT_EQ(ticked, QStringList{"E-Piano 2"});
    ASSERT_NE(strings, nullptr);
    QTest::mouseClick(strings, Qt::LeftButton, {}, strings->rect().center());
    f.settle();
    // One click has to reach three places: the stored setting, the engine's instrument and the
    // label of the toolbar button.
    EXPECT_EQ(f.settings.settings().instrumentPatch, 48);
    EXPECT_EQ(f.engine().instrument(), 48);
    EXPECT_EQ(button->label(), "Strings");
}

// Asks the check directly, without a shell: a bar with nothing in it and a chord name made only of
// blanks both count as silent.
TEST(AudioExport, SongHasAudioContentCountsSoundingChordsAndNotes) {
    EXPECT_TRUE(songHasAudioContent(*fourChordBars(1)));
    EXPECT_FALSE(songHasAudioContent(*Song::make({.bars = {Bar::make()}})));
    EXPECT_FALSE(songHasAudioContent(
        *Song::make({.bars = {Bar::make({.chordBars = {{.lengthBeats = 4, .chord = "  "}}})}})));
}
