#pragma once
// Opening a file in the program the desktop associates with it (an exported PDF). The path goes to
// the desktop's opener as a file URL, never through a shell; failures are swallowed.

#include <QString>

namespace cv {

class SystemViewer {
  public:
    virtual ~SystemViewer() = default;
    virtual void openWithSystem(const QString& path) = 0;
};

} // namespace cv
