// The four tabs of the settings window: each row's control and the preference key it writes, the
// entries of the drop-downs, the folder and start-up fields with real folders and scripted dialogs,
// the chord-types list against the chord syntax, and the MIDI device section over a device access
// of the test's own.
#include "dialogs/settings/settings_fixture.h"

#include "audio/midi_input.h"
#include "buses/view_flags.h"
#include "dialogs/settings/chord_types_dialog.h"
#include "dialogs/settings/note_style_preview.h"
#include "dialogs/settings/settings_startup_fields.h"
#include "dialogs/settings/settings_tabs.h"
#include "i18n/cv_strings.h"
#include "model/chord_syntax.h"
#include "settings/app_settings_store.h"
#include "settings/display_values.h"
#include "sheet/engrave/paint/music_fonts.h"
#include "theme/cv_colors.h"
#include "widgets/settings_kit.h"
#include "widgets/small_controls.h"

#include <QAbstractItemView>
#include <QDir>
#include <QPainter>

using namespace cv;
using namespace cv::test;

namespace {

// How a row is operated: click presses the named control, choose picks a drop-down entry by its
// index.
enum class Act { click, choose };

// One row of a table for runRowCases. For Act::click the index is not read, so the tables write 0
// there. The expected value is text whatever the setting's type: a switch gives "true" or "false",
// a number its digits.
struct RowCase {
    const char* control;
    Act act;
    int index; // the entry chosen
    const char* key;
    QString stored; // the value in the store, as text
};

// Runs a case by operating the control on the given tab and then reading the preference key back.
// A fresh fixture per case keeps cases apart: two rows may write the same key, as startupEmpty and
// startupLastProject do, and a value left by the first would hide a missing write by the second.
void runRowCases(int tab, std::initializer_list<RowCase> cases) {
    for (const RowCase& c : cases) {
        SettingsFixture f;
        f.open({.initialTab = tab});
        // Control names may hold letters outside ASCII, as in language_Español, so they are read
        // as UTF-8; the keys are plain Latin-1.
        const QString name = QString::fromUtf8(c.control);
        if (c.act == Act::click) {
            f.clickControl(name);
        } else {
            f.choose(name, c.index);
        }
        // A key that was not written reads back as an invalid value, whose text is empty, so a row
        // that stores nothing fails here. The control's name is printed because the cases share
        // this one line.
        EXPECT_EQ(f.stored(QString::fromLatin1(c.key)).toString(), c.stored) << c.control;
    }
}

// The texts of a drop-down in order. A null combo gives an empty list, so a missing control shows
// up as a failed comparison and not as a crash.
QStringList entries(QComboBox* combo) {
    QStringList list;
    for (int i = 0; combo && i < combo->count(); ++i)
        list << combo->itemText(i);
    return list;
}

// A device access that keeps its devices in memory. Connecting and disconnecting only flip the
// connected flag of the entry with that id; an id that is not in the list changes nothing, and
// connecting one device leaves the flags of the others alone.
class FakeMidi final : public MidiDeviceAccess {
  public:
    // The counter belongs to the caller and must outlive this object, because disconnectDevice
    // writes through the pointer.
    FakeMidi(QList<MidiDevice> list, bool available, int* disconnects)
        : list_(std::move(list)), available_(available), disconnects_(disconnects) {}
    bool isAvailable() const override { return available_; }
    QList<MidiDevice> devices() override { return list_; }
    void connectDevice(const QString& id) override {
        // The id "busy" plays a device that cannot be opened. The throw comes before the loop, so
        // a refused connection leaves the list as it was.
        if (id == QStringLiteral("busy")) throw MidiDeviceError("device busy");
        for (MidiDevice& d : list_)
            if (d.id == id) d.connected = true;
    }
    void disconnectDevice(const QString& id) override {
        // Counts calls and not devices: it goes up even when the id is unknown or the device was
        // not connected.
        ++*disconnects_;
        for (MidiDevice& d : list_)
            if (d.id == id) d.connected = false;
    }
    // The handler is dropped, so no packet ever arrives from this access; the tests here cover the
    // choice of a device, not playing on it.
    void setPacketHandler(std::function<void(const QByteArray&)>) override {}

  private:
    QList<MidiDevice> list_;
    bool available_;
    int* disconnects_;
};

// A MIDI controller over a FakeMidi. The order of the members matters: midi is built from engine
// and from the address of disconnects, so both must be declared before it. Destruction runs the
// other way round, which keeps the counter alive as long as the controller that may still use it.
struct MidiFixture {
    AudioEngine engine;
    int disconnects = 0;
    MidiInputController midi;
    explicit MidiFixture(QList<MidiDevice> devices, bool available = true)
        : midi(engine, std::make_unique<FakeMidi>(std::move(devices), available, &disconnects)) {}
};

} // namespace

// ---------------------------------------------------------------------------------------------
// General

TEST(SettingsGeneralTab, EachRowWritesItsKey) {
    // The stored texts are codes, not the labels on screen: the button Español stores "es". For
    // backupMinutes the entries stand for 1, 2, 5, 10 and 0 minutes, so index 4 is the entry Off
    // and stores "0".
    runRowCases(0, {
                       {"language_Español", Act::click, 0, "cv.language", "es"},
                       {"keyboardLayout", Act::choose, 1, "cv.keyboardLayout", "us"},
                       {"noteInputScheme", Act::choose, 2, "cv.noteInputScheme", "dorico"},
                       {"intlNoteNames", Act::click, 0, "cv.useInternationalNoteNames", "false"},
                       {"shortcutHints", Act::click, 0, "cv.showShortcutHints", "false"},
                       {"invertZoom", Act::click, 0, "cv.invertZoomDirection", "true"},
                       {"startupEmpty", Act::click, 0, "cv.startupMode", "emptySheet"},
                       {"startupLastProject", Act::click, 0, "cv.startupMode", "lastProject"},
                       {"startView_chart", Act::click, 0, "cv.startView", "chart"},
                       {"startView_notes", Act::click, 0, "cv.startView", "notes"},
                       {"tutorialAtStart", Act::click, 0, "cv.tutorialAtStart", "false"},
                       {"askTitle", Act::click, 0, "cv.askTitleOnNewSong", "false"},
                       {"backupMinutes", Act::choose, 4, "cv.zwischenspeicherMinuten", "0"},
                   });
}

// The scheme names are product names and must read the same in the four languages, so they are
// written out here. The backup entries are translated and therefore compared with CvStrings in the
// language of the pass.
TEST(SettingsGeneralTab, DropDownEntriesAndTheSchemeNamesInEveryLanguage) {
    for (AppLanguage language : {AppLanguage::de, AppLanguage::en, AppLanguage::es, AppLanguage::it}) {
        AppSettings start;
        start.language = language;
        SettingsFixture f(start);
        f.open();
        EXPECT_EQ(entries(f.control<QComboBox>(QStringLiteral("noteInputScheme"))),
                  (QStringList{"Corvantis", "MuseScore", "Dorico"}));
        const CvStrings t(language);
        // The order of the entries is part of the check, since other tests choose by index. Zero
        // minutes comes last and is the entry that switches the backup off.
        EXPECT_EQ(entries(f.control<QComboBox>(QStringLiteral("backupMinutes"))),
                  (QStringList{t.settingsZwischenspeichernMinuten(1), t.settingsZwischenspeichernMinuten(2),
                               t.settingsZwischenspeichernMinuten(5), t.settingsZwischenspeichernMinuten(10),
                               t.settingsZwischenspeichernMinuten(0)}));
        EXPECT_EQ(f.control<QComboBox>(QStringLiteral("backupMinutes"))->currentIndex(), 1); // 2 minutes
    }
    // The loop above takes its expected texts from the same string table as the window. This pass
    // pins the English wording literally, so a wrong text in the table itself is noticed too.
    SettingsFixture f;
    f.open();
    EXPECT_EQ(entries(f.control<QComboBox>(QStringLiteral("backupMinutes"))),
              (QStringList{"1 minute", "2 minutes", "5 minutes", "10 minutes", "Off"}));
}

// The label is looked up again after the choice and not kept in a pointer, so the check holds
// whether the row changes its text or is built anew.
TEST(SettingsGeneralTab, TheSummaryFollowsTheSchemeAtOnce) {
    SettingsFixture f;
    f.open();
    const CvStrings t(AppLanguage::en);
    EXPECT_EQ(f.control<QLabel>(QStringLiteral("schemeSummary"))->text(),
              t.noteInputSchemeSummary(NoteInputScheme::corvantis));
    f.choose(QStringLiteral("noteInputScheme"), 1);
    EXPECT_EQ(f.control<QLabel>(QStringLiteral("schemeSummary"))->text(),
              t.noteInputSchemeSummary(NoteInputScheme::museScore));
    // If two schemes shared one summary, the checks above would pass without the label having
    // changed; this rules that out.
    EXPECT_NE(t.noteInputSchemeSummary(NoteInputScheme::museScore),
              t.noteInputSchemeSummary(NoteInputScheme::corvantis));
}

// After the switch the title and the row label must be Spanish, while the four language buttons
// keep their names in their own language. Only the selection moves between them.
TEST(SettingsGeneralTab, SpanishRedrawsEverythingButTheFlagButtons) {
    SettingsFixture f;
    f.open();
    f.clickControl(QStringLiteral("language_Español"));
    EXPECT_EQ(f.shown<QLabel>(QStringLiteral("SettingsTitle"))->text(), QStringLiteral("Ajustes"));
    const CvStrings es(AppLanguage::es);
    EXPECT_EQ(f.control(QStringLiteral("rowLanguage"))->findChild<QLabel*>(QStringLiteral("label"))->text(),
              es.settingsLanguage());
    for (const char* name : {"Deutsch", "English", "Español", "Italiano"}) {
        // Fetched after the click, because a change of language redraws the window and a pointer
        // from before might belong to a widget that is gone.
        auto* button = f.control<SettingsHoverButton>(QStringLiteral("language_") + QString::fromUtf8(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->text(), QString::fromUtf8(name));
        EXPECT_EQ(button->isSelected(), QString::fromUtf8(name) == QStringLiteral("Español"));
    }
}

TEST(SettingsGeneralTab, TheLanguageInForceChosenAgainStoresNothing) {
    SettingsFixture f;
    f.open();
    // Taken after opening, so that the builds needed to open the window do not count; what follows
    // must add none.
    const int rebuilds = f.dialog()->rebuildCount();
    f.clickControl(QStringLiteral("language_English"));
    // An invalid value means that the key is absent, which is stricter than finding the current
    // language stored under it.
    EXPECT_FALSE(f.stored(QStringLiteral("cv.language")).isValid());
    EXPECT_EQ(f.dialog()->rebuildCount(), rebuilds);
}

TEST(SettingsGeneralTab, AFolderFieldShowsResetOnlyWhileSetAndResetLeavesTheEmptyLabel) {
    AppSettings start = englishSettings();
    // The path is only shown, never opened, so the folder need not exist on the machine that runs
    // the test.
    start.projectFolderPath = QStringLiteral("/music/projects");
    SettingsFixture f(start);
    f.open();
    QWidget* field = f.control(QStringLiteral("projectFolder"));
    EXPECT_EQ(field->findChild<QLabel*>(QStringLiteral("path"))->text(), QStringLiteral("/music/projects"));
    ASSERT_NE(field->findChild<QWidget*>(QStringLiteral("reset")), nullptr);
    click(field->findChild<QWidget*>(QStringLiteral("reset")));
    // Reset empties the optional and removes the key. An empty string in the store would be a
    // different state and would fail the next check.
    EXPECT_FALSE(f.controller.settings().projectFolderPath.has_value());
    EXPECT_FALSE(f.stored(QStringLiteral("cv.projectFolderPath")).isValid());
    // The field is fetched again because its parts change with the setting: the reset button must
    // now be missing, not merely hidden, as findChild also finds hidden widgets.
    field = f.control(QStringLiteral("projectFolder"));
    EXPECT_EQ(field->findChild<QWidget*>(QStringLiteral("reset")), nullptr);
    ASSERT_NE(field->findChild<QWidget*>(QStringLiteral("choose")), nullptr);
    QLabel* path = field->findChild<QLabel*>(QStringLiteral("path"));
    EXPECT_EQ(path->text(), QStringLiteral("No folder selected"));
    EXPECT_TRUE(path->font().italic());
    EXPECT_EQ(path->palette().color(QPalette::WindowText), CvColors::textTertiary());
}

TEST(SettingsGeneralTab, ChoosingAProjectFolderStoresThePathOnly) {
    SettingsFixture f;
    const QString folder = f.home.filePath(QStringLiteral("Songs"));
    ASSERT_TRUE(QDir().mkpath(folder));
    f.open();
    // The answer is laid ready before the click that asks for it; settle then lets the result
    // reach the settings and the field.
    f.fileDialogs.script(folder);
    click(f.control(QStringLiteral("projectFolder"))->findChild<QWidget*>(QStringLiteral("choose")));
    settle();
    // Must stop the test on failure, since the next lines index into the requests.
    ASSERT_EQ(f.fileDialogs.requests().size(), 1u);
    EXPECT_EQ(f.fileDialogs.requests()[0].kind, ScriptedFileDialogs::Kind::folder);
    // No project folder is set yet, so the dialog is given no place to start in. The second
    // request further down carries the folder chosen here.
    EXPECT_FALSE(f.fileDialogs.requests()[0].initialDirectory.has_value());
    EXPECT_EQ(f.stored(QStringLiteral("cv.projectFolderPath")).toString(), folder);
    EXPECT_EQ(f.control(QStringLiteral("projectFolder"))->findChild<QLabel*>(QStringLiteral("path"))->text(),
              folder);
    // The next choice starts in it; a cancelled one changes nothing.
    f.fileDialogs.script(std::nullopt);
    click(f.control(QStringLiteral("projectFolder"))->findChild<QWidget*>(QStringLiteral("choose")));
    settle();
    EXPECT_EQ(f.fileDialogs.requests()[1].initialDirectory, folder);
    EXPECT_EQ(f.controller.settings().projectFolderPath, folder);
}

TEST(SettingsGeneralTab, APresetsFolderIsStoredWithItsBookmarkAndResetClearsBoth) {
    SettingsFixture f;
    const QString folder = f.home.filePath(QStringLiteral("My Presets"));
    ASSERT_TRUE(QDir().mkpath(folder));
    f.open();
    // Cut with an ellipsis at 220 pixels, the whole text in the tooltip.
    QLabel* path = f.control(QStringLiteral("presetsFolder"))->findChild<QLabel*>(QStringLiteral("path"));
    const QString label = QStringLiteral("Default (Documents/Corvantis Projects/Presets)");
    // The expected text is cut with the label's own font, so the check does not depend on which
    // font the machine has. Where the whole label fits into 220 pixels, nothing is cut and the
    // tooltip must be empty.
    EXPECT_EQ(path->text(), QFontMetricsF(path->font()).elidedText(label, Qt::ElideRight, 220));
    EXPECT_EQ(path->toolTip(), path->text() == label ? QString() : label);
    f.fileDialogs.script(folder);
    click(f.control(QStringLiteral("presetsFolder"))->findChild<QWidget*>(QStringLiteral("choose")));
    settle();
    EXPECT_EQ(f.stored(QStringLiteral("cv.presetsFolderPath")).toString(), folder);
    // The bookmark is made once more for the same folder and compared, which relies on the
    // fixture's bookmarks giving equal results for equal paths.
    EXPECT_EQ(f.stored(QStringLiteral("cv.presetsFolderBookmark")).toString(),
              f.bookmarks.create(folder).value());
    click(f.control(QStringLiteral("presetsFolder"))->findChild<QWidget*>(QStringLiteral("reset")));
    EXPECT_FALSE(f.stored(QStringLiteral("cv.presetsFolderPath")).isValid());
    EXPECT_FALSE(f.stored(QStringLiteral("cv.presetsFolderBookmark")).isValid());
}

// No answer is scripted here, so the request stays open while the window closes. The folder is
// delivered afterwards with answer and must still reach the controller, which means the handling
// of the answer cannot depend on the dialog being alive.
TEST(SettingsGeneralTab, AChoiceAnsweredAfterTheWindowClosedIsStillStored) {
    SettingsFixture f;
    const QString folder = f.home.filePath(QStringLiteral("Late"));
    ASSERT_TRUE(QDir().mkpath(folder));
    f.open();
    click(f.control(QStringLiteral("projectFolder"))->findChild<QWidget*>(QStringLiteral("choose")));
    click(f.shown(QStringLiteral("SettingsClose")));
    ASSERT_TRUE(f.closed);
    // True means that a request was still waiting; were it dropped on closing, the test would stop
    // here.
    ASSERT_TRUE(f.fileDialogs.answer(folder));
    settle();
    EXPECT_EQ(f.controller.settings().projectFolderPath, folder);
}

TEST(SettingsGeneralTab, TheStartPresetIsChosenInThePresetsFolderAndShownWithoutItsExtension) {
    SettingsFixture f;
    f.open();
    QLabel* name = f.control<QLabel>(QStringLiteral("presetName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("Factory default (default)"));
    EXPECT_TRUE(name->font().italic());
    // The file is never created, so the choice must work on the path alone. The capital extension
    // checks that it is removed from the shown name whatever its case.
    const QString file = f.home.filePath(QStringLiteral("Evening Set.CVT"));
    f.fileDialogs.script(file);
    f.clickControl(QStringLiteral("presetChoose"));
    settle();
    ASSERT_EQ(f.fileDialogs.requests().size(), 1u);
    const auto& request = f.fileDialogs.requests()[0];
    EXPECT_EQ(request.kind, ScriptedFileDialogs::Kind::open);
    EXPECT_EQ(request.types, (std::vector<FileTypeGroup>{{QStringLiteral("Corvantis"),
                                                          {QStringLiteral("cvt"), QStringLiteral("qxt")}}}));
    // The default presets folder, made on the way.
    const QString presetsDir = f.home.filePath(QStringLiteral("Documents/Corvantis Projects/Presets"));
    EXPECT_EQ(request.initialDirectory, presetsDir);
    EXPECT_TRUE(QFileInfo(presetsDir).isDir());
    EXPECT_EQ(f.stored(QStringLiteral("cv.startPresetPath")).toString(), file);
    // Choosing a preset also switches the start-up mode to it, though the radio row startupPreset
    // was not clicked.
    EXPECT_EQ(f.controller.settings().startupMode, AppStartupMode::startPreset);
    name = f.control<QLabel>(QStringLiteral("presetName"));
    EXPECT_EQ(name->text(), QStringLiteral("Evening Set"));
    EXPECT_FALSE(name->font().italic());
    // Empty sheet hides the preset line and keeps the path.
    f.clickControl(QStringLiteral("startupEmpty"));
    EXPECT_EQ(f.control(QStringLiteral("presetName")), nullptr);
    EXPECT_EQ(f.control(QStringLiteral("presetChoose")), nullptr);
    // Going back to the preset must bring the old name back without a new file dialog, which shows
    // that the path survived the other mode.
    f.clickControl(QStringLiteral("startupPreset"));
    EXPECT_EQ(f.control<QLabel>(QStringLiteral("presetName"))->text(), QStringLiteral("Evening Set"));
}

// The name begins after the last separator of either kind, and one known extension is cut off
// regardless of case. For x/y\z.cvt.cvt that leaves z.cvt.cvt and then z.cvt: the second extension
// stays. A path with neither separator nor extension comes back unchanged.
TEST(SettingsGeneralTab, StartPresetNamesSplitAtBothSeparators) {
    const std::pair<const char*, const char*> cases[] = {{"/a/b/Blues.cvt", "Blues"},
                                                         {"C:\\songs\\Ballad.QXT", "Ballad"},
                                                         {"x/y\\z.cvt.cvt", "z.cvt"},
                                                         {"plain", "plain"}};
    for (const auto& [path, name] : cases)
        EXPECT_EQ(startPresetDisplayName(QString::fromUtf8(path)), QString::fromUtf8(name)) << path;
}

TEST(SettingsGeneralTab, AskAtStartupIsSelectedWhenNothingIsStored) {
    SettingsFixture f;
    f.open();
    // Checks the unselected rows as well, so that two rows selected at once would fail. The
    // comparison goes through std::string because == on two char pointers compares addresses.
    for (const char* view : {"chart", "notes", "lastUsed", "ask"})
        EXPECT_EQ(f.control<SettingsRadioRow>(QStringLiteral("startView_") + QString::fromLatin1(view))
                      ->isSelected(),
                  std::string(view) == "ask")
            << view;
}

// ---------------------------------------------------------------------------------------------
// Labels with "&": Qt reads it as a mnemonic in buttons; here it is painted as written.

TEST(SettingsLabels, AnAmpersandIsShownAsWritten) {
    SettingsFixture f;
    f.open();
    auto* radio = f.control<SettingsRadioRow>(QStringLiteral("startView_notes"));
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->text(), QStringLiteral("Notes & chords"));
    // The ink reaches as far as the whole text with its "&"; a mnemonic would drop it.
    QImage ink(radio->size(), QImage::Format_ARGB32);
    // Starts transparent and renders without the widget's background, so a pixel with alpha comes
    // from something drawn and the rightmost one marks the end of the text.
    ink.fill(Qt::transparent);
    radio->render(&ink, {}, {}, QWidget::DrawChildren);
    int right = 0;
    for (int x = 0; x < ink.width(); ++x)
        for (int y = 0; y < ink.height(); ++y)
            if (qAlpha(ink.pixel(x, y)) > 100) right = std::max(right, x);
    const QFontMetricsF metrics(CvTextStyles::uiFont(12));
    // The text starts 20 pixels from the left, after the radio mark, so its ink should end at 20
    // plus the width of the full text. The tolerance of 3 allows for side bearings and smoothed
    // edges; a lost ampersand would fall further short.
    EXPECT_NEAR(right, 20 + metrics.horizontalAdvance(QStringLiteral("Notes & chords")), 3);
    const auto headers = f.dialog()->body()->findChildren<SettingsSectionHeader*>();
    ASSERT_FALSE(headers.isEmpty());
    EXPECT_EQ(headers[0]->title(), QStringLiteral("Language & input"));
    // A QLabel with plain text treats the ampersand as a mnemonic only when it has a buddy, so
    // plain text and no buddy together keep it visible. Rich text is left out, as it has its own
    // rules for the character.
    for (QLabel* label : f.dialog()->findChildren<QLabel*>())
        if (label->text().contains(u'&') && label->textFormat() != Qt::RichText) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
            EXPECT_EQ(label->buddy(), nullptr);
        }
}

// ---------------------------------------------------------------------------------------------
// Chord types

TEST(ChordTypesList, EveryExamplePassesTheChordSyntaxCheck) {
    const std::vector<ChordTypesEntry> content = chordTypesContent(CvStrings(AppLanguage::en));
    int titles = 0;
    int rows = 0;
    for (const ChordTypesEntry& entry : content) {
        if (entry.section) {
            ++titles;
            continue;
        }
        ++rows;
        // The forms in an example are separated by exactly two spaces. One space by mistake would
        // leave two forms joined, and the check for a space inside a form catches that before the
        // syntax check gives a less telling failure.
        const QStringList forms = entry.examples.split(QStringLiteral("  "));
        ASSERT_FALSE(forms.isEmpty());
        for (const QString& form : forms) {
            EXPECT_FALSE(form.contains(u' ')) << entry.examples.toStdString();
            EXPECT_TRUE(ChordSyntax::isValid(form)) << form.toStdString();
        }
    }
    // The counts pin the size of the list, 9 titles and 34 rows, 43 entries in all. Adding or
    // removing a chord type means changing them here.
    EXPECT_EQ(titles, 9);
    EXPECT_EQ(rows, 34);
}

TEST(ChordTypesList, OnlyTitlesAndExplanationsChangeWithTheLanguage) {
    const auto en = chordTypesContent(CvStrings(AppLanguage::en));
    for (AppLanguage language : {AppLanguage::de, AppLanguage::es, AppLanguage::it}) {
        const auto other = chordTypesContent(CvStrings(language));
        // Stops the test on a different length, because the loop below reads both lists with one
        // index.
        ASSERT_EQ(other.size(), en.size());
        int differing = 0;
        for (size_t i = 0; i < en.size(); ++i) {
            EXPECT_EQ(other[i].examples, en[i].examples);
            EXPECT_EQ(other[i].section, en[i].section);
            if (other[i].text != en[i].text) ++differing;
        }
        // Of the 43 entries more than 30 must differ. Full difference is not asked for, since a
        // word may be the same in two languages.
        EXPECT_GT(differing, 30);
    }
}

TEST(ChordTypesList, OpensFromTheButtonScrollsInALowWindowAndCloses) {
    SettingsFixture f;
    // Made low before anything opens, so that the list has to fit into 420 pixels from the start
    // and cannot show all its rows.
    f.w.window.resize(900, 420);
    settle();
    f.open();
    f.clickControl(QStringLiteral("chordTypesButton"));
    QWidget* dialog = f.w.find(QStringLiteral("ChordTypesDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->width(), 560);
    EXPECT_LE(dialog->height(), 420);
    auto* scroll = f.w.find<QScrollArea>(QStringLiteral("ChordTypesScroll"));
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    QWidget* title = f.w.find(QStringLiteral("ChordTypesTitle"));
    QWidget* close = f.w.find(QStringLiteral("ChordTypesClose"));
    // Title and close button are measured before and after scrolling to the end. Equal positions
    // show that they lie outside the scrolled area, so the dialog can be closed from any scroll
    // position.
    const QPoint titleAt = title->mapTo(dialog, QPoint());
    const QPoint closeAt = close->mapTo(dialog, QPoint());
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settle();
    EXPECT_EQ(title->mapTo(dialog, QPoint()), titleAt);
    EXPECT_EQ(close->mapTo(dialog, QPoint()), closeAt);
    EXPECT_TRUE(dialog->rect().contains(QRect(closeAt, close->size())));
    click(close);
    EXPECT_EQ(f.w.find(QStringLiteral("ChordTypesDialog")), nullptr);
    EXPECT_NE(f.dialog(), nullptr); // the settings window stays
}

// ---------------------------------------------------------------------------------------------
// Print

TEST(SettingsPrintTab, WithoutAPrintModeOnlyTheTitleRowShowsAndItIsNeverStored) {
    SettingsFixture f;
    f.open({.initialTab = 1});
    EXPECT_EQ(f.control(QStringLiteral("rowPrintVariant")), nullptr);
    f.clickControl(QStringLiteral("titleComposer"));
    EXPECT_FALSE(f.controller.settings().showTitleAndComposerInPrint);
    // Forces out a write that may still be waiting. Without it the load below could find the old
    // value merely because nothing had been written yet; with it, true proves that the changed
    // switch stays in memory.
    f.controller.flushPendingWrite();
    EXPECT_TRUE(AppSettingsStore::load(f.preferences).showTitleAndComposerInPrint);
}

TEST(SettingsPrintTab, ThePreviewOffShowsTheRememberedLookAndChoosingItAgainSwitchesItOn) {
    for (const PrintModeVariant remembered : {PrintModeVariant::formal, PrintModeVariant::handwritten}) {
        // Declared before the fixture so that it outlives the dialog that is given its address.
        PrintModeController printMode;
        printMode.setVariant(remembered);
        // Off must not wipe out the look set before it: the drop-down has no entry for off and
        // shows the remembered look instead.
        printMode.setVariant(PrintModeVariant::off);
        SettingsFixture f;
        f.open({.initialTab = 1, .printMode = &printMode});
        QComboBox* combo = f.control<QComboBox>(QStringLiteral("printVariant"));
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(entries(combo), (QStringList{"Formal (Real Book)", "Handwritten"}));
        const int shown = remembered == PrintModeVariant::formal ? 0 : 1;
        EXPECT_EQ(combo->currentIndex(), shown);
        // The entry chosen is the one already shown, so the index does not change. A handler that
        // listens only for a changed index would miss this choice and leave the preview off.
        f.choose(QStringLiteral("printVariant"), shown);
        EXPECT_EQ(printMode.variant(), remembered);
        // The drop-down follows the controller while shown.
        printMode.setVariant(remembered == PrintModeVariant::formal ? PrintModeVariant::handwritten
                                                                    : PrintModeVariant::formal);
        EXPECT_EQ(combo->currentIndex(), 1 - shown);
    }
}

// ---------------------------------------------------------------------------------------------
// Appearance

TEST(SettingsAppearanceTab, EachRowWritesItsKey) {
    // chordVoicing also has a row on the audio tab that writes the same key: index 0 stores
    // "block" here and index 2 stores "rich" there.
    runRowCases(2, {
                       {"noteStyle", Act::choose, 0, "cv.noteStyle", "ovals"},
                       {"chordVoicing", Act::choose, 0, "cv.chordVoicing", "block"},
                       {"lyricsFont", Act::choose, 1, "cv.lyricsFont", "handwritten"},
                       {"accidentals", Act::choose, 0, "cv.accidentalDisplayMode", "chordBased"},
                       {"halfDim", Act::choose, 1, "cv.halfDiminishedStyle", "minorSevenFlatFive"},
                       {"syncopation", Act::choose, 1, "cv.syncopationSingleGlyph", "false"},
                       {"repeatedHeaders", Act::click, 0, "cv.showRepeatedHeaders", "true"},
                       {"scheme", Act::choose, 3, "cv.schemeName", "hellRuhig"},
                       {"chordColor", Act::choose, 2, "cv.chordColorPreset", "sageMint"},
                       {"chordGradient", Act::click, 0, "cv.chordColorWithGradient", "false"},
                   });
}

TEST(SettingsAppearanceTab, SizeSteppersStepByOneAndStopAtTheirEnds) {
    // Titles range from 18 to 72 and lyrics from 10 to 28. A step in the middle moves by one, 34
    // to 35 or 13 to 12, while a step at an end must leave the value there: 72 plus stays 72, 10
    // minus stays 10.
    const struct {
        const char* stepper;
        double start;
        bool plus;
        double expected;
    } cases[] = {{"titleSize", 34, true, 35},   {"titleSize", 72, true, 72},   {"titleSize", 18, false, 18},
                 {"lyricsSize", 13, false, 12}, {"lyricsSize", 10, false, 10}, {"lyricsSize", 28, true, 28}};
    for (const auto& c : cases) {
        AppSettings start = englishSettings();
        // Only the size under test takes the start value from the case; the other keeps 34 or 13.
        start.titleFontSize = c.stepper == std::string("titleSize") ? c.start : 34;
        start.lyricsFontSize = c.stepper == std::string("lyricsSize") ? c.start : 13;
        SettingsFixture f(start);
        f.open({.initialTab = 2});
        auto* stepper = f.control<CvSizeStepper>(QString::fromLatin1(c.stepper));
        ASSERT_NE(stepper, nullptr);
        click(c.plus ? stepper->plusButton() : stepper->minusButton());
        const AppSettings& s = f.controller.settings();
        EXPECT_EQ(c.stepper == std::string("titleSize") ? s.titleFontSize : s.lyricsFontSize, c.expected)
            << c.stepper << " " << c.start;
        // The number shown is checked apart from the setting, so the two cannot drift apart at an
        // end of the range.
        EXPECT_EQ(f.control<CvSizeStepper>(QString::fromLatin1(c.stepper))->value(), c.expected);
    }
}

TEST(SettingsAppearanceTab, DarkRedrawsTheWindowItselfInTheDarkScheme) {
    SettingsFixture f;
    f.open({.initialTab = 2});
    f.choose(QStringLiteral("scheme"), 0);
    EXPECT_EQ(DisplayValues::activeScheme(), CvSchemeName::dunkel);
    EXPECT_EQ(f.shown<QLabel>(QStringLiteral("SettingsTitle"))->palette().color(QPalette::WindowText),
              CvColors::text());
    // A patch of 4 by 4 pixels from the panel's background. The expected colour is read after the
    // switch, so it comes from the dark scheme, and rgb() leaves transparency out of the
    // comparison.
    const QImage panel = f.dialog()->grab(QRect(10, 30, 4, 4)).toImage();
    EXPECT_EQ(panel.pixelColor(1, 1).rgb(), CvColors::panelBg().rgb());
    f.choose(QStringLiteral("scheme"), 2);
    EXPECT_EQ(DisplayValues::activeScheme(), CvSchemeName::hell);
}

TEST(SettingsAppearanceTab, TheOpenNoteStyleListShowsFourPreviewsTheClosedControlNone) {
    SettingsFixture f;
    f.open({.initialTab = 2});
    auto* combo = f.control<QComboBox>(QStringLiteral("noteStyle"));
    auto* delegate = qobject_cast<NoteStyleItemDelegate*>(combo->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // Grabbing forces the closed control to paint itself. The counter must stay at 0, which shows
    // that the delegate's previews belong to the open list alone.
    combo->grab();
    EXPECT_EQ(delegate->previewsPainted(), 0);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Sebastian (SMuFL)"));
    combo->showPopup();
    settle();
    combo->view()->grab();
    // At least four and not exactly four, because the list may already have been painted when it
    // opened and is painted again by the grab.
    EXPECT_GE(delegate->previewsPainted(), 4);
    combo->hidePopup();
}

TEST(SettingsAppearanceTab, TheSyncopationHintSetsItsNoteCharactersLargeInEveryLanguage) {
    // The text is split into runs marked as large or normal. The tie between the notes belongs to
    // the large run, so ♪♪‿♪♪ stays in one piece, while spaces, brackets and the equals sign stay
    // normal.
    const auto runs = largeGlyphRuns(QStringLiteral("a (♪♩♪ = one) b (♪♪‿♪♪)."));
    const std::vector<std::pair<QString, bool>> expected{
        {"a (", false}, {"♪♩♪", true}, {" = one) b (", false}, {"♪♪‿♪♪", true}, {").", false}};
    EXPECT_EQ(runs, expected);
    for (AppLanguage language : {AppLanguage::de, AppLanguage::en, AppLanguage::es, AppLanguage::it}) {
        AppSettings start;
        start.language = language;
        SettingsFixture f(start);
        f.open({.initialTab = 2});
        QLabel* hint =
            f.control(QStringLiteral("rowSyncopation"))->findChild<QLabel*>(QStringLiteral("hint"));
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->textFormat(), Qt::RichText);
        EXPECT_TRUE(hint->text().contains(QStringLiteral("<span style=\"font-size:18px\">♪")));
    }
}

TEST(SettingsAppearanceTab, TheOwnNotesHintLastsUntilTheApplicationEnds) {
    SettingsFixture f;
    f.open({.initialTab = 2});
    f.clickControl(QStringLiteral("manualNotesHint"));
    EXPECT_FALSE(f.controller.settings().showManualNotesHint);
    // As with the print title, the pending write is forced out first, so that the true loaded
    // afterwards shows the dismissal was left out of the store and not just late.
    f.controller.flushPendingWrite();
    EXPECT_TRUE(AppSettingsStore::load(f.preferences).showManualNotesHint);
}

TEST(SettingsAppearanceTab, TheNotePairIsDrawnInEveryStyle) {
    // The music fonts, as the program registers them at start (this test may run in a process of its own).
    ASSERT_TRUE(registerMusicFonts(defaultFontFolder()).isEmpty());
    for (NoteStyle style :
         {NoteStyle::ovals, NoteStyle::bravura, NoteStyle::petaluma, NoteStyle::sebastian}) {
        // Transparent at first, so that in inkNear an alpha above 128 can only come from the drawn
        // note pair.
        QImage image(46, 36, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        paintNotePair(p, QRectF(0, 0, 46, 36), style, Qt::black);
        p.end();
        // Ink at both heads, on the head line.
        auto inkNear = [&](int cx) {
            // Searches 9 columns by 6 rows around a head. Centre 13 covers columns 9 to 17 and
            // centre 32 covers 28 to 36; the two areas do not overlap, so one head cannot pass for
            // both.
            for (int x = cx - 4; x <= cx + 4; ++x)
                for (int y = 24; y <= 29; ++y)
                    if (qAlpha(image.pixel(x, y)) > 128) return true;
            return false;
        };
        EXPECT_TRUE(inkNear(13)) << int(style);
        EXPECT_TRUE(inkNear(32)) << int(style);
    }
}

// ---------------------------------------------------------------------------------------------
// Audio

TEST(SettingsAudioTab, SoundRowsWriteTheirKeysAndTheBufferOffersFourSizes) {
    // Both ends of the buffer list are tried, index 3 for 2048 and index 0 for 256. The default of
    // 512 is left to the check below, where the untouched window must show it.
    runRowCases(3, {
                       {"chordVoicing", Act::choose, 2, "cv.chordVoicing", "rich"},
                       {"audioBuffer", Act::choose, 3, "cv.audioBufferFrames", "2048"},
                       {"audioBuffer", Act::choose, 0, "cv.audioBufferFrames", "256"},
                   });
    SettingsFixture f;
    f.open({.initialTab = 3});
    auto* buffer = f.control<QComboBox>(QStringLiteral("audioBuffer"));
    EXPECT_EQ(entries(buffer),
              (QStringList{"256 (≈ 6 ms)", "512 (≈ 12 ms)", "1024 (≈ 23 ms)", "2048 (≈ 46 ms)"}));
    EXPECT_EQ(buffer->currentText(), QStringLiteral("512 (≈ 12 ms)"));
}

TEST(SettingsAudioTab, WithoutAControllerOrWithoutMidiTheTabSaysSoAndKeepsTheSoundRows) {
    MidiFixture noSequencer({}, /*available=*/false);
    // Two ways to have no MIDI: no controller at all, and a controller whose access reports itself
    // unavailable. The cast is needed because a braced list of a bare nullptr and a pointer has no
    // common type to deduce.
    for (MidiInputController* midi : {static_cast<MidiInputController*>(nullptr), &noSequencer.midi}) {
        SettingsFixture f;
        f.open({.initialTab = 3, .midi = midi});
        auto* line = f.control<QLabel>(QStringLiteral("midiUnavailable"));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text(), QStringLiteral("MIDI input is not available here."));
        EXPECT_EQ(f.control(QStringLiteral("midiDevice")), nullptr);
        EXPECT_NE(f.control(QStringLiteral("chordVoicing")), nullptr);
        EXPECT_NE(f.control(QStringLiteral("audioBuffer")), nullptr);
    }
}

TEST(SettingsAudioTab, NoDevicesOffersOnlyNone) {
    MidiFixture m({});
    SettingsFixture f;
    f.open({.initialTab = 3, .midi = &m.midi});
    // The tab reads the devices after its first frame. Flushing makes sure that this has happened,
    // since a list not yet read would look just like an empty one.
    f.frames.flush();
    settle();
    auto* devices = f.control<QComboBox>(QStringLiteral("midiDevice"));
    ASSERT_NE(devices, nullptr);
    EXPECT_EQ(entries(devices), QStringList{"— None —"});
    EXPECT_EQ(f.control<QLabel>(QStringLiteral("midiStatus"))->text(),
              QStringLiteral("No device connected."));
}

TEST(SettingsAudioTab, ConnectingShowsTheDeviceAndChoosingItAgainConnectsOnceMore) {
    // The second device carries the id that FakeMidi refuses. In the drop-down the entry None
    // takes index 0, so Keys One is 1 and Busy Pad is 2.
    MidiFixture m({{.id = QStringLiteral("k1"), .name = QStringLiteral("Keys One")},
                   {.id = QStringLiteral("busy"), .name = QStringLiteral("Busy Pad")}});
    SettingsFixture f;
    f.open({.initialTab = 3, .midi = &m.midi});
    // Nobody else read the list: the tab did, after its first frame.
    ASSERT_FALSE(m.midi.devices().isEmpty());
    EXPECT_EQ(entries(f.control<QComboBox>(QStringLiteral("midiDevice"))),
              (QStringList{"— None —", "Keys One", "Busy Pad"}));
    f.choose(QStringLiteral("midiDevice"), 1);
    EXPECT_EQ(m.midi.connectedId(), QStringLiteral("k1"));
    EXPECT_EQ(f.control<QLabel>(QStringLiteral("midiStatus"))->text(), QStringLiteral("Connected: Keys One"));
    EXPECT_EQ(f.control<QLabel>(QStringLiteral("midiStatus"))->palette().color(QPalette::WindowText),
              CvColors::accent());
    EXPECT_EQ(f.control<QComboBox>(QStringLiteral("midiDevice"))->currentText(), QStringLiteral("Keys One"));
    // The connected device chosen again is connected again, without a disconnection first.
    int notified = 0;
    // Counts the controller's notifications from here on, after the first connection. One
    // notification together with a disconnect counter of 0 shows that choosing the device again
    // went straight to a connection.
    QObject::connect(&m.midi, &MidiInputController::changed, &f.w.guard, [&] { ++notified; });
    f.choose(QStringLiteral("midiDevice"), 1);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(m.disconnects, 0);
    EXPECT_EQ(m.midi.connectedId(), QStringLiteral("k1"));
    // A device that cannot be opened: nothing connected and the failure in the danger colour.
    f.choose(QStringLiteral("midiDevice"), 2);
    // Keys One was connected until this choice, so a failed attempt must also end the earlier
    // connection and not fall back to it.
    EXPECT_FALSE(m.midi.connectedId().has_value());
    QLabel* status = f.control<QLabel>(QStringLiteral("midiStatus"));
    EXPECT_EQ(status->text(),
              QStringLiteral("The device could not be opened; another program may be using it."));
    EXPECT_EQ(status->palette().color(QPalette::WindowText), CvColors::dangerMuted());
    // None disconnects.
    f.choose(QStringLiteral("midiDevice"), 1);
    f.choose(QStringLiteral("midiDevice"), 0);
    EXPECT_FALSE(m.midi.connectedId().has_value());
    EXPECT_EQ(f.control<QLabel>(QStringLiteral("midiStatus"))->text(),
              QStringLiteral("No device connected."));
}
