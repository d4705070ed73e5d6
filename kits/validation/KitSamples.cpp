#include "kits/validation/KitSamples.h"

#include <atomic>

namespace pellavo {

namespace {
// Process-wide: a switch of the whole process, set once by the command line or a lab before anything reads it.
std::atomic<bool> gPublish{false};
}  // namespace

bool publishKitSamples() { return gPublish.load(); }
void setPublishKitSamples(bool on) { gPublish.store(on); }

}  // namespace pellavo
