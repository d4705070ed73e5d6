#include "kits/validation/KitSamples.h"

#include <atomic>

namespace pellavo {

namespace {
std::atomic<bool> gPublish{false};
}  // namespace

bool publishKitSamples() { return gPublish.load(); }
void setPublishKitSamples(bool on) { gPublish.store(on); }

}  // namespace pellavo
