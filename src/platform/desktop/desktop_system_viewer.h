#pragma once
// The system viewer through QDesktopServices (needs the GUI application).

#include "platform/system_viewer.h"

namespace cv {

class DesktopSystemViewer final : public SystemViewer {
  public:
    void openWithSystem(const QString& path) override;
};

} // namespace cv
