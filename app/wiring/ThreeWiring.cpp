#include "app/wiring/ThreeWiring.h"

#include "app/engine/StudioModels.h"
#include "onair/interactions/InteractionCenter.h"
#include "onair/three/ThreeHost.h"
#include "onair/three/views/ThreePicker.h"
#include "app/content/EditorPanels.h"
#include "kits/background/KitBackgroundThreeDraw.h"
#include "engine/switcher/Switcher.h"
#include "engine/renderer/RendererServices.h"
#include "support/CommandLine.h"

#include <QCoreApplication>
#include <QPointer>

namespace pellavo {

void wireThreeHost(const CommandLine& commandLine, StudioModels& models) {
  three::ThreeHost& host = three::ThreeHost::shared();
  three::ThreeHost::stills() = commandLine.has(QStringLiteral("--mcp")) || commandLine.has(QStringLiteral("--kitrender"));
  // The host lives for the process; the services only borrow it.
  models.renderer.three = std::shared_ptr<ThreeFrameSource>(&host, [](ThreeFrameSource*) {});
  // Three.js backgrounds register their scene on every frame they draw.
  KitBackgroundThreeHost::shared().registerItem = [&host](const KitBackgroundThree& three, const QString& source) {
    host.registerBackground(three, source);
  };
  auto& links = models.interactions.services();
  links.threeRunning = [&host] { return host.hasSlots(); };
  links.threeReceive = [&host](const interaction::ViewerEvent& event) { host.deliver(event); };
  host.setExchange(models.interactions.exchange());
  // Engine queues end while the application still exists.
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [&host] { host.stopAll(); });
}

void attachThreeStore(Switcher& sw, three::ThreeStoreLink& store, MarketRoute& market) {
  store.open = [s = QPointer<Switcher>(&sw), &market] {
    if (s) openThreeStore(*s, market);
  };
}

}  // namespace pellavo
