/*
 * Wires the shared LiveCenter to chat, stream data, the program picture and recording.
 * configureStudioLive() hands over callbacks that look up their targets when called, and
 * installStudioLive() then connects to the engine itself. Phase changes drive ProgramKeeper, whose
 * latest frame the engine reads back through programPicture.
 */
#include "app/StudioLive.h"

#include "chat/hub/ChatHub.h"
#include "chat/moderation/ChatModeration.h"
#include "chat/moderation/ChatSender.h"
#include "chat/moderation/views/StageChatModeration.h"
#include "live/golive/LiveCenter.h"
#include "live/golive/LiveChatLinks.h"
#include "platform/MediaClock.h"
#include "studio/compositor/Compositor.h"
#include "studio/livedata/DataSources.h"
#include "studio/recording/RecordCenter.h"

#include <QCoroTask>

#include <memory>
#include <mutex>

namespace pellavo {

namespace {

// The newest program picture, kept only while a broadcast starts or runs:
// the cover is taken from it, and an idle studio pays nothing for it.
class ProgramKeeper {
 public:
  // Acts only when idle turns to non-idle or back, so a change between two active phases doesn't
  // subscribe twice. The mutex guards newest_ but not following_, so calls to this must not
  // overlap.
  void follow(const LiveCenter& center) {
    const bool want = center.phase().kind != LivePhase::Kind::idle;
    if (want == following_) return;
    following_ = want;
    if (want) {
      Compositor::subscribe(QStringLiteral("live.cover"), [this](const ProgramFrame& frame) {
        std::lock_guard lock(mutex_);
        newest_ = ProgramPicture{frame.buffer, frame.time};
      });
    } else {
      // Unsubscribing comes before the reset; the other way round, a frame arriving in between
      // would be stored again and kept while idle.
      Compositor::unsubscribe(QStringLiteral("live.cover"));
      std::lock_guard lock(mutex_);
      newest_.reset();
    }
  }
  // Returns a copy made under the lock; it is empty while idle and until the first frame after a
  // start.
  std::optional<ProgramPicture> newest() const {
    std::lock_guard lock(mutex_);
    return newest_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<ProgramPicture> newest_;
  bool following_ = false;
};

ProgramKeeper& program() {
  static ProgramKeeper keeper;
  return keeper;
}

}  // namespace

void configureStudioLive() {
  LiveNeighbours n;
  n.connectKick = [](const QString& slug) { ChatHub::shared().connectKick(slug); };
  n.stopYouTube = [] { ChatHub::shared().stopYouTube(); };
  n.stopTwitch = [] { ChatHub::shared().stopTwitch(); };
  n.stopX = [] { ChatHub::shared().stopX(); };
  // The moderation object is looked up at call time and may be null, in which case no scopes are
  // loaded.
  n.checkPermissions = [] {
    if (ChatModeration* moderation = ChatModeration::shared()) (void)moderation->loadScopes();
  };
  n.kickFollowers = [] { return ChatHub::shared().kickFollowers(); };
  n.programPicture = [] { return program().newest(); };
  n.mediaNow = [] { return MediaClock::now(); };
  // The stream's values become the data sources' "yayin." values.
  n.setStreamValues = [](const LiveValues& values) { DataSources::shared().setStreamValues(values); };
  LiveCenter::configureShared(LiveEnvironment{}, std::move(n));
}

void installStudioLive() {
  LiveCenter& center = LiveCenter::shared();
  QObject::connect(&center, &LiveCenter::phaseChanged, &center, [&center] { program().follow(center); });
  installChatModeration();
  installInteractionLinks();
  // The stage's chat lines are moderated, and answered, like the go-live window's.
  if (ChatModeration* moderation = ChatModeration::shared())
    installStageChatModeration(ChatHub::shared(), *moderation, *ChatSender::shared());

  // The recording gets the live encoder only while the phase is live, and null otherwise,
  // including while a broadcast is still starting. Title and folder are read from the engine at
  // each call, so later changes to them are seen.
  RecordCenter::shared().setLiveLinks(
      [&center] { return center.phase().isLive() ? center.encoder : nullptr; },
      [&center] { return center.title(); }, [&center] { return center.recordFolder(); });
}

}  // namespace pellavo
