#pragma once
// The scene items and scopes of one page: built once, then updated by every build of the page.

#include "buses/view_flags.h"
#include "sheet/view/page_paper.h"
#include "sheet/view/print_title_block.h"
#include "sheet/view/selection_model.h"
#include "sheet/view/sheet_scopes.h"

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
};

} // namespace cv
