// The look of the shared controls in a dark and a light scheme, compared with stored reference
// images, with the application's own fonts registered as at start. CV_UPDATE_REFERENCE_IMAGES=1
// writes the references anew (look at them before committing).

#include "i18n/cv_strings.h"
#include "settings/display_values.h"
#include "sheet/engrave/paint/music_fonts.h"
#include "support/reference_image.h"
#include "theme/cv_colors.h"
#include "theme/cv_text_style.h"
#include "widgets/compact_question.h"
#include "widgets/cv_icons.h"
#include "widgets/cv_status_overlay.h"
#include "widgets/help_slideshow.h"
#include "widgets/marker_hit_glyph.h"
#include "widgets/popups.h"
#include "widgets/small_controls.h"
#include "widgets/smufl_glyphs.h"
#include "widgets/widget_test_app.h"

#include <QDir>
#include <QFontInfo>
#include <QGridLayout>
#include <QPainter>
#include <QTest>

using namespace cv;
using namespace std::chrono_literals;

namespace {

// Each test builds controls in an offscreen window, renders the window into an image and hands it
// to expectLooksLikeReference with this folder and a name made from the scheme or language. The
// scheme has to be active before the window is built, because stage() and several controls read
// CvColors at that moment, and painted content reads it again during shoot(). The fixture
// registers the fonts once for the suite and flushes deferred deletions between windows.
// Animations and keys are driven by hand, so a picture doesn't depend on user input.
const QString kReferenceDir = QStringLiteral(CV_TEST_DATA_DIR "/widgets");

// The label is the last part of an image name, as in "popup_sheet_dark". Changing one makes the
// tests look for a different reference file.
struct Scheme {
    CvSchemeName name;
    const char* label;
};
const Scheme kSchemes[] = {{CvSchemeName::dunkel, "dark"}, {CvSchemeName::hell, "light"}};

class WidgetLookTest : public ::testing::Test {
  public:
    // Runs once, before the first test of the suite builds a widget: text widths and the layouts
    // that follow from them depend on the registered families.
    static void SetUpTestSuite() {
        const QString folder = defaultFontFolder();
        ASSERT_TRUE(registerMusicFonts(folder).isEmpty()) << "fonts missing in " << folder.toStdString();
    }
    // The active scheme is global to the process, and a loop over kSchemes ends on the light one.
    // Resetting it keeps the outcome of a later test independent of the test order.
    void TearDown() override { DisplayValues::setActiveScheme(CvSchemeName::dunkel); }

    // A window in the scheme's window colour, `size` large.
    std::unique_ptr<QWidget> stage(QSize size, QColor background = {}) {
        // Clears deletions still pending from the previous round before a new window appears.
        nextTurn();
        auto w = std::make_unique<QWidget>();
        QPalette pal = w->palette();
        // The default argument is an invalid QColor, which selects the application background.
        // That colour is looked up here, at call time, so setActiveScheme must already have run.
        pal.setColor(QPalette::Window, background.isValid() ? background : CvColors::appBg());
        pal.setColor(QPalette::WindowText, CvColors::text());
        w->setPalette(pal);
        w->setAutoFillBackground(true);
        w->resize(size);
        w->show();
        return w;
    }
    // Renders `area` of the widget, or all of it when the rectangle is null. The image is exactly
    // as large as the area, and render() puts the region's top left corner at the image's origin.
    // Starting from transparent pixels leaves visible any spot that nothing painted.
    static QImage shoot(QWidget* w, QRect area = {}) {
        // Layout requests and the showing of children newly added to a layout are queued by Qt.
        // Without this pass the picture could miss them or have them in the wrong place.
        QCoreApplication::processEvents();
        if (area.isNull()) area = w->rect();
        QImage img(area.size(), QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        w->render(&img, {}, QRegion(area));
        return img;
    }
    // Stands in for one turn of the event loop, which these tests don't run. Ordinary posted
    // events go first, since they may call deleteLater(). The second call names DeferredDelete
    // explicitly because a plain sendPostedEvents() outside a loop leaves those events waiting.
    static void nextTurn() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// One entry for each row form the picture should show: header, leading icon, shortcut, divider,
// submenu parent, disabled, current and two-line. The submenu stays closed, so "PDF" doesn't
// appear in the images.
std::vector<CvMenuEntry<int>> chromeMenu() {
    using E = CvMenuEntry<int>;
    // The ring is inset by 2 on each side, so a 14 x 14 box gives a circle 10 across, with room
    // for the 1.3 wide stroke. Its colour is passed in by whoever paints the row.
    const CvMenuLeading dot{{14, 14}, [](QPainter& p, const QRectF& box, const QColor& c) {
                                p.setRenderHint(QPainter::Antialiasing);
                                p.setPen(QPen(c, 1.3));
                                p.drawEllipse(box.adjusted(2, 2, -2, -2));
                            }};
    return {
        E::sectionHeader("Datei"),
        {.value = 1, .label = "Neuer Song", .shortcut = QStringLiteral("⌘N"), .leading = dot},
        {.value = 2, .label = "Öffnen …", .shortcut = QStringLiteral("⌘O")},
        {.value = 3, .label = "Speichern unter …", .shortcut = QStringLiteral("⇧⌘S")},
        E::divider(),
        {.value = 4, .label = "Exportieren", .children = {{.value = 41, .label = "PDF"}}},
        {.value = 5, .label = "Zuletzt geöffnet", .enabled = false},
        {.value = 6, .label = "Viertelnote", .isCurrent = true},
        {.value = 7, .label = "Zweizeiliger Eintrag\nmit Erklärung"},
    };
}

TEST_F(WidgetLookTest, PopupMenus) {
    for (const Scheme& s : kSchemes) {
        DisplayValues::setActiveScheme(s.name);
        // `sheet` switches the background, the surface and the handling of outside taps together.
        // With two schemes this makes four images, from popup_chrome_dark to popup_sheet_light.
        for (bool sheet : {false, true}) {
            auto w = stage({360, 330}, sheet ? CvColors::workBg() : CvColors::appBg());
            CvPopupMenu::show<int>(w.get(), chromeMenu(), {20, 16},
                                   sheet ? CvSurface::sheet() : CvSurface::chrome(),
                                   {.passthroughOutsideTaps = sheet});
            // The panel is found as a descendant of the window. The assertion leaves the test
            // before a null pointer could be used as an event target.
            auto* panel = w->findChild<popup::Panel*>();
            ASSERT_TRUE(panel);
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QCoreApplication::sendEvent(panel, &down); // highlight the second row
            test::expectLooksLikeReference(
                shoot(w.get()), kReferenceDir,
                QStringLiteral("popup_%1_%2").arg(sheet ? "sheet" : "chrome", s.label));
            // The menu is closed while its window still exists, and nextTurn() carries out the
            // deletions this posts before `w` goes out of scope.
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(panel, &esc);
            nextTurn();
        }
    }
}

TEST_F(WidgetLookTest, SmallControls) {
    for (const Scheme& s : kSchemes) {
        DisplayValues::setActiveScheme(s.name);
        auto w = stage({340, 210});
        // The window is already visible here. Widgets added to its layout become its children and
        // are shown by a queued call, so they need no show() of their own but do need the event
        // pass in shoot().
        auto* grid = new QGridLayout(w.get());
        grid->setContentsMargins(12, 12, 12, 12);
        grid->setSpacing(10);
        grid->addWidget(new CvSizeStepper(12.5, {}), 0, 0, 1, 2, Qt::AlignLeft);
        grid->addWidget(new CvDialogButton("Abbrechen", [] {}), 1, 0, Qt::AlignLeft);
        grid->addWidget(new CvDialogButton(
                            "Übernehmen", [] {}, true),
                        1, 1, Qt::AlignLeft);
        // Passes an empty callback where the two buttons above pass a callable that does nothing.
        // The label names the look this is meant to record.
        grid->addWidget(new CvDialogButton("Deaktiviert", {}), 1, 2, Qt::AlignLeft);
        auto* handle = new CvDragHandle({});
        handle->setMinimumWidth(120);
        grid->addWidget(handle, 2, 0, 1, 2);
        auto* arrows = new QWidget;
        auto* row = new QHBoxLayout(arrows);
        row->setContentsMargins(0, 0, 0, 0);
        // Both values of the flag, with a one-digit and a two-digit number, and then with the
        // number left to its default.
        row->addWidget(new CvScrollAffordance(false, {}, 3));
        row->addWidget(new CvScrollAffordance(true, {}, 12));
        row->addWidget(new CvScrollAffordance(true, {}));
        arrows->setFixedHeight(28);
        grid->addWidget(arrows, 3, 0, Qt::AlignLeft);
        auto* dashed = new DashedBox(
            {.color = CvColors::textTertiary(), .strokeWidth = 1.5, .fill = CvColors::overlay(0.06)});
        dashed->setFixedSize(90, 28);
        grid->addWidget(dashed, 3, 1, 1, 2, Qt::AlignLeft);
        grid->addWidget(new CvToast("Zweiter Klick setzt das Ende der Klammer"), 4, 0, 1, 3, Qt::AlignLeft);
        test::expectLooksLikeReference(shoot(w.get()), kReferenceDir,
                                       QStringLiteral("controls_%1").arg(s.label));
    }
}

TEST_F(WidgetLookTest, StatusPill) {
    for (const Scheme& s : kSchemes) {
        DisplayValues::setActiveScheme(s.name);
        auto w = stage({340, 100}, CvColors::workBg());
        // Timers come from a manual source, so real time passing during the test doesn't fire
        // them.
        ManualTimerSource timers;
        StatusOverlayController controller(timers);
        StatusOverlayScope scope(controller);
        auto* plain = new CvStatusOverlay(scope, w.get());
        plain->placePill({12, 12});
        controller.show("Gespeichert: Blue Bossa.cvt", false, 4s);
        // Both animations are moved to chosen points after the message is shown: the fade to 180
        // ms and the countdown to 1000 ms of a message shown for 4 s. Left at their start, they
        // would give a picture of the pill's first moment.
        plain->fadeAnimation()->setCurrentTime(180);
        plain->countdownAnimation()->setCurrentTime(1000);
        // A second controller lets both messages stand in one picture, each pill following its own
        // scope.
        StatusOverlayController dangerController(timers);
        StatusOverlayScope dangerScope(dangerController);
        auto* danger = new CvStatusOverlay(dangerScope, w.get());
        danger->placePill({12, 56});
        dangerController.show("MIDI-Aufnahme bereit", true, 5s);
        danger->fadeAnimation()->setCurrentTime(180);
        plain->show();
        danger->show();
        test::expectLooksLikeReference(shoot(w.get()), kReferenceDir,
                                       QStringLiteral("status_pill_%1").arg(s.label));
    }
}

TEST_F(WidgetLookTest, HelpSlideshow) {
    for (const Scheme& s : kSchemes) {
        DisplayValues::setActiveScheme(s.name);
        auto w = stage({320, 420});
        HelpSlideshow* show = showHelpSlideshow(w.get(), kompassHelpSlides(), {}, {});
        test::expectLooksLikeReference(shoot(w.get()), kReferenceDir,
                                       QStringLiteral("slideshow_first_%1").arg(s.label));
        // Three steps to the right lead from the first slide to the one recorded as the
        // placeholder. Reordering or inserting slides in kompassHelpSlides() changes which slide
        // this captures.
        QTest::keyClick(show, Qt::Key_Right);
        QTest::keyClick(show, Qt::Key_Right);
        QTest::keyClick(show, Qt::Key_Right);
        test::expectLooksLikeReference(shoot(w.get()), kReferenceDir,
                                       QStringLiteral("slideshow_placeholder_%1").arg(s.label));
        show->close();
        nextTurn();
    }
}

TEST_F(WidgetLookTest, MusicGlyphsFlagsAndWordmark) {
    for (const Scheme& s : kSchemes) {
        DisplayValues::setActiveScheme(s.name);
        auto w = stage({420, 250}, CvColors::sheet());
        // The ink is fixed while the sheet colour behind it comes from the scheme.
        const QColor ink(0x1A, 0x1A, 0x1A);
        // setParent() hands the widget to the window but also hides it, hence the explicit show().
        // No layout is at work in this window, so each widget gets its position and its preferred
        // size here.
        const auto place = [&](QWidget* v, QPoint at) {
            v->setParent(w.get());
            v->move(at);
            v->resize(v->sizeHint());
            v->show();
        };
        // Segno, coda, treble clef, sharp and flat in the text face.
        place(new CvGlyphView(std::make_shared<SmuflText>(
                  QString::fromUtf16(u"\uE047 \uE048 \uE050 \uE262 \uE260"), 28, ink)),
              {10, 10});
        place(new CvGlyphView(std::make_shared<SmuflDigits>(12, 24, ink)), {10, 70});
        // A two-digit number over a single digit, then 3 over 4, to show how digits of unequal
        // width are set above each other.
        place(new CvGlyphView(std::make_shared<SmuflTimeSignature>(12, 8, 20, ink)), {60, 60});
        place(new CvGlyphView(std::make_shared<SmuflTimeSignature>(3, 4, 20, ink)), {100, 60});
        place(new CvGlyphView(std::make_shared<SmuflFeelEquation>(17, ink)), {150, 75});
        place(new CvGlyphView(std::make_shared<TimeSigToolGlyph>(18, QColor(0x3A, 0x3A, 0x3A))), {300, 70});
        int x = 10;
        // The flags stand at x = 10, 50, 90 and 130. A fifth would land at 170 and crowd the
        // wordmark, which starts at 180.
        for (AppLanguage language : {AppLanguage::de, AppLanguage::en, AppLanguage::es, AppLanguage::it}) {
            place(new LanguageFlag(language, LanguageFlag::flagFor(language), 20), {x, 130});
            x += 40;
        }
        auto* mark = new CvWordmark(14, {});
        place(mark, {180, 120});
        test::expectLooksLikeReference(shoot(w.get()), kReferenceDir,
                                       QStringLiteral("music_glyphs_%1").arg(s.label));
    }
}

TEST_F(WidgetLookTest, MarkerGlyphsAndNoteIcons) {
    for (const Scheme& s : kSchemes) {
        DisplayValues::setActiveScheme(s.name);
        auto w = stage({240, 70}, CvColors::sheet());
        QPalette pal = w->palette();
        // stage() set the scheme's text colour. This replaces it with the fixed dark ink, for
        // children that take their colour from the palette.
        pal.setColor(QPalette::WindowText, QColor(0x1A, 0x1A, 0x1A));
        w->setPalette(pal);
        ManualTimerSource timers;
        int x = 10;
        for (bool selected : {false, true}) {
            // The unselected marker carries one filled note and the selected one three hollow
            // notes, so two pictures cover both head styles and a single as well as a repeated
            // note.
            auto* icon = new CvNoteGlyphView({.color = QColor(0x1A, 0x1A, 0x1A),
                                              .count = selected ? 3 : 1,
                                              .filled = !selected,
                                              .headWidth = 7,
                                              .headHeight = 5,
                                              .bottomInset = 5},
                                             {22, 24});
            auto* g = new MarkerHitGlyph(0, MarkerKind::segno, selected, icon, {}, timers, w.get());
            g->move(x, 10);
            g->resize(g->sizeHint());
            g->show();
            x += 40;
        }
        auto* tool =
            new CvGlyphView(std::make_shared<TimeSigToolGlyph>(18, QColor(0x3A, 0x3A, 0x3A)), w.get());
        // The loop has advanced x from 10 by 40 twice, so the tool glyph stands at 90, right of
        // both markers.
        tool->move(x, 10);
        tool->resize(tool->sizeHint());
        tool->show();
        test::expectLooksLikeReference(shoot(w.get()), kReferenceDir,
                                       QStringLiteral("marker_glyphs_%1").arg(s.label));
    }
}

// A picture painted by a function.
class Painted : public QWidget {
  public:
    // The function is run on every repaint, not here, so the colours it reads are those of the
    // scheme active at that time. It must not be empty, since calling an empty std::function
    // throws.
    Painted(std::function<void(QPainter&)> paint, QWidget* parent)
        : QWidget(parent), paint_(std::move(paint)) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paint_(p);
    }

  private:
    std::function<void(QPainter&)> paint_;
};

TEST_F(WidgetLookTest, StandardIconsAndTheMonoFace) {
    const QString mono = QStringLiteral("IBM Plex Mono");
    // QFontInfo reports the font that was actually matched, not the one asked for, so a missing
    // family shows up here instead of passing as a silent fallback.
    EXPECT_EQ(QFontInfo(CvTextStyles::monoFont(12)).family(), mono);
    EXPECT_TRUE(QFontInfo(CvTextStyles::monoFont(12)).fixedPitch());
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("IBMPlexMono"))).family(), mono)
        << "the chord-types list's name";
    for (const Scheme& s : kSchemes) {
        DisplayValues::setActiveScheme(s.name);
        auto w = stage({680, 200});
        auto* picture = new Painted(
            [](QPainter& p) {
                // Every icon at 24 px in the text colour, then at 16 px in the accent colour.
                const int perRow = 16;
                // Icons fill rows of 16. Icon 17, for example, has col 1 and row 1: its large form
                // is at (54, 44) and its small form at (58, 106). The large grid has room for two
                // rows, or 32 icons; a third would start at y 78 and run into the small grid,
                // which begins at 84.
                for (size_t i = 0; i < kAllCvIcons.size(); ++i) {
                    const int col = static_cast<int>(i) % perRow;
                    const int row = static_cast<int>(i) / perRow;
                    paintCvIcon(p, kAllCvIcons[i], QRectF(12 + col * 42, 10 + row * 34, 24, 24),
                                CvColors::text());
                    paintCvIcon(p, kAllCvIcons[i], QRectF(16 + col * 42, 84 + row * 22, 16, 16),
                                CvColors::accent());
                }
                p.setPen(CvColors::text());
                p.setFont(CvTextStyles::monoFont(13));
                // The sample ends in characters that are easily confused, zero and O, one, l and
                // I, so a change of face is easy to spot.
                p.drawText(QPointF(12, 150), QStringLiteral("Ctrl+Shift+Z  Strg+Umschalt+Z  0O 1lI"));
                p.setPen(CvColors::textSecondary());
                p.setFont(CvTextStyles::monoFont(11));
                p.drawText(QPointF(12, 172), QStringLiteral("maj7 m7b5 7(b9,#11) sus4  Corvantis Pro 2.0.3"));
                // The same chord names in the interface face, directly below the mono line for
                // comparison.
                p.setFont(CvTextStyles::uiFont(11));
                p.drawText(QPointF(12, 190), QStringLiteral("maj7 m7b5 7(b9,#11) sus4  (IBM Plex Sans)"));
            },
            w.get());
        picture->resize(w->size());
        picture->show();
        test::expectLooksLikeReference(shoot(w.get()), kReferenceDir,
                                       QStringLiteral("icons_mono_%1").arg(s.label));
    }
}

TEST_F(WidgetLookTest, AQuestionOnTheModalHost) {
    for (const Scheme& s : kSchemes) {
        DisplayValues::setActiveScheme(s.name);
        auto w = stage({460, 230});
        // Something on the page for the veil to lie over.
        auto* page = new Painted(
            [](QPainter& p) {
                p.setPen(CvColors::text());
                p.setFont(CvTextStyles::uiFont(20));
                p.drawText(QPointF(20, 40), QStringLiteral("Dm7   G7   Cmaj7   A7(b9)"));
            },
            w.get());
        page->resize(w->size());
        page->show();
        // The call returns while the question is still open, so the next step can take its
        // picture.
        CompactQuestion::ask(
            w.get(), QStringLiteral("Ungespeicherte Änderungen"),
            QStringLiteral("Änderungen an „Evening Song“ speichern?"),
            {QStringLiteral("Abbrechen"), QStringLiteral("Verwerfen"), QStringLiteral("Speichern")},
            /*closeBesides=*/true);
        test::expectLooksLikeReference(shoot(w.get()), kReferenceDir,
                                       QStringLiteral("modal_question_%1").arg(s.label));
        // Takes the unanswered question down before the window it belongs to is destroyed.
        ModalHost::of(w.get())->dismissAll();
        nextTurn();
    }
}

// A menu's shortcut hints as the catalogue writes them off macOS: the modifier words of the language.
TEST_F(WidgetLookTest, MenuShortcutsInModifierWords) {
    // Has to be a named variable: an unnamed temporary would be destroyed at the end of this
    // statement, before any label is made.
    const ScopedKeyLabelStyle words(KeyLabelStyle::modifierWords);
    // One scheme is enough here, because the language is what varies and it alone ends up in the
    // image name.
    DisplayValues::setActiveScheme(CvSchemeName::dunkel);
    for (AppLanguage language : {AppLanguage::de, AppLanguage::en}) {
        const CvStrings s(language);
        using E = CvMenuEntry<int>;
        // Each kbd() call gets the symbol form first, then the bare key and its modifiers. The
        // command modifier applies unless it is switched off, as the last entry does to leave only
        // Alt with S.
        const std::vector<E> menu = {
            E::sectionHeader(s.menuFile()),
            {.value = 1, .label = s.fileNew(), .shortcut = s.kbd(QStringLiteral("⌘N"), QStringLiteral("N"))},
            {.value = 2, .label = s.fileOpen(), .shortcut = s.kbd(QStringLiteral("⌘O"), QStringLiteral("O"))},
            {.value = 3,
             .label = s.fileSaveAs(),
             .shortcut = s.kbd(QStringLiteral("⇧⌘S"), QStringLiteral("S"), {.shift = true})},
            E::divider(),
            {.value = 4,
             .label = s.fileShortcuts(),
             .shortcut = s.kbd(QStringLiteral("⌥S"), QStringLiteral("S"), {.cmd = false, .alt = true})},
        };
        auto w = stage({300, 200});
        CvPopupMenu::show<int>(w.get(), menu, {20, 16}, CvSurface::chrome(), {});
        auto* panel = w->findChild<popup::Panel*>();
        ASSERT_TRUE(panel);
        test::expectLooksLikeReference(shoot(w.get()), kReferenceDir,
                                       QStringLiteral("menu_shortcuts_words_%1").arg(enumName(language)));
        // Same closing order as in PopupMenus: Escape to the panel, then the pending deletions,
        // then the window.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(panel, &esc);
        nextTurn();
    }
}

} // namespace
