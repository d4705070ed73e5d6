// Scene files, takes, the layer clipboard and kit packages all come through
// the scene reader. Whatever it accepts must write, read back equal, and write
// again to the same bytes.

#include "engine/model/SceneJson.h"
#include "support/JsonFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

namespace {

template <class T>
void roundTrip(const QJsonValue& json) {
  auto value = pellavo::fromJson<T>(json);
  if (!value) return;
  const QJsonObject written = pellavo::toJson(*value);
  auto bytes = pellavo::encodeJson(written, false);
  if (!bytes) return;  // a number the parser took as infinite: refused, never written
  auto reread = pellavo::decodeJson(*bytes);
  if (!reread) std::abort();
  auto again = pellavo::fromJson<T>(*reread);
  if (!again || !(*again == *value)) std::abort();
  if (pellavo::encodeJson(pellavo::toJson(*again), false).value() != *bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  auto json = pellavo::decodeJson(bytes);
  if (!json) return 0;

  if (auto scenes = pellavo::decodeScenes(bytes)) {
    auto written = pellavo::encodeScenes(*scenes);
    if (written) {
      auto reread = pellavo::decodeScenes(*written);
      if (!reread || !(*reread == *scenes)) std::abort();
      if (pellavo::encodeScenes(*reread).value() != *written) std::abort();
    }
  }
  // The same bytes as one scene, one layer and one layer kind, as other stores embed them.
  const QJsonValue first = json->isArray() && !json->toArray().isEmpty() ? json->toArray().first() : *json;
  roundTrip<pellavo::StudioScene>(first);
  roundTrip<pellavo::Layer>(first);
  roundTrip<pellavo::LayerKind>(first);
  roundTrip<pellavo::Background>(first);
  return 0;
}
