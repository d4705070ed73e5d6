#pragma once
// The go-live engine and the merged chat meet here: the engine's reader and
// notice hooks go to the studio's chat hub and moderation, and moderation reads
// the engine's accounts. The chat area sits below the engine and cannot see it.

#include "chat/moderation/ModerationLinks.h"

namespace pellavo {

class ChatHub;
class LiveCenter;
struct LiveRunServices;
struct LiveServices;

// The chat hub's readers, the posted events and the moderation notices, shown
// by the moderation `neighbours` hold at the time.
void installChatRunHooks(LiveRunServices& hooks, ChatHub& hub, const LiveServices& neighbours);

// Moderation's view of the engine's platform accounts.
class LiveModerationAccounts final : public ModerationAccounts {
 public:
  explicit LiveModerationAccounts(LiveCenter& center) : center_(center) {}
  Account account(Platform platform) const override;
  QCoro::Task<Result<QString>> validToken(Platform platform) override;
  void saveID(Platform platform, const QString& id) override;
  std::optional<QString> xBroadcast() const override;
  bool live() const override;
  bool failed(Platform platform) const override;

 private:
  LiveCenter& center_;
};

// Makes the moderation and sender over `center`'s accounts and `hub`'s chat,
// once, and hands them to the centre's neighbours. The hub owns them: they
// end with it.
void installChatModeration(LiveCenter& center, ChatHub& hub);

}  // namespace pellavo
