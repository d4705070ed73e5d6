#include "output/rtmp/socket/Transport.h"

#include <thread>

namespace pellavo::rtmp {

std::shared_ptr<SerialQueue> makeSharedQueue(std::string name) {
  return std::shared_ptr<SerialQueue>(new SerialQueue(std::move(name)), [](SerialQueue* q) {
    // A queue cannot join its own thread: hand the deletion to another one,
    // which waits until the current work item has returned.
    if (q->isCurrent()) std::thread([q] { delete q; }).detach();
    else delete q;
  });
}

}  // namespace pellavo::rtmp
