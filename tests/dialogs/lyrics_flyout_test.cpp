// The lyrics flyout: the text it opens with, the line and bar indicator following the text cursor,
// what Apply and Cancel answer, and the display settings that apply at once.
#include "dialogs/lyrics_flyout.h"

#include "dialogs/dialog_test_window.h"
#include "i18n/cv_strings.h"
#include "platform/memory_preference_store.h"
#include "settings/app_settings_scope.h"
#include "widgets/small_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>

using namespace cv;
using namespace cv::test;

namespace {

struct FlyoutFixture {
    // Each of the next two members is built on the one before it, so their order has to stay.
    MemoryPreferenceStore preferences;
    AppSettingsController settings{AppSettings{.language = AppLanguage::en}, preferences};
    AppSettingsScope scope{settings};
    DialogWindow w;
    // Three states: the outer optional is empty until the flyout answers, the inner one is empty
    // when it was dismissed, and otherwise it holds the lyrics that were applied.
    std::optional<std::optional<QStringList>> answer;

    // perLine holds the number of bars in each line: {4, 4} splits eight bars into two lines.
    FlyoutFixture(QStringList lyrics, QList<int> perLine, bool fewer = false) {
        LyricsListing listing;
        // Counts the lyrics while they are still here; they are moved away in the call below.
        for (int i = 0; i < lyrics.size(); ++i)
            listing.bars << i;
        listing.perLine = std::move(perLine);
        listing.barsPerLine = 4;
        listing.fewerThanSong = fewer;
        // The callback writes into this object through its pointer, so a fixture has to stay where
        // it was built.
        showLyricsFlyout(&w.window, scope, {.lyrics = std::move(lyrics), .listing = listing})
            .then(&w.guard, [this](const std::optional<QStringList>& a) { answer = a; });
        // Handles the posted events, so that a test finds the flyout ready.
        runPosted();
    }
    LyricsFlyout* flyout() const { return w.find<LyricsFlyout>(QStringLiteral("LyricsFlyout")); }
    QPlainTextEdit* editor() const { return flyout()->editor(); }
    void moveCursorTo(int offset) {
        // textCursor() gives a copy; moving it does nothing to the editor until it is set again.
        QTextCursor c = editor()->textCursor();
        c.setPosition(offset);
        editor()->setTextCursor(c);
        runPosted();
    }
};

// Lyrics for eight bars from the few that matter: keys are bar indexes from 0, and bars not named
// get an empty text.
QStringList eight(const QMap<int, QString>& set) {
    QStringList l;
    for (int i = 0; i < 8; ++i)
        l << set.value(i);
    return l;
}

} // namespace

TEST(LyricsFlyout, OpensWithTheSongsTextAndTheFocusInIt) {
    FlyoutFixture f(eight({{5, QStringLiteral("la")}}), {4, 4});
    ASSERT_NE(f.flyout(), nullptr);
    // Bars are joined by " : " and lines by a line break. Four empty bars leave just three
    // separators, and bar 5 is the second of line two, since that line starts at bar 4.
    EXPECT_EQ(f.editor()->toPlainText(), QStringLiteral(" :  :  : \n : la :  : "));
    EXPECT_TRUE(f.editor()->hasFocus());
    // The hint belongs to a listing with fewer bars than the song, which this one is not.
    EXPECT_EQ(f.w.find(QStringLiteral("LyricsMultiRestHint")), nullptr);
    EXPECT_EQ(f.editor()->placeholderText(), CvStrings(AppLanguage::en).lyricsFlyoutPlaceholder());
}

TEST(LyricsFlyout, IndicatorFollowsTheTextCursor) {
    FlyoutFixture f(eight({}), {4, 4});
    // Line one has fewer parts than its four bars and line two has seven, more than its four.
    f.editor()->setPlainText(QStringLiteral("a:b\nc:d:e:f:g:h:i"));
    runPosted();
    f.moveCursorTo(2);
    // Line and bar count from 1. Offset 2 is just behind the first colon, so the cursor stands in
    // the second part.
    EXPECT_EQ(f.flyout()->cursor(), (LyricsCursor{1, 2}));
    EXPECT_EQ(f.flyout()->chips()->count(), 4);
    EXPECT_EQ(f.flyout()->chips()->current(), 2);
    EXPECT_EQ(f.w.find<QLabel>(QStringLiteral("LyricsLineNumber"))->text(), QStringLiteral("1"));
    f.moveCursorTo(int(f.editor()->toPlainText().size()));
    // The end of the text lies in the seventh part, but the line has four bars, so the bar stops
    // at 4.
    EXPECT_EQ(f.flyout()->cursor(), (LyricsCursor{2, 4}));
    EXPECT_EQ(f.flyout()->chips()->current(), 4);
    EXPECT_EQ(f.w.find<QLabel>(QStringLiteral("LyricsLineNumber"))->text(), QStringLiteral("2"));
    // Typing moves it too.
    f.moveCursorTo(0);
    // Typed at the very start, "x:" leaves the cursor behind the new colon and so in bar 2.
    QTest::keyClicks(f.editor(), QStringLiteral("x:"));
    runPosted();
    EXPECT_EQ(f.flyout()->cursor(), (LyricsCursor{1, 2}));
}

TEST(LyricsFlyout, ApplyAnswersOneTextPerBarAndAnUntouchedTextTheLyricsAsTheyWere) {
    {
        // Blanks around a lyric would be trimmed by reading the text: an untouched text rewrites nothing.
        const QStringList lyrics{QStringLiteral(" padded "), QStringLiteral("a:b"), {}, {}};
        // "a:b" would suffer as well: read back from the text, its colon would split it into two
        // bars.
        FlyoutFixture f(lyrics, {4});
        click(f.w.find(QStringLiteral("apply")));
        // Both levels are needed before the double dereference: that an answer came and that it
        // holds lyrics.
        ASSERT_TRUE(f.answer && *f.answer);
        EXPECT_EQ(**f.answer, lyrics);
    }
    {
        FlyoutFixture f(eight({}), {4, 4});
        f.editor()->setFocus();
        QTest::keyClicks(f.editor(), QStringLiteral("do : re"));
        // The line break moves on to the next line's first bar whatever line one still lacks: "mi"
        // lands at index 4, not 2, and bars 2 and 3 stay empty.
        QTest::keyClick(f.editor(), Qt::Key_Return);
        QTest::keyClicks(f.editor(), QStringLiteral("mi"));
        click(f.w.find(QStringLiteral("apply")));
        ASSERT_TRUE(f.answer && *f.answer);
        EXPECT_EQ(**f.answer,
                  eight({{0, QStringLiteral("do")}, {1, QStringLiteral("re")}, {4, QStringLiteral("mi")}}));
    }
}

TEST(LyricsFlyout, CancelTheCloseCrossAndABesideClickAnswerNone) {
    for (const char* how : {"cancel", "close", "beside"}) {
        FlyoutFixture f(eight({}), {4, 4});
        // Gives each way out something to discard.
        QTest::keyClicks(f.editor(), QStringLiteral("gone"));
        // Wrapped because == on plain character pointers would compare addresses, not text.
        if (QLatin1String(how) == QLatin1String("beside")) {
            f.w.clickBeside(QStringLiteral("LyricsFlyoutLayer"));
        } else {
            click(f.w.find(QLatin1String(how)));
        }
        ASSERT_TRUE(f.answer) << how;
        // Answered, but with no lyrics, which differs from not having answered at all.
        EXPECT_FALSE(*f.answer) << how;
    }
}

TEST(LyricsFlyout, DisplaySettingsApplyAtOnceAndSurviveCancel) {
    FlyoutFixture f(eight({}), {4, 4}, /*fewer=*/true);
    // The counterpart of the first test: with fewer bars than the song the hint is there.
    EXPECT_NE(f.w.find(QStringLiteral("LyricsMultiRestHint")), nullptr);
    const double before = f.settings.settings().lyricsFontSize;
    click(f.w.find<CvSizeStepper>(QStringLiteral("LyricsFontSize"))->plusButton());
    EXPECT_EQ(f.settings.settings().lyricsFontSize, before + 1);
    auto* font = f.w.find<QComboBox>(QStringLiteral("LyricsFont"));
    const int handwritten = font->findData(int(LyricsFont::handwritten));
    font->setCurrentIndex(handwritten);
    // Qt sends activated only when a user picks an entry, not when code sets the index, so the
    // test has to emit it.
    emit font->activated(handwritten);
    EXPECT_EQ(f.settings.settings().lyricsFont, LyricsFont::handwritten);
    auto* show = f.w.find<QCheckBox>(QStringLiteral("ShowLyrics"));
    EXPECT_TRUE(show->isChecked());
    click(show);
    EXPECT_FALSE(f.settings.settings().showLyrics());
    // Cancel discards the text only. The settings were stored when they were changed, so the
    // checks after it find them as they were set.
    click(f.w.find(QStringLiteral("cancel")));
    EXPECT_FALSE(f.settings.settings().showLyrics());
    EXPECT_EQ(f.settings.settings().lyricsFont, LyricsFont::handwritten);
}
