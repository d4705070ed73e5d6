// Scene documents come from packages and from the outside agent. Every reader
// of the scene check runs over them (layers of every type, widgets,
// backgrounds, data sources, motions, styles, data tokens, the portrait
// derivation) and must end with findings, never a crash. Without a draft no
// file is opened; no shader is compiled and nothing is published.

#include "kits/scenes/KitScene.h"
#include "support/JsonFile.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Text fitting measures with Qt's fonts, which need an application object.
  static QGuiApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_kit_scene";
    static char* argv[] = {name, nullptr};
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  auto json = pellavo::decodeJson(bytes);
  if (!json) return 0;
  pellavo::KitBinding binding;
  binding.camera = [](int slot) { return QStringLiteral("cam-%1").arg(slot); };
  binding.screen = [](int slot) { return QStringLiteral("screen:%1").arg(slot); };
  auto report = std::make_shared<pellavo::KitReport>();
  const auto result = pellavo::KitSceneResult::parse(*json, binding, report);
  // Only a document that is not an object gives no scene, and then exactly one error.
  if (!result && (json->isObject() || report->errors().size() != 1)) std::abort();
  if (result && result->scene.layers.size() > 60) std::abort();
  return 0;
}
