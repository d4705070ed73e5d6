#include "app/wiring/CamerasWiring.h"

#include "app/content/CamerasPage.h"
#include "sources/cameras/page/CameraCard.h"
#include "net/address/LocalAddress.h"
#include "output/rtmp/ingest/RTMPServer.h"

namespace pellavo {

void wireCamerasPage(SectionPages& pages, CameraFormatNotices& formatNotices, Defaults& defaults) {
  CameraPageServices hooks;
  hooks.defaults = &defaults;
  hooks.formatNotices = &formatNotices;
  hooks.localAddress = [] { return net::localAddress(); };
  hooks.streamKey = [](const QString& name) { return RTMPServer::streamKey(name); };
  registerCamerasPage(pages, std::move(hooks));
}

}  // namespace pellavo
