#pragma once
// The views that read a scope and are rebuilt when its value changes. A view registers by reading;
// reading again replaces its rebuild, so each view rebuilds once per change. Destroyed views drop out.

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

namespace cv {

class ViewDependents {
  public:
    void add(QObject* view, std::function<void()> rebuild);
    // Rebuilds every registered view still alive, in the order they first read.
    void rebuildAll() const;
    int count() const;

  private:
    struct Dependent {
        QPointer<QObject> view;
        std::function<void()> rebuild;
    };
    std::vector<Dependent> dependents_;
};

} // namespace cv
