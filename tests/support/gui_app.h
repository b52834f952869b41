#pragma once
// A QApplication for widget tests (offscreen), and helpers that run posted work and frames.

#include <QApplication>
#include <QEventLoop>
#include <gtest/gtest.h>

namespace cv::test {

class GuiAppEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        if (!QCoreApplication::instance()) app_ = new QApplication(argc_, argv_);
    }
    void TearDown() override { delete app_; }

  private:
    int argc_ = 1;
    char name_[8] = "test";
    char* argv_[2] = {name_, nullptr};
    QApplication* app_ = nullptr;
};

inline ::testing::Environment* const kGuiAppEnvironment =
    ::testing::AddGlobalTestEnvironment(new GuiAppEnvironment);

// Runs posted work, zero-time timers and what they post in turn.
inline void runPosted() {
    for (int round = 0; round < 64; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

} // namespace cv::test
