#pragma once
// The views that read a scope and are rebuilt when its value changes. A view registers by reading;
// reading again replaces its rebuild, so each view rebuilds once per change. Destroyed views drop out.

#include "settings/view_registry.h"

#include <QObject>
#include <cstddef>
#include <functional>

namespace cv {

class ViewDependents {
  public:
    void add(QObject* view, std::function<void()> rebuild);
    // Rebuilds every registered view still alive, in the order they first read.
    void rebuildAll() const;
    int count() const;
    // Registrations visited so far: adding n views costs work in proportion to n.
    std::size_t work() const { return views_.work(); }

  private:
    ViewRegistry<std::function<void()>> views_;
};

} // namespace cv
