// The build of the page: the scopes its bars read, the paper with its height, the title block and
// the lines in their column, then the publications that follow every build.

#include "audio/audio_engine.h"
#include "buses/frame_scheduler.h"
#include "model/free_text_links.h"
#include "model/song_geometry.h"
#include "settings/app_settings_scope.h"
#include "sheet/view/page_items.h"
#include "sheet/view/page_sheet.h"

#include <QGraphicsScene>

namespace cv {

namespace {
// On screen the paper never shows fewer line slots than this.
constexpr int kScreenLineSlots = 13;

const AppSettingsFields kBuildReads{AppSettingsField::showRepeatedHeaders,
                                    AppSettingsField::globalModus,
                                    AppSettingsField::showNotationInModeA,
                                    AppSettingsField::showNotationInModeB,
                                    AppSettingsField::chordVoicing,
                                    AppSettingsField::slashesActive,
                                    AppSettingsField::showTitleAndComposerInPrint,
                                    AppSettingsField::titleFontSize,
                                    AppSettingsField::useInternationalNoteNames,
                                    AppSettingsField::language,
                                    AppSettingsField::showLyricsRaw,
                                    AppSettingsField::lyricsFontSize,
                                    AppSettingsField::printRowDensity,
                                    AppSettingsField::schemeName};
} // namespace

PageGeometry PageSheet::geometry() const {
    PageGeometryInputs in;
    in.song = song();
    in.settings = services_.settings.controllerOf().settings();
    in.print = variant_ != PrintModeVariant::off;
    in.voltaPairs = song()->voltaPairs;
    if (inputs_.voltaMode) in.takeVoltaTool(*inputs_.voltaMode);
    return PageGeometry(std::move(in), &lineLayouts_, &beatAnchors_);
}

void PageSheet::build() {
    building_ = true;
    ++buildCount_;
    variant_ = PrintModeScope::variantOf(services_.printMode, this, [this] { markNeedsBuild(); });
    const bool print = variant_ != PrintModeVariant::off;
    const AppSettings& settings = services_.settings.of(this, kBuildReads, [this] { markNeedsBuild(); });
    // The engine plays what the page shows.
    if (inputs_.audioEngine) inputs_.audioEngine->song = song();
    buildScene(geometry(), settings, print);
    emit built(); // still inside the build: what listeners publish waits for the frame's end
    building_ = false;

    // After the frame: the selection (with the selection's publishing), the header mirror, and the
    // playback start beat (with the playback follow).
    services_.frames.afterFrame(this, [this] { pushSongInfoToBus(); });
}

void PageSheet::buildScene(const PageGeometry& geometry, const AppSettings& settings, bool print) {
    if (!items_) {
        items_ = std::make_unique<PageItems>(tupletBuildup_, [this](int bar, const ChordBar& chord) {
            return chordHasCtBox(*song(), bar, chord);
        });
        PageItems& it = *items_;
        it.scopes.settings = &services_.settings;
        it.scopes.printMode = services_.printMode;
        it.scopes.tupletBuildup = &it.tupletScope;
        it.scopes.selection = &it.selection;
        it.scopes.keySig = &it.keySigScope;
        it.scopes.ctBox = &it.ctBoxScope;
        it.scopes.frames = &services_.frames;
        it.paper = new PagePaper(PagePaper::Layer::background);
        it.edge = new PagePaper(PagePaper::Layer::edge);
        scene_->addItem(it.paper);
        scene_->addItem(it.edge);
    }
    PageItems& it = *items_;
    const Song& s = *song();
    it.keySigScope.setValue(KeySig{s.clef == Clef::bass ? 12 : 0, s.keySigFlats, s.keySigSharps});
    it.selection.setState(document_->selection().state());

    // The page's height: on screen at least the slots of an empty page, in print exactly its lines.
    const int lines = print ? lineCount(s) : std::max(lineCount(s), kScreenLineSlots);
    heightPx_ = geometry.lineTopY(lines) + kPageBottomPad;
    it.paper->setPage(inputs_.pageWidth, heightPx_, print);
    it.edge->setPage(inputs_.pageWidth, heightPx_, print);
    scene_->setSceneRect(0, 0, inputs_.pageWidth, heightPx_);

    // The title block stands in the column above the first line while it takes room.
    const double left = geometry.sheetLeftPad();
    if (geometry.printTitleBlockOffsetY() > 0) {
        if (!it.titleBlock) {
            it.titleBlock = new PrintTitleBlock;
            scene_->addItem(it.titleBlock);
        }
        it.titleBlock->setInputs(TitleBlockInputs::ofSong(s, print), TitleBlockLook::of(settings, variant_),
                                 inputs_.pageWidth - left - kPageRightPad);
        it.titleBlock->setPos(left, kPageTopPad);
        it.titleBlock->setVisible(true);
    } else if (it.titleBlock) {
        it.titleBlock->setVisible(false);
    }
}

void PageSheet::reportLineLayout(int line, const LineLayout& layout) {
    if (storeLineLayout(lineLayouts_, line, layout)) markNeedsBuild();
}

void PageSheet::handleBeatAnchors(int bar, QList<BeatAnchor> anchors) {
    beatAnchors_.insert(bar, std::move(anchors));
}

} // namespace cv
