// What a local tool sends the control API: one WebSocket message read as a
// request, before and after a hello, and the target of an action resolved by
// id or by name against a small catalogue.

#include "control/api/ControlServer.h"
#include "control/remote/RemoteServer.h"
#include "platform/keychain/Keychain.h"
#include "support/Defaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

using namespace pellavo;

namespace {

RemoteCatalog smallCatalog() {
  RemoteCatalog c;
  c.mac = QStringLiteral("host");
  RemoteCatalog::Group scenes{QStringLiteral("scene"), QStringLiteral("Sahneler"), QStringLiteral("s"), {}};
  scenes.items.push_back({{QStringLiteral("scene"), QStringLiteral("A-1"), std::nullopt}, QStringLiteral("İki"), {}, {}, {}, {}});
  scenes.items.push_back({{QStringLiteral("scene"), QStringLiteral("A-2"), std::nullopt}, QStringLiteral("iki"), {}, {}, {}, {}});
  RemoteCatalog::Group layers{QStringLiteral("layer"), QStringLiteral("Öğeler"), QStringLiteral("l"), {}};
  layers.items.push_back({{QStringLiteral("layer"), QStringLiteral("S/L"), std::nullopt}, QStringLiteral("Logo"), {}, {},
                          QStringLiteral("Bir"), {}});
  c.actions = {scenes, layers};
  c.dials.push_back({{QStringLiteral("volume"), QStringLiteral("mic")}, QStringLiteral("Mikrofon"), {}, {}});
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  static bool once = (keychainKeepInMemory(), true);
  (void)once;
  static Defaults defaults(QDir::temp().filePath(QStringLiteral("pellavo-fuzz-control.json")), {});
  static RemoteServer remote(nullptr, defaults);
  static ControlServer server(remote, defaults);
  static const RemoteCatalog catalog = smallCatalog();

  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // Without a socket nothing is sent; without a studio the ready peer's
  // request ends after its parsing, so the actions are called directly.
  auto fresh = std::make_shared<ControlServer::Peer>();
  server.handleMessage(bytes, fresh);
  auto ready = std::make_shared<ControlServer::Peer>();
  ready->ready = true;
  server.handleMessage(bytes, ready);

  const QJsonObject request = QJsonDocument::fromJson(bytes).object();
  (void)server.runAction(request);
  (void)server.applyDial(request);
  (void)server.applySetting(request);
  (void)server.hold(request, *ready);
  const auto target = ControlServer::textMember(request.value(QLatin1String("target")));
  for (const char* kind : {"scene", "layer", "mute", "moment"})
    (void)ControlServer::resolveIn(catalog, QString::fromLatin1(kind), target.value_or(QString::fromUtf8(bytes)));
  return 0;
}
