#pragma once
// The on-air graphics burnt into the program picture: one featured chat card
// (a message the host put on air) and the queue of stream alerts. It keeps
// which card is shown, which is leaving and which alert plays, advances that
// on every program frame and composites the cards with a frosted backdrop
// and a soft shadow.
//
// One shared instance serves the live program; the compositor calls
// composite() for the wide picture and again, with the same time, for the
// tall one, so both show the same card. Diagnostic modes and previews make
// private instances. Times are MediaClock seconds.
//
// Alert cards are drawn by alert looks, which come with the kit overlays:
// until then a playing alert holds its slot for the default length and draws
// nothing.

#include "live/chatmessage/ChatMessage.h"
#include "platform/picture/Picture.h"

#include <QHash>
#include <QString>

#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace pellavo {

class LiveOverlay {
 public:
  struct Timed {
    ChatMessage msg;
    double since = 0;
  };
  struct State {
    std::optional<Timed> shown, leaving, alert;
    std::optional<ChatMessage> started;  // the alert that began in this step
  };
  using RecordHook = std::function<void(const QString& kind, const std::optional<ChatMessage>&, double time)>;
  using AlertHook = std::function<void(const ChatMessage&)>;

  static constexpr double kEnter = 0.38;
  static constexpr double kLeave = 0.28;
  static constexpr double kEnterWait = 0.168;
  static constexpr double kAlertDelay = 0.25;
  static constexpr double kAlertLength = 5.78;
  static constexpr int kQueueLimit = 30;
  static constexpr int kCacheLimit = 40;

  static LiveOverlay& shared();

  // Main thread.
  void pushAlert(const ChatMessage& message);
  // Features the message, or takes the featured card down with none.
  void pushChat(const std::optional<ChatMessage>& message);

  // Compositor's queue (or the owner's thread for private instances).
  Picture composite(const Picture& picture, int width, int height, double time);
  State advance(double time);
  Picture drawChatCard(const Picture& picture, const Timed& card, double scale, int width, int height,
                       double progress);

  void setOnRecord(RecordHook hook);
  void setOnAlertShown(AlertHook hook);

  int queuedAlerts() const;
  int cachedCards() const;

 private:
  mutable std::mutex lock_;
  std::optional<Timed> shown_;
  std::optional<Timed> leaving_;
  std::deque<ChatMessage> queue_;
  std::optional<Timed> alert_;
  QHash<QString, Picture> cache_;
  RecordHook onRecord_;
  AlertHook onAlertShown_;
};

// The frosted backdrop and the drop shadow of a placed picture over `base`,
// composed as picture over glass over shadow.
Picture glassCard(const Picture& placed, const Picture& base, double scale);

}  // namespace pellavo
