#include "app/wiring/ModelsWiring.h"

#include "chat/moderation/ChatSender.h"
#include "chat/interactions/InteractionCenter.h"
#include "chat/moments/center/MomentCenter.h"
#include "studio/livedata/DataSources.h"

namespace pellavo {

interaction::InteractionCenter& makeInteractionCenter() {
  interaction::InteractionCenter::Services links;
  links.say = [](const QString& text) {
    if (ChatSender* sender = ChatSender::shared()) sender->send(text);
  };
  links.fireMoment = [](const QString& id) { MomentCenter::shared().fire(id); };
  links.values = [](const DataValues& values) { DataSources::shared().setInteractionValues(values); };
  return *new interaction::InteractionCenter(std::move(links));
}

}  // namespace pellavo
