// The help browser: where it stands and how far it may be dragged, opening at a topic, the tree's
// clicks, search with title hits first, pictures that are missing, format problems and closing.
#include "dialogs/help/help_browser.h"

#include "dialogs/dialog_test_window.h"
#include "dialogs/help/model/help_targets.h"
#include "platform/memory_preference_store.h"
#include "settings/app_settings_scope.h"
#include "theme/cv_colors.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include <map>

using namespace cv;
using namespace cv::test;

namespace {

// Tabs give the nesting, a leading "- " marks text and {#...} gives a topic its id. The content is
// laid out for the tests: "Tonart" is one topic's title, part of a word in the text of "Moll" and
// a word in the text of "Titel"; "Moll" names a picture that isn't there; "Leer" has a sub-topic
// but no text.
const QString kOutline = QStringLiteral("Einführung\n"
                                        "\t- Willkommen.\n"
                                        "Song-Header\n"
                                        "\t- Der Kopf des Blatts.\n"
                                        "\tTonart {#song-header/tonart}\n"
                                        "\t\t- Die Tonart setzt die Vorzeichen.\n"
                                        "\t\tMoll\n"
                                        "\t\t\t- Parallele Tonarten.\n"
                                        "\t\t\t- bild: fehlt.png\n"
                                        "\tTitel\n"
                                        "\t\t- Tonart steht hier nicht im Titel.\n"
                                        "Leer\n"
                                        "\tAuch leer\n");

// Holds what a browser needs, with the language set to German because the expected labels are
// German. The order of the members matters: the settings refer to the preferences and the scope to
// the settings, so each has to be built before its user and destroyed after it. The window comes
// after the store and so goes before it.
struct BrowserFixture {
    MemoryPreferenceStore preferences;
    AppSettingsController settings{AppSettings{.language = AppLanguage::de}, preferences};
    AppSettingsScope scope{settings};
    QString text = kOutline;
    int reads = 0;
    // The loader looks at text when it's called, not when the fixture is built, so a test can
    // replace text up to the first open. The store keeps what it has read, so a later change would
    // not show. reads counts the calls to prove that.
    HelpOutlineStore store{[this](const QString&) -> std::optional<QString> {
                               ++reads;
                               return text;
                           },
                           true};
    DialogWindow w;
    bool closed = false;

    // Opens on the fixture's own store and waits until the window has settled before handing it
    // back. closed is reset first, so a test that opens twice sees the second closing and not the
    // first one's.
    HelpBrowser* open(std::optional<QString> id = std::nullopt) {
        closed = false;
        showHelpBrowser(&w.window, scope, std::move(id), &store).then(&w.guard, [this](const Done&) {
            closed = true;
        });
        settle();
        return browser();
    }
    // Looks the browser up by object name on every call instead of keeping a pointer, so after
    // closing it gives null and not a dangling pointer.
    HelpBrowser* browser() const { return w.find<HelpBrowser>(QStringLiteral("HelpBrowser")); }
    QStringList rowTitles() const {
        QStringList out;
        for (QWidget* row : browser()->rows())
            out << row->findChild<QLabel*>(QStringLiteral("HelpTopicRowTitle"))->text();
        return out;
    }
    // Finds a row by its topic's path, the titles from the chapter down joined by " > ". Null
    // means the topic has no row at the moment, for instance because its chapter is collapsed, so
    // expand the parents before clicking a sub-topic.
    QWidget* row(const QString& path) const {
        for (QWidget* r : browser()->rows())
            if (r->property("helpPath").toString() == path) return r;
        return nullptr;
    }
    // Without a title label this gives an empty string, so a test fails on its comparison and
    // doesn't crash.
    QString shownTitle() const {
        auto* title = w.find<QLabel>(QStringLiteral("HelpTopicTitle"));
        return title ? title->text() : QString();
    }
};

} // namespace

TEST(HelpBrowserGeometry, SizeCentringAndClamping) {
    // 940 by 620 is the upper limit; a smaller area cuts each dimension down to its own size.
    EXPECT_EQ(helpWindowSize({1280, 820}), QSize(940, 620));
    EXPECT_EQ(helpWindowSize({700, 500}), QSize(700, 500)) << "a small window is filled";
    struct Case {
        std::optional<QPointF> at;
        QSize area;
        QPointF expected;
    };
    // With no position the window is centred: (1280 - 940) / 2 = 170 and (820 - 620) / 2 = 100. A
    // given position is clamped so that 60 pixels stay in reach at the left, right and bottom: x
    // runs from 60 - 940 = -880 to 1280 - 60 = 1220, y from 0 to 820 - 60 = 760. The top never
    // goes above 0.
    const std::vector<Case> cases{
        {std::nullopt, {1280, 820}, {170, 100}},
        {QPointF(-2000, -50), {1280, 820}, {60 - 940, 0}},
        {QPointF(5000, 5000), {1280, 820}, {1280 - 60, 820 - 60}},
        {QPointF(300, 200), {1280, 820}, {300, 200}},
        {std::nullopt, {700, 500}, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(helpWindowTopLeft(c.at, c.area, helpWindowSize(c.area)), c.expected);
}

TEST(HelpBrowser, OpensCentredAtTheFirstChapterWithoutAnId) {
    BrowserFixture f;
    HelpBrowser* b = f.open();
    ASSERT_NE(b, nullptr);
    // The width is cut to the 900 there are while the height keeps its 620, hence x = 0 and y =
    // (700 - 620) / 2 = 40 in the next check.
    EXPECT_EQ(b->size(), QSize(900, 620)) << "the test window is 900 by 700";
    EXPECT_EQ(b->pos(), QPoint(0, 40));
    EXPECT_EQ(f.shownTitle(), QStringLiteral("Einführung"));
    // The first chapter is selected but not expanded, so the tree starts with just the three
    // chapters.
    EXPECT_TRUE(b->expandedPaths().isEmpty());
    EXPECT_EQ(f.rowTitles(), (QStringList{"Einführung", "Song-Header", "Leer"}));
    EXPECT_EQ(f.w.find<QLabel>(QStringLiteral("HelpBrowserTitle"))->text(), QStringLiteral("Hilfe"));
    EXPECT_TRUE(f.w.find<QLabel>(QStringLiteral("HelpBrowserProblems"))->isHidden());
}

TEST(HelpBrowser, OpensAtAnIdSelectingAndExpandingIt) {
    BrowserFixture f;
    // Goes through the same lookup a dialog's help key uses, so the check covers both the mapping
    // from "dialog.key" to an outline id and the opening at that id.
    HelpBrowser* b = f.open(helpTargetFor(QStringLiteral("dialog.key")));
    ASSERT_NE(b->selected(), nullptr);
    EXPECT_EQ(b->selected()->id(), QStringLiteral("song-header/tonart"));
    // The topic itself is expanded along with its chapter, which is why "Moll", one level below
    // it, has a row too.
    EXPECT_EQ(b->expandedPaths(), (QSet<QString>{"Song-Header", "Song-Header > Tonart"}));
    EXPECT_EQ(f.rowTitles(), (QStringList{"Einführung", "Song-Header", "Tonart", "Moll", "Titel", "Leer"}));
    EXPECT_TRUE(f.row(QStringLiteral("Song-Header > Tonart"))->property("selected").toBool());
    // The right pane: the topic with all of its sub-topics below it.
    EXPECT_EQ(f.w.find<QLabel>(QStringLiteral("HelpTopicPath"))->text(),
              QStringLiteral("Song-Header > Tonart"));
    EXPECT_EQ(f.shownTitle(), QStringLiteral("Tonart"));
    EXPECT_EQ(labelTexts(&f.w.window, QStringLiteral("HelpSectionHeading")), QStringList{"Moll"});
    // One paragraph is the topic's own and one comes from "Moll". The picture line below "Moll"
    // doesn't count as a paragraph.
    EXPECT_EQ(labelTexts(&f.w.window, QStringLiteral("HelpParagraph")).size(), 2);
}

TEST(HelpBrowser, AnUnknownIdOpensTheFirstChapter) {
    BrowserFixture f;
    HelpBrowser* b = f.open(QStringLiteral("gibt/es-nicht"));
    // An id the outline doesn't know ends in the same state as no id at all: first chapter
    // selected, nothing expanded.
    EXPECT_EQ(b->selected()->title, QStringLiteral("Einführung"));
    EXPECT_TRUE(b->expandedPaths().isEmpty());
}

TEST(HelpBrowser, ClicksExpandCollapseAndSelect) {
    BrowserFixture f;
    HelpBrowser* b = f.open();
    // One click on an unselected, collapsed topic does both: it selects the topic and expands it.
    // Rows are looked up again for each click, since the list changes with what is expanded.
    click(f.row(QStringLiteral("Song-Header")));
    EXPECT_EQ(b->selected()->title, QStringLiteral("Song-Header"));
    EXPECT_EQ(f.rowTitles(), (QStringList{"Einführung", "Song-Header", "Tonart", "Titel", "Leer"}));
    EXPECT_TRUE(f.row(QStringLiteral("Song-Header"))
                    ->findChild<QWidget*>("HelpTreeArrow")
                    ->property("expanded")
                    .toBool());
    // A second click on the selected, expanded chapter collapses it.
    click(f.row(QStringLiteral("Song-Header")));
    EXPECT_EQ(f.rowTitles(), (QStringList{"Einführung", "Song-Header", "Leer"}));
    // The chapter has to be opened again before "Tonart" has a row that can be clicked.
    click(f.row(QStringLiteral("Song-Header")));
    click(f.row(QStringLiteral("Song-Header > Tonart")));
    EXPECT_EQ(f.rowTitles(), (QStringList{"Einführung", "Song-Header", "Tonart", "Moll", "Titel", "Leer"}));
    // Selecting another topic leaves what is expanded; a click on an expanded but unselected topic
    // keeps it expanded.
    click(f.row(QStringLiteral("Einführung")));
    click(f.row(QStringLiteral("Song-Header")));
    EXPECT_EQ(b->selected()->title, QStringLiteral("Song-Header"));
    EXPECT_EQ(b->expandedPaths(), (QSet<QString>{"Song-Header", "Song-Header > Tonart"}));
}

TEST(HelpBrowser, SearchShowsTitleHitsFirstAndClearingBringsTheTreeBack) {
    BrowserFixture f;
    HelpBrowser* b = f.open();
    auto* search = f.w.find<QLineEdit>(QStringLiteral("HelpBrowserSearch"));
    auto* clear = f.w.find<QAbstractButton>(QStringLiteral("HelpBrowserClear"));
    EXPECT_TRUE(clear->isHidden());
    search->setFocus();
    // Typed in lower case, the word still finds "Tonart", so the search ignores case.
    QTest::keyClicks(search, QStringLiteral("tonart"));
    settle();
    EXPECT_FALSE(clear->isHidden());
    ASSERT_EQ(b->rows().size(), 3);
    // "Tonart" comes first as the title hit. "Moll" follows because "Tonarten" contains the word,
    // so a part of a word is enough, and then "Titel" through its text. The two text hits keep
    // their outline order.
    EXPECT_EQ(f.rowTitles(), (QStringList{"Tonart", "Moll", "Titel"}));
    EXPECT_TRUE(b->rows()[0]->property("titleHit").toBool());
    EXPECT_FALSE(b->rows()[2]->property("titleHit").toBool());
    EXPECT_EQ(b->rows()[2]->findChild<QLabel*>(QStringLiteral("HelpHitSnippet"))->text(),
              QStringLiteral("Tonart steht hier nicht im Titel."));
    // A hit's click selects it and opens its path in the tree for later.
    click(b->rows()[2]);
    EXPECT_EQ(b->selected()->title, QStringLiteral("Titel"));
    click(clear);
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_TRUE(clear->isHidden());
    // Clicking the hit for "Titel" expanded its chapter, so the tree has five rows now instead of
    // three. "Moll" stays out because "Tonart" itself was not expanded.
    EXPECT_EQ(f.rowTitles(), (QStringList{"Einführung", "Song-Header", "Tonart", "Titel", "Leer"}));

    QTest::keyClicks(search, QStringLiteral("zzz"));
    settle();
    EXPECT_TRUE(b->rows().isEmpty());
    EXPECT_EQ(f.w.find<QLabel>(QStringLiteral("HelpNothingFound"))->text(),
              QStringLiteral("Nichts gefunden"));
    // Spaces only: the tree, yet the clear button.
    b->setSearchText(QStringLiteral("   "));
    settle();
    // The same five rows as before: spaces don't count as a search, but the field isn't empty, so
    // there is something to clear.
    EXPECT_EQ(f.rowTitles().size(), 5);
    EXPECT_FALSE(clear->isHidden());
}

TEST(HelpBrowser, ASearchSnippetShowsKeysAsTheTopicDoesWithoutBackticks) {
    struct Case {
        QString paragraph;
        QString shown;
    };
    // A pair of backticks marks a key and is dropped, also when there are several pairs in one
    // paragraph. A single backtick has no partner and is ordinary text, so it stays.
    const QList<Case> cases = {
        {"Mit `Ctrl+A` wählst du alles.", "Mit Ctrl+A wählst du alles."},
        {"`Ctrl+C` und `Ctrl+V` für alles.", "Ctrl+C und Ctrl+V für alles."},
        {"Ein einzelnes ` bleibt für alles stehen.", "Ein einzelnes ` bleibt für alles stehen."},
        {"Alles ohne Tasten.", "Alles ohne Tasten."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paragraph.toStdString());
        // A new fixture for each case, because a store reads its outline once. The text has to be
        // in place before open.
        BrowserFixture f;
        f.text = QStringLiteral("Kapitel\n\t- ") + c.paragraph + QStringLiteral("\n");
        HelpBrowser* b = f.open();
        b->setSearchText(QStringLiteral("alles"));
        settle();
        ASSERT_EQ(b->rows().size(), 1);
        EXPECT_EQ(b->rows()[0]->findChild<QLabel*>(QStringLiteral("HelpHitSnippet"))->text(), c.shown);
    }
}

// A search over a long outline: 120 chapters named "Takt …" (title hits) and 120 topics that name a
// bar only in their text. The list makes rows only near what the pane shows, yet scrolling through
// it meets every hit once, title hits first, each row's texts within its height, and a click on a
// row far down selects its topic.
TEST(HelpBrowser, ALongHitListShowsEveryHitInOrderButMakesOnlyTheRowsNearThePane) {
    BrowserFixture f;
    f.text.clear();
    for (int i = 0; i < 120; ++i) {
        // arg replaces each %1 with the same number, so a chapter, its topic and the topic's text
        // agree. The chapter's own text lacks the word and its title has it; for the topic it's
        // the other way round.
        f.text += QStringLiteral("Takt %1\n\t- Kapiteltext.\n\tThema %1\n\t\t- Hier steht Takt %1 im Text, "
                                 "lang genug, um in der schmalen Liste umzubrechen und abgeschnitten zu "
                                 "werden, weil er viel mehr sagt, als zwei Zeilen fassen.\n")
                      .arg(i);
        // Applies to 0, 3, ... 117, which makes 40 extra text hits whose snippet is a single word,
        // so short and long snippets are mixed in the list.
        if (i % 3 == 0) f.text += QStringLiteral("\tKurz %1\n\t\t- Takt.\n").arg(i);
    }
    // A low window, so that the hits are far more than the pane can hold. The height is raised
    // again at the end.
    f.w.window.resize(900, 450);
    settle();
    HelpBrowser* b = f.open();
    b->setSearchText(QStringLiteral("takt"));
    settle();
    // The outline's own search is the reference for the order the list must show. It finds 120
    // chapters, 120 topics and 40 short topics, 280 hits in all.
    const auto expected = b->outline()->search(QStringLiteral("takt"));
    ASSERT_EQ(expected.size(), 280u);
    auto* pane = f.w.find<QScrollArea>(QStringLiteral("HelpBrowserLeft"));
    QScrollBar* bar = pane->verticalScrollBar();
    const int viewHeight = pane->viewport()->height();
    // Without a scroll range the loop below would stop after one pass and prove nothing.
    ASSERT_GT(bar->maximum(), 0);
    f.w.window.grab().save(QStringLiteral(CV_BUILD_DIR "/help_browser_hits.png"));

    std::map<int, QString> seen; // top of a row in the list -> its path
    // Moves on by half a pane, so neighbouring stops overlap and rows are met more than once. With
    // a pane 400 high the stops are 0, 200, 400 and so on; min makes the last one land exactly on
    // the maximum, where the loop breaks.
    for (int value = 0;; value = std::min(value + viewHeight / 2, bar->maximum())) {
        bar->setValue(value);
        settle();
        const QList<QWidget*> rows = b->rows();
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_LT(rows.size(), 60) << "only rows near the pane are made";
        // The 8 allows for the margin above the first row: at value 0 a row that begins at y = 8
        // still counts as covering the top.
        EXPECT_LE(rows.front()->y(), std::max(value, 8)) << "rows cover the top of the pane at " << value;
        const int listHeight = pane->widget()->height();
        // QRect's bottom() is y + height - 1, so the + 1 gives the edge where the next row begins.
        // At the end of the list the min leaves out the 8 pixel margin below the last row.
        EXPECT_GE(rows.back()->geometry().bottom() + 1, std::min(value + viewHeight, listHeight - 8))
            << "rows cover the bottom of the pane at " << value;
        for (int i = 0; i < rows.size(); ++i) {
            QWidget* row = rows[i];
            if (i > 0) {
                EXPECT_EQ(rows[i - 1]->geometry().bottom() + 1, row->y()) << "rows follow without gap";
            }
            // emplace leaves an existing entry alone and returns it. A row met again at the same y
            // is therefore compared with the path first seen there, which would differ if a reused
            // row were filled with the wrong hit or if the heights shifted during scrolling.
            const auto at = seen.emplace(row->y(), row->property("helpPath").toString()).first;
            EXPECT_EQ(at->second, row->property("helpPath").toString()) << "a place keeps its hit";
            // Every text of the row lies inside the row and has room for its lines.
            for (auto* label : row->findChildren<QLabel*>()) {
                // A hidden label takes no part in the row's layout, so its geometry says nothing.
                if (label->isHidden()) continue;
                EXPECT_TRUE(row->rect().contains(label->geometry())) << label->text().toStdString();
                // One line break at most, which means a text of no more than two lines.
                EXPECT_LE(label->text().count(QLatin1Char('\n')), 1);
                EXPECT_GE(label->height(), label->sizeHint().height()) << label->text().toStdString();
                EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
            }
        }
        if (value == bar->maximum()) {
            f.w.window.grab().save(QStringLiteral(CV_BUILD_DIR "/help_browser_hits_end.png"));
            break;
        }
    }
    // The row widgets were taken again rather than made anew as the list scrolled.
    EXPECT_LT(pane->widget()->findChildren<QWidget*>(QStringLiteral("HelpTopicRow")).size(), 60);
    // Equal sizes mean that no hit was skipped between two stops. The map is ordered by y, so
    // walking it gives the hits from top to bottom, ready to compare with the search result one by
    // one.
    ASSERT_EQ(seen.size(), expected.size());
    int i = 0;
    for (const auto& [y, path] : seen) {
        EXPECT_EQ(path, expected[std::size_t(i)].node->path) << "hit " << i;
        // Hits 0 to 119 are the chapters found by title; from 120 on they are found by text.
        EXPECT_EQ(expected[std::size_t(i)].titleHit, i < 120) << "title hits first";
        ++i;
    }

    // A click on the last row selects its topic; the list stays with the row tinted.
    QWidget* last = b->rows().back();
    click(last);
    EXPECT_EQ(b->selected(), expected.back().node);
    EXPECT_EQ(b->searchText(), QStringLiteral("takt"));
    // The row is fetched from rows() again instead of using last, so the check holds for whichever
    // widget shows the hit after the click.
    EXPECT_TRUE(b->rows().back()->property("selected").toBool());
    EXPECT_EQ(bar->value(), bar->maximum()) << "the list stays where it was";

    // A taller pane shows rows down to its new bottom.
    bar->setValue(0);
    f.w.window.resize(900, 700);
    settle();
    // Makes sure the pane really grew, since otherwise the next check would hold with the old
    // rows. With the bar at 0 a row's y in the list is also its y in the pane, so the two can be
    // compared directly.
    ASSERT_GT(pane->viewport()->height(), viewHeight);
    EXPECT_GE(b->rows().back()->geometry().bottom(), pane->viewport()->height());
}

TEST(HelpBrowser, ThePaneScrollBarsPaintAsAPlainScrollBarAtEveryValue) {
    BrowserFixture f;
    // Added to the fixture's outline before the first open, to give enough hits for a scroll bar.
    for (int i = 1; i <= 60; ++i)
        f.text += QStringLiteral("Takt %1\n\t- Takt %1 im Text.\n").arg(i);
    HelpBrowser* b = f.open();
    b->setSearchText(QStringLiteral("takt"));
    settle();
    auto* pane = f.w.find<QScrollArea>(QStringLiteral("HelpBrowserLeft"));
    QScrollBar* bar = pane->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // A plain scroll bar in the same window, state and size, never shown.
    QScrollBar plain(Qt::Vertical, &f.w.window);
    plain.setPalette(bar->palette());
    plain.resize(bar->size());
    // Ends at 0 once more, so that anything left over from an earlier painting would show as a
    // difference.
    for (int value : {0, bar->maximum() / 2, bar->maximum(), 0}) {
        SCOPED_TRACE(value);
        bar->setValue(value);
        settle();
        // The range has to be set before the value, because a scroll bar limits its value to the
        // range it has at that time. The page step counts too, as it decides how long the slider
        // is.
        plain.setRange(bar->minimum(), bar->maximum());
        plain.setPageStep(bar->pageStep());
        plain.setSingleStep(bar->singleStep());
        plain.setValue(value);
        const QImage painted = bar->grab().toImage();
        EXPECT_EQ(painted, plain.grab().toImage());
        EXPECT_EQ(bar->grab().toImage(), painted) << "painted again alike";
    }
}

TEST(HelpBrowser, AMissingPictureAndAnEmptyTopicSayWhatIsMissing) {
    BrowserFixture f;
    // The picture belongs to "Moll", a sub-topic, so this also covers pictures in the sections
    // below the topic that was opened.
    HelpBrowser* b = f.open(QStringLiteral("song-header/tonart"));
    (void)b;
    auto* missing = f.w.find<QLabel>(QStringLiteral("HelpPictureMissingText"));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->text(),
              QStringLiteral("Bild nicht gefunden: fehlt.png\nerwartet unter app/images/help/"));
    // The topic has text, so the note about missing text must not appear beside the note about the
    // picture.
    EXPECT_EQ(f.w.find(QStringLiteral("HelpNoText")), nullptr);
    click(f.row(QStringLiteral("Leer")));
    EXPECT_EQ(f.w.find<QLabel>(QStringLiteral("HelpNoText"))->text(),
              QStringLiteral("Für diesen Eintrag gibt es in der Hilfedatei noch keinen Text."));
    // "Leer" has no text of its own, yet its sub-topic is still listed below the note.
    EXPECT_EQ(labelTexts(&f.w.window, QStringLiteral("HelpSectionHeading")), QStringList{"Auch leer"});
}

TEST(HelpBrowser, FormatProblemsShowTheCountAndTheFirstFive) {
    BrowserFixture f;
    f.text = QStringLiteral("A\n- 1\n- 2\n- 3\n- 4\n- 5\n- 6\n");
    f.open();
    auto* problems = f.w.find<QLabel>(QStringLiteral("HelpBrowserProblems"));
    EXPECT_FALSE(problems->isHidden());
    EXPECT_EQ(problems->text(), QStringLiteral("6 Formatfehler"));
    // One line for each problem, cut off at five, while the label still gives the full count of
    // six.
    EXPECT_EQ(problems->toolTip().split('\n').size(), 5);
    EXPECT_TRUE(problems->toolTip().startsWith(QStringLiteral("Zeile 2: Text auf Kapitel-Ebene")));
}

TEST(HelpBrowser, DraggingMovesAndIsRememberedButAClampDoesNotOverwriteIt) {
    BrowserFixture f;
    HelpBrowser* b = f.open();
    QWidget* grip = f.w.find(QStringLiteral("HelpBrowserGrip"));
    QTest::mousePress(grip, Qt::LeftButton, {}, QPoint(100, 9));
    // The grip is pulled by (800 - 100, 29 - 9) = (700, 20), which takes the window from (0, 40)
    // to (700, 60). That is within the limits of 900 - 60 and 700 - 60, so nothing is clamped
    // here. The event has to say that the left button is held, and its global position is worked
    // out before the grip moves away.
    QMouseEvent move(QEvent::MouseMove, QPointF(800, 29), grip->mapToGlobal(QPointF(800, 29)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(grip, &move);
    // The release adds no movement of its own, although the grip now lies elsewhere in the window
    // and the same local point is a different global one.
    QTest::mouseRelease(grip, Qt::LeftButton, {}, QPoint(800, 29));
    settle();
    // Dereferencing the store's answer gives an optional: first whether a position was remembered
    // at all, then which one.
    ASSERT_TRUE(*f.store.browserPosition());
    EXPECT_EQ(*f.store.browserPosition(), QPointF(700, 60));
    EXPECT_EQ(b->pos(), QPoint(700, 60));
    // The shadow, a widget of its own under the window, went along and lies around it.
    QWidget* shadow = f.w.find(QStringLiteral("HelpBrowserShadow"));
    ASSERT_NE(shadow, nullptr);
    EXPECT_TRUE(shadow->isVisible());
    EXPECT_TRUE(shadow->geometry().contains(b->geometry()));
    EXPECT_EQ(shadow->geometry().center().x(), b->geometry().center().x());
    // The next opening stands where the last one was dragged to; a smaller window clamps it anew
    // without changing what is remembered.
    click(f.w.find(QStringLiteral("HelpBrowserClose")));
    EXPECT_TRUE(f.closed);
    // Carries out pending deleteLater calls at once, so the shadow is really gone before it's
    // looked for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(f.w.find(QStringLiteral("HelpBrowserShadow")), nullptr) << "it goes with the window";
    f.w.window.resize(400, 300);
    settle();
    b = f.open();
    EXPECT_EQ(b->size(), QSize(400, 300));
    // The remembered x of 700 is limited to 400 - 60 = 340. y = 60 is below the limit of 300 - 60
    // = 240 and stays. The store still holds (700, 60), so a larger window would get the old place
    // back.
    EXPECT_EQ(b->pos(), QPoint(340, 60));
    EXPECT_EQ(*f.store.browserPosition(), QPointF(700, 60));
    EXPECT_EQ(f.reads, 1) << "the outline is read once";
}

TEST(HelpBrowser, EachStoreKeepsItsOwnPositionAndAnOpenWindowOutlivesItsStore) {
    BrowserFixture f;
    auto other = std::make_unique<HelpOutlineStore>(
        [](const QString&) { return std::optional<QString>(kOutline); }, true);
    showHelpBrowser(&f.w.window, f.scope, std::nullopt, other.get());
    settle();
    // The browser is open and still has to take a drag after its store is gone, so it may not rely
    // on the store's lifetime to remember its position.
    other.reset();
    QWidget* grip = f.w.find(QStringLiteral("HelpBrowserGrip"));
    ASSERT_NE(grip, nullptr);
    QTest::mousePress(grip, Qt::LeftButton, {}, QPoint(100, 9));
    QMouseEvent move(QEvent::MouseMove, QPointF(800, 29), grip->mapToGlobal(QPointF(800, 29)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(grip, &move);
    QTest::mouseRelease(grip, Qt::LeftButton, {}, QPoint(800, 29));
    settle();
    EXPECT_EQ(f.browser()->pos(), QPoint(700, 60));
    // The drag belonged to the other store, so the fixture's store has no position at all.
    EXPECT_FALSE(*f.store.browserPosition()) << "another store's drag";
}

TEST(HelpBrowser, EscapeAndAClickBesideClose) {
    BrowserFixture f;
    f.open();
    // The key goes to the search field, not to the browser, so the field must not keep Escape for
    // itself.
    QTest::keyClick(f.w.find(QStringLiteral("HelpBrowserSearch")), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(f.closed);
    EXPECT_EQ(f.browser(), nullptr);
    // At 900 wide the browser fills the whole width. At 1200 by 800 it leaves (1200 - 940) / 2 =
    // 130 pixels free on either side for a click beside it.
    f.w.window.resize(1200, 800);
    settle();
    f.open();
    f.w.clickBeside(QStringLiteral("HelpBrowserLayer"));
    EXPECT_TRUE(f.closed);
}

TEST(HelpBrowser, AFailedLoadKeepsTheProgressIndicatorAndStillCloses) {
    BrowserFixture f;
    // A loader that has no text to give, unlike an empty outline, which would be a text without
    // chapters.
    HelpOutlineStore failing([](const QString&) { return std::nullopt; }, true);
    bool closed = false;
    // Opens directly and with its own flag, since the fixture's open always uses the fixture's
    // store.
    showHelpBrowser(&f.w.window, f.scope, std::nullopt, &failing).then(&f.w.guard, [&](const Done&) {
        closed = true;
    });
    settle();
    EXPECT_TRUE(f.w.find(QStringLiteral("HelpBrowserLoading"))->isVisible());
    EXPECT_FALSE(f.w.find(QStringLiteral("HelpBrowserSearch"))->isVisible());
    // The search field isn't shown in this state, so the key goes to the browser itself.
    QTest::keyClick(f.browser(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(closed);
}

// The shipped English outline opened at the key topic: drawn for a look, and the selected row in
// the accent's light tint on the panel.
TEST(HelpBrowser, ShippedOutlineOpensAtTheKeyTopic) {
    MemoryPreferenceStore preferences;
    AppSettingsController settings{AppSettings{.language = AppLanguage::en}, preferences};
    AppSettingsScope scope{settings};
    DialogWindow w;
    // Larger than 940 by 620 both ways, so the browser is drawn at its full size.
    w.window.resize(1100, 720);
    settle();
    // Built without a loader of its own, so it reads the shipped outline instead of a test text.
    HelpOutlineStore store;
    showHelpBrowser(&w.window, scope, helpTargetFor(QStringLiteral("dialog.key")), &store);
    settle();
    auto* b = w.window.findChild<HelpBrowser*>(QStringLiteral("HelpBrowser"));
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->selected(), nullptr);
    EXPECT_EQ(b->selected()->title, QStringLiteral("Key"));
    const QImage shot = w.window.grab().toImage();
    shot.save(QStringLiteral(CV_BUILD_DIR "/help_browser_en.png"));
    QWidget* selected = nullptr;
    QWidget* other = nullptr;
    // The condition chooses which of the two pointers is written, so other ends up as the last row
    // that isn't selected.
    for (QWidget* r : b->rows())
        (r->property("selected").toBool() ? selected : other) = r;
    ASSERT_NE(selected, nullptr);
    ASSERT_NE(other, nullptr);
    // The shot covers the whole window, so a point in the row has to be mapped to window
    // coordinates first. Both samples are taken at the same spot of their rows, 3 pixels from the
    // right and 2 from the top, so they differ by the background alone.
    const QColor tint = shot.pixelColor(selected->mapTo(&w.window, QPoint(selected->width() - 3, 2)));
    const QColor plain = shot.pixelColor(other->mapTo(&w.window, QPoint(other->width() - 3, 2)));
    EXPECT_EQ(plain.rgb(), CvColors::panelBg().rgb());
    // Just a difference from the panel colour is asked for, so the accent can change without
    // touching this test.
    EXPECT_NE(tint.rgb(), plain.rgb());
}
