#pragma once
// The scopes the page puts around its sheet, handed to every item that reads them. A null scope means
// there is none above: readers fall back to the defaults each scope names.

#include <functional>

namespace cv {

class AppSettingsScope;
class TimerSource;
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
    TimerSource* timers = nullptr;    // one-shot timers; without one the event loop's
    std::function<long long()> nowMs; // milliseconds for double clicks; without one the system clock's
};

} // namespace cv
