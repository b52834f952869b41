#pragma once
// A QCoreApplication for tests whose code posts work to the event loop, and a helper that runs
// everything posted so far, including what that work posts in turn.

#include <QCoreApplication>
#include <QEventLoop>
#include <gtest/gtest.h>

namespace cv::test {

class CoreAppEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        if (!QCoreApplication::instance()) app_ = new QCoreApplication(argc_, argv_);
    }
    void TearDown() override { delete app_; }

  private:
    int argc_ = 1;
    char name_[8] = "test";
    char* argv_[2] = {name_, nullptr};
    QCoreApplication* app_ = nullptr;
};

inline ::testing::Environment* const kCoreAppEnvironment =
    ::testing::AddGlobalTestEnvironment(new CoreAppEnvironment);

// Posted work may post more: runs enough rounds for the chains of posts these tests make.
inline void runPosted() {
    for (int round = 0; round < 64; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

} // namespace cv::test
