// The pictures 3 to 11 of the note-edit slideshow, drawn by the page itself in the states the slides explain:
// the compass ready over the staff, set on a note, over a chord tone, writing notes, meeting a note of
// its pitch, changing note values, triplets, an eighth that shortens a quarter, and deleting.
// CV_UPDATE_GOLDEN=1 writes them to images/; every run checks the states they show.
#include "page/sheet_view_stage.h"

#include "page/page_note_keys.h"
#include "page/staff_click_layer.h"
#include "sheet/engrave/display_list.h"
#include "sheet/interaction/step_cursor_rules.h"
#include "support/key_caps.h"
#include "theme/cv_colors.h"
#include "theme/cv_text_style.h"
#include "widgets/cv_icons.h"

#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

constexpr QSize kSlide(400, 300); // shown at 200 × 150 in the slideshow

SongPtr slideSong() {
    auto chord = [](const char* text) {
        ChordBar c;
        c.chord = QString::fromLatin1(text);
        c.lengthBeats = 4;
        return c;
    };
    return Song::make(
        {.bars = {Bar::make({.chordBars = {chord("Cm7")}}), Bar::make({.chordBars = {chord("F7")}}),
                  Bar::make({.chordBars = {chord("Bbmaj7")}}), Bar::make({})},
         .barsPerLine = 5});
}

struct SlideStage : SheetViewStage {
    SlideStage() : SheetViewStage(slideSong(), AppSettings{.globalModus = SongModus::modeB}) {}

    PageNoteKeys& keys() { return fx.page->noteKeys(); }
    void type(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(&view, key, mods);
        frame(2);
    }
    void hover(int barIndex, double beat, int step) {
        BarView* b = bar(barIndex);
        const StaffClickBar& s = b->clickLayer()->inputs().bar;
        const QPoint at =
            view.mapFromScene(b->clickLayer()->mapToScene(QPointF(s.xOf(beat) + 6, s.middleY - step * 4.5)));
        QTest::mouseMove(view.viewport(), at);
        frame(2);
    }
    void clickAt(int barIndex, double beat, int step) {
        hover(barIndex, beat, step);
        BarView* b = bar(barIndex);
        const StaffClickBar& s = b->clickLayer()->inputs().bar;
        const QPoint at =
            view.mapFromScene(b->clickLayer()->mapToScene(QPointF(s.xOf(beat) + 6, s.middleY - step * 4.5)));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
        frame(2);
    }
    // The pointer away from the bars, on the bare page.
    void pointerAway() {
        QTest::mouseMove(view.viewport(), QPoint(view.width() - 10, view.height() - 10));
        frame(2);
    }
    // The first bar with a margin, in the slide's proportions, drawn into an image of `out`.
    QImage region(int barIndex, QSize out) const {
        const QRectF bar0 = bar(barIndex)->sceneBoundingRect();
        const double width = bar0.width() + 24;
        const double height = width * out.height() / out.width();
        // A half picture shows the staff; a whole one the bar with its chord row.
        const double middle = out.height() < kSlide.height() ? bar0.bottom() - 50 : bar0.center().y() - 6;
        const QRectF r(bar0.left() - 12, middle - height / 2, width, height);
        QImage image(out, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        fx.page->scene()->render(&p, QRectF(QPointF(), QSizeF(out)), r);
        return image;
    }
    QImage slide(int barIndex = 0) const { return region(barIndex, kSlide); }
    // Half a slide, for pictures of a before and an after.
    QImage half(int barIndex) const { return region(barIndex, QSize(kSlide.width(), kSlide.height() / 2)); }
};

// Two halves, the before above the after, parted by a thin line.
QImage beforeAndAfter(const QImage& before, const QImage& after) {
    QImage out(kSlide, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(QPoint(0, 0), before);
    p.drawImage(QPoint(0, kSlide.height() / 2), after);
    p.setPen(QPen(CvColors::borderMid(), 1));
    p.drawLine(QPointF(12, kSlide.height() / 2.0), QPointF(kSlide.width() - 12, kSlide.height() / 2.0));
    return out;
}

// How many pixels of a picture are near `colour`.
int pixelsNear(const QImage& image, QColor colour, int tolerance = 40) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += std::abs(c.red() - colour.red()) <= tolerance &&
                 std::abs(c.green() - colour.green()) <= tolerance &&
                 std::abs(c.blue() - colour.blue()) <= tolerance;
        }
    return n;
}

// Green of a chord tone, red of the dot over a preview that meets a note of its pitch.
int greenPixels(const QImage& image) {
    return pixelsNear(image, QColor::fromRgba(kChordToneGreen), 30);
}
int redPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.red() > 170 && c.green() < 90 && c.blue() < 90;
        }
    return n;
}

QList<std::pair<double, double>> startsAndLengths(const Bar& bar) {
    QList<std::pair<double, double>> out;
    for (const Note& n : bar.notes)
        out << std::pair(n.startBeat, n.lengthBeats);
    return out;
}

} // namespace

// Each picture is the page after real keys and clicks; the test checks that the page is in the state
// its slide explains before it takes the picture.
TEST(NoteEditSlides, DrawsTheSlidesFromThePageInTheStatesTheyExplain) {
    SlideStage st;
    QList<QImage> slides; // slides 3 … 11; the shell's test draws slide 2 with the song toolbar

    // 3: K readies the compass; over the staff the preview and the move icon show.
    st.type(Qt::Key_K);
    ASSERT_TRUE(st.keys().noteEditMode()) << "K turns the compass on";
    st.hover(0, 1, 2);
    slides << st.slide();

    // 4: a click sets a note there and makes it the compass note; the pointer moves away.
    st.clickAt(0, 1, 2);
    st.pointerAway();
    ASSERT_EQ(st.song().bars[0]->notes.size(), 1);
    EXPECT_EQ(st.song().bars[0]->notes[0].pitchMidi, 74);
    EXPECT_EQ(st.selection().note, (NoteRef{0, 0}));
    slides << st.slide();

    // 5: Enter puts the cursor behind it; six steps down it stands on E flat, a chord tone of Cm7
    // outside the key, and turns green with its flat.
    st.type(Qt::Key_Return);
    for (int i = 0; i < 6; ++i)
        st.type(Qt::Key_Down);
    EXPECT_EQ(st.fx.page->noteKeys().entry().stepCursor, (StepCursor{0, 2, -4}));
    slides << st.slide();
    EXPECT_GT(greenPixels(slides.last()), 40) << "the preview of a chord tone is green";

    // 6: Enter writes the E flat and the cursor jumps a quarter on; two up and Enter write a G.
    st.type(Qt::Key_Return);
    st.type(Qt::Key_Up);
    st.type(Qt::Key_Up);
    st.type(Qt::Key_Return);
    QList<int> pitches;
    for (const Note& n : st.song().bars[0]->notes)
        pitches << n.pitchMidi.value_or(-1);
    EXPECT_EQ(pitches, (QList<int>{74, 63, 67}));
    EXPECT_EQ(st.fx.page->noteKeys().entry().stepCursor, (StepCursor{1, 0, -2}));
    slides << st.slide();
    EXPECT_EQ(redPixels(slides.last()), 0);

    // 7: two grid steps back the cursor meets the G at its own pitch: the dot over the preview.
    st.type(Qt::Key_Left);
    st.type(Qt::Key_Left);
    EXPECT_EQ(st.fx.page->noteKeys().entry().stepCursor, (StepCursor{0, 3, -2}));
    slides << st.slide();
    EXPECT_GT(redPixels(slides.last()), 4) << "the dot over the preview";

    // 8: values by their digits in the second bar: a quarter, two eighths, then the half waits.
    st.type(Qt::Key_Right);
    st.type(Qt::Key_Right);
    st.type(Qt::Key_4);
    st.type(Qt::Key_Return);
    st.type(Qt::Key_8);
    st.type(Qt::Key_Up);
    st.type(Qt::Key_Return);
    st.type(Qt::Key_Up);
    st.type(Qt::Key_Return);
    st.type(Qt::Key_2);
    EXPECT_EQ(startsAndLengths(*st.song().bars[1]),
              (QList<std::pair<double, double>>{{0, 1}, {1, 0.5}, {1.5, 0.5}}));
    QImage values = st.slide(1);
    drawKeyCaps(values, {QStringLiteral("4"), QStringLiteral("8"), QStringLiteral("2")}, QPoint(388, 52));
    slides << values;

    // 9: the half, then eighth triplets in the third bar: 8, 3 and Enter three times.
    st.type(Qt::Key_Return);
    st.type(Qt::Key_8);
    st.type(Qt::Key_3);
    for (int i = 0; i < 3; ++i) {
        st.type(Qt::Key_Return);
        st.type(Qt::Key_Up);
    }
    ASSERT_EQ(st.song().bars[2]->notes.size(), 3);
    for (const Note& n : st.song().bars[2]->notes) {
        EXPECT_EQ(n.tupletRatio, 3);
        EXPECT_NEAR(n.lengthBeats, 1.0 / 3, 1e-9);
    }
    QImage triplets = st.slide(2);
    drawKeyCaps(triplets, {QStringLiteral("8"), QStringLiteral("3")}, QPoint(388, 52));
    slides << triplets;

    // 10: in the last bar an eighth set just behind a quarter shortens the quarter.
    st.keys().setCursor(StepCursor{3, 0, -2});
    st.type(Qt::Key_4);
    st.type(Qt::Key_Return);
    st.type(Qt::Key_Left);
    st.type(Qt::Key_8);
    st.type(Qt::Key_Up);
    st.type(Qt::Key_Up);
    EXPECT_EQ(startsAndLengths(*st.song().bars[3]), (QList<std::pair<double, double>>{{0, 1}}));
    const QImage quarterBefore = st.half(3);
    st.type(Qt::Key_Return);
    EXPECT_EQ(startsAndLengths(*st.song().bars[3]), (QList<std::pair<double, double>>{{0, 0.5}, {0.5, 0.5}}));
    slides << beforeAndAfter(quarterBefore, st.half(3));

    // 11: a click makes the second eighth the compass note; Backspace takes it away.
    st.clickAt(3, 0.5, 0);
    st.pointerAway();
    EXPECT_EQ(st.selection().note, (NoteRef{3, 1}));
    QImage compassNote = st.half(3);
    drawKeyCaps(compassNote, {QStringLiteral("\u232B")}, QPoint(388, 46));
    st.type(Qt::Key_Backspace);
    EXPECT_EQ(startsAndLengths(*st.song().bars[3]), (QList<std::pair<double, double>>{{0, 0.5}}));
    slides << beforeAndAfter(compassNote, st.half(3));

    ASSERT_EQ(slides.size(), 9);
    if (qEnvironmentVariableIsSet("CV_UPDATE_GOLDEN")) {
        const QDir images(QStringLiteral(CV_TEST_DATA_DIR "/../../images"));
        for (int i = 0; i < slides.size(); ++i)
            ASSERT_TRUE(slides[i].save(images.filePath(QStringLiteral("k-help-slide_%1.png").arg(i + 3))));
    }
    // All slides on one sheet, to look at.
    QImage sheet(kSlide.width() * 3 + 20, (kSlide.height() + 10) * 4, QImage::Format_RGB32);
    sheet.fill(Qt::darkGray);
    QPainter p(&sheet);
    for (int i = 0; i < slides.size(); ++i)
        p.drawImage(QPoint((i % 3) * (kSlide.width() + 10), (i / 3) * (kSlide.height() + 10)), slides[i]);
    p.end();
    sheet.save(QStringLiteral(CV_BUILD_DIR "/note_edit_slides.png"));
}
