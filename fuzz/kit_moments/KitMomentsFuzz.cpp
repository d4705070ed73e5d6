// Moment documents come from packages and from the outside agent. Read
// without a draft, every section runs (tracks, caption style, sprites,
// emitters, shader, sound, voice, settings, the flash rule) and must end
// with findings, never a crash; no file is opened. The moment that comes out
// must give finite poses and draw its overlay at any time.

#include "kits/moments/Moment.h"
#include "support/JsonFile.h"

#include <QGuiApplication>

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  auto json = pellavo::decodeJson(bytes);
  if (!json) return 0;
  pellavo::KitReport report;
  const auto result = pellavo::parseMomentKit(*json, QStringLiteral("kit:fuzz/m"), nullptr, report);
  (void)report.summary();
  if (!result) {
    if (json->isObject()) std::abort();
    return 0;
  }
  const pellavo::Moment& m = result->moment;
  for (double t : {0.0, 0.5, double(m.duration), 61.0}) {
    const auto pose = m.pose(t);
    if (!std::isfinite(pose.zoom) || !std::isfinite(pose.stampAlpha)) std::abort();
    if (m.overlay) (void)m.overlay->render(pellavo::Picture(), nullptr, pellavo::RectF(0, 0, 64, 36), t, 1);
  }
  return 0;
}
