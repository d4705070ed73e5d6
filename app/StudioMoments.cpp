#include "app/StudioMoments.h"

#include "chat/moments/engine/MomentEngine.h"
#include "chat/moments/engine/MomentLibrary.h"
#include "output/takes/Take.h"
#include "studio/recording/RecordCenter.h"

#include <memory>
#include <mutex>

namespace pellavo {

namespace {

// The take that records moment requests; requests come from any thread.
std::mutex takeLock;
std::weak_ptr<Take>& recordingTake() {
  static std::weak_ptr<Take> take;
  return take;
}

}  // namespace

void installStudioMoments() {
  // Loads moments.json now, on the main thread, not on the first program frame.
  MomentLibrary::shared();
  MomentEngine::Engine& engine = MomentEngine::Engine::shared();
  engine.onRecord = [](const MomentEngine::Event& event) {
    std::shared_ptr<Take> take;
    {
      std::lock_guard guard(takeLock);
      take = recordingTake().lock();
    }
    if (take) take->recordMoment(event.toJson(), event.time);
  };
  RecordCenter& record = RecordCenter::shared();
  record.setTakeFeeds([inner = record.takeFeeds()] {
    TakeFeeds feeds = inner ? inner() : TakeFeeds{};
    feeds.momentsConfig = [] { return std::optional<QJsonObject>(MomentEngine::Engine::shared().config().toJson()); };
    return feeds;
  });
  record.setAttachTake([inner = record.attachTake()](const std::shared_ptr<Take>& take) {
    std::function<void()> detach = inner ? inner(take) : std::function<void()>{};
    {
      std::lock_guard guard(takeLock);
      recordingTake() = take;
    }
    return [detach, weak = std::weak_ptr<Take>(take)] {
      {
        std::lock_guard guard(takeLock);
        if (recordingTake().lock() == weak.lock()) recordingTake().reset();
      }
      if (detach) detach();
    };
  });
}

}  // namespace pellavo
