#pragma once
// The scene items and scopes of one page: built once, then updated by every build of the page.

#include "buses/view_flags.h"
#include "sheet/view/head_bar.h"
#include "sheet/view/line_bar_keys.h"
#include "sheet/view/page_paper.h"
#include "sheet/view/print_title_block.h"
#include "sheet/view/selection_model.h"
#include "sheet/view/sheet_scopes.h"
#include "sheet/view/system_view.h"

#include <memory>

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

    // One line view per line of the song, kept by its position in the column, with its bar items.
    struct Line {
        SystemView* view = nullptr;
        std::unique_ptr<LineBarItems> bars;
        PrintHeaderLeading* printHeader = nullptr; // a child of the view, made when print first needs it
    };
    std::vector<Line> lines;
};

} // namespace cv
