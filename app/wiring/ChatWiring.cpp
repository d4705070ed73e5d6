#include "app/wiring/ChatWiring.h"

#include "app/engine/StudioModels.h"
#include "chat/hub/ChatFeed.h"
#include "chat/hub/ChatHub.h"
#include "kits/overlays/alerts/AlertLibrary.h"
#include "onair/chat/ChatOnAir.h"
#include "onair/interactions/InteractionCenter.h"
#include "onair/moments/center/MomentTriggers.h"
#include "chat/overlay/ChatLayerDrawing.h"
#include "chat/overlay/LiveOverlay.h"
#include "live/desk/LiveMeter.h"
#include "live/window/StudioLiveWindow.h"

namespace pellavo {

void wireChat(StudioModels& models) {
  interaction::InteractionCenter& ic = models.interactions;
  ChatHub::Services& n = models.chat.services();
  // Stream events while automatic alerts are off; with them on, the alert card's hook.
  n.moment = [&triggers = models.momentTriggers](const ChatMessage& message) { triggers.fire(message); };
  models.momentTriggers.services().autoAlerts = [&hub = models.chat] { return hub.autoAlerts(); };
  n.interaction = [&ic](const ChatMessage& message) { ic.receive(message); };
  n.reward = [&ic](const ChatReward& r) {
    interaction::ViewerEvent e;
    e.kind = interaction::ViewerEvent::Kind::reward;
    e.id = r.id;
    e.platform = r.platform;
    e.time = r.time;
    e.userID = r.userID;
    e.name = r.name;
    e.text = r.text;
    e.reward = interaction::ViewerEvent::Reward{r.title.left(60), r.cost < 1 ? 0 : r.cost};
    ic.deliver(e);
  };
  n.poll = [&ic](const ChatPoll& p) { ic.pollUpdate(p.platform, p.id, p.choices, p.ended); };
}

void wireChatOnAir(StudioModels& models) {
  // Chat layers draw the studio's feed in its chat looks.
  installChatLayers(models.renderer, models.chatFeed, models.chatLooks);
  ChatHub::Services& n = models.chat.services();
  // The broadcast report counts every new message.
  n.posted = [&meter = models.meter](const ChatMessage& message, bool) { meter.record(message); };
  n.alert = [&overlay = models.overlay](const ChatMessage& m) { overlay.pushAlert(m); };
}

std::function<LiveWindowServices(LiveCenter&)> studioLiveWindowLinks(StudioModels& models) {
  // The go-live window's sample alerts too (the hub's highlighted message
  // already drives the on-air chat card).
  return [&overlay = models.overlay, &hub = models.chat, &alerts = models.alertLooks,
          &frames = models.frames](LiveCenter& lc) {
    LiveWindowServices links = LiveWindowServices::standard(lc, &hub);
    links.frames = &frames;
    links.pushAlert = [&overlay](const ChatMessage& m) { overlay.pushAlert(m); };
    links.alertLooks = [&alerts] {
      QList<AlertLook> list;
      for (const AlertItem& item : alerts.items()) list.push_back({item.id, item.title});
      return list;
    };
    return links;
  };
}

}  // namespace pellavo
