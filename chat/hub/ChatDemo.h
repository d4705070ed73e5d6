#pragma once
// The sample chat: while a chat layer is being set up and no real chat flows,
// fixed sample messages enter the chat feed about every 1.6 seconds so the
// layer can be judged before going live. Its samples also stand in for chat
// boxes that have nothing to show. Main thread only.

#include "platforms/account/AccountClock.h"
#include "platforms/chatmessage/ChatMessage.h"
#include "engine/model/LiveBoxes.h"

#include <QList>
#include <QObject>

#include <functional>

namespace pellavo {

class ChatFeed;
class ChatHub;

class ChatDemo : public QObject {
  Q_OBJECT
 public:
  static constexpr double kInterval = 1.6;
  static constexpr double kQuietSeconds = 60;  // real chat younger than this holds the samples back

  // The studio's is one of its models, over the studio's hub.
  ChatDemo(ChatHub& hub, ChatFeed& feed, AccountClock& clock = AccountClock::real(), QObject* parent = nullptr);
  ~ChatDemo() override;

  // Whether the broadcast is live (set by the go-live engine); no samples then.
  std::function<bool()> broadcastLive;

  bool running() const { return running_; }
  int users() const { return users_; }

  // One more user of the sample chat; the first one starts it.
  void start();
  // One user fewer; the last one stops it and takes its entries out of the feed.
  void stop();
  // The next sample into the feed now. test: a test message that stays after stop.
  void postSample(bool test);

  // The eleven samples, in the app's language.
  static const QList<ChatMessage>& samples();
  // What a chat box with nothing to show draws: the samples of its platforms
  // (every platform when it names none), events only when it shows events.
  static QList<ChatMessage> placeholders(const ChatBox& box);

 signals:
  void runningChanged();

 private:
  void tick();

  ChatHub& hub_;
  ChatFeed& feed_;
  AccountClock& clock_;
  bool running_ = false;
  int timer_ = 0;
  int users_ = 0;
  int n_ = 0;
};

}  // namespace pellavo
