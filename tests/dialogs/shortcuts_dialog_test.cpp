// The shortcut list: its rows per note-input scheme, the key texts of either platform, the list
// rebuilt when the scheme changes while open, scrolling in a low window, and closing.
#include "dialogs/shortcuts_dialog.h"

#include "dialogs/dialog_test_window.h"
#include "dialogs/help/model/help_outline.h"
#include "i18n/cv_strings.h"
#include "platform/memory_preference_store.h"
#include "settings/app_settings_scope.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>

using namespace cv;
using namespace cv::test;

namespace {

// Checks the shortcut list on two levels: first the sections that shortcutSections builds for a
// scheme and a language, then the widgets of the opened dialog. The section tests depend on the
// key label style in force, so they set it before building anything, and they address sections by
// position: song tools, notes, general. The widget tests share a fixture that opens the dialog
// over its own settings and window. They find widgets by object name once the window has settled,
// and change a setting while the dialog is open to see it rebuilt.
QStringList column(const ShortcutSection& s, bool second) {
    QStringList out;
    for (const ShortcutRow& r : s.rows)
        out << (second ? r.secondKeys.value_or(QStringLiteral("-")) : r.keys);
    return out;
}

} // namespace

TEST(ShortcutList, NoteRowsFollowTheScheme) {
    // Set before the sections are built: the expected texts are the symbol form. Under
    // modifierWords the same MuseScore keys read "Umschalt+7" and "Strg+3" in German instead of
    // "⇧7" and "⌘3".
    ScopedKeyLabelStyle mac(KeyLabelStyle::macSymbols);
    const CvStrings t(AppLanguage::en);
    struct Case {
        NoteInputScheme scheme;
        QStringList first;
        // An empty entry stands for a second key that is present but empty; a row without one
        // would come out of column() as "-" and fail the comparison.
        QStringList second;
    };
    const std::vector<Case> cases{
        {NoteInputScheme::corvantis,
         {"1", "2", "4", "8", "6", "3", "."},
         {"⇧1", "⇧2", "⇧4", "⇧8", "⇧6", "", ""}},
        {NoteInputScheme::museScore,
         {"7", "6", "5", "4", "3", "⌘3", "."},
         {"⇧7", "⇧6", "⇧5", "⇧4", "⇧3", "", ""}},
        {NoteInputScheme::dorico,
         {"8", "7", "6", "5", "4", ";", "."},
         {"⇧8", "⇧7", "⇧6", "⇧5", "⇧4", "", ""}},
    };
    for (const Case& c : cases) {
        const auto sections = shortcutSections(t, c.scheme);
        // Asserted rather than expected, because the next lines index sections[1] and a shorter
        // list would be read past its end.
        ASSERT_EQ(sections.size(), 3u);
        EXPECT_EQ(column(sections[1], false), c.first);
        EXPECT_EQ(column(sections[1], true), c.second);
    }
    const auto sections = shortcutSections(t, NoteInputScheme::corvantis);
    EXPECT_EQ(sections[1].rows[0].description, QStringLiteral("Whole"));
    EXPECT_EQ(sections[1].columnHeaders->first, QStringLiteral("Note value"));
    EXPECT_EQ(sections[1].columnHeaders->second, QStringLiteral("Grid"));
    // These 20 rows, the 7 of the notes and the 17 of the general section are the figures the
    // widget tests below add up, so a new shortcut changes the numbers in both places.
    EXPECT_EQ(sections[0].rows.size(), 20u);
    EXPECT_EQ(sections[0].rows[2].description, QStringLiteral("Compass"));
    // Two combinations share one key text, parted by two spaces; the row still counts as a single
    // cap in the cap total further down.
    EXPECT_EQ(sections[0].rows[18].keys, QStringLiteral("⌥<  ⌥>"));
    EXPECT_EQ(sections[0].rows[19].keys, QStringLiteral("⇧ ⌘ click"));
    EXPECT_EQ(sections[2].title, QStringLiteral("General"));
    EXPECT_EQ(column(sections[2], false),
              (QStringList{"⌘ Z", "⇧ ⌘ Z", "Esc", "⌘ ,", "Backspace", "⌥ S", "⌥ H", "⌥ A", "⌥ R", "⌘ +",
                           "⌘ −", "⌘ 0", "⌘ 1", "⌃ Tab", "⇧ ⌃ Tab", "⌘ W", "⌘ Q"}));
    EXPECT_FALSE(sections[2].hint.has_value());
}

TEST(ShortcutList, KeyTextsOffMacUseTheLanguagesWords) {
    ScopedKeyLabelStyle words(KeyLabelStyle::modifierWords);
    const auto german = shortcutSections(CvStrings(AppLanguage::de), NoteInputScheme::museScore);
    // Off the Mac the order and the joiner change along with the words: "⇧ ⌘ Z" becomes
    // "Strg+Umschalt+Z".
    EXPECT_EQ(column(german[2], false).mid(0, 2), (QStringList{"Strg+Z", "Strg+Umschalt+Z"}));
    EXPECT_EQ(german[2].rows[5].keys, QStringLiteral("Alt+S"));
    // "⇧ ⌃ Tab" in symbols. Both ⌘ and ⌃ come out as "Strg" here, so this row carries the same
    // modifiers as row 1.
    EXPECT_EQ(german[2].rows[14].keys, QStringLiteral("Strg+Umschalt+Tab"));
    EXPECT_EQ(german[1].rows[5].keys, QStringLiteral("Strg+3"));
    EXPECT_EQ(german[1].rows[0].secondKeys, QStringLiteral("Umschalt+7"));
    EXPECT_EQ(german[0].rows[18].keys, QStringLiteral("Alt+<  Alt+>"));
    EXPECT_EQ(german[0].rows[14].keys, QStringLiteral("Strg+A"));
    EXPECT_EQ(german[0].rows[0].keys, QStringLiteral("L"));
}

// The anticipation's key is written the same in the list and in the help's text, in every language.
TEST(ShortcutList, TheAnticipationKeyReadsAsTheHelpWritesIt) {
    ScopedKeyLabelStyle words(KeyLabelStyle::modifierWords);
    for (AppLanguage language : {AppLanguage::de, AppLanguage::en, AppLanguage::es, AppLanguage::it}) {
        const auto sections = shortcutSections(CvStrings(language), NoteInputScheme::corvantis);
        // Checks that row 14 is still the anticipation, so that a moved row stops the test here
        // instead of showing up as a wrong key.
        ASSERT_EQ(sections[0].rows[14].description, CvStrings(language).scPreExtension());
        // The help's text puts keys in backticks, so the list's key is wrapped in them too; in
        // German both sides should read "`Strg+A`".
        EXPECT_EQ(QLatin1Char('`') + sections[0].rows[14].keys + QLatin1Char('`'),
                  helpKeysForPlatform(QStringLiteral("`⌃A`"), language, false))
            << int(language);
    }
}

namespace {

// Member order matters: the controller is built on the preferences and the scope on the
// controller, and since destruction runs in reverse, the window goes before any of the three.
struct ListFixture {
    MemoryPreferenceStore preferences;
    AppSettingsController settings{AppSettings{.language = AppLanguage::en}, preferences};
    AppSettingsScope scope{settings};
    DialogWindow w;
    bool closed = false;

    // Resets the flag so that one fixture can open the dialog again after it closed, and settles
    // so that callers find the widgets in place.
    void open() {
        closed = false;
        showShortcutsDialog(&w.window, scope).then(&w.guard, [this](const Done&) { closed = true; });
        settle();
    }
    QStringList caps() const {
        QStringList out;
        for (QWidget* cap : w.window.findChildren<QWidget*>(QStringLiteral("ShortcutKeyCap")))
            out << cap->property("keyText").toString();
        return out;
    }
};

} // namespace

TEST(ShortcutList, ChangingTheSchemeWhileOpenRebuildsTheNotes) {
    ListFixture f;
    f.open();
    // 44 descriptions, one per row; the second key of a note row adds a cap but no description.
    EXPECT_EQ(labelTexts(&f.w.window, QStringLiteral("ShortcutDescription")).size(), 20 + 7 + 17);
    EXPECT_TRUE(f.caps().contains(QStringLiteral("1")));
    EXPECT_EQ(labelTexts(&f.w.window, QStringLiteral("ShortcutsTitle")), QStringList{"Keyboard shortcuts"});
    const auto before = labelTexts(&f.w.window, QStringLiteral("ShortcutSectionTitle"));
    EXPECT_EQ(before, (QStringList{"Song tools", "Notes & grid", "General"}));
    f.settings.setNoteInputScheme(NoteInputScheme::dorico);
    settle();
    EXPECT_TRUE(f.caps().contains(QStringLiteral(";"))) << "the triplet key of that scheme";
    EXPECT_TRUE(f.caps().contains(QStringLiteral("8")));
    // contains() compares whole entries, so the 1 with a modifier in the general section does not
    // match; only the bare "1" of the previous scheme's whole note would.
    EXPECT_FALSE(f.caps().contains(QStringLiteral("1"))) << "the whole note is 8 now";
    f.settings.setLanguage(AppLanguage::it);
    settle();
    EXPECT_NE(labelTexts(&f.w.window, QStringLiteral("ShortcutsTitle")), QStringList{"Keyboard shortcuts"});
}

// Every key cap is as wide as its text needs: the longest ones ("Strg+Umschalt+Klick") widen the key
// column instead of being cut, and every row's description starts at the same place.
TEST(ShortcutList, NoKeyCapIsCutAndTheDescriptionsStayAligned) {
    ScopedKeyLabelStyle words(KeyLabelStyle::modifierWords);
    for (AppLanguage language : {AppLanguage::de, AppLanguage::en, AppLanguage::es, AppLanguage::it}) {
        ListFixture f;
        f.settings.setLanguage(language);
        f.open();
        const QList<QWidget*> caps = f.w.window.findChildren<QWidget*>(QStringLiteral("ShortcutKeyCap"));
        // 49 caps: one per row, and 5 more for the shifted second keys. The two empty second keys
        // of this scheme get no cap.
        ASSERT_EQ(caps.size(), 20 + 7 + 5 + 17) << int(language);
        for (QWidget* cap : caps) {
            EXPECT_GE(cap->width(), cap->sizeHint().width())
                << cap->property("keyText").toString().toStdString();
            // Checked as well as the width, because a cap as wide as its hint could still stick
            // out of a row that is too narrow.
            const QRect inRow(cap->mapTo(cap->parentWidget()->parentWidget(), QPoint()), cap->size());
            EXPECT_TRUE(cap->parentWidget()->parentWidget()->rect().contains(inRow))
                << cap->property("keyText").toString().toStdString();
        }
        // Left edges in window coordinates, so that rows with different parents compare; equal
        // edges fold into one entry, and a single row out of line by a pixel would add a third.
        QSet<int> starts;
        for (QWidget* d : f.w.window.findChildren<QWidget*>(QStringLiteral("ShortcutDescription")))
            starts.insert(d->mapTo(&f.w.window, QPoint()).x());
        EXPECT_EQ(starts.size(), 2) << "one start for the two-column rows, one for the note rows";
    }
}

TEST(ShortcutList, ScrollsInALowWindowKeepingTitleAndCloseInSight) {
    ListFixture f;
    f.w.window.resize(900, 360);
    settle();
    f.open();
    QWidget* panel = f.w.window.findChild<QWidget*>(QStringLiteral("ShortcutsDialog"));
    ASSERT_NE(panel, nullptr);
    EXPECT_LE(panel->height(), 360);
    auto* list = f.w.window.findChild<QScrollArea*>(QStringLiteral("ShortcutsList"));
    // Without this the test would prove little: a list that fits its area would keep the close
    // button in sight as well.
    EXPECT_GT(list->verticalScrollBar()->maximum(), 0) << "the sections scroll";
    QWidget* close = f.w.window.findChild<QWidget*>(QStringLiteral("ShortcutsClose"));
    const QRect closeInWindow(close->mapTo(&f.w.window, QPoint(0, 0)), close->size());
    EXPECT_TRUE(f.w.window.rect().contains(closeInWindow));
    click(close);
    EXPECT_TRUE(f.closed);
}

TEST(ShortcutList, EscapeAndAClickBesideClose) {
    ListFixture f;
    f.open();
    QTest::keyClick(f.w.window.findChild<QWidget*>(QStringLiteral("ShortcutsDialog")), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(f.closed);
    // The second opening clears the flag, so the last check cannot pass on what Escape left
    // behind.
    f.open();
    f.w.clickBeside(QStringLiteral("ShortcutsLayer"));
    EXPECT_TRUE(f.closed);
}
