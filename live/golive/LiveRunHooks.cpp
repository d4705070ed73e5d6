/*
 * Ties three of the run hooks to the recording and the stream plans. The lambdas keep the plain
 * pointers and check them only for null, so both objects must live as long as the hooks can be
 * called.
 */
#include "live/golive/LiveRunHooks.h"

#include "platforms/feeds/StreamPlans.h"
#include "engine/recording/RecordCenter.h"

namespace pellavo {

void installStudioRunHooks(LiveRunServices& hooks, RecordCenter* recording, StreamPlans* plans) {
  hooks.startRecording = [recording](const std::shared_ptr<LiveEncoder>& encoder, const QString& title,
                                     bool record) -> std::optional<QString> {
    if (recording) return recording->startForLive(encoder, title, record);
    return std::nullopt;
  };
  hooks.stopSharedRecording = [recording] {
    // A recording on its own encoder goes on after the stream.
    if (recording && recording->isRecording() && recording->sharesLive()) recording->stop();
  };
  hooks.planStarted = [plans] {
    if (plans) plans->consumeStarting();
  };
}

}  // namespace pellavo
