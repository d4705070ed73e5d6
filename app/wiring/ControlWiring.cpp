#include "app/wiring/ControlWiring.h"

#include "app/content/StudioContent.h"
#include "app/engine/StudioModels.h"
#include "app/wiring/ShellHeld.h"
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

class StudioControlServices final : public ControlServices {
 public:
  StudioControlServices(ChatHub& chat, interaction::InteractionCenter& interactions, GuestCenter* guests)
      : chat_(chat), interactions_(interactions), guests_(guests) {}
  QStringList unset() const override { return unsetMethods<StudioControlServices>(); }
  QList<ChatMessage> chatMessages() override { return chat_.messages(); }
  QList<int> guestSeats() override {
    QList<int> seats;
    if (!guests_) return seats;
    for (const Guest* g : guests_->guests()) seats << g->slot;
    return seats;
  }
  std::vector<Interaction> interactions() override {
    QSet<QString> running;
    for (const interaction::InteractionRun* run : interactions_.runs())
      running.insert(run->item.id);
    std::vector<Interaction> out;
    for (const interaction::InteractionItem& item : interactions_.library().items()) {
      QStringList actions;
      for (const interaction::InteractionAction& a : item.actions) actions << a.id;
      out.push_back({item.id, item.title, actions, running.contains(item.id)});
    }
    return out;
  }

 private:
  ChatHub& chat_;
  interaction::InteractionCenter& interactions_;
  GuestCenter* guests_;  // none without the maker's guest service
};

// Asked by the start task, which runs once wireControl has made the server.
class StudioControlStart final : public ServerModel {
 public:
  explicit StudioControlStart(const std::unique_ptr<ControlServer>& control) : control_(control) {}
  bool enabled() const override { return control_->enabled(); }
  void setSwitcher(SwitcherModel* sw) override {
    if (auto* adapter = dynamic_cast<SwitcherAdapter*>(sw)) control_->sw = &adapter->switcher();
  }
  void start() override { control_->startOnceTokenRead(); }

 private:
  const std::unique_ptr<ControlServer>& control_;
};

}  // namespace

void wireControl(StudioModels& models) {
  models.controlServices = std::make_unique<StudioControlServices>(models.chat, models.interactions,
                                                                    models.guestsOn() ? models.guests.get() : nullptr);
  models.control = std::make_unique<ControlServer>(*models.remote, models.defaults);
  models.streamDeck = std::make_unique<StreamDeckLink>(*models.control, models.defaults);
  ControlServer& control = *models.control;
  StreamDeckLink& streamDeck = *models.streamDeck;
  control.setServices(models.controlServices.get());
  // A renewed key reaches an installed Stream Deck plug-in at once.
  control.relink = [&streamDeck] { streamDeck.reconnect(); };
  registerSettingsPage(models.held().contents.settings, SettingsPane::api, [&control, &streamDeck](Switcher&, SettingsServices&, QWidget* parent) -> QWidget* {
    return new ControlSettings(control, streamDeck, parent);
  });
}

std::unique_ptr<ServerModel> makeStudioControlStart(StudioModels& models) {
  return std::make_unique<StudioControlStart>(models.control);
}

}  // namespace pellavo
