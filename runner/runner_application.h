#pragma once
// The program's QApplication: documents the desktop opens with the running program arrive as
// file-open events and go to the file-open bridge.

#include <QApplication>

namespace cv {

class CvFileOpenBridge;

class RunnerApplication : public QApplication {
    Q_OBJECT
  public:
    RunnerApplication(int& argc, char** argv, CvFileOpenBridge& bridge);

  protected:
    bool event(QEvent* event) override;

  private:
    CvFileOpenBridge& bridge_;
};

// Hands the document of a file-open event to the bridge; answers whether it was taken.
bool handleFileOpenEvent(const QEvent& event, CvFileOpenBridge& bridge);

} // namespace cv
