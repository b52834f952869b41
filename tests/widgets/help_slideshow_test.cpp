/*
 * Opens the help slideshow over a live window and drives it with synthetic keys and clicks,
 * reading back its index, buttons, pixels and open state. Each test calls showHelpSlideshow
 * itself, with a callback that counts closings or a loader that supplies pictures where the test
 * needs them. Picture tests render with grab() and compare areas placed relative to cardRect(), so
 * they depend on the card's layout measures. The last test opens no slideshow: it checks the slide
 * texts against the default layout's keymap.
 */
#include "settings/note_input_scheme.h"
#include "widgets/help_slideshow.h"
#include "widgets/modal_host.h"
#include "widgets/widget_test_app.h"

#include <QFile>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace cv;

namespace {

class HelpSlideshowTest : public ::testing::Test {
  public:
    // Keyboard focus exists only in an active window, so the focus check depends on this wait. A
    // failed ASSERT here makes GoogleTest skip the test body.
    void SetUp() override {
        window.resize(700, 560);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QWidget window;
};

TEST_F(HelpSlideshowTest, NavigationStopsAtBothEnds) {
    int closed = 0;
    HelpSlideshow* show = showHelpSlideshow(&window, kompassHelpSlides(), [&] { ++closed; }, {});
    ASSERT_TRUE(show);
    EXPECT_EQ(show->count(), 11);
    EXPECT_EQ(show->positionText(), QStringLiteral("1 / 11"));
    EXPECT_TRUE(show->hasFocus());
    EXPECT_FALSE(show->previousButton()->isEnabled());
    // Both backward keys on the first slide must leave the index at 0, with no wrap to the last
    // one.
    QTest::keyClick(show, Qt::Key_Left);
    QTest::keyClick(show, Qt::Key_Up);
    EXPECT_EQ(show->index(), 0);
    QTest::keyClick(show, Qt::Key_Right);
    QTest::keyClick(show, Qt::Key_Down);
    EXPECT_EQ(show->index(), 2);
    QTest::mouseClick(show->nextButton(), Qt::LeftButton);
    EXPECT_EQ(show->index(), 3);
    // From index 3, seven presses reach 10; the other five push against the end.
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(show, Qt::Key_Right);
    EXPECT_EQ(show->index(), 10);
    EXPECT_FALSE(show->nextButton()->isEnabled());
    QTest::mouseClick(show->nextButton(), Qt::LeftButton);
    EXPECT_EQ(show->index(), 10);
    QTest::mouseClick(show->previousButton(), Qt::LeftButton);
    EXPECT_EQ(show->index(), 9);
    // Repeats of a held key pass on to the layer under it (which keeps them from the window).
    struct PassedOn : QObject {
        bool repeat = false;
        // Returning false only observes the event and lets it go on to the layer.
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->isAutoRepeat()) repeat = true;
            return false;
        }
    } passedOn;
    show->parentWidget()->installEventFilter(&passedOn);
    // keyClick sends fresh presses, so the repeat is built by hand with the last argument,
    // autorep, set to true. A fresh Left would move from 9 to 8; this one must leave 9.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(show, &repeat);
    EXPECT_EQ(show->index(), 9);
    EXPECT_TRUE(passedOn.repeat);
    EXPECT_EQ(closed, 0);
}

TEST_F(HelpSlideshowTest, PictureFallsBackFromGifToPngToThePlaceholder) {
    std::vector<QString> asked;
    QImage png(8, 6, QImage::Format_RGB32);
    png.fill(Qt::red);
    // Answers for slide 2's PNG alone; a null QImage means no picture at that path. The recorded
    // paths prove the order of the attempts.
    const auto loader = [&](const QString& path) {
        asked.push_back(path);
        return path == QStringLiteral("images/k-help-slide_2.png") ? png : QImage();
    };
    HelpSlideshow* show = showHelpSlideshow(&window, kompassHelpSlides(), {}, loader);
    QTest::keyClick(show, Qt::Key_Right);
    // grab() paints the widget at once, which triggers the loading without waiting for the event
    // loop.
    const QImage withPng = show->grab().toImage();
    const QRect card = show->cardRect();
    // The picture box lies 10 + heading + 6 below the card's top, centred; its middle is red.
    const QPoint pictureMiddle(card.center().x(), card.top() + 10 + 16 + 6 + 75);
    EXPECT_EQ(withPng.pixelColor(pictureMiddle), QColor(Qt::red));
    // Two presses with no grab between them pass slide 3 unpainted, which is why its paths are
    // missing from the expected list.
    QTest::keyClick(show, Qt::Key_Right);
    QTest::keyClick(show, Qt::Key_Right);
    const QImage placeholder = show->grab().toImage();
    // 90 pixels left of the middle is still inside the box, whose half width is 100.
    EXPECT_NE(placeholder.pixelColor(pictureMiddle + QPoint(-90, 0)), QColor(Qt::red));
    // Pictures load when their slide is first painted.
    EXPECT_EQ(asked, (std::vector<QString>{"images/k-help-slide_2.gif", "images/k-help-slide_2.png",
                                           "images/k-help-slide_4.gif", "images/k-help-slide_4.png"}));
    show->close();
}

// Slides 2 to 11 carry their pictures inside the program; the slideshow shows them, not the placeholder.
TEST_F(HelpSlideshowTest, EveryPictureSlideShowsItsShippedPicture) {
    for (const HelpSlide& slide : kompassHelpSlides()) {
        if (!slide.imageBase) continue;
        SCOPED_TRACE(slide.imageBase->toStdString());
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/") + *slide.imageBase + QStringLiteral(".png")));
        const QImage picture = loadBundledImage(*slide.imageBase + QStringLiteral(".png"));
        ASSERT_FALSE(picture.isNull());
        // Cross-multiplied 4:3 check without rounding: 200 x 150 gives 600 on both sides.
        EXPECT_EQ(picture.width() * 3, picture.height() * 4) << "the box's proportions, nothing cut off";
        EXPECT_GE(picture.width(), 200);
    }
    // Without a loader argument the slideshow uses its default source, here expected to give the
    // bundled pictures.
    HelpSlideshow* show = showHelpSlideshow(&window, kompassHelpSlides(), {});
    for (int i = 1; i < show->count(); ++i) {
        QTest::keyClick(show, Qt::Key_Right);
        const QImage whole = show->grab().toImage();
        // Kept in the build directory for viewing by eye; no check depends on it.
        if (i == 4) whole.save(QStringLiteral(CV_BUILD_DIR "/help_slide_5.png"));
        // The picture box lies 10 + heading + 6 below the card's top, centred.
        const QRect card = show->cardRect();
        const QImage shot = whole.copy(card.center().x() - 100, card.top() + 10 + 16 + 6, 200, 150);
        const QImage expected =
            loadBundledImage(*kompassHelpSlides()[size_t(i)].imageBase + QStringLiteral(".png"))
                .scaled(200, 150, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_RGB32);
        // Leaving out a 6 pixel rim gives 188 x 138 = 25944 pixels, of which more than 23349 must
        // match. The margin of 40 per colour channel allows for small scaling differences.
        int same = 0, all = 0;
        for (int y = 6; y < 144; ++y)
            for (int x = 6; x < 194; ++x, ++all) {
                const QColor a = shot.pixelColor(x, y), b = expected.pixelColor(x, y);
                same += std::abs(a.red() - b.red()) <= 40 && std::abs(a.green() - b.green()) <= 40 &&
                        std::abs(a.blue() - b.blue()) <= 40;
            }
        EXPECT_GT(same, all * 9 / 10) << "slide " << i + 1 << " shows its picture";
    }
    show->close();
}

TEST_F(HelpSlideshowTest, EscapeThenABarrierClickClosesOnce) {
    int closed = 0;
    // QPointer turns null when the widget is destroyed, so the end of the test can prove the
    // deletion.
    QPointer<HelpSlideshow> show = showHelpSlideshow(&window, kompassHelpSlides(), [&] { ++closed; }, {});
    EXPECT_TRUE(ModalHost::isModalOpen(&window)) << "on the window's modal host";
    QTest::keyClick(show, Qt::Key_Escape);
    // The closed widget still exists here, so the click reaches it and must not run the callback a
    // second time.
    QTest::mouseClick(show, Qt::LeftButton, {}, {5, 5});
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(ModalHost::isModalOpen(&window));
    EXPECT_FALSE(show->isVisible());
    // Deferred deletions wait for the event loop, which this test doesn't run, so they are
    // delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(show.isNull());
}

TEST_F(HelpSlideshowTest, ClickOnTheCardKeepsItOpenAndBesideItCloses) {
    int closed = 0;
    HelpSlideshow* show = showHelpSlideshow(&window, kompassHelpSlides(), [&] { ++closed; }, {});
    QTest::mouseClick(show, Qt::LeftButton, {}, show->cardRect().center());
    EXPECT_EQ(closed, 0);
    // Four pixels outside the corner in both directions, so just off the card.
    QTest::mouseClick(show, Qt::LeftButton, {}, show->cardRect().topLeft() - QPoint(4, 4));
    EXPECT_EQ(closed, 1);
}

// The slides teach the keys of the default note-input layout: every key they name does what they say
// in that layout's keymap, slide 8 names all of its value keys, and no other digit appears.
TEST_F(HelpSlideshowTest, TheKeysTheSlidesNameAreTheKeysOfTheDefaultLayout) {
    const NoteInputKeymap& keys = keymapFor(NoteInputScheme::corvantis);
    // Lengths count in quarter notes. Comparing doubles with == works because 4, 2, 1, 0.5 and
    // 0.25 are exact in binary. A length without a key gives an empty string, which can't equal a
    // captured digit.
    const auto durationKey = [&](double beats) -> QString {
        for (const NoteDuration& d : keys.durations)
            if (d.noteValue == beats) return keyLabel(d.key);
        return {};
    };
    const QString triplet = noteKeyLabel(keys.tupletKey, QStringLiteral("⌘"));
    // What the German words of the slides mean.
    const QHash<QString, QString> keyOfWord{
        {QStringLiteral("Ganze Noten"), durationKey(4)},    {QStringLiteral("Halbe"), durationKey(2)},
        {QStringLiteral("Viertel"), durationKey(1)},        {QStringLiteral("Achtel"), durationKey(0.5)},
        {QStringLiteral("Sechzehntel"), durationKey(0.25)}, {QStringLiteral("Triolen"), triplet},
    };

    const QString values = kompassHelpSlides()[7].body;
    QSet<QString> named;
    // Captures one digit and the words up to the next comma or full stop: "5 = Halbe," would yield
    // "5" and "Halbe".
    static const QRegularExpression pair(QStringLiteral("(\\d) = ([^,.]+)"));
    for (auto m = pair.globalMatch(values); m.hasNext();) {
        const auto match = m.next();
        SCOPED_TRACE(match.captured(0).toStdString());
        ASSERT_TRUE(keyOfWord.contains(match.captured(2)));
        EXPECT_EQ(match.captured(1), keyOfWord.value(match.captured(2)));
        named.insert(match.captured(1));
    }
    // The set holds distinct digits, so a left-out word or two words sharing a key makes it too
    // small.
    EXPECT_EQ(named.size(), keyOfWord.size()) << "every value key and the triplet key";
    static const QRegularExpression digit(QStringLiteral("\\d"));
    // Scans the whole text again, including digits outside the pairs.
    for (auto m = digit.globalMatch(values); m.hasNext();) {
        const QString d = m.next().captured(0);
        EXPECT_TRUE(named.contains(d)) << "slide 8 names the key " << d.toStdString() << " for nothing";
    }

    // Slide 9: a value key, then the triplet key.
    static const QRegularExpression tripletPair(QStringLiteral("(\\d)\\+(\\d) = (\\w+)-Triolen"));
    // Counted because a pattern that matches nothing would skip the loop and its checks unnoticed.
    int triplets = 0;
    for (auto m = tripletPair.globalMatch(kompassHelpSlides()[8].body); m.hasNext(); ++triplets) {
        const auto match = m.next();
        SCOPED_TRACE(match.captured(0).toStdString());
        // An unknown word looks up as an empty string and fails here.
        EXPECT_EQ(match.captured(1), keyOfWord.value(match.captured(3)));
        EXPECT_EQ(match.captured(2), triplet);
    }
    EXPECT_EQ(triplets, 3);
}

} // namespace
