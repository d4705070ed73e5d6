#include "live/golive/LiveRunHooks.h"

#include "platforms/feeds/StreamPlans.h"
#include "engine/recording/RecordCenter.h"

namespace pellavo {

RecordCenter*& studioRunRecords() {
  static RecordCenter* records = nullptr;
  return records;
}

void installStudioRunHooks(LiveRunServices& hooks) {
  hooks.startRecording = [](const std::shared_ptr<LiveEncoder>& encoder, const QString& title,
                            bool record) -> std::optional<QString> {
    if (RecordCenter* recording = studioRunRecords()) return recording->startForLive(encoder, title, record);
    return std::nullopt;
  };
  hooks.stopSharedRecording = [] {
    RecordCenter* recording = studioRunRecords();
    // A recording on its own encoder goes on after the stream.
    if (recording && recording->isRecording() && recording->sharesLive()) recording->stop();
  };
  hooks.planStarted = [] { StreamPlans::shared().consumeStarting(); };
}

}  // namespace pellavo
