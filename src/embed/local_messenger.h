#pragma once
// Two connected in-process endpoints of a binary messenger: what one sends, the other's handler
// receives. Delivery and replies run later on the event loop, as across a real host boundary.

#include "embed/method_channel.h"

#include <QHash>
#include <QObject>
#include <memory>

namespace cv {

class LocalMessengerPair {
  public:
    LocalMessengerPair();
    ~LocalMessengerPair();
    LocalMessengerPair(const LocalMessengerPair&) = delete;
    LocalMessengerPair& operator=(const LocalMessengerPair&) = delete;

    BinaryMessenger& first();
    BinaryMessenger& second();

  private:
    class Endpoint;
    std::unique_ptr<QObject> context_; // carries the queued deliveries; gone with the pair
    std::unique_ptr<Endpoint> first_;
    std::unique_ptr<Endpoint> second_;
};

} // namespace cv
