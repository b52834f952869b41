/*
 * Follows help text from its indented source to the topic a region opens. Most tests parse small
 * outlines given in the code and compare flat string lists or single nodes, which covers the
 * structure, ids, search and reported problems. Others check key names per platform, the caching
 * store with loaders written for the test, and the table from region ids to topics. The last one
 * runs the shipped outlines through the same store and compares them with that table and with each
 * other.
 */
#include "dialogs/help/model/help_outline.h"
#include "dialogs/help/model/help_outline_store.h"
#include "dialogs/help/model/help_targets.h"
#include "support/gui_app.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace cv;

namespace {

// The outline as one line per topic: depth, id and its blocks ("T:" text, "B:" picture).
QStringList shape(const HelpOutline& outline) {
    // Flattening the tree keeps the expected values short: topic "a/b" with one paragraph "b"
    // becomes "1 a/b T:b". Parents come before their children.
    QStringList out;
    for (const HelpNode* node : outline.allNodes()) {
        QString line = QString::number(node->depth) + QLatin1Char(' ') + node->id();
        for (const HelpBlock& b : node->blocks)
            line += (b.isImage() ? QStringLiteral(" B:") : QStringLiteral(" T:")) + b.text;
        out << line;
    }
    return out;
}

QStringList problems(const HelpOutline& outline) {
    // Compares the full wording, line number included, so changing a message in the parser means
    // changing the cases below.
    QStringList out;
    for (const HelpOutlineProblem& p : outline.problems)
        out << p.toString();
    return out;
}

} // namespace

TEST(HelpOutline, ParsesTopicsParagraphsPicturesAndProblems) {
    struct Case {
        const char* name;
        QString text;
        // Empty when no topic results, whether or not problems were found.
        QStringList shape;
        QStringList problems;
    };
    // TABs give the depth. A topic's depth is its TAB count, and a "- " line with n TABs belongs
    // to the latest topic at depth n - 1: after "A", "\tB", "\t\t- b" the line "\t- a" goes back
    // to A. A topic may be at most one deeper than the one before it, so three TABs after depth 1
    // are read as depth 2 and reported. Blank lines are skipped but still count in line numbers.
    const std::vector<Case> cases{
        {"empty file", QString(), {}, {}},
        {"blank lines only", QStringLiteral("\n  \n\t\n\r\n"), {}, {}},
        {"the documented example",
         QStringLiteral("Sheet\n\t- One page holds the whole song.\n\tBars and lines {#sheet/bars}\n"
                        "\t\t- bild: bars.png\n\t- Right-click for more.\n"),
         {QStringLiteral("0 sheet T:One page holds the whole song. T:Right-click for more."),
          QStringLiteral("1 sheet/bars B:bars.png")},
         {}},
        {"carriage returns do no harm",
         QStringLiteral("Kapitel\r\n\t- Satz.\r\n"),
         {QStringLiteral("0 kapitel T:Satz.")},
         {}},
        {"first line one TAB deep: a jump from -1, read as chapter; text there is dropped",
         QStringLiteral("\tA\n- loose text\n"),
         {QStringLiteral("0 a")},
         {QStringLiteral("Zeile 1: Ebenensprung -1 -> 1 (es fehlt ein Zwischen-Ast)  (A)"),
          QStringLiteral("Zeile 2: Text auf Kapitel-Ebene, ohne Ast darüber  (loose text)")}},
        {"jump from 1 to 3 lands at depth 2 under the last topic",
         QStringLiteral("A\n\tB\n\t\t\tC\n\t\t\t- c text\n"),
         {QStringLiteral("0 a"), QStringLiteral("1 a/b"), QStringLiteral("2 a/b/c T:c text")},
         {QStringLiteral("Zeile 3: Ebenensprung 1 -> 3 (es fehlt ein Zwischen-Ast)  (C)")}},
        {"one line, three problems: space indent, jump and text at chapter level",
         QStringLiteral("\n\t\t - x\n"),
         {},
         {QStringLiteral("Zeile 2: Einzug mit Leerzeichen statt Tab  (- x)"),
          QStringLiteral("Zeile 2: Ebenensprung -1 -> 2 (es fehlt ein Zwischen-Ast)  (- x)"),
          QStringLiteral("Zeile 2: Text auf Kapitel-Ebene, ohne Ast darüber  (x)")}},
        {"a space after the TABs is still read at TAB depth",
         QStringLiteral("A\n\t B\n"),
         {QStringLiteral("0 a"), QStringLiteral("1 a/b")},
         {QStringLiteral("Zeile 2: Einzug mit Leerzeichen statt Tab  (B)")}},
        {"picture word in any case; bild: alone is a paragraph; a path is refused",
         QStringLiteral(
             "A\n\t- BILD:  x.png\n\t- Bild:a b.png\n\t- bild:\n\t- bild: img/a.png\n\t- bild: c\\d.png\n"),
         {QStringLiteral("0 a B:x.png B:a b.png T:bild:")},
         {QStringLiteral("Zeile 5: Bild mit Pfad; nur der Dateiname gehört hierhin  (img/a.png)"),
          QStringLiteral("Zeile 6: Bild mit Pfad; nur der Dateiname gehört hierhin  (c\\d.png)")}},
        {"a paragraph after sub-topics one TAB under the chapter belongs to the chapter",
         QStringLiteral("A\n\tB\n\t\t- b\n\t- a\n"),
         {QStringLiteral("0 a T:a"), QStringLiteral("1 a/b T:b")},
         {}},
        {"explicit ids: slashes and dots allowed, white space inside keeps it in the title",
         QStringLiteral("Song-Header\n\tTonart {#song-header/tonart}\n\tX {#a.b/c}\n\tY {#a b}\n"),
         {QStringLiteral("0 song-header"), QStringLiteral("1 song-header/tonart"), QStringLiteral("1 a.b/c"),
          QStringLiteral("1 song-header/y-a-b")},
         {}},
        {"a topic of only an id has an empty title; its children's paths start empty",
         QStringLiteral("{#root}\n\tchild\n"),
         {QStringLiteral("0 root"), QStringLiteral("1 /child")},
         {}},
        {"a title holding \" > \" gives one more slug",
         QStringLiteral("A > B\n"),
         {QStringLiteral("0 a/b")},
         {}},
    };
    for (const Case& c : cases) {
        // Parsing does not stop at a problem: the outline and the list of problems are both
        // checked for every case.
        const HelpOutline outline = parseHelpOutline(c.text);
        EXPECT_EQ(shape(outline), c.shape) << c.name;
        EXPECT_EQ(problems(outline), c.problems) << c.name;
    }
}

TEST(HelpOutline, PathsTitlesAndDerivedFlags) {
    const HelpOutline outline = parseHelpOutline(
        QStringLiteral("Menü\n\tTools\n\t\tHarmonie-Analyse\n\t\t\t- text\n\tLeer\n\t\tAuch leer\n"));
    ASSERT_EQ(outline.roots.size(), 1u);
    // References into the tree: the outline owns its nodes and must outlive them.
    const HelpNode& menu = *outline.roots[0];
    const HelpNode& analysis = *menu.children[0]->children[0];
    // The path keeps the titles as written, joined by " > "; the id joins their slugs with "/".
    EXPECT_EQ(analysis.path, QStringLiteral("Menü > Tools > Harmonie-Analyse"));
    EXPECT_EQ(analysis.id(), QStringLiteral("menü/tools/harmonie-analyse"));
    EXPECT_EQ(analysis.depth, 2);
    // The only paragraph sits two levels further down, so the flag has to look through all
    // descendants. The branch "Leer" has a child but no text at all, and so gives false.
    EXPECT_TRUE(menu.hasTextSomewhere());
    EXPECT_FALSE(menu.children[1]->hasTextSomewhere());
    // Parents first, depth by depth: Menü, Tools, Harmonie-Analyse, Leer, Auch leer. That makes
    // index 3 "Leer" and index 4 its child.
    const std::vector<const HelpNode*> flat = menu.flattened();
    ASSERT_EQ(flat.size(), 5u);
    EXPECT_EQ(flat[3]->title, QStringLiteral("Leer"));
    // Compares addresses: find answers the node in the tree, not a copy.
    EXPECT_EQ(outline.find(QStringLiteral("menü/leer/auch-leer")), flat[4]);
    EXPECT_EQ(outline.find(QStringLiteral("nope")), nullptr);
    // A picture alone counts as text.
    EXPECT_TRUE(parseHelpOutline(QStringLiteral("A\n\t- bild: a.png\n")).roots[0]->hasTextSomewhere());
}

TEST(HelpOutline, SlugsOfTitleParts) {
    // A part is put in lower case, white space and slashes become "-", other characters outside
    // the kept set vanish, and runs and outer hyphens are removed: "C++ & Co" loses "&", which
    // leaves two hyphens that shrink to "c++-co". If no letter or digit survives, each character
    // is spelled out instead, by a German word or by its hexadecimal code, so "? !" becomes
    // "fragezeichen-u21". Only a blank part gives an empty slug.
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("Top-Toolbar"), QStringLiteral("top-toolbar")},
        {QStringLiteral("Arr."), QStringLiteral("arr.")},
        {QStringLiteral("Undo/Redo"), QStringLiteral("undo-redo")},
        {QStringLiteral("Takte / Zeile"), QStringLiteral("takte-zeile")},
        {QStringLiteral("  Rechte Maustaste  und Klick-Zonen "),
         QStringLiteral("rechte-maustaste-und-klick-zonen")},
        {QStringLiteral("Ä Ö Ü"), QStringLiteral("ä-ö-ü")},
        {QStringLiteral("Straße"), QStringLiteral("straße")},
        {QStringLiteral("Canción"), QStringLiteral("cancin")},
        {QStringLiteral("C++ & Co"), QStringLiteral("c++-co")},
        {QStringLiteral("a--b"), QStringLiteral("a-b")},
        {QStringLiteral("-a-"), QStringLiteral("a")},
        {QStringLiteral("é 1"), QStringLiteral("1")},
        {QStringLiteral("éé x"), QStringLiteral("x")},
        {QStringLiteral("!!!"), QStringLiteral("u21-u21-u21")},
        {QStringLiteral("#"), QStringLiteral("raute")},
        {QStringLiteral("-"), QStringLiteral("minus")},
        {QStringLiteral("--"), QStringLiteral("minus-minus")},
        {QStringLiteral("? !"), QStringLiteral("fragezeichen-u21")},
        {QStringLiteral("⌘"), QStringLiteral("u2318")},
        {QStringLiteral(". , : + / * ="), QStringLiteral("punkt-komma-doppelpunkt-plus-slash-stern-gleich")},
        {QStringLiteral("   "), QString()},
    };
    for (const auto& [part, slug] : cases)
        EXPECT_EQ(helpSlug(part), slug) << part.toStdString();
}

TEST(HelpOutline, SearchListsTitleHitsFirstAndEachTopicOnce) {
    const HelpOutline outline = parseHelpOutline(QStringLiteral("Wiedergabe\n"
                                                                "\t- Das Tempo gilt hier.\n"
                                                                "\tTempo\n"
                                                                "\t\t- bild: tempo.png\n"
                                                                "\t\t- Tempo und Metronom.\n"
                                                                "Zoom\n"
                                                                "\t- Kein Treffer.\n"
                                                                "\t- Ein TEMPO-Wort.\n"
                                                                "\t- Noch ein tempo.\n"
                                                                "Metro-Tempo\n"));
    // The blanks and capitals in the query must make no difference.
    const auto hits = outline.search(QStringLiteral("  TEMPO "));
    // Of the five topics' matches, "Tempo" has one in its title and one in its text but is listed
    // once. That leaves two title hits and two text hits, each group in outline order.
    ASSERT_EQ(hits.size(), 4u);
    EXPECT_EQ(hits[0].node->title, QStringLiteral("Tempo"));
    EXPECT_TRUE(hits[0].titleHit);
    // A title hit shows the title itself, even though a paragraph matches as well.
    EXPECT_EQ(hits[0].snippet, QStringLiteral("Tempo"));
    EXPECT_EQ(hits[1].node->title, QStringLiteral("Metro-Tempo"));
    EXPECT_TRUE(hits[1].titleHit);
    EXPECT_EQ(hits[2].node->title, QStringLiteral("Wiedergabe"));
    EXPECT_FALSE(hits[2].titleHit);
    EXPECT_EQ(hits[2].snippet, QStringLiteral("Das Tempo gilt hier."));
    EXPECT_EQ(hits[3].snippet, QStringLiteral("Ein TEMPO-Wort.")) << "the first matching paragraph";
    // A blank query finds nothing, rather than matching every topic.
    EXPECT_TRUE(outline.search(QStringLiteral("   ")).empty());
    EXPECT_TRUE(outline.search(QStringLiteral("tempo.png")).empty()) << "pictures are not searched";
}

TEST(HelpOutline, KeyGlyphsAreRewrittenOffMacOnly) {
    struct Case {
        QString text;
        AppLanguage language;
        // The text expected when not on macOS; on macOS each text has to come back unchanged.
        QString linux;
    };
    // Glyphs are replaced only between backticks on one line; outside them only the whole words
    // are, so "Cmd-click" changes and "Cmds" does not. Modifiers come out in a fixed order,
    // whatever order they were typed in: "⇧⌘Z" gives "Strg+Umschalt+Z" and "⌥⌘" gives "Ctrl+Alt".
    // A "+" that is itself the key stays, hence "Ctrl++".
    const std::vector<Case> cases{
        {QStringLiteral("Press `⌘⇧Z` now"), AppLanguage::en, QStringLiteral("Press `Ctrl+Shift+Z` now")},
        {QStringLiteral("Drücke `⇧⌘Z`"), AppLanguage::de, QStringLiteral("Drücke `Strg+Umschalt+Z`")},
        {QStringLiteral("`⌥ Space` and `⌃A`"), AppLanguage::es, QStringLiteral("`Alt+Space` and `Ctrl+A`")},
        {QStringLiteral("`⌥⌘` alone, `⌫` too"), AppLanguage::it,
         QStringLiteral("`Ctrl+Alt` alone, `Backspace` too")},
        {QStringLiteral("outside ⌘Z stays, Cmd-click and Cmds"), AppLanguage::en,
         QStringLiteral("outside ⌘Z stays, Ctrl-click and Cmds")},
        {QStringLiteral("Ctrl und Shift mit Cmd"), AppLanguage::de,
         QStringLiteral("Strg und Umschalt mit Strg")},
        {QStringLiteral("Ctrl and Shift"), AppLanguage::en, QStringLiteral("Ctrl and Shift")},
        {QStringLiteral("`⌘Z\nnot ⌘Z`"), AppLanguage::en, QStringLiteral("`⌘Z\nnot ⌘Z`")},
        {QStringLiteral("`⌘+` and `⌘−`"), AppLanguage::en, QStringLiteral("`Ctrl++` and `Ctrl+−`")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(helpKeysForPlatform(c.text, c.language, false), c.linux) << c.text.toStdString();
        EXPECT_EQ(helpKeysForPlatform(c.text, c.language, true), c.text);
    }
}

TEST(HelpOutlineStore, FallsBackToGermanOnceAndKeepsFailures) {
    // Declared before the store, whose loader writes to it by reference.
    QStringList asked;
    // The loader stands in for reading resources: nullopt means that there is no such file. The
    // second argument, false, has the key names rewritten as they are off macOS.
    HelpOutlineStore store(
        [&](const QString& asset) -> std::optional<QString> {
            asked << asset;
            if (asset == helpOutlineAsset(AppLanguage::de))
                return QStringLiteral("Kapitel\n\t- `⌘Z` mit Cmd\n");
            if (asset == helpOutlineAsset(AppLanguage::en)) return QStringLiteral("Chapter\n");
            return std::nullopt;
        },
        false);
    // There is no Spanish text, so the store asks for Spanish, then for German.
    const HelpOutlineResult spanish = store.load(AppLanguage::es);
    ASSERT_TRUE(spanish.isComplete());
    // Two levels: a value being present says that loading is over, and the pointer inside says
    // whether there is an outline.
    const auto& outline = *spanish.value();
    ASSERT_TRUE(outline);
    EXPECT_EQ(outline->roots[0]->blocks[0].text, QStringLiteral("`Strg+Z` mit Strg"))
        << "the German text is rewritten with the German words";
    EXPECT_EQ(asked, (QStringList{helpOutlineAsset(AppLanguage::es), helpOutlineAsset(AppLanguage::de)}));
    EXPECT_TRUE(store.load(AppLanguage::es) == spanish) << "the same result from the cache";
    // One read for Spanish and one for the German fallback. Loading Spanish again must not add a
    // third.
    EXPECT_EQ(store.readCount(), 2) << "a later request reads nothing";
    // English has its own text, so its title shows that the German fallback is not used for it.
    EXPECT_EQ((*store.load(AppLanguage::en).value())->roots[0]->title, QStringLiteral("Chapter"));

    // Every read fails here, which shows the end of the chain: a failed German load has nowhere
    // else to go.
    HelpOutlineStore failing([](const QString&) { return std::nullopt; }, true);
    const HelpOutlineResult german = failing.load(AppLanguage::de);
    ASSERT_TRUE(german.isComplete());
    EXPECT_EQ(*german.value(), nullptr) << "a failed load completes without an outline";
    EXPECT_EQ(failing.readCount(), 1) << "German has no fallback";
    // Asking again must not read again: the failure is remembered like a success.
    failing.load(AppLanguage::de);
    EXPECT_EQ(failing.readCount(), 1) << "a failure stays for the run";
}

TEST(HelpTargets, TableAndPrefixFallbacks) {
    // An id in the table wins; otherwise the part before the dot picks a general topic, so
    // "tt.unknown" opens what "tt" does. That part must match whole, so "ttx.play" gets nothing
    // from "tt". A bare id can differ from its prefix: "sheet" and "sheet.other" open different
    // topics.
    const std::vector<std::pair<QString, std::optional<QString>>> cases{
        {QStringLiteral("tt.play"), QStringLiteral("noten/abspielen")},
        {QStringLiteral("tt"), QStringLiteral("top-toolbar")},
        {QStringLiteral("tt.unknown"), QStringLiteral("top-toolbar")},
        {QStringLiteral("st"), QStringLiteral("song-toolbar")},
        {QStringLiteral("sheet"), QStringLiteral("einführung")},
        {QStringLiteral("sheet.balken"), QStringLiteral("akkord/balken")},
        {QStringLiteral("sheet.other"), QStringLiteral("grundidee-und-bearbeitung")},
        {QStringLiteral("dialog.harmony.bars"),
         QStringLiteral("menü/tools/harmonie-analyse/welche-takte-analysiert-werden")},
        {QStringLiteral("dialog.key"), QStringLiteral("song-header/tonart")},
        {QStringLiteral("menu.tools"), std::nullopt},
        {QStringLiteral("ttx.play"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto& [id, topic] : cases)
        EXPECT_EQ(helpTargetFor(id), topic) << id.toStdString();
    // Pins the size of the table: adding or removing a row means changing this number as well.
    EXPECT_EQ(helpAnchorTable().size(), 37u);
}

// The outlines we ship: clean, every topic the anchor table and the prefixes name present in every
// language, every picture they show present, and the same topic ids in all four.
TEST(HelpOutlineStore, ShippedOutlinesAreCleanAndComplete) {
    // Without a loader of its own the store reads the outlines built into the program as
    // resources.
    HelpOutlineStore store;
    QStringList germanIds;
    // German has to come first, because the other languages are compared with its ids.
    for (AppLanguage language : {AppLanguage::de, AppLanguage::en, AppLanguage::es, AppLanguage::it}) {
        const QString name = helpOutlineAsset(language);
        // Checked before loading: a missing file would fall back to German, and the checks below
        // would then pass on the wrong text.
        ASSERT_TRUE(QFile::exists(QStringLiteral(":/") + name)) << name.toStdString();
        const auto outline = *store.load(language).value();
        ASSERT_TRUE(outline) << name.toStdString();
        // Comparing with an empty list, not just its size, prints the problems themselves when it
        // fails.
        EXPECT_EQ(problems(*outline), QStringList()) << name.toStdString();
        QStringList ids;
        for (const HelpNode* node : outline->allNodes()) {
            ids << node->id();
            // A topic without text of its own passes if something below it has some.
            EXPECT_TRUE(node->hasTextSomewhere()) << name.toStdString() << " " << node->id().toStdString();
            for (const HelpBlock& block : node->blocks) {
                if (!block.isImage()) continue;
                // Loads the picture for real, so a file that exists but cannot be decoded fails
                // too.
                EXPECT_FALSE(QImage(helpImageFolder() + block.text).isNull())
                    << name.toStdString() << " shows a missing picture " << block.text.toStdString();
            }
        }
        // A region's topic that a language lacks would leave a drop on that region with nothing to
        // select.
        for (const auto& [helpId, topic] : helpAnchorTable())
            EXPECT_TRUE(outline->find(topic)) << name.toStdString() << " lacks " << topic.toStdString();
        for (const auto& [prefix, topic] : helpPrefixTable())
            EXPECT_TRUE(outline->find(topic)) << name.toStdString() << " lacks " << topic.toStdString();
        if (language == AppLanguage::de) {
            germanIds = ids;
            // The first chapter is where an unknown id opens.
            EXPECT_EQ(ids.value(0), QStringLiteral("einführung"));
        } else {
            // Comparing lists checks the order too, so a topic that was moved fails just like a
            // missing one.
            EXPECT_EQ(ids, germanIds) << name.toStdString() << " has the German topics in their order";
        }
    }
}
