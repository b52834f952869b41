// The second picture of the note-edit slideshow: the song toolbar's compass button as the shell draws
// it while note edit mode is on, at twice its size, beside the K key that does the same.
// CV_UPDATE_GOLDEN=1 writes it to images/k-help-slide_2.png.
#include "sheet/engrave/paint/music_fonts.h"
#include "shell/song_toolbar_button.h"
#include "shell_fixture.h"
#include "support/key_caps.h"

#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

TEST(NoteEditSlideButton, TheActiveCompassButtonBesideTheKKey) {
    // The program's own faces, as the real window draws with them.
    ASSERT_TRUE(registerMusicFonts(defaultFontFolder()).isEmpty());
    ShellFixture f;
    f.settings.setGlobalModus(SongModus::modeB);
    f.shell->resize(1100, 720);
    f.shell->show();
    f.settle();
    auto* button = f.shell->findChild<StBtn*>(QStringLiteral("st.kompass"));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->inputs().active);
    const QColor column = f.shell->grab().toImage().pixelColor(button->mapTo(f.shell.get(), QPoint(1, 1)));
    f.shell->tab(0).noteEdit().activate();
    f.settle();
    ASSERT_TRUE(button->inputs().active) << "the button shows the mode the tab is in";
    EXPECT_TRUE(button->highlighted());

    // The button at twice its size on the toolbar's own ground.
    QImage big(button->size() * 2, QImage::Format_ARGB32_Premultiplied);
    big.setDevicePixelRatio(2);
    big.fill(column);
    button->render(&big);
    big.setDevicePixelRatio(1);
    const QColor fill = big.pixelColor(big.width() / 2, 8);
    EXPECT_NE(fill, column) << "the active button is tinted";

    QImage slide(400, 300, QImage::Format_RGB32);
    slide.fill(column);
    QPainter p(&slide);
    p.setRenderHint(QPainter::Antialiasing);
    const QPoint at(236, (slide.height() - big.height()) / 2);
    p.drawImage(at, big);
    p.setFont(CvTextStyles::uiFont(20));
    p.setPen(CvColors::textSecondary());
    p.drawText(QRectF(120, 130, 100, 40), Qt::AlignCenter, QStringLiteral("oder"));
    p.end();
    drawKeyCaps(slide, {QStringLiteral("K")}, QPoint(112, 176), 44);
    slide.save(QStringLiteral(CV_BUILD_DIR "/k-help-slide_2.png"));
    if (qEnvironmentVariableIsSet("CV_UPDATE_GOLDEN")) {
        ASSERT_TRUE(slide.save(QStringLiteral(CV_TEST_DATA_DIR "/../../images/k-help-slide_2.png")));
    }
}
