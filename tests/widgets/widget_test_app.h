#pragma once
// One QApplication for a widget test executable, made before the first test and torn down after
// the last. Widgets are driven offscreen.

#include <QApplication>
#include <gtest/gtest.h>

namespace cv::test {

class WidgetTestApp : public ::testing::Environment {
  public:
    void SetUp() override {
        if (!QApplication::instance()) app_ = new QApplication(argc_, argv_);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

  private:
    int argc_ = 1;
    char name_[8] = "widgets";
    char* argv_[2] = {name_, nullptr};
    QApplication* app_ = nullptr;
};

inline ::testing::Environment* const widgetTestApp = ::testing::AddGlobalTestEnvironment(new WidgetTestApp);

} // namespace cv::test
