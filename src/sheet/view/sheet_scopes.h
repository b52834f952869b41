#pragma once
// The scopes the page puts around its sheet, handed to every item that reads them. A null scope means
// there is none above: readers fall back to the defaults each scope names.

namespace cv {

class AppSettingsScope;
class PrintModeScope;
class TupletBuildupScope;
class DiatonicPeekScope;
class FrameScheduler;
class SelectionModel;
class KeySigScope;
class CtBoxScope;

struct SheetScopes {
    AppSettingsScope* settings = nullptr;
    PrintModeScope* printMode = nullptr;
    TupletBuildupScope* tupletBuildup = nullptr;
    DiatonicPeekScope* diatonicPeek = nullptr;
    SelectionModel* selection = nullptr;
    KeySigScope* keySig = nullptr;
    CtBoxScope* ctBox = nullptr;
    FrameScheduler* frames = nullptr; // "after this frame" work; without one it runs at the next turn
};

} // namespace cv
