#pragma once
// Stream events that fire moments: each kind of event (a follow, a
// subscription, gifted subscriptions, a new member, a Super Chat, a tip) bound
// to at most one moment, and a minimum gap between two moments fired by
// events. Kept under "moments.triggers" as {"gap": seconds, "map": {event:
// moment id}}. Main thread.

#include "support/UnsetNames.h"
#include "kits/moments/Moment.h"
#include "platforms/chatmessage/ChatMessage.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace pellavo {

class Defaults;

enum class StreamEvent { follow, subscription, gift, member, superchat, tip };

const std::array<StreamEvent, 6>& allStreamEvents();
QString streamEventRaw(StreamEvent event);
std::optional<StreamEvent> streamEventFromRaw(const QString& raw);
QString streamEventTitle(StreamEvent event);
QString streamEventDetail(StreamEvent event);
// None for a plain chat message.
std::optional<StreamEvent> streamEventOf(const ChatMessage::Kind& kind);

class MomentTriggers : public QObject {
  Q_OBJECT

 public:
  static constexpr double kDefaultGap = 15;

  struct Services {
    std::function<std::optional<Moment>(const QString& id)> moment;  // the library's moment
    std::function<void(const QString& id)> fire;                     // the moment centre's fire
    std::function<bool()> autoAlerts;                                // the chat hub's setting
    std::function<void(const ChatMessage&)> pushAlert;               // the on-air alert queue
    // The members still empty, for the start-up wiring check.
    QStringList unset() const {
      return unsetNames({{"moment", bool(moment)},
                         {"fire", bool(fire)},
                         {"autoAlerts", bool(autoAlerts)},
                         {"pushAlert", bool(pushAlert)}});
    }
  };

  // Loads at once; loading writes the stored form back, normalised. The
  // studio's wiring joins it to the moment centre, the chat hub's setting and
  // the on-air alerts (services().fire, .autoAlerts, .pushAlert).
  MomentTriggers(Defaults& defaults, Services links, QObject* parent = nullptr);
  const Services& services() const { return links_; }
  Services& services() { return links_; }

  const std::map<StreamEvent, QString>& map() const { return map_; }
  void setMap(std::map<StreamEvent, QString> map);
  double gap() const { return gap_; }
  void setGap(double seconds);
  // Diagnostic runs: nothing reaches the settings.
  bool transient = false;

  // An empty or absent id clears the binding.
  void assign(StreamEvent event, const std::optional<QString>& id);
  // Binds each event that is free (unbound, or bound to a moment no longer
  // installed) to the moment; the events it bound, in list order.
  std::vector<StreamEvent> bindKit(const QString& id, const std::vector<StreamEvent>& events);
  std::vector<StreamEvent> bindKit(const QString& id, const QStringList& rawEvents);
  void unbind(const QString& id);
  std::optional<Moment> momentFor(StreamEvent event) const;
  // Fires the moment bound to the message's event, or logs why it did not.
  void fire(const ChatMessage& message);
  // A sample message of the event, past the gap: as an alert card while
  // automatic alerts are on, else straight to `fire`.
  void test(StreamEvent event);
  void save();

 signals:
  void changed();

 private:
  Defaults& defaults_;
  Services links_;
  std::map<StreamEvent, QString> map_;
  double gap_ = kDefaultGap;
  double lastFired_ = -1000000000;
};

}  // namespace pellavo
