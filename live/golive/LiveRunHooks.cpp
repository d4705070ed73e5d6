#include "live/golive/LiveRunHooks.h"

#include "live/feeds/StreamPlans.h"
#include "studio/recording/RecordCenter.h"

namespace pellavo {

void installStudioRunHooks(LiveRunServices& hooks) {
  hooks.startRecording = [](const std::shared_ptr<LiveEncoder>& encoder, const QString& title, bool record) {
    return RecordCenter::shared().startForLive(encoder, title, record);
  };
  hooks.stopSharedRecording = [] {
    RecordCenter& recording = RecordCenter::shared();
    // A recording on its own encoder goes on after the stream.
    if (recording.isRecording() && recording.sharesLive()) recording.stop();
  };
  hooks.planStarted = [] { StreamPlans::shared().consumeStarting(); };
}

}  // namespace pellavo
