#include "app/wiring/CamerasWiring.h"

#include "net/address/LocalAddress.h"
#include "output/rtmp/ingest/RTMPServer.h"

namespace pellavo {

CameraPageServices studioCameraPageHooks() {
  CameraPageServices hooks;
  hooks.localAddress = [] { return net::localAddress(); };
  hooks.streamKey = [](const QString& name) { return RTMPServer::streamKey(name); };
  return hooks;
}

}  // namespace pellavo
