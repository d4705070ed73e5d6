#pragma once
// The on-air graphics burnt into the program picture: one featured chat card
// (a message the host put on air) and the queue of stream alerts. It keeps
// which card is shown, which is leaving and which alert plays, advances that
// on every program frame and composites the cards with a frosted backdrop
// and a soft shadow.
//
// The studio makes one instance for the live program; the compositor calls
// composite() for the wide picture and again, with the same time, for the
// tall one, so both show the same card. Diagnostic modes and previews make
// private instances. Times are MediaClock seconds.
//
// Alerts are drawn by the chosen alert look (a kit script): the look answers
// each alert with a plan, a card the overlay moves in and out or a box the
// script paints itself every frame. A look that gives no plan leaves the
// alert's slot empty for the default length.

#include "platforms/chatmessage/ChatMessage.h"
#include "platform/picture/Picture.h"
#include "platform/picture/PictureTexts.h"

#include <QHash>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace pellavo {

class AlertLibrary;
class ItemSettings;
class SFX;
struct AlertItem;
struct AlertPlan;

class LiveOverlay {
 public:
  // `alerts`: the looks whose chosen one draws the alerts while no look is set
  // (setAlertItem) and plays their sounds; none, only a set look draws.
  // `settings`: the user's values, sound switches and levels of the looks; none, as authored.
  // `effects`: the mix's effects the alerts' sounds play into, which outlive the overlay; none, silent.
  explicit LiveOverlay(const AlertLibrary* alerts = nullptr, const ItemSettings* settings = nullptr,
                       SFX* effects = nullptr)
      : alerts_(alerts), settings_(settings), effects_(effects) {}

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

  // Main thread.
  void pushAlert(const ChatMessage& message);
  // Features the message, or takes the featured card down with none.
  void pushChat(const std::optional<ChatMessage>& message);

  // Compositor's queue (or the owner's thread for private instances).
  Picture composite(const Picture& picture, int width, int height, double time);
  State advance(double time);
  Picture drawChatCard(const Picture& picture, const Timed& card, double scale, int width, int height,
                       double progress);

  // The plan of the alert's look for this frame size, and the look.
  struct Resolved {
    std::shared_ptr<const AlertPlan> plan;
    std::shared_ptr<const AlertItem> item;
  };
  std::optional<Resolved> resolveAlertPlan(const Timed& alert, double scale, int width, int height);
  // `live`: the exit starts once `elapsed` passes the plan's duration; timed
  // (replays, previews): the exit is timed by `remaining` until the alert's end.
  Picture drawAlert(const Picture& picture, const Timed& alert, double remaining, bool live, double scale, int width,
                    int height, double elapsed);

  // Where a card plan's card is at elapsed time `e`: enter and exit progress,
  // scale, offset in points (dy downwards) and opacity.
  struct AlertMotion {
    double p = 1, q = 0, scale = 1, dx = 0, dy = 0, opacity = 1;
  };
  static AlertMotion alertMotion(const AlertPlan& plan, double e, double remaining, bool live);

  // A fixed look for this instance (previews, labs, tests); set once before
  // first use. Without one the alert library's chosen look is used.
  void setAlertItem(std::shared_ptr<const AlertItem> item);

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
  struct CachedCard {
    Picture image;
    std::vector<PictureText> texts;  // in a look-check run, the card's words
  };
  QHash<QString, CachedCard> cache_;
  struct PlanSlot {
    QString key;
    Resolved resolved;
  };
  std::optional<PlanSlot> alertPlan_;
  struct FreeFrame {
    double t = 0;
    Picture image;
    std::vector<PictureText> texts;  // in a look-check run, the words of `image`
  };
  std::optional<FreeFrame> freeFrame_;
  std::shared_ptr<const AlertItem> alertItem_;
  const AlertLibrary* alerts_;
  const ItemSettings* settings_;
  SFX* const effects_;
  RecordHook onRecord_;
  AlertHook onAlertShown_;
};

// The frosted backdrop and the drop shadow of a placed picture over `base`,
// composed as picture over glass over shadow.
Picture glassCard(const Picture& placed, const Picture& base, double scale);

// `picture` moved by (x, y) (lower-left coordinates), with the frosted glass
// and the drop shadow each when asked, faded by `opacity`, over `base`.
Picture placeWithGlass(const Picture& picture, const Picture& base, bool glass, bool shadow, double x, double y,
                       double scale, double opacity);

}  // namespace pellavo
