// The reverb panel: its values as percentages, the switch that enables the sliders, every drag step
// stored at once, and closing in every way with nothing undone.
#include "dialogs/reverb_dialog.h"

#include "dialogs/dialog_test_window.h"
#include "platform/memory_preference_store.h"
#include "settings/app_settings_scope.h"

using namespace cv;
using namespace cv::test;

namespace {

// The fixture joins an in-memory store, a settings controller and its scope to a window, and opens
// the panel as soon as it is built. Tests act on widgets found by object name and read the effect
// back in three places: the controller's settings, the percentage labels and the raw values of the
// store. The store is declared before the controller that is built on it, and the continuation
// sets `closed` when the panel ends.
struct ReverbFixture {
    MemoryPreferenceStore preferences;
    AppSettingsController controller;
    AppSettingsScope scope{controller};
    DialogWindow w;
    bool closed = false;
    explicit ReverbFixture(AppSettings start = {}) : controller(start, preferences) {
        showReverbDialog(&w.window, scope).then(&w.guard, [this](const Done&) { closed = true; });
        settle();
    }
    template <class W = QWidget> W* find(const char* name) const {
        return w.find<W>(QString::fromLatin1(name));
    }
    // The label's name is the slider's plus "Percent", so "ReverbMix" reads "ReverbMixPercent".
    // The result is not checked for null: the panel must be open and the name right.
    QString percent(const char* slider) const {
        return find<QLabel>((std::string(slider) + "Percent").c_str())->text();
    }
};

} // namespace

TEST(ReverbPanel, PercentagesRoundHalfAwayFromZero) {
    // 0.125 is the telling case: 12.5 gives 13, where rounding halves to even would give 12.
    // Likewise 0.005 is half a percent and gives 1, while 0.994 stays at 99.
    const std::pair<double, const char*> cases[] = {{0.125, "13%"}, {0.35, "35%"}, {0.6, "60%"},
                                                    {0.2, "20%"},   {0.0, "0%"},   {1.0, "100%"},
                                                    {0.005, "1%"},  {0.994, "99%"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(reverbPercent(value), QString::fromLatin1(text)) << value;
}

TEST(ReverbPanel, TheDefaultsReadTheirPercentagesWithTheSlidersDisabled) {
    ReverbFixture f;
    ASSERT_NE(f.find("ReverbDialog"), nullptr);
    EXPECT_EQ(f.find("ReverbDialog")->width(), 380);
    EXPECT_EQ(f.percent("ReverbRoomSize"), QStringLiteral("35%"));
    EXPECT_EQ(f.percent("ReverbDamping"), QStringLiteral("60%"));
    EXPECT_EQ(f.percent("ReverbMix"), QStringLiteral("20%"));
    for (const char* name : {"ReverbRoomSize", "ReverbDamping", "ReverbMix"})
        EXPECT_FALSE(f.find(name)->isEnabled()) << name;
    // A drag on a disabled slider moves nothing.
    QTest::mousePress(f.find("ReverbMix"), Qt::LeftButton, {}, QPoint(f.find("ReverbMix")->width() - 2, 12));
    QTest::mouseRelease(f.find("ReverbMix"), Qt::LeftButton, {},
                        QPoint(f.find("ReverbMix")->width() - 2, 12));
    // Pressed two pixels from its right edge, an enabled slider would have jumped to nearly 1.0.
    EXPECT_DOUBLE_EQ(f.controller.settings().reverbMix, 0.2);
}

TEST(ReverbPanel, TheSwitchEnablesTheSlidersAtOnceAndEveryDragStepIsStored) {
    ReverbFixture f;
    click(f.find("ReverbSwitch"));
    EXPECT_TRUE(f.controller.settings().reverbOn);
    // Read without a flush, unlike the room size further down, so the switch has to be in the
    // store right after the click.
    EXPECT_EQ(f.preferences.rawValue(QStringLiteral("cv.reverbOn")).toBool(), true);
    auto* slider = f.find<ReverbSlider>("ReverbRoomSize");
    ASSERT_TRUE(slider->isEnabled());
    // The track begins 7 px inside the widget, so x = 7 means 0.0, and the press alone already
    // sets that value.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(7, 12));
    EXPECT_DOUBLE_EQ(f.controller.settings().reverbRoomSize, 0.0);
    int stores = 0;
    // Connected after the press, so that only the three moves are counted.
    QObject::connect(&f.controller, &AppSettingsController::changed, &f.w.guard, [&] { ++stores; });
    for (const double share : {0.25, 0.5, 0.75}) {
        // The track is 14 px shorter than the widget: at a width of 114, a share of 0.25 lies at 7
        // + 0.25 × 100 = 32.
        const double x = 7 + share * (slider->width() - 14);
        // Built by hand because QTest::mouseMove takes whole pixels and no held button. The
        // fractional x is what makes the tolerance of 1e-9 possible.
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 12), slider->mapToGlobal(QPointF(x, 12)), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(slider, &move);
        EXPECT_NEAR(f.controller.settings().reverbRoomSize, share, 1e-9);
    }
    EXPECT_EQ(stores, 3); // one per step, not only at the end
    // The point is cut to a whole pixel and may lie slightly left of the last move; the stored
    // value must still be 0.75 afterwards.
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(7 + int(0.75 * (slider->width() - 14)), 12));
    EXPECT_EQ(f.percent("ReverbRoomSize"), QStringLiteral("75%"));
    // The drag values may still be waiting in the controller, so they are written out before the
    // store is read.
    f.controller.flushPendingWrite();
    EXPECT_NEAR(f.preferences.rawValue(QStringLiteral("cv.reverbRoomSize")).toDouble(), 0.75, 1e-9);
    // The panel's labels and the untouched sliders keep their values.
    EXPECT_DOUBLE_EQ(f.controller.settings().reverbDamp, 0.6);
}

TEST(ReverbPanel, EveryWayOfClosingKeepsTheChanges) {
    enum class How { cross, closeButton, returnKey, keypadEnter, escape, beside };
    for (How how :
         {How::cross, How::closeButton, How::returnKey, How::keypadEnter, How::escape, How::beside}) {
        ReverbFixture f;
        // Turns the reverb on, away from its default, so that the check after closing can tell a
        // kept change from an undone one.
        click(f.find("ReverbSwitch"));
        QWidget* panel = f.find("ReverbDialog");
        // The key cases below send to the focus widget, so they test the panel only if the focus
        // lies in it.
        EXPECT_TRUE(panel->hasFocus() || panel->isAncestorOf(QApplication::focusWidget()));
        switch (how) {
        case How::cross:
            click(f.find("ReverbCross"));
            break;
        case How::closeButton:
            click(f.find("ReverbClose"));
            break;
        case How::returnKey:
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            break;
        case How::keypadEnter:
            // Qt reports the keypad's Enter as Key_Enter and the main one as Key_Return, so a
            // handler for one alone would miss the other.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
            break;
        case How::escape:
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            break;
        case How::beside:
            f.w.clickBeside(QStringLiteral("ReverbLayer"));
            break;
        }
        settle();
        EXPECT_TRUE(f.closed) << int(how);
        EXPECT_EQ(f.find("ReverbDialog"), nullptr);
        EXPECT_TRUE(f.controller.settings().reverbOn) << int(how);
    }
}
