#include "app/wiring/ControlWiring.h"

#include "app/content/StudioContent.h"
#include "app/engine/StudioModels.h"
#include "app/settings/AppSettingsView.h"
#include "app/settings/ControlSettings.h"
#include "app/shell/Neighbours.h"
#include "chat/hub/ChatHub.h"
#include "onair/interactions/InteractionCenter.h"
#include "kits/interactions/InteractionLibrary.h"
#include "control/api/ControlServer.h"
#include "control/api/StreamDeckLink.h"
#include "guests/model/GuestCenter.h"
#include "platforms/chatmessage/ChatMessage.h"
#include "engine/switcher/Switcher.h"

namespace pellavo {

namespace {

GuestCenter* guestCenter = nullptr;

class StudioControlServices final : public ControlServices {
 public:
  StudioControlServices(ChatHub& chat, interaction::InteractionCenter& interactions)
      : chat_(chat), interactions_(interactions) {}
  QStringList unset() const override { return unsetMethods<StudioControlServices>(); }
  QList<ChatMessage> chatMessages() override { return chat_.messages(); }
  QList<int> guestSeats() override {
    QList<int> seats;
    if (!guestCenter) return seats;
    for (const Guest* g : guestCenter->guests()) seats << g->slot;
    return seats;
  }
  std::vector<Interaction> interactions() override {
    QSet<QString> running;
    for (const interaction::InteractionRun* run : interactions_.runs())
      running.insert(run->item.id);
    std::vector<Interaction> out;
    for (const interaction::InteractionItem& item : interaction::InteractionLibrary::shared().items()) {
      QStringList actions;
      for (const interaction::InteractionAction& a : item.actions) actions << a.id;
      out.push_back({item.id, item.title, actions, running.contains(item.id)});
    }
    return out;
  }

 private:
  ChatHub& chat_;
  interaction::InteractionCenter& interactions_;
};

class StudioControlStart final : public ServerModel {
 public:
  bool enabled() const override { return ControlServer::shared().enabled(); }
  void setSwitcher(SwitcherModel* sw) override {
    if (auto* adapter = dynamic_cast<SwitcherAdapter*>(sw)) ControlServer::shared().sw = &adapter->switcher();
  }
  void start() override { ControlServer::shared().start(); }
};

}  // namespace

void wireControl(StudioModels& models) {
  static StudioControlServices services(models.chat, models.interactions);
  guestCenter = models.guestsOn() ? models.guests.get() : nullptr;
  ControlServer::shared().setServices(&services);
  // A renewed key reaches an installed Stream Deck plug-in at once.
  ControlServer::shared().relink = [] { StreamDeckLink::shared().reconnect(); };
  registerSettingsPage(SettingsPane::api, [](Switcher&, SettingsServices&, QWidget* parent) -> QWidget* {
    return new ControlSettings(ControlServer::shared(), StreamDeckLink::shared(), parent);
  });
}

ServerModel* studioControlStart() {
  static StudioControlStart start;
  return &start;
}

}  // namespace pellavo
