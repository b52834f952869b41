/*
 * Sets up what a bar item needs to be shown without a real page, so that a test can build one,
 * drive it and look at its pixels. The constructor registers the music fonts, puts a parent item
 * into the scene and turns host callbacks into text lines in one list. A key then goes through
 * show, which hands the memo the callbacks and scopes and places the resulting view. Work put off
 * to the next frame runs when the test flushes the scheduler, so flush before rendering.
 */
#pragma once
// Test fixture: one bar item in a scene with the page's scopes (light scheme, print mode switchable,
// a selection model), a line link whose host logs what reaches it, and offscreen rendering.

#include "model/song_builders.h"
#include "slot_line_host.h"
#include "support/fontconfig_leaks.h"
#include "support/gui_app.h"
#include "support/process_values.h"

#include "buses/frame_scheduler.h"
#include "buses/view_flags.h"
#include "page/bar_memo.h"
#include "page/bar_view.h"
#include "page/selection_model.h"
#include "platform/memory_preference_store.h"
#include "settings/app_settings_controller.h"
#include "settings/app_settings_scope.h"
#include "sheet/engrave/paint/music_fonts.h"

#include <QDir>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

namespace cv::test {

inline QString fontFolder() {
    return QDir::cleanPath(QStringLiteral(CV_BUILD_DIR "/../fonts"));
}

struct BarStage {
    ProcessValuesGuard guard;
    MemoryPreferenceStore store;
    AppSettingsController controller;
    AppSettingsScope settings{controller};
    PrintModeController printMode;
    PrintModeScope printScope{printMode};
    SelectionModel selection;
    KeySigScope keySig;
    FrameScheduler frames;
    LiveResizeNotifier liveResize;
    QStringList calls;
    // The link does not keep its host alive, so this member has to own it for as long as callbacks
    // should arrive.
    std::shared_ptr<SlotLineHost> host = std::make_shared<SlotLineHost>();
    std::shared_ptr<BarLineLink> link = std::make_shared<BarLineLink>();
    QGraphicsScene scene;
    QGraphicsRectItem* line = new QGraphicsRectItem;
    BarMemo memo;

    explicit BarStage(AppSettings s = AppSettings{.schemeName = CvSchemeName::hell})
        : controller(std::move(s), store) {
        static const bool fonts = registerMusicFonts(fontFolder()).isEmpty();
        EXPECT_TRUE(fonts);
        scene.addItem(line);
        link->host = host;
        // Captures the stage by address, as do the handlers below that copy it, so a stage must
        // stay where it was built.
        auto log = [this](QString s) { calls << s; };
        SlotLineHost& h = *host;
        h.onSelectionRequest = [log](int b, int c, SelectionMode m) {
            log(QStringLiteral("select %1 %2 %3").arg(b).arg(c).arg(enumName(m)));
        };
        h.onPreExtensionChange = [log](int b, int c, double v) {
            log(QStringLiteral("preExtension %1 %2 %3").arg(b).arg(c).arg(v));
        };
        h.onChordResizeCrossBar = [log](int b, int c, double l) {
            log(QStringLiteral("crossbar %1 %2 %3").arg(b).arg(c).arg(l));
        };
        h.onChordResizing = [log](bool r) { log(QStringLiteral("resizing %1").arg(r)); };
        h.onStaffHover = [log](int b, bool on) { log(QStringLiteral("staffHover %1 %2").arg(b).arg(on)); };
    }
    // Drops the bar items while the scene, scopes and notifiers still exist; the members go only
    // after this body.
    ~BarStage() { memo.clear(); }

    SheetScopes scopes() {
        SheetScopes s;
        s.settings = &settings;
        s.printMode = &printScope;
        s.selection = &selection;
        s.keySig = &keySig;
        s.frames = &frames;
        return s;
    }

    BarView* show(BarKey key, QSizeF size = {260, 140}, const BarMarks& marks = {}) {
        key.liveResize = &liveResize;
        // The link's first index stays 0 here, so the global index can serve as the place in the
        // line.
        BarView* v = memo.show(key, marks, LineBarCallbacks(link, key.globalIndex), scopes(), line);
        // With the default sizes this leaves margins of 60 at the sides and 30 above and below: 60
        // + 260 + 60 = 380 and 30 + 140 + 30 = 200.
        v->setPos(60, 30);
        v->setSize(size);
        return v;
    }

    QImage render(QSizeF size = {380, 200}) {
        QImage image(size.toSize(), QImage::Format_ARGB32);
        // A new QImage holds undefined pixels until it is filled.
        image.fill(Qt::white);
        QPainter p(&image);
        scene.render(&p, QRectF(QPointF(), size), QRectF(QPointF(), size));
        return image;
    }
};

// A key for a bar shown alone in the middle of a line.
inline BarKey keyFor(BarPtr bar, int index = 1) {
    BarKey k;
    k.bar = std::move(bar);
    k.globalIndex = index;
    return k;
}

} // namespace cv::test
