#include "app/wiring/CamerasWiring.h"

#include "net/address/LocalAddress.h"
#include "output/rtmp/ingest/RTMPServer.h"

namespace pellavo {

CameraPageHooks studioCameraPageHooks() {
  CameraPageHooks hooks;
  hooks.localAddress = [] { return net::localAddress(); };
  hooks.streamKey = [](const QString& name) { return RTMPServer::streamKey(name); };
  return hooks;
}

}  // namespace pellavo
