#include "app/StudioThree.h"

#include "chat/interactions/InteractionCenter.h"
#include "chat/three/ThreeHost.h"
#include "studio/renderer/Neighbours.h"
#include "support/CommandLine.h"

#include <QCoreApplication>

namespace pellavo {

void installThreeHost(const CommandLine& commandLine) {
  three::ThreeHost& host = three::ThreeHost::shared();
  three::ThreeHost::stills() = commandLine.has(QStringLiteral("--mcp")) || commandLine.has(QStringLiteral("--kitrender"));
  // The host lives for the process; the services only borrow it.
  RendererServices::shared().three = std::shared_ptr<ThreeFrameSource>(&host, [](ThreeFrameSource*) {});
  auto& links = interaction::InteractionCenter::shared().links();
  links.threeRunning = [&host] { return host.hasSlots(); };
  links.threeReceive = [&host](const interaction::ViewerEvent& event) { host.deliver(event); };
  // Engine queues end while the application still exists.
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [&host] { host.stopAll(); });
}

}  // namespace pellavo
