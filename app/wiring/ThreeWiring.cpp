#include "app/wiring/ThreeWiring.h"

#include "app/engine/StudioModels.h"
#include "onair/interactions/InteractionCenter.h"
#include "onair/three/ThreeHost.h"
#include "onair/three/views/ThreePicker.h"
#include "app/content/EditorPanels.h"
#include "kits/background/BackgroundLibrary.h"
#include "engine/switcher/Switcher.h"
#include "engine/renderer/RendererServices.h"
#include "kits/library/ItemSettings.h"
#include "support/CommandLine.h"

#include <QCoreApplication>
#include <QPointer>

namespace pellavo {

void wireThreeHost(const CommandLine& commandLine, StudioModels& models) {
  three::ThreeHost& host = models.threeHost;
  host.setStills(commandLine.has(QStringLiteral("--mcp")) || commandLine.has(QStringLiteral("--kitrender")));
  // Renderers may outlive the models: what they hold answers nothing once the host is closed.
  models.renderer.three = host.frames();
  // Three.js backgrounds register their scene on every frame they draw.
  models.backgrounds.threeHost.registerItem = [&host](const KitBackgroundThree& three, const QString& source) {
    host.registerBackground(three, source);
  };
  auto& links = models.interactions.services();
  links.threeRunning = [&host] { return host.hasSlots(); };
  links.threeReceive = [&host](const interaction::ViewerEvent& event) { host.deliver(event); };
  host.setExchange(models.interactions.exchange());
  // Its engines play by the items' sound switches and levels, and by nothing once the models end.
  host.setItemSettings(models.itemSettings.hold());
  // Engine queues end while the application still exists, and a frame asked after starts none.
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [&host] { host.close(); });
}

void attachThreeStore(Switcher& sw, three::ThreeStoreLink& store, MarketRoute& market) {
  store.open = [s = QPointer<Switcher>(&sw), &market] {
    if (s) openThreeStore(*s, market);
  };
}

}  // namespace pellavo
