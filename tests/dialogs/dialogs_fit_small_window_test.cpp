// Every dialog opened in a window of the smallest size the program allows: the panel lies inside the
// window, long content scrolls, and every button and field outside a scrolled list can be reached.
#include "dialogs/about_dialog.h"
#include "dialogs/harmony/arrangement_check_dialog.h"
#include "dialogs/harmony/harmony_analysis_dialog.h"
#include "dialogs/header_settings_dialog.h"
#include "dialogs/help/help_browser.h"
#include "dialogs/help/model/help_outline_store.h"
#include "dialogs/language_picker_dialog.h"
#include "dialogs/lyrics_flyout.h"
#include "dialogs/new_song_title_dialog.h"
#include "dialogs/own_notes_help_dialog.h"
#include "dialogs/restore_question_dialog.h"
#include "dialogs/reverb_dialog.h"
#include "dialogs/settings/chord_types_dialog.h"
#include "dialogs/settings/settings_fixture.h"
#include "dialogs/shortcuts_dialog.h"
#include "dialogs/start_view_dialog.h"
#include "dialogs/time_sig_dialogs.h"
#include "io/zwischenspeicher.h"
#include "sheet/edit/time_sig_ops.h"
#include "sheet/engrave/paint/music_fonts.h"
#include "widgets/compact_question.h"
#include "widgets/modal_host.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <functional>

using namespace cv;
using namespace cv::test;

namespace {

// The program's main window cannot be made smaller; the dialogs cover its whole inside.
constexpr QSize kSmallestWindow(980, 640);

// Builds four one-beat notes on beats 0 to 3, each two semitones above the one before, under a
// single chord four beats long. With first = 60 the pitches are 60, 62, 64 and 66.
BarPtr fitMelodyBar(int first, const QString& chord) {
    Bar b;
    for (int i = 0; i < 4; ++i)
        b.notes << Note{.startBeat = double(i), .lengthBeats = 1, .pitchMidi = first + 2 * i};
    b.chordBars = {ChordBar{.lengthBeats = 4, .chord = chord}};
    return Bar::make(std::move(b));
}

// Forty bars with melody and chords: the longest lists the analysis dialogs show.
SongPtr fitLongSong() {
    SongFields f;
    f.title = QStringLiteral("A song with a rather long title to fill the header fields");
    // The starting pitch runs through 60 to 66 and begins again, while the chord alternates
    // between C and G7. Seven and two share no factor, so a bar repeats exactly after fourteen
    // bars: bar 8 (i = 7) starts at 60 like bar 1 but carries G7.
    for (int i = 0; i < 40; ++i)
        f.bars << fitMelodyBar(60 + i % 7, i % 2 ? QStringLiteral("G7") : QStringLiteral("C"));
    return Song::make(std::move(f));
}

// Jumps without targets in many bars: a long list of findings.
SongPtr fitFaultySong() {
    SongFields f;
    // The jumps cycle with i % 3: 0 gives D.S., 1 gives D.C. al Fine and 2 leaves the bar plain.
    // Of the forty bars 14 get a D.S. and 13 a D.C. al Fine, and no segno or fine marker is set
    // for them to reach.
    for (int i = 0; i < 40; ++i) {
        Bar b;
        if (i % 3 == 0) b.jumpInstruction = JumpInstruction::ds;
        if (i % 3 == 1) b.jumpInstruction = JumpInstruction::dcAlFine;
        f.bars << Bar::make(std::move(b));
    }
    return Song::make(std::move(f));
}

QString fitLongOutline() {
    // Makes sixty chapters of two lines each, a heading and a paragraph indented by a tab, so the
    // text has 120 lines before any wrapping.
    QString text;
    for (int i = 0; i < 60; ++i)
        text +=
            QStringLiteral("Kapitel %1\n\t- Ein Absatz, der lang genug ist, um über mehrere Zeilen zu gehen, "
                           "damit die Spalte scrollen muss.\n")
                .arg(i);
    return text;
}

// One row of the table below. The opening function receives its fixture as an argument, so the
// table can be built once while each dialog still gets a window of its own.
struct FitOpening {
    const char* name;
    std::function<void(SettingsFixture&)> open;
};

// The rectangle of `w` in the window's coordinates.
QRect fitRectInWindow(const QWidget* w, const QWidget* window) {
    // mapTo needs `window` to be a parent or a further ancestor of `w`. The result can then be
    // compared directly with the window's own rectangle, which starts at 0,0.
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

// Whether `w` lies inside the viewport of a scroll area below `top`: a list row scrolled away is
// reached by scrolling.
bool fitInsideScrolledList(const QWidget* w, const QWidget* top) {
    // Climbs from the parent of `w` and stops before `top`. An ancestor counts as scrolled content
    // when its own parent is a scroll area that names it as viewport. The scroll area, its
    // viewport and its scroll bars are not below that viewport, so this area does not excuse them
    // and they must still fit.
    for (const QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
            area && area->viewport() == p)
            return true;
    return false;
}

} // namespace

TEST(DialogsInTheSmallestWindow, EveryPanelAndItsButtonsLieInsideTheWindow) {
    // Stops the whole test if registering the fonts reports anything, before any dialog is opened.
    ASSERT_TRUE(registerMusicFonts(defaultFontFolder()).isEmpty());
    // Answers any request with the same long outline. The store is handed to the help browser by
    // pointer, so it is declared outside the loop and outlives the fixtures made there.
    HelpOutlineStore help([](const QString&) -> std::optional<QString> { return fitLongOutline(); }, false);
    const CvStrings en(AppLanguage::en);
    QList<Sicherung> backups;
    // Fourteen backups with different ids and long names, one minute apart from 10:00 to 10:13.
    for (int i = 0; i < 14; ++i)
        backups << Sicherung{.id = QString::number(i),
                             .dateiPfad = QStringLiteral("/tmp/%1.cvt").arg(i),
                             .anzeigeName = QStringLiteral("Song number %1 with a long name").arg(i),
                             .zeit = QDateTime(QDate(2026, 5, 1), QTime(10, i))};
    QStringList lyrics;
    QList<int> perLine;
    for (int i = 0; i < 48; ++i)
        lyrics << QStringLiteral("la la la %1").arg(i);
    // Twelve lines of four entries account for exactly the 48 syllable texts above. Change both
    // counts together.
    for (int i = 0; i < 12; ++i)
        perLine << 4;
    const QList<TimeSigOverflow> overflow{{2, 1, 0}, {3, 0, 2}, {5, 1, 1}, {6, 1, 0}, {8, 2, 0}};

    // Several of these functions capture the locals above by reference. That works because they
    // are called further down in this same test, while those locals still exist.
    const QList<FitOpening> openings = {
        {"settings: general", [](SettingsFixture& f) { f.open({.initialTab = 0}); }},
        {"settings: print", [](SettingsFixture& f) { f.open({.initialTab = 1}); }},
        {"settings: appearance", [](SettingsFixture& f) { f.open({.initialTab = 2}); }},
        {"settings: audio", [](SettingsFixture& f) { f.open({.initialTab = 3}); }},
        {"song header",
         [](SettingsFixture& f) {
             showHeaderSettingsDialog(&f.w.window, f.scope, false, {}, fitLongSong());
         }},
        {"new song title", [&](SettingsFixture& f) { showNewSongTitleDialog(&f.w.window, en); }},
        {"help browser",
         [&](SettingsFixture& f) { showHelpBrowser(&f.w.window, f.scope, std::nullopt, &help); }},
        {"start view", [](SettingsFixture& f) { showStartViewDialog(&f.w.window, f.scope); }},
        {"own notes help", [&](SettingsFixture& f) { showOwnNotesHelpDialog(&f.w.window, en, [] {}); }},
        {"language", [](SettingsFixture& f) { showLanguagePickerDialog(&f.w.window, f.controller); }},
        {"about",
         [](SettingsFixture& f) {
             showAboutDialogQx(&f.w.window, f.scope, [](const QUrl&) { return true; });
         }},
        {"licences", [](SettingsFixture& f) { showPackageLicenses(&f.w.window, f.scope); }},
        {"time signature", [&](SettingsFixture& f) { showTimeSigDialog(&f.w.window, en, 3, 4, 4); }},
        {"time signature cut", [&](SettingsFixture& f) { showTimeSigCutDialog(&f.w.window, en, overflow); }},
        {"shortcuts", [](SettingsFixture& f) { showShortcutsDialog(&f.w.window, f.scope); }},
        {"harmony analysis",
         [](SettingsFixture& f) { showHarmonyAnalysisDialog(&f.w.window, f.scope, nullptr, fitLongSong()); }},
        {"lyrics",
         [&](SettingsFixture& f) {
             LyricsListing listing;
             // Gives entry i the bar index i, so the listing has as many bars as there are lyrics.
             for (int i = 0; i < lyrics.size(); ++i)
                 listing.bars << i;
             listing.perLine = perLine;
             showLyricsFlyout(&f.w.window, f.scope, {.lyrics = lyrics, .listing = listing});
         }},
        {"arrangement check",
         [](SettingsFixture& f) { showArrangementCheckDialog(&f.w.window, f.scope, fitFaultySong()); }},
        {"jump targets picture", [](SettingsFixture& f) { showSprungzieleBild(&f.w.window, f.scope); }},
        {"chord types", [&](SettingsFixture& f) { showChordTypesDialog(&f.w.window, en); }},
        {"restore question", [&](SettingsFixture& f) { showRestoreQuestion(&f.w.window, en, backups); }},
        {"reverb", [](SettingsFixture& f) { showReverbDialog(&f.w.window, f.scope); }},
        {"question",
         [&](SettingsFixture& f) {
             CompactQuestion::ask(&f.w.window, en.settingsTitle(), en.settingsResetConfirm(),
                                  {en.lyricsFlyoutCancel(), en.settingsResetConfirmAction()}, false);
         }},
    };
    for (const FitOpening& o : openings) {
        // The same expectations run for all the openings, so the name in the trace is what tells
        // which dialog a failure belongs to.
        SCOPED_TRACE(o.name);
        // A new fixture for each turn keeps one dialog's window and settings from influencing the
        // next.
        SettingsFixture f;
        f.w.window.resize(kSmallestWindow);
        f.w.below->setGeometry(QRect(QPoint(0, 0), kSmallestWindow));
        // Settling before the dialog opens means it is laid out in a window that is already small,
        // not shrunk afterwards.
        settle();
        o.open(f);
        settle();
        ModalHost* host = ModalHost::of(&f.w.window);
        // A failed ASSERT leaves the test function, so the openings after this one are then not
        // checked. The same holds for the layer below.
        ASSERT_NE(host, nullptr);
        QWidget* layer = host->topLayer();
        ASSERT_NE(layer, nullptr) << "the dialog opened";
        const QRect window = f.w.window.rect();
        // The panel and every control on it, but for drawn shadows and the rows of scrolled lists.
        for (const QWidget* w : layer->findChildren<QWidget*>()) {
            // isVisible is also false when an ancestor is hidden, so controls on pages not shown
            // are passed over here. That is why the settings dialog appears in the table once per
            // tab.
            if (!w->isVisible() || w->testAttribute(Qt::WA_TransparentForMouseEvents) ||
                fitInsideScrolledList(w, layer))
                continue;
            const QRect at = fitRectInWindow(w, &f.w.window);
            // Null for anything but a button. It serves the failure message alone and does not
            // decide what is checked.
            const auto* button = qobject_cast<const QAbstractButton*>(w);
            // The whole rectangle must fit, edges included: a control 980 wide passes at x = 0 and
            // fails at x = 1. EXPECT lets the loop go on, so one run reports all the controls that
            // stick out of this dialog.
            EXPECT_TRUE(window.contains(at))
                << w->metaObject()->className() << " " << w->objectName().toStdString() << " \""
                << (button ? button->text().toStdString() : std::string()) << "\" at "
                << qPrintable(QStringLiteral("%1,%2 %3x%4")
                                  .arg(at.x())
                                  .arg(at.y())
                                  .arg(at.width())
                                  .arg(at.height()));
        }
        // Closes whatever is open while the fixture's settings and window still exist; the fixture
        // itself is destroyed at the end of this turn.
        host->dismissAll();
        settle();
    }
}
