// Song-file bytes on a page, offscreen: any input is refused by the reader or becomes a page with the
// song's lines that lays out and paints in the screen and print looks without end or fault.
#include "buses/frame_scheduler.h"
#include "buses/noten_ablage.h"
#include "buses/tab_buses.h"
#include "fuzz_support.h"
#include "model/cvt_file.h"
#include "model/song_geometry.h"
#include "model/song_json.h"
#include "page/page_items.h"
#include "page/page_parts.h"
#include "platform/memory_preference_store.h"
#include "settings/app_settings_controller.h"
#include "settings/app_settings_scope.h"
#include "sheet/engrave/paint/music_fonts.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <memory>

using namespace cv;

// Fontconfig keeps its caches for the life of the process; they are not leaks of ours.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libfreetype\n";
}

namespace {

// One tab's page, made once: every input is shown on the same page, as opening songs one after
// another in one tab does.
struct Tab {
    MemoryPreferenceStore preferences;
    AppSettingsController settings{AppSettings{}, preferences};
    AppSettingsScope settingsScope{settings};
    FrameScheduler frames;
    TabBuses buses{frames};
    NotenAblage clipboard;
    FlagNotifier barsSelected;
    IntNotifier lineCount;
    PrintModeScope printScope{buses.printMode};
    ChordNotesModeScope chordNotesScope{buses.chordNotesMode};
    std::unique_ptr<PageParts> page;

    Tab() {
        PageSheetInputs in = PageSheetInputs::ofTab(buses, barsSelected, lineCount);
        in.clipboard = &clipboard;
        page = makePageParts(in, PageSheetServices{frames, settingsScope, &printScope, &chordNotesScope});
    }

    void settle() {
        for (int i = 0; i < 10; ++i) {
            frames.flush();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
};

Tab* tab = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_page";
    static char* argv[] = {name, nullptr};
    // Kept to the end of the process: destroyed among the exit handlers, it would outlive Qt's own
    // thread storage.
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    const QStringList missing = registerMusicFonts(defaultFontFolder());
    if (!missing.isEmpty())
        std::fprintf(stderr, "fonts not registered: %s\n", qPrintable(missing.join(", ")));
    tab = new Tab;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SongPtr song;
    try {
        song = CvtFile::decode(fuzz::textOf(data, size));
    } catch (const SongFormatError&) {
        return 0;
    } catch (const SongTypeError&) {
        return 0;
    }
    (void)CvtFile::decodeEditorState(fuzz::textOf(data, size));

    tab->page->setSong(song);
    for (const PrintModeVariant look : {PrintModeVariant::off, PrintModeVariant::formal}) {
        tab->buses.printMode.setVariant(look);
        tab->settle();
        if (static_cast<int>(tab->page->items().lines.size()) != lineCount(*song))
            fuzz::fail("the page does not show the song's lines");
        // Painted small: every item paints, the picture stays cheap.
        QGraphicsScene& scene = *tab->page->scene();
        const QRectF rect = scene.sceneRect();
        if (!(rect.width() > 0 && rect.height() > 0 && rect.width() < 1e7 && rect.height() < 1e9))
            fuzz::fail("the page has no size a window can show");
        QImage image(200, static_cast<int>(std::clamp(200 * rect.height() / rect.width(), 1.0, 4000.0)),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        scene.render(&painter, QRectF(image.rect()), rect);
    }
    tab->buses.printMode.setVariant(PrintModeVariant::off);
    return 0;
}
