// The page controller's build: the scopes its bars read, the paper with its height, the title block
// and the lines in their column, then the publications that follow every build.

#include "audio/audio_engine.h"
#include "buses/frame_scheduler.h"
#include "buses/noten_ablage.h"
#include "model/bar_rules.h"
#include "model/free_text_links.h"
#include "model/song_geometry.h"
#include "page/page_dialogs.h"
#include "page/page_free_texts.h"
#include "page/page_intents.h"
#include "page/page_items.h"
#include "page/page_marks.h"
#include "page/page_note_keys.h"
#include "page/page_note_taps.h"
#include "page/page_playback.h"
#include "page/page_selection.h"
#include "page/page_sheet.h"
#include "page/page_tools.h"
#include "settings/app_settings_scope.h"

#include "sheet/edit/structure_ops.h"

#include <QGraphicsScene>
#include <algorithm>
#include <cmath>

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
                                    AppSettingsField::lyricsFont,
                                    AppSettingsField::printRowDensity};

// Whether a bar's chord notes may be triads: the song's, a line's or a bar's own mode is.
bool songMayDrawTriadChordNotes(const Song& song, const QList<int>& triadBars) {
    if (song.autoChordNotesMode == AutoChordNotesMode::triad) return true;
    for (const AutoChordNotesMode mode : song.lineAutoChordNotes)
        if (mode == AutoChordNotesMode::triad) return true;
    return !triadBars.isEmpty();
}

// The depth of the scene's index. Qt's own grows with the item count: on a longer page its cells get
// smaller, and each window painted and each item moved walks more of them. The index halves its
// rectangle down and across in turn. Rows about two lines tall keep a hit test under the pointer as
// cheap as Qt's depth makes it on a long page, while a window's query and an item's move walk fewer
// cells, and alike on pages of any length (measured on pages of 100 to 1000 bars).
int pageIndexDepth(double pageHeight) {
    constexpr double kRowHeight = 300;
    const double rows = std::ceil(std::log2(std::max(2.0, pageHeight / kRowHeight)));
    return std::clamp(2 * int(rows) - 1, 1, 15);
}

// The scene's rectangle, which its index divides: the page, as wide as it is tall where it is taller.
// The index cuts across as often as down, so on a tall page of the page's own width its cells would
// be narrow columns, a bar-wide item filed in a dozen of them and visited in each by every window
// painted; cells as wide as twice their height hold it in one or two, on a page of any length.
QRectF indexedRect(double pageWidth, double pageHeight) {
    return QRectF(0, 0, std::max(pageWidth, pageHeight), pageHeight);
}
} // namespace

PageGeometry PageSheet::geometry() const {
    PageGeometryInputs in;
    in.song = song();
    in.settings = services_.settings.controllerOf().settings();
    in.print = variant_ != PrintModeVariant::off;
    in.voltaPairs = song()->voltaPairs;
    if (inputs_.voltaMode) in.takeVoltaTool(*inputs_.voltaMode);
    if (const std::optional<VoltaPreviewSpan> span = tools_->voltaPreviewSpan())
        in.voltaPreviewSpan = BarSpan{span->first, span->last};
    PageGeometry g(std::move(in), &lineLayouts_, &beatAnchors_, lineCache_);
    lineCache_ = g.lineCache(); // kept for the next geometry while it fits
    return g;
}

void PageSheet::build() {
    // Single items whose object the song no longer holds go, once the change that installed the song
    // has moved the selection along.
    selection_->songInstalled();
    building_ = true;
    ++buildCount_;
    variant_ = PrintModeScope::variantOf(services_.printMode, this, [this] { markNeedsBuild(); });
    const bool print = variant_ != PrintModeVariant::off;
    chordNotesMode_ = ChordNotesModeScope::of(services_.chordNotesMode, this, [this] { markNeedsBuild(); });
    const AppSettings& settings = services_.settings.of(this, kBuildReads, [this] { markNeedsBuild(); });
    // The engine plays what the page shows.
    if (inputs_.audioEngine) inputs_.audioEngine->song = song();
    playback_->afterBuild();
    buildScene(geometry(), settings, print);
    emit built(); // still inside the build: what listeners publish waits for the frame's end
    building_ = false;

    // After the frame: the selection (with the selection's publishing), the header mirror, and the
    // playback start beat (with the playback follow).
    services_.frames.afterFrame(this, [this] {
        selection_->publish();
        pushSongInfoToBus();
    });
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
        // The page's timers: the application's, or the page's own event-loop timers without them.
        it.scopes.timers = &marks_->timers();
        it.scopes.nowMs = services_.nowMs;
        it.paper = new PagePaper(PagePaper::Layer::background);
        QPointer<PageSelection> selection(selection_);
        it.paper->setPointer({.down =
                                  [selection](QPointF p, bool second) {
                                      if (selection) selection->sheetTapDown(p, second);
                                  },
                              .tap =
                                  [selection] {
                                      if (selection) selection->sheetTap();
                                  }});
        it.edge = new PagePaper(PagePaper::Layer::edge);
        services_.settings.of(&it.schemeReader, {AppSettingsField::schemeName}, [this] {
            if (items_) items_->paper->applyShadow();
        });
        scene_->addItem(it.paper);
        scene_->addItem(it.edge);
    }
    PageItems& it = *items_;
    const Song& s = *song();
    it.keySigScope.setValue(StaffKeySig{s.clef == Clef::bass ? 12 : 0, s.keySigFlats, s.keySigSharps});
    it.selection.setState(document_->selection().state());

    // The page's height: on screen at least the slots of an empty page, in print exactly its lines.
    const int lines = print ? lineCount(s) : std::max(lineCount(s), kScreenLineSlots);
    const double heightBefore = heightPx_;
    heightPx_ = geometry.lineTopY(lines) + kPageBottomPad;
    it.paper->setPage(inputs_.pageWidth, heightPx_, print);
    it.edge->setPage(inputs_.pageWidth, heightPx_, print);
    scene_->setSceneRect(indexedRect(inputs_.pageWidth, heightPx_));
    // A page that makes only the lines near the window holds a window's items: Qt's depth suits it.
    // Another depth indexes every item anew: only a change of the page's height asks for it.
    if (const int depth = makesEveryLine(lineCount(s)) ? pageIndexDepth(heightPx_) : 0;
        depth != indexDepth_) {
        indexDepth_ = depth;
        scene_->setBspTreeDepth(depth);
    }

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
    buildLines(geometry, settings, print);
    placeHeadBar(geometry, settings, print);
    marks_->place(geometry, print);
    freeTexts_->place(geometry, print, inputs_.pageWidth, heightPx_);
    tools_->place(inputs_.pageWidth, heightPx_);
    if (heightPx_ != heightBefore) emit heightChanged();
}

void PageSheet::buildLines(const PageGeometry& geometry, const AppSettings& settings, bool print) {
    PageItems& it = *items_;
    const Song& s = *song();
    const int count = lineCount(s);
    // Only triad chord notes are drawn from a voicing: a song without them is not voiced for its page
    // (a chord edit voices every chord after it anew, as voice leading runs on to the song's end).
    const QList<BarVoicings> voicings = songMayDrawTriadChordNotes(s, triadBars_.of(song()))
                                            ? chordVoicingsCached(settings.chordVoicing)
                                            : QList<BarVoicings>();
    const double left = geometry.sheetLeftPad();
    const double width = inputs_.pageWidth - left - kPageRightPad;
    const Selection& sel = document_->selection();
    QPointer<PageSheet> self(this);

    // The volta strip's inputs are the page's: every line reads the same.
    const VoltaStripInputs voltaStrip = tools_->voltaStripInputs(geometry.inputs().voltaPairs, print);
    const SectionLabelInputs sectionLabels = marks_->sectionLabelInputs();
    PageItems::LineContext context{
        .settings = settings,
        .print = print,
        .width = width,
        .selectedBarline = sel.barline,
        .selectedRepeatBars = {sel.repeatBars.begin(), sel.repeatBars.end()},
        .selectedMarker = sel.marker,
        .noteEditMode = inputs_.noteEditMode && inputs_.noteEditMode->active(),
        .cutMode = inputs_.cutMode && inputs_.cutMode->active(),
        .hasClipboard = inputs_.clipboard && inputs_.clipboard->hatInhalt(),
        .chordNotesMode = chordNotesMode_,
        .voltas = voltaStrip.voltas,
        .voltaPreview = voltaStrip.preview,
        .selectedVolta = voltaStrip.selected,
        .refusedVolta = voltaStrip.invalid,
        .sectionSelected = sectionLabels.selected,
        .sectionEditing = sectionLabels.editing,
        .sectionHovered = sectionLabels.hovered,
    };
    if (it.lineContext != context) {
        for (const int line : it.madeLines)
            it.lines[std::size_t(line)].stamp.reset();
        it.lineContext = std::move(context);
    }
    const SongBarTable& table = songBarTable(s);
    if (int(it.lines.size()) < count) it.lines.resize(std::size_t(count));
    // What the bars draw over their music: every line's bars take it, laid out anew or not.
    LineBarKeyInputs markInputs;
    markInputs.selectedBars = sel.bars;
    markInputs.selectedChords = sel.chords;
    markInputs.selectedNote = sel.note;
    markInputs.noteMoved = sel.noteMoved;
    markInputs.selectedMarker = sel.marker;
    markInputs.stepCursor = noteKeys_->entry().stepCursor;
    markInputs.cursorAccidental = noteKeys_->entry().cursorAccidentalShown();
    markInputs.noteEditMode = inputs_.noteEditMode && inputs_.noteEditMode->active();
    markInputs.kompassParked = noteKeys_->entry().kompassParked;
    markInputs.noteNameFlash = noteTaps_->hover().noteNameFlash;

    // After this step `walk` holds the lines to make or update: every line, or for a very long song
    // the lines near the shown part and those that hold the focus or the pointer. Lines further away
    // go, so a build and the scene stay the size of a window whatever the song's length; the page's
    // height and every line's place come from the geometry, so the lines made later stand where they
    // belong.
    std::vector<int> walk;
    const bool lazy = !makesEveryLine(count);
    if (lazy) {
        builtBand_ = std::pair(shownRect_->top() - kShownMargin, shownRect_->bottom() + kShownMargin);
        const auto band = geometry.linesWithin(builtBand_->first, builtBand_->second);
        // A jump lands where few lines are made: the shown lines come first, so the frame the user waits
        // for makes three or four lines, and the margins follow a few lines a frame, nearest first.
        std::set<int> make;
        if (const auto shown = geometry.linesWithin(shownRect_->top(), shownRect_->bottom()); band && shown) {
            for (int line = shown->first; line <= shown->second; ++line)
                make.insert(line);
            int left = kMarginLinesPerFrame;
            for (int step = 1; left > 0; ++step) {
                const int above = shown->first - step;
                const int below = shown->second + step;
                if (above < band->first && below > band->second) break;
                for (const int line : {below, above})
                    if (left > 0 && line >= band->first && line <= band->second) {
                        make.insert(line);
                        if (!it.madeLines.contains(line)) --left;
                    }
            }
            for (int line = band->first; line <= band->second && left == 0; ++line)
                if (!make.contains(line) && !it.madeLines.contains(line)) {
                    builtBand_ = std::pair(shownRect_->top(), shownRect_->bottom());
                    markNeedsBuild();
                    break;
                }
        } else if (band) {
            for (int line = band->first; line <= band->second; ++line)
                make.insert(line);
        }
        const auto within = [](const auto& range, int line) {
            return range && range->first <= line && line <= range->second;
        };
        for (auto made = it.madeLines.begin(); made != it.madeLines.end();) {
            const int line = *made;
            if (line < count && !within(band, line) && !holdsInput(*it.lines[std::size_t(line)].view)) {
                it.dropLine(line);
                made = it.madeLines.erase(made);
            } else {
                ++made;
            }
        }
        walk.assign(make.begin(), make.end());
        for (const int line : it.madeLines)
            if (line < count && !make.contains(line)) walk.push_back(line);
    } else {
        builtBand_.reset();
        walk.reserve(std::size_t(count));
        for (int line = 0; line < count; ++line)
            walk.push_back(line);
    }

    const auto stampOf = [&](LineData data) {
        PageItems::LineStamp stamp{.data = std::move(data)};
        const int first = stamp.data.firstBarIndex;
        if (const int source = table.chordedSources.value(first - 1, -1); source >= 0) {
            stamp.chordSourceBefore = s.bars[source];
            stamp.chordSourceDistance = table.startBeats.value(first) - table.startBeats.value(source);
        }
        const int end = first + int(stamp.data.bars.size());
        if (validBar(s, end)) stamp.barAfter = s.bars[end];
        // Only a selected chord or bar can make a continuation selected.
        if (!sel.chords.isEmpty() || !sel.bars.isEmpty()) {
            for (int bar = first; bar < end; ++bar) {
                if (const auto c = incomingChordContinuation(s, sel, bar); c && c->selected)
                    stamp.selectedContinuations.push_back(bar);
            }
        }
        return stamp;
    };
    const std::vector<bool> kept = linesKeptByLyricsEdit(voicings);
    // The lines made by the last build took its marks: with the same marks, a line laid out as it was
    // needs none.
    const bool marksAsBuilt = it.built && sameLineBarMarks(it.built->marks, markInputs);
    it.built = PageItems::Built{.song = song(),
                                .voicings = voicings,
                                .selectedChords = sel.chords,
                                .selectedBars = sel.bars,
                                .marks = markInputs};

    for (const int line : walk) {
        PageItems::Line& l = it.lines[std::size_t(line)];
        if (!l.view) {
            l.view = new SystemView;
            l.bars = std::make_unique<LineBarItems>(it.scopes);
            scene_->addItem(l.view);
            it.madeLines.insert(line);
        }
        SystemView* view = l.view;
        // Most lines stand where they stood: a build walks past them without asking Qt to move them.
        if (const double top = geometry.lineTopY(line); view->x() != left || view->y() != top)
            view->setPos(left, top);
        if (!view->isVisible()) view->setVisible(true);
        // A line that a change of lyrics elsewhere leaves as it was needs no data to tell.
        if (l.stamp && line < int(kept.size()) && kept[std::size_t(line)]) {
            Q_ASSERT(*l.stamp == stampOf(buildLineData(s, line, settings, print, geometry, voicings)));
            if (!marksAsBuilt) l.bars->setMarkInputs(markInputs);
            continue;
        }
        LineData data = buildLineData(s, line, settings, print, geometry, voicings);

        // A line made from the same inputs stays as it is: a one-bar edit lays out the bar's line alone.
        PageItems::LineStamp stamp = stampOf(data);
        if (l.stamp == stamp) {
            // The selection and the cursor reach the bars of a line laid out as it was as their marks.
            if (!marksAsBuilt) l.bars->setMarkInputs(markInputs);
            continue;
        }
        l.stamp = std::move(stamp);
        ++lineLayoutCount_;

        LineBarKeyInputs keys = markInputs;
        keys.bars = data.bars;
        keys.firstBarIndex = data.firstBarIndex;
        keys.slotSpans = data.slotSpans;
        keys.barLengths = data.barLengths;
        keys.beatUnits = data.beatUnits;
        keys.shownTimeSigs = data.shownTimeSigs;
        keys.visibleBarNumbers = data.visibleBarNumbers;
        keys.lineInModeB = data.lineInModeB;
        keys.chordNotesModes = data.chordNotesModes;
        keys.voicings = data.voicings;
        keys.barlineBeforeLine = data.barlineBeforeLine;
        keys.nextLineFirstNote = data.nextLineFirstNote;
        keys.selectedBarline = sel.barline;
        keys.selectedRepeatBars = sel.repeatBars;
        keys.cutMode = inputs_.cutMode && inputs_.cutMode->active();
        keys.hasClipboard = inputs_.clipboard && inputs_.clipboard->hatInhalt();
        keys.chordNotesMode = chordNotesMode_;
        keys.noteTapGiven = keys.noteEditMode; // the page takes note taps in note edit mode
        keys.liveTail = &liveTail_;
        const SongPtr at = song();
        keys.incomingContinuation = [at, sel, voicings](int bar) -> std::optional<VoicedContinuation> {
            const std::optional<ChordContinuation> c = incomingChordContinuation(*at, sel, bar);
            if (!c) return std::nullopt;
            VoicedContinuation v{*c, std::nullopt};
            if (c->sourceBar >= 0 && c->sourceBar < voicings.size())
                v.voicing = voicings[c->sourceBar].value(c->sourceSlot);
            return v;
        };
        keys.trailingPreExtensionBeats = [at](int bar) { return trailingPreExtensionBeats(*at, bar); };
        keys.trailingPreExtensionChord = [at](int bar) { return trailingPreExtensionChord(*at, bar); };
        keys.chartPreExtensionChord = [at](int bar) { return chartPreExtensionChord(*at, bar); };
        QPointer<SystemView> guard(view);
        l.bars->setInputs(std::move(keys), barHost_, [guard](int bar, int slot, double x) {
            return guard ? guard->crossBarLengthForX(bar, slot, x) : std::nullopt;
        });

        SystemViewInputs in;
        in.data = std::move(data);
        in.settings = settings;
        in.width = width;
        if (!print) {
            in.lineBreakControls = LineBreakControls{
                .canPullUp = canPullUp(s, line),
                .canPushDown = in.data.canPushDown,
                .pullUp =
                    [self, line] {
                        if (self) self->applyOutcome(pullBarUpToLine(*self->song(), line));
                    },
                .pushDown =
                    [self, line] {
                        if (self) self->applyOutcome(pushBarDownFromLine(*self->song(), line));
                    },
            };
        }
        in.selectedMarker = sel.marker;
        in.voltaStrip = voltaStrip;
        in.sectionLabels = sectionLabels;
        in.markerHost = marks_->jumpHost();
        in.timers = &marks_->timers();
        in.frames = &services_.frames;
        in.onLayout = [self, line](const LineLayout& layout) {
            if (self) self->reportLineLayout(line, layout);
        };
        LineBarItems* bars = l.bars.get();
        in.barItem = [bars, guard](int place, bool header, QSizeF size) -> QGraphicsItem* {
            return guard ? bars->barItem(place, header, size, guard) : nullptr;
        };
        in.printHeaderItem = [self, line](const PrintHeaderSpec& h, QSizeF size) -> QGraphicsItem* {
            if (!self || !self->items_ || int(self->items_->lines.size()) <= line) return nullptr;
            PageItems::Line& owner = self->items_->lines[std::size_t(line)];
            if (!owner.printHeader)
                owner.printHeader = new PrintHeaderLeading(
                    [self] {
                        if (self) self->dialogs().openHeaderSettings();
                    },
                    owner.view);
            owner.printHeader->setInputs({.height = h.height,
                                          .staff = h.modeB,
                                          .bassClef = h.bassClef,
                                          .sharps = h.sharps,
                                          .flats = h.flats,
                                          .timeSigNumerator = h.numerator,
                                          .timeSigDenominator = h.denominator,
                                          .showTimeSig = h.firstLine,
                                          .startsWithRepeat = h.repeatStart},
                                         size);
            return owner.printHeader;
        };
        view->setInputs(std::move(in));
    }
    // Lines past the song's end go; their bars report nothing any more.
    while (!it.madeLines.empty() && *it.madeLines.rbegin() >= count) {
        it.dropLine(*it.madeLines.rbegin());
        it.madeLines.erase(std::prev(it.madeLines.end()));
    }
    if (int(it.lines.size()) > count) it.lines.resize(std::size_t(count));
}

std::vector<bool> PageSheet::linesKeptByLyricsEdit(const SongVoicings& voicings) const {
    const PageItems& it = *items_;
    const Song& s = *song();
    // The same song (a scroll step, a new selection) compares its lines as ever.
    if (!it.built || !it.built->song || it.built->song == song() ||
        it.built->voicings.constData() != voicings.constData() ||
        it.built->voicings.size() != voicings.size() ||
        it.built->selectedChords != document_->selection().chords ||
        !std::ranges::equal(it.built->selectedBars, document_->selection().bars))
        return {};
    const std::optional<QList<int>> changed = lyricsOnlyChanges(*it.built->song, s);
    if (!changed) return {};
    // After this loop a line is kept unless it holds a changed bar, ends before one (the bar after the
    // line) or starts after one (the bar before the line, the chord sounding into it): the lines a
    // changed bar touches are walked from its own, so an edit costs the same on a song of any length.
    const int lines = lineCount(s);
    const SongBarTable& table = songBarTable(s);
    std::vector<bool> kept(std::size_t(lines), true);
    for (const int bar : *changed) {
        const int line = lineOfBar(s, bar);
        kept[std::size_t(line)] = false;
        if (line > 0 && firstBarOfLine(s, line) == bar) kept[std::size_t(line) - 1] = false;
        // The lines after it whose bar before is this one or takes its chord from it (a bar's chord
        // source is the nearest bar with chords at or before it, so these lines follow one another).
        for (int next = line + 1; next < lines; ++next) {
            const int before = firstBarOfLine(s, next) - 1;
            if (before != bar && table.chordedSources.value(before, -1) != bar) break;
            kept[std::size_t(next)] = false;
        }
    }
    return kept;
}

bool PageSheet::makesEveryLine(int lines) const {
    return !shownRect_ || everyLineHolds_ > 0 || lines <= kLazyLines;
}

bool PageSheet::holdsInput(const QGraphicsItem& line) const {
    const QGraphicsItem* focus = scene_->focusItem();
    const QGraphicsItem* grabber = scene_->mouseGrabberItem();
    return (focus && line.isAncestorOf(focus)) ||
           (grabber && (grabber == &line || line.isAncestorOf(grabber)));
}

void PageSheet::placeHeadBar(const PageGeometry& geometry, const AppSettings& settings, bool print) {
    PageItems& it = *items_;
    if (print) {
        if (it.headBar) it.headBar->setVisible(false);
        return;
    }
    const Song& s = *song();
    const HeadBarInputs in{.sharps = s.keySigSharps,
                           .flats = s.keySigFlats,
                           .timeSigNumerator = s.timeSigNumerator,
                           .timeSigDenominator = s.timeSigDenominator,
                           .keyName = s.keyName,
                           .bassClef = s.clef == Clef::bass,
                           .transpose = s.transpose,
                           .internationalNames = settings.useInternationalNoteNames,
                           .language = settings.language};
    if (!it.headBar) {
        it.headBar = new HeadBar(in, [this] { dialogs_->openHeaderSettings(); });
        scene_->addItem(it.headBar);
        if (services_.help) services_.help->registerArea(QStringLiteral("sheet.headbar"), it.headBar);
    }
    it.headBar->setInputs(in);
    it.headBar->setSize(QSizeF(sheetLeftPad(false), geometry.barHeight()));
    // The header stays beside line 0's bar row; with a title block above, it moves down with it.
    const double modeB = geometry.lineHasEffectiveModeB(0) ? 14 : 0;
    it.headBar->setPos(0, geometry.lineBarRowTop(0) + modeB);
    it.headBar->setVisible(true);
}

void PageSheet::reportLineLayout(int line, const LineLayout& layout) {
    if (!storeLineLayout(lineLayouts_, line, layout)) return;
    if (playback_) playback_->lineLaidOut(line);
    // A layout other than the one the line has now is laid over by the line's own at the next build.
    if (items_ && line >= 0 && line < int(items_->lines.size())) {
        PageItems::Line& l = items_->lines[std::size_t(line)];
        if (l.view && !sameLineLayout(l.view->layout(), layout)) l.stamp.reset();
    }
    markNeedsBuild();
}

void PageSheet::handleBeatAnchors(int bar, QList<BeatAnchor> anchors) {
    beatAnchors_.insert(bar, std::move(anchors));
}

} // namespace cv
