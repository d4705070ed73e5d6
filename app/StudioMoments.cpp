#include "app/StudioMoments.h"

#include "app/shell/Neighbours.h"
#include "chat/hub/ChatHub.h"
#include "chat/moments/center/MomentCenter.h"
#include "chat/moments/center/MomentTriggers.h"
#include "chat/moments/engine/MomentEngine.h"
#include "chat/moments/engine/MomentLibrary.h"
#include "chat/moments/lab/MomentCellsLab.h"
#include "chat/moments/views/MomentsSection.h"
#include "output/takes/Take.h"
#include "speech/captions/Captions.h"
#include "studio/compositor/lab/PerfLab.h"
#include "studio/recording/RecordCenter.h"
#include "studio/sidepanel/SidePanelSections.h"
#include "support/Defaults.h"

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

// The studio menus' view of the moment centre.
class StudioMomentModel : public MomentModel {
 public:
  std::vector<MomentButton> tapMoments() const override { return buttons(center().fireMoments()); }
  std::vector<MomentButton> holdMoments() const override { return buttons(center().holdMoments()); }
  void fire(const QString& id) override { center().fire(id); }
  void start() override { center().start(); }

 private:
  MomentCenter& center() const {
    MomentCenter& mc = MomentCenter::shared();
    if (!joined_) {
      joined_ = true;
      QObject::connect(&mc, &MomentCenter::revisionChanged, this, &Neighbour::changed);
    }
    return mc;
  }
  static std::vector<MomentButton> buttons(const std::vector<Moment>& moments) {
    std::vector<MomentButton> out;
    for (const Moment& m : moments)
      out.push_back({m.id, m.title, m.hold ? m.hold->key : std::nullopt});
    return out;
  }
  mutable bool joined_ = false;
};

}  // namespace

MomentModel* studioMomentModel() {
  static StudioMomentModel model;
  return &model;
}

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
  // The side panel's moments: a click on a tile plays its moment on the program.
  registerSideSection(SideSection::moments, [](const SidePanelContext& context, QWidget* parent) -> QWidget* {
    return new MomentsSection(MomentCenter::shared(), context.actions.configureMoments, context.actions.momentsStore,
                              parent);
  });
  // Stream events while automatic alerts are off; with them on, the alert card's hook.
  ChatHub::shared().neighbours().moment = [](const ChatMessage& message) { MomentTriggers::shared().fire(message); };
  // Every recognition result, for the voice phrases.
  Captions::shared().links().hearVoice = [](const QString& text) { MomentCenter::shared().heard(text); };
  // `--perflab moments <s>`: the idle tiles' load, leaving the user's settings alone.
  perfLabMomentCells() = [](double seconds, const std::function<void(const QString&)>& out) {
    MomentCenter& mc = MomentCenter::shared();
    mc.transient = true;
    MomentTriggers::shared().transient = true;
    return runMomentCellsLab(mc, seconds, out);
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
