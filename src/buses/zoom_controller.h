#pragma once
// A tab's zoom: the factor of the 1300-pixel-wide sheet, kept within 0.5 to 2.0, and fit to width,
// which follows the width the workspace reports. The zoom notifies only when it moves by at least
// 0.0001; switching fit mode on or off notifies nobody by itself.

#include "buses/request_bus.h"
#include "model/song_bounds.h"

namespace cv {

class FrameScheduler;

class ZoomController : public RequestBus {
  public:
    static constexpr double kMinZoom = kMinZoomLevel;
    static constexpr double kMaxZoom = kMaxZoomLevel;
    static constexpr double kSheetWidth = 1300.0;
    static constexpr double kMinChange = 0.0001;
    // Width reports that move less than this never refit.
    static constexpr double kRefitThreshold = 32.0;

    explicit ZoomController(FrameScheduler& frames, QObject* parent = nullptr);

    double zoom() const { return zoom_; }
    bool fitMode() const { return fitMode_; }
    double availableWidth() const { return availableWidth_; }
    bool refitScheduled() const { return refitScheduled_; }

    // Fit mode off, then the clamped zoom.
    void setZoom(double z);
    void zoomReset() { setZoom(1.0); }
    // Fit mode on, then the fit at once (nothing while no width is known).
    void fitWidth();
    // The workspace's width for the sheet. In fit mode a move of at least the threshold schedules
    // one refit after the frame, with the width stored then.
    void updateAvailableWidth(double w);

  private:
    void applyZoom(double z);
    void applyFit();

    FrameScheduler& frames_;
    double zoom_ = 1.0;
    bool fitMode_ = false;
    double availableWidth_ = 0.0;
    bool refitScheduled_ = false;
};

} // namespace cv
