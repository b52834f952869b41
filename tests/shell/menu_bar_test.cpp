// The window's menu bar: entries as popup values and back, the File menu's recent files and
// presets, the transposition menu's ticks and stepper, the Bar menu without a selection, and in the
// real shell: menus opened by clicks, switched by hovering, the title label and the saved hint.
#include "shell/menu_bar.h"
#include "shell_fixture.h"

#include "audio/audio_export_bus.h"
#include "buses/edit_request_buses.h"
#include "buses/export_import_buses.h"
#include "buses/preset_bus.h"
#include "dialogs/help/help_controller.h"
#include "i18n/cv_strings.h"
#include "shell/cv_workspace.h"
#include "shell/metro_group.h"
#include "shell/shell_keys.h"
#include "shell/top_toolbar.h"
#include "support/qstring_print.h"
#include "theme/cv_colors.h"
#include "widgets/modal_host.h"
#include "widgets/popup_rows.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace cv;
using namespace cv::test;

namespace {

// Turns a menu into one flat list so that a single comparison checks labels, order and dividers
// together. Separators keep a slot as "—", so a position in the list is also the entry's index in
// the vector: "Save" at 10 in the labels is entry 10 of the menu.
QStringList labelsOf(const std::vector<MenuEntry>& entries) {
    QStringList labels;
    for (const MenuEntry& e : entries)
        labels << (e.separator ? QStringLiteral("—") : e.label);
    return labels;
}

// Searches the given level only, not the children, and returns the first match or null. The
// pointer refers into the caller's vector, so that vector has to be a named variable that outlives
// it; a menu built inside the call's argument would be gone at once.
const MenuEntry* find(const std::vector<MenuEntry>& entries, const QString& label) {
    for (const MenuEntry& e : entries)
        if (e.label == label) return &e;
    return nullptr;
}

const CvStrings en(AppLanguage::en);
// A B♭ instrument's part sounds a whole tone lower, so it is written two semitones up.
constexpr int kBFlatPart = 2;

} // namespace

TEST(MenuBarEntries, ValuesAddressTopLevelEntriesAndSubmenuChildren) {
    QStringList ran;
    // Each action appends its own name to `ran`, so the list shows which actions ran and how
    // often. The lambda keeps only the char pointer, which holds because the names passed in are
    // string literals.
    auto act = [&ran](const char* name) { return [&ran, name] { ran << QLatin1String(name); }; };
    const std::vector<MenuEntry> entries{
        MenuEntry{.label = "A", .action = act("A")},
        MenuEntry{.label = "Sub",
                  .children = {MenuEntry{.label = "c0", .action = act("c0")}, MenuEntry::divider(),
                               MenuEntry{.label = "c2", .action = act("c2")},
                               MenuEntry{.label = "c3", .action = act("c3"), .disabled = true}}},
        MenuEntry::divider(),
        MenuEntry{.label = "D", .action = act("D"), .disabled = true},
    };
    // A top-level entry answers its index. The children of the parent at index 1 are numbered from
    // 2000, and the divider uses up a number too: "c2" stands third and answers 2002, not 2001.
    const std::vector<CvMenuEntry<int>> rows = menuPopupEntries(entries);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].value, 0);
    EXPECT_FALSE(rows[1].value.has_value()) << "a submenu parent answers nothing";
    ASSERT_EQ(rows[1].children.size(), 4u);
    EXPECT_EQ(rows[1].children[0].value, 2000);
    EXPECT_TRUE(rows[1].children[1].isDivider);
    EXPECT_EQ(rows[1].children[2].value, 2002);
    EXPECT_FALSE(rows[1].children[3].enabled);
    EXPECT_TRUE(rows[2].isDivider);
    EXPECT_FALSE(rows[3].enabled);

    // Besides the three values that run something, the table tries each kind that must stay
    // silent: 2001 is a divider in the submenu, 2003 a disabled child, 3 a disabled top-level
    // entry, 1 the submenu's parent, and 9000 and -1 address nothing.
    const std::pair<int, QStringList> cases[] = {
        {0, {"A"}}, {2002, {"c2"}}, {2000, {"c0"}}, {2001, {}}, {2003, {}},
        {3, {}},    {1, {}},        {9000, {}},     {-1, {}},
    };
    for (const auto& [value, expected] : cases) {
        ran.clear();
        runMenuValue(entries, value);
        EXPECT_EQ(ran, expected) << value;
    }
}

// The limit is 30 characters. "A" to "Z" plus "abcde" makes 31, so the label keeps the first 24,
// an ellipsis and the last 5, which is 30 again; with "abcd" the name is exactly 30 and stays
// whole. The extension is matched without regard to case, and one outside the program's own, such
// as .musicxml, stays in the label.
TEST(MenuBarEntries, RecentLabelsLoseTheirFolderAndExtensionAndLongOnesTheirMiddle) {
    const std::pair<QString, QString> cases[] = {
        {"/music/My Song.CVT", "My Song"},
        {"/music/old.qxt", "old"},
        {"bare.cvt", "bare"},
        {"/x/song.musicxml", "song.musicxml"},
        {"/x/ABCDEFGHIJKLMNOPQRSTUVWXYZabcde.cvt", "ABCDEFGHIJKLMNOPQRSTUVWX…abcde"},
        {"/x/ABCDEFGHIJKLMNOPQRSTUVWXYZabcd.cvt", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcd"},
    };
    for (const auto& [path, label] : cases)
        EXPECT_EQ(recentLabel(path), label) << path.toStdString();
    EXPECT_EQ(smartTruncate(QString(31, 'x')).size(), 30);
    // A pair of UTF-16 units at the cut stays whole.
    const QString clef = QString::fromUcs4(U"𝄞");
    // The clef takes two UTF-16 units, at positions 23 and 24, so keeping the usual 24 units would
    // split it. The text has 35 units and must be cut, and the expected start is the 23 letters
    // with the ellipsis right after them: the clef is dropped as a whole.
    const QString text = QString(23, 'a') + clef + QString(10, 'b');
    EXPECT_TRUE(smartTruncate(text).startsWith(QString(23, 'a') + QStringLiteral("…")));
}

TEST(MenuBarEntries, TheFileMenuListsRecentFilesTwiceOnlyWhenThereAreAny) {
    MemoryPreferenceStore store;
    RecentFilesController recent(store);
    MenuBarInputs in;
    in.recentFiles = &recent;
    QStringList opened;
    in.openRecent = [&opened](const QString& p) { opened << p; };
    // Without recent files both the submenu and the direct entries are missing, along with their
    // separator, so "Save" moves up to index 3.
    const QStringList none = labelsOf(fileMenu(en, in));
    EXPECT_EQ(none.mid(0, 4), (QStringList{"New", "Open…", "—", "Save"}));

    // Added from 0 to 14, so "song 14" is the newest and comes first in both places. Fifteen files
    // are more than the five the menu lists directly, which shows that the submenu holds the rest
    // too.
    for (int i = 0; i < 15; ++i)
        recent.add(QStringLiteral("/songs/song %1.cvt").arg(i), QStringLiteral("bm%1").arg(i));
    const std::vector<MenuEntry> menu = fileMenu(en, in);
    const QStringList labels = labelsOf(menu);
    EXPECT_EQ(labels.mid(0, 10), (QStringList{"New", "Open…", "Recent files…", "—", "song 14", "song 13",
                                              "song 12", "song 11", "song 10", "—"}));
    EXPECT_EQ(labels.at(10), QStringLiteral("Save"));
    const MenuEntry* more = find(menu, QStringLiteral("Recent files…"));
    ASSERT_NE(more, nullptr);
    ASSERT_EQ(more->children.size(), 15u);
    EXPECT_EQ(more->children.back().label, QStringLiteral("song 0"));
    // The last child is the oldest file, "song 0". Entry 4 of the menu itself is the newest, since
    // "New", "Open…", "Recent files…" and a separator come before it. Both must pass their own
    // path to the same callback.
    more->children.back().action();
    menu[4].action();
    EXPECT_EQ(opened, (QStringList{"/songs/song 0.cvt", "/songs/song 14.cvt"}));

    EXPECT_EQ(labels.mid(10),
              (QStringList{"Save", "Save as…", "—", "Presets", "—", "Export", "—", "Import", "—", "Settings…",
                           "Shortcuts…", "About Corvantis Pro…", "—", "Quit"}));
}

// The File menu's key hints: macOS symbols in the order the menu writes them, and elsewhere the words
// of the very key the shell's table binds, Quit's included.
TEST(MenuBarEntries, TheFileMenusHintsNameTheKeysTheShellBinds) {
    const MenuBarInputs in;
    const struct {
        const char* label;
        const char* mac;
        ShellIntent intent;
    } rows[] = {
        {"New", "⌘N", ShellIntent::newSong},
        {"Open…", "⌘O", ShellIntent::openSong},
        {"Save", "⌘S", ShellIntent::saveSong},
        {"Save as…", "⌘⇧S", ShellIntent::saveSongAs},
        {"Settings…", "⌘,", ShellIntent::openSettings},
        {"Shortcuts…", "⌥S", ShellIntent::openShortcuts},
        {"Quit", "⌘Q", ShellIntent::quit},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // Builds the menu anew on every call, because the hint is text stored in the entry and has
        // to be made under the label style in force at that moment. The text is copied out before
        // the menu goes; a missing entry gives "no entry", which matches no expected hint.
        const auto hint = [&] {
            const std::vector<MenuEntry> menu = fileMenu(en, in);
            const MenuEntry* entry = find(menu, QString::fromUtf8(row.label));
            return entry ? entry->hint.value_or(QString()) : QStringLiteral("no entry");
        };
        {
            // The inner braces end the macOS style before the word style is set, so the two scoped
            // settings do not overlap.
            ScopedKeyLabelStyle mac(KeyLabelStyle::macSymbols);
            EXPECT_EQ(hint(), QString::fromUtf8(row.mac));
        }
        ScopedKeyLabelStyle words(KeyLabelStyle::modifierWords);
        // The binding is checked in both directions: the intent gives a key, and that key must
        // lead back to the same intent. The hint is then compared with that key's own text, so a
        // changed binding needs no change here, unlike the macOS symbols, which are written out in
        // the table.
        const QKeyCombination bound = shellKeysOf(row.intent);
        EXPECT_EQ(shellIntentFor(bound.key(), bound.keyboardModifiers()), row.intent);
        EXPECT_EQ(hint(), QKeySequence(bound).toString(QKeySequence::PortableText));
    }
}

TEST(MenuBarEntries, ThePresetsSubmenuEmptyAndFull) {
    // The order of these declarations matters: each object refers to ones above it, and they are
    // destroyed in reverse, so the bus goes before the store and the store before its bookmarks
    // and folders.
    QTemporaryDir dir;
    PathBookmarkService service;
    CvSecureBookmarks bookmarks(service);
    FixedStandardFolders folders(dir.path(), dir.path());
    PresetStore store(bookmarks, folders);
    PresetBus bus(store);
    MenuBarInputs in;
    in.presets = &bus;
    int saved = 0;
    in.presetSpeichern = [&saved] { ++saved; };
    QList<std::pair<QString, std::optional<QString>>> loaded;
    in.presetLaden = [&loaded](const QString& p, std::optional<QString> b) { loaded.append({p, b}); };

    const std::vector<MenuEntry> empty = presetSubmenu(en, in);
    EXPECT_EQ(labelsOf(empty), (QStringList{"Save current as preset…", "—", "(no presets yet)"}));
    EXPECT_TRUE(empty[2].disabled);
    // Value 2 is the disabled placeholder, which must do nothing. The count of 1 below covers this
    // as well, since it comes from the save entry's action alone.
    runMenuValue(empty, 2);
    empty[0].action();
    EXPECT_EQ(saved, 1);

    // A folder of 20 presets, listed in the store's order.
    const QString folder = dir.filePath("presets");
    QDir().mkpath(folder);
    // The number is padded to two digits, p00 to p19, so that sorting by name and by number gives
    // the same order.
    for (int i = 0; i < 20; ++i)
        writeTextFile(QStringLiteral("%1/p%2.cvt").arg(folder).arg(i, 2, 10, QLatin1Char('0')),
                      CvtFile::encode(*Song::make({})));
    bus.setFolder(folder, std::nullopt);
    bus.refresh();
    ASSERT_EQ(bus.presets().size(), 20);
    const std::vector<MenuEntry> full = presetSubmenu(en, in);
    ASSERT_EQ(full.size(), 22u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(full[static_cast<size_t>(i) + 2].label, bus.presets()[i].name);
    // The save entry and the separator take the first two places, so entry 5 belongs to preset 3
    // of the bus's list.
    full[5].action();
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded[0].first, bus.presets()[3].path);
    EXPECT_EQ(loaded[0].second, std::nullopt);
}

// The menu only leaves a request on a bus; no file is written here. Each bus is read straight
// after its action, and MIDI is chosen before WAV, so the two audio answers cannot be mistaken for
// one another.
TEST(MenuBarEntries, ExportsPostOnTheirBusesAndImportCallsTheShell) {
    FrameScheduler frames;
    DokumentTab tab(frames);
    AudioExportBus audio;
    MenuBarInputs in{
        .pdfExport = &tab.pdfExport(), .musicXmlExport = &tab.musicXmlExport(), .audioExport = &audio};
    int imports = 0;
    in.musicXmlImport = [&imports] { ++imports; };
    const std::vector<MenuEntry> menu = fileMenu(en, in);
    const MenuEntry* exports = find(menu, QStringLiteral("Export"));
    ASSERT_NE(exports, nullptr);
    EXPECT_EQ(labelsOf(exports->children),
              (QStringList{"PDF…", "MusicXML…", "Audio (WAV)…", "MIDI (.mid)…"}));
    exports->children[0].action();
    EXPECT_TRUE(tab.pdfExport().pending().has_value());
    exports->children[1].action();
    EXPECT_TRUE(tab.musicXmlExport().pending().has_value());
    exports->children[3].action();
    EXPECT_EQ(audio.take(), AudioExportFormat::midi);
    exports->children[2].action();
    EXPECT_EQ(audio.take(), AudioExportFormat::wav);
    const MenuEntry* import = find(menu, QStringLiteral("Import"));
    ASSERT_NE(import, nullptr);
    ASSERT_EQ(import->children.size(), 1u);
    import->children[0].action();
    EXPECT_EQ(imports, 1);
    EXPECT_FALSE(tab.musicXmlImport().pending().has_value()) << "the shell's file dialog, not the tab's bus";
}

TEST(MenuBarEntries, TheTranspositionMenuTicksTheCurrentPartAndNeedsBarsForTheLastTwo) {
    FrameScheduler frames;
    DokumentTab tab(frames);
    MenuBarInputs in{.transpose = &tab.transpose(), .barsSelected = &tab.barsSelected()};
    // Ticks are part of the label text, so a menu already built does not follow the bus. The
    // lambda rebuilds it for each look; entry 3 is the submenu of parts.
    auto voiceLabels = [&] { return labelsOf(transposeMenu(en, in)[3].children); };
    EXPECT_EQ(voiceLabels().at(0), QStringLiteral("✓ Concert (C)"));
    tab.transpose().setCurrent(kBFlatPart);
    QStringList voice = voiceLabels();
    EXPECT_EQ(voice.filter(QStringLiteral("✓")), QStringList{"✓ " + en.transposeBb()});
    // One semitone up is the value of no listed part, so no label may carry the tick, not even the
    // concert entry.
    tab.transpose().setCurrent(kBFlatPart - 1);
    EXPECT_TRUE(voiceLabels().filter(QStringLiteral("✓")).isEmpty()) << "no preset's value ticks none";

    std::vector<MenuEntry> menu = transposeMenu(en, in);
    // A reference into `menu`, valid only until `menu` is assigned again further down; use it
    // before that point.
    const std::vector<MenuEntry>& saveAs = menu[4].children;
    EXPECT_EQ(labelsOf(saveAs),
              (QStringList{en.transposeBb(), en.transposeEb(), en.transposeF(), en.transposeA()}));
    saveAs[0].action();
    ASSERT_TRUE(tab.transpose().pendingTranspose().has_value());
    EXPECT_EQ(tab.transpose().pendingTranspose()->semitones, kBFlatPart);
    // Entries 6 and 7 work on selected bars and are disabled until the tab reports a selection,
    // while entry 0 is enabled without one.
    EXPECT_TRUE(menu[6].disabled);
    EXPECT_TRUE(menu[7].disabled);
    EXPECT_FALSE(menu[0].disabled);
    tab.barsSelected().setValue(true);
    // The disabled flags were fixed when the menu was built, so it has to be built again after the
    // selection changes. Entry 7 then asks for one octave down, -12 semitones, for the selected
    // bars only.
    menu = transposeMenu(en, in);
    EXPECT_FALSE(menu[6].disabled);
    menu[7].action();
    ASSERT_TRUE(tab.transpose().pendingOctaveShift().has_value());
    EXPECT_EQ(*tab.transpose().pendingOctaveShift(), (OctaveShift{.selectedOnly = true, .semitones = -12}));
}

TEST(MenuBarEntries, TheBarMenuWithoutASelectionOffersOnlyANewLine) {
    FrameScheduler frames;
    DokumentTab tab(frames);
    MenuBarInputs in{.barsSelected = &tab.barsSelected(), .barMutation = &tab.barMutation()};
    std::vector<MenuEntry> menu = barMenu(en, in);
    EXPECT_EQ(labelsOf(menu), (QStringList{"Insert bar before", "Insert bar after", "Delete bar",
                                           "Hide/show bar", "—", "Insert line at end"}));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(menu[static_cast<size_t>(i)].disabled) << i;
    // Value 2 is "Delete bar". It is disabled here and posts nothing, but the same value posts the
    // deletion once bars are selected and the menu is rebuilt. Value 5 is the new line, as the
    // separator holds 4.
    runMenuValue(menu, 2);
    EXPECT_FALSE(tab.barMutation().pending().has_value());
    runMenuValue(menu, 5);
    EXPECT_EQ(tab.barMutation().pending(), BarMutationIntent::insertLineAtEnd);
    tab.barsSelected().setValue(true);
    menu = barMenu(en, in);
    runMenuValue(menu, 2);
    EXPECT_EQ(tab.barMutation().pending(), BarMutationIntent::deleteSelectedBars);

    const std::vector<MenuEntry> tools = toolsMenu(en, in);
    EXPECT_EQ(labelsOf(tools),
              (QStringList{"Song header…", "—", "Harmonic analysis…", "Check arrangement…", "Reverb…"}));
    // The song header request travels on the bar mutation bus too. Nothing has taken the earlier
    // deletion, so this also shows that a newer request replaces a pending one.
    runMenuValue(tools, 0);
    EXPECT_EQ(tab.barMutation().pending(), BarMutationIntent::openSongHeader);
}

namespace {

// The real shell, shown, active and in English, for tests that click and type. The window must be
// active because several of them check keyboard focus. The wait uses EXPECT, since a fatal
// assertion returns from its function and cannot be used in a constructor.
struct Shown : ShellFixture {
    Shown() {
        settings.setLanguage(AppLanguage::en);
        shell->resize(1280, 820);
        shell->show();
        shell->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(shell.get()));
        settle();
    }
    CvMenuBar& bar() { return *shell->menuBar(); }
    // Searches the whole shell, so rows of an open submenu count as well, and leaves out rows that
    // exist but are hidden. Ask again after each step that may open or close a menu instead of
    // keeping the pointers.
    std::vector<popup::MenuRow*> rows() const {
        std::vector<popup::MenuRow*> out;
        for (auto* row : shell->findChildren<popup::MenuRow*>())
            if (row->isVisible()) out.push_back(row);
        return out;
    }
    // Leaves dividers out, unlike labelsOf, so positions here are not entry indices.
    QStringList labels() const {
        QStringList out;
        for (auto* row : rows())
            if (!row->item().isDivider) out << row->item().label;
        return out;
    }
    // The triggers run from left to right by index: 0 File, 1 transposition, 2 Bar, 3 Tools, 4
    // Help.
    void clickTrigger(int index) {
        MenuTrigger* t = bar().trigger(index);
        QTest::mouseClick(t, Qt::LeftButton, {}, t->rect().center());
        settle();
    }
    void chooseRow(const QString& label) {
        for (auto* row : rows())
            if (row->item().label == label) {
                QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
                settle();
                // Stops right after the click, because choosing a row can close the menu whose
                // rows this loop walks. If no row matches, the failure is recorded but the test
                // goes on.
                return;
            }
        ADD_FAILURE() << "no row " << label.toStdString();
    }
    // A pointer move over the open popup's barrier at the middle of `target`.
    void hoverOver(QWidget* target) {
        const QPoint at = target->mapTo(shell.get(), target->rect().center());
        // While a menu is open its barrier lies over the bar, so the widget found at the target's
        // middle is the barrier and not the trigger. The move goes there, in the barrier's own
        // coordinates, as a real pointer's would.
        QWidget* barrier = shell->childAt(at);
        // A fatal assertion leaves only this helper; the calling test continues with its next
        // line.
        ASSERT_NE(barrier, nullptr);
        QTest::mouseMove(barrier, barrier->mapFrom(shell.get(), at));
        settle();
    }
    QWidget* shown(const QString& name) const {
        for (auto* w : shell->findChildren<QWidget*>(name))
            if (w->isVisible()) return w;
        return nullptr;
    }
    void dismiss() {
        // Visibility is tested just before each key, so a panel that an earlier Escape has already
        // hidden gets none.
        for (auto* panel : shell->findChildren<popup::Panel*>())
            if (panel->isVisible()) QTest::keyClick(panel, Qt::Key_Escape);
        settle();
    }
};

} // namespace

TEST(MenuBar, HoveringAnotherTriggerSwitchesMenusWithoutAClick) {
    Shown f;
    ASSERT_EQ(f.bar().height(), CvMenuBar::kHeight);
    f.clickTrigger(0);
    EXPECT_TRUE(f.labels().contains("Open…"));
    EXPECT_TRUE(f.bar().trigger(0)->isMenuOpen());
    EXPECT_EQ(f.bar().openTrigger(), f.bar().trigger(0));

    // Its own trigger and empty bar space change nothing.
    f.hoverOver(f.bar().trigger(0));
    EXPECT_EQ(f.bar().openTrigger(), f.bar().trigger(0));
    f.hoverOver(f.bar().titleLabel());
    EXPECT_EQ(f.bar().openTrigger(), f.bar().trigger(0));

    // The menu must change with no click in between: the old trigger goes dark, the new one is
    // marked open, and the rows are those of Tools, with none of File's left.
    f.hoverOver(f.bar().trigger(3));
    EXPECT_EQ(f.bar().openTrigger(), f.bar().trigger(3));
    EXPECT_FALSE(f.bar().trigger(0)->isMenuOpen());
    EXPECT_TRUE(f.bar().trigger(3)->isMenuOpen());
    EXPECT_TRUE(f.labels().contains("Harmonic analysis…"));
    EXPECT_FALSE(f.labels().contains("Open…"));
    f.dismiss();
    EXPECT_EQ(f.bar().openTrigger(), nullptr);
    EXPECT_FALSE(f.bar().trigger(3)->isMenuOpen());
}

TEST(MenuBar, ChoosingReleasesTheFocusAndDismissingKeepsIt) {
    Shown f;
    // A text field of the sheet holds the focus.
    auto* field = new QLineEdit(f.shell->sheetArea());
    field->show();
    field->setFocus();
    f.settle();
    ASSERT_TRUE(field->hasFocus());
    BarMutationBus& bars = f.shell->activeTab().barMutation();
    // Counts posts by the bus's change signal: opening and dismissing the menu must leave it at 0,
    // and choosing the row must raise it to exactly 1.
    QSignalSpy posts(&bars, &RequestBus::changed);
    f.clickTrigger(2);
    f.dismiss();
    EXPECT_EQ(posts.count(), 0);
    EXPECT_TRUE(field->hasFocus()) << "a dismissed menu keeps the focus where it was";
    f.clickTrigger(2);
    f.chooseRow("Insert line at end");
    EXPECT_EQ(posts.count(), 1);
    EXPECT_FALSE(field->hasFocus());
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus == f.shell.get() || f.shell->isAncestorOf(focus)) << "the shell's keys keep working";
}

TEST(MenuBar, TheBarMenuShowsItsHintUntilBarsAreSelected) {
    Shown f;
    f.clickTrigger(2);
    EXPECT_NE(f.shown(QStringLiteral("MenuHintHeader")), nullptr);
    int enabled = 0;
    for (auto* row : f.rows())
        enabled += row->item().selectable();
    // Only "Insert line at end" can be chosen. With bars selected, the four bar entries join it
    // and make 5; the divider is among the rows but never counts as selectable.
    EXPECT_EQ(enabled, 1);
    f.dismiss();
    f.shell->activeTab().barsSelected().setValue(true);
    f.clickTrigger(2);
    EXPECT_EQ(f.shown(QStringLiteral("MenuHintHeader")), nullptr);
    enabled = 0;
    for (auto* row : f.rows())
        enabled += row->item().selectable();
    EXPECT_EQ(enabled, 5);
    f.dismiss();
}

TEST(MenuBar, TheStepperPostsEveryTapAndKeepsTheMenuOpen) {
    Shown f;
    TransposeBus& bus = f.shell->activeTab().transpose();
    QSignalSpy requests(&bus, &RequestBus::changed);
    f.clickTrigger(1);
    // Fetched once and clicked three times, so the stepper has to stay the same widget between
    // taps: a menu that rebuilt its rows after each request would break this loop.
    QWidget* plus = f.shown(QStringLiteral("TransposeStepPlus"));
    ASSERT_NE(plus, nullptr);
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(plus, Qt::LeftButton, {}, plus->rect().center());
        f.settle();
        ASSERT_TRUE(f.bar().trigger(1)->isMenuOpen());
    }
    EXPECT_EQ(requests.count(), 3);
    f.dismiss();
}

TEST(MenuBar, TitleLabelAndSavedHintFollowTheActiveTab) {
    Shown f;
    SongInfoBus& info = f.shell->activeTab().songInfo();
    EXPECT_EQ(f.bar().savedText(), QStringLiteral("Saved"));
    info.setInfo(QStringLiteral("Blue"), QStringLiteral("Smith"), 120);
    EXPECT_EQ(f.bar().titleText(), QStringLiteral("Blue: Smith"));
    // An empty second part drops the colon as well, leaving "Blue" and not "Blue: ".
    info.setInfo(QStringLiteral("Blue"), QString(), 120);
    EXPECT_EQ(f.bar().titleText(), QStringLiteral("Blue"));
    f.page(0).document().pushUndo();
    f.settle();
    EXPECT_EQ(f.bar().savedText(), QStringLiteral("Unsaved changes"));

    QSignalSpy edits(&info, &RequestBus::changed);
    QTest::mouseClick(f.bar().titleLabel(), Qt::LeftButton, {}, f.bar().titleLabel()->rect().center());
    // Either sign will do: the request may still be standing on the bus, or the shell may have
    // handled it already during the click, in which case only the signal shows it.
    EXPECT_TRUE(info.editRequested() || edits.count() > 0);

    // A second tab: the bar follows it, not the first.
    f.settings.setAskTitleOnNewSong(false);
    f.shell->neuerSong();
    f.settle();
    EXPECT_EQ(f.bar().savedText(), QStringLiteral("Saved"));
    EXPECT_EQ(f.bar().titleText(), QString());
    // `info` still refers to the first tab's bus, which is now in the background. Its change must
    // not reach the title of the active, untitled tab.
    info.setInfo(QStringLiteral("Old"), QString(), 120);
    EXPECT_EQ(f.bar().titleText(), QString());
}

TEST(MenuBar, TheHelpTriggerStaysLitWhileHelpModeIsOn) {
    Shown f;
    QWidget* help = f.bar().helpTrigger();
    const QPoint corner(2, 2);
    // Compares what is really painted, at a point near the corner. The unlit colour is taken
    // before the click, so the test depends on no particular theme colour.
    auto pixel = [&] { return help->grab().toImage().pixelColor(corner); };
    const QColor off = pixel();
    QTest::mouseClick(help, Qt::LeftButton, {}, help->rect().center());
    f.settle();
    EXPECT_TRUE(f.shell->helpController().active());
    QTest::mouseMove(f.bar().titleLabel());
    // The click leaves the trigger hovered, and hovering may colour it too. An explicit leave
    // event ends that, so the colour read next can only come from help mode.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(help, &leave);
    f.settle();
    const QColor lit = pixel();
    EXPECT_NE(lit, off) << "lit while help mode is on, with the pointer elsewhere";
    f.shell->helpController().toggle();
    f.settle();
    EXPECT_EQ(pixel(), off);
}

// A dialog chosen in a menu hands the keyboard back to the sheet that had it before the menu opened:
// its keys (Ctrl+Z here) work at once after the dialog closes.
TEST(MenuBar, ADialogChosenInAMenuHandsTheFocusBackToTheSheet) {
    const struct {
        int trigger;
        const char* row;
    } choices[] = {{4, "Open Help"}, {0, "Shortcuts…"}, {0, "About Corvantis Pro…"}, {0, "Settings…"}};
    // One shell serves all four choices, so each round must leave no dialog open and no undo step
    // behind for the next.
    Shown f;
    QWidget* sheet = f.shell->workspaceOf(f.shell->activeTab())->view();
    for (const auto& choice : choices) {
        SCOPED_TRACE(choice.row);
        // Gives the round exactly one step to undo. After Ctrl+Z canUndo must be false, which
        // holds only if the key reached the sheet and earlier rounds undid their own steps.
        f.page(0).document().pushUndo();
        f.settle();
        ASSERT_TRUE(f.page(0).document().canUndo());
        sheet->setFocus();
        f.settle();
        f.clickTrigger(choice.trigger);
        f.chooseRow(QString::fromUtf8(choice.row));
        ASSERT_TRUE(ModalHost::isModalOpen(f.shell.get())) << "the dialog is open";
        // Both keys go to whichever widget has the focus, not to a named one. Escape therefore
        // closes the dialog only if the dialog took the focus, and Ctrl+Z works only if the sheet
        // got it back.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        f.settle();
        ASSERT_FALSE(ModalHost::isModalOpen(f.shell.get())) << "Escape closed it";
        EXPECT_EQ(QApplication::focusWidget(), sheet);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        f.settle();
        EXPECT_FALSE(f.page(0).document().canUndo()) << "Ctrl+Z undid the step";
    }
}

TEST(MenuBar, HelpOpenShowsTheHelpBrowser) {
    Shown f;
    f.clickTrigger(4);
    EXPECT_EQ(f.labels(), (QStringList{"Open Help", "Tutorial"}));
    f.chooseRow("Open Help");
    EXPECT_NE(f.shown(QStringLiteral("HelpBrowser")), nullptr);
}
