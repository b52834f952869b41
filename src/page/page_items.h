#pragma once
// The scene items and scopes of one page: built once, then updated by every build of the page.

#include "buses/view_flags.h"
#include "page/head_bar.h"
#include "page/line_bar_keys.h"
#include "page/page_paper.h"
#include "page/print_title_block.h"
#include "page/selection_model.h"
#include "page/sheet_scopes.h"
#include "page/system_view.h"

#include <memory>
#include <optional>
#include <set>
#include <tuple>

namespace cv {

struct PageItems {
    PageItems(TupletBuildupController& tupletBuildup, std::function<bool(int, const ChordBar&)> ctBox)
        : tupletScope(tupletBuildup), ctBoxScope(std::move(ctBox)) {}

    // Scopes the bar items read.
    TupletBuildupScope tupletScope;
    CtBoxScope ctBoxScope;
    KeySigScope keySigScope;
    SelectionModel selection;
    SheetScopes scopes;

    // Owned by the scene.
    PagePaper* paper = nullptr;
    PagePaper* edge = nullptr;
    PrintTitleBlock* titleBlock = nullptr;
    HeadBar* headBar = nullptr;
    // Follows the colour scheme for the paper's shadow: a switch repaints the page, it builds nothing.
    QObject schemeReader;

    // What a line's view and its bar keys were last made from beside the page's context: its data, the
    // bar whose last chord may sound on into the line with the beats from its start to the line's, and
    // the bar after the line. An equal stamp in an equal context makes the same line.
    struct LineStamp {
        LineData data;
        BarPtr chordSourceBefore;
        double chordSourceDistance = 0;
        BarPtr barAfter;
        // The bars whose chord carried over from before shows selected: the only part of the chord and
        // bar selection the line lays out from (its bars draw the rest over their music).
        std::vector<int> selectedContinuations;
        friend bool operator==(const LineStamp&, const LineStamp&) = default;
    };

    // What the last build laid the lines out from beside the context and the stamps: a song that differs
    // from it in lyrics alone, with the same voicings and chord and bar selection, lays out the lines it
    // touches.
    struct Built {
        SongPtr song;
        QList<BarVoicings> voicings; // shares the page's list: the same data is the same voicing
        QList<ChordRef> selectedChords;
        QList<int> selectedBars;
        LineBarKeyInputs marks; // what every line made took as its bars' marks
    };
    std::optional<Built> built;

    // One line view per line of the song, kept by its position in the column, with its bar items.
    struct Line {
        SystemView* view = nullptr;
        std::unique_ptr<LineBarItems> bars;
        PrintHeaderLeading* printHeader = nullptr; // a child of the view, made when print first needs it
        std::optional<LineStamp> stamp;            // none: the line is laid out at the next build
    };
    std::vector<Line> lines;
    // The lines that have a view now, in order.
    std::set<int> madeLines;
    // The line's view goes with its bar items (which report nothing any more); it is made anew when
    // it is needed again.
    void dropLine(int line) {
        Line& l = lines[std::size_t(line)];
        delete l.view;
        l.view = nullptr;
        l.printHeader = nullptr; // a child of the view
        l.bars.reset();
        l.stamp.reset();
    }

    // The page's values every line reads beside its own: when they change, every line is laid out.
    struct LineContext {
        AppSettings settings;
        bool print = false;
        double width = 0;
        // Standard vectors: Qt's list equality hands an empty list's null data to memcmp. The selected
        // bars, chords and note, the step cursor and the note name are no part of it: they reach the
        // bars' marks without a layout.
        std::optional<int> selectedBarline;
        std::vector<int> selectedRepeatBars;
        std::optional<MarkerRef> selectedMarker;
        bool noteEditMode = false;
        bool cutMode = false;
        bool hasClipboard = false;
        bool chordNotesMode = false;
        QList<VoltaPairPtr> voltas; // by identity, as the strip's other pairs
        std::optional<VoltaPreviewSpan> voltaPreview;
        VoltaPairPtr selectedVolta;
        VoltaPairPtr refusedVolta;
        std::optional<int> sectionSelected; // the section labels' looks
        std::optional<int> sectionEditing;
        std::optional<int> sectionHovered;
        friend bool operator==(const LineContext&, const LineContext&) = default;
    };
    std::optional<LineContext> lineContext;
};

} // namespace cv
