/*
 * Packs calls on an RTMP server into the bundle of callbacks that the driver takes as its ingest.
 */
#include "app/actioncams/IngestLink.h"

#include "output/rtmp/ingest/RTMPServer.h"

namespace pellavo {

// The callbacks hold `server` by reference, so it must outlive the returned bundle and every copy
// of it.
DJIDriver::Ingest ingestOf(RTMPServer& server, std::function<std::optional<QString>()> localAddress) {
  DJIDriver::Ingest ingest;
  ingest.streamKey = [](const QString& name) { return RTMPServer::streamKey(name); };
  ingest.registerSink = [&server](const QString& key, DJIDriver::Ingest::Sink sink) { server.registerSink(key, std::move(sink)); };
  ingest.removeKey = [&server](const QString& key) { server.removeKey(key); };
  ingest.start = [&server] { server.start(); };
  ingest.port = [&server] { return server.port(); };
  ingest.localAddress = localAddress ? std::move(localAddress) : [] { return RTMPServer::localAddress(); };
  return ingest;
}

}  // namespace pellavo
