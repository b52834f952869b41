#pragma once
// A host reached through one of its interfaces while the object that owns it lives: calls made
// after the owner went reach nothing, as a mark on the scene may outlive the page that made it.

#include <QObject>
#include <QPointer>

namespace cv {

template <typename Host> class HostRef {
  public:
    HostRef() = default;
    // `host` lives as long as `owner`.
    HostRef(Host* host, QObject* owner) : host_(host), owner_(owner) {}
    // A QObject that is its own host.
    template <typename Impl> explicit HostRef(Impl* self) : HostRef(static_cast<Host*>(self), self) {}

    Host* get() const { return owner_ ? host_ : nullptr; }

  private:
    Host* host_ = nullptr;
    QPointer<QObject> owner_;
};

} // namespace cv
