/*
 * Starts an RTMP server on a port the system picks and returns it once port() is no longer 0.
 */
#include "output/rtmp/testing/IngestServer.h"

#include "test/support/WaitUntil.h"

namespace pellavo::testing {

std::unique_ptr<RTMPServer> startIngestServer() {
  auto server = std::make_unique<RTMPServer>(RTMPServer::Options{0, "127.0.0.1"});
  server->start();
  if (!pellavo::test::waitUntil([&] { return server->port() != 0; }, 5)) return nullptr;
  return server;
}

}  // namespace pellavo::testing
