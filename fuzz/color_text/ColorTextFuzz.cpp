// Colour texts typed into the colour panel or read back from the recent-colour
// setting, and JSON walked for the scene's colours: a parsed colour has
// channels in 0...1 and writes back to the same bytes; the walk keeps only
// visible colours.

#include "studio/widgets/color/ColorShelves.h"
#include "studio/widgets/color/ColorValues.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (const auto color = pellavo::fromHex(QString::fromUtf8(bytes))) {
    for (const double c : {color->r, color->g, color->b, color->a})
      if (!(c >= 0 && c <= 1)) std::abort();
    const auto back = pellavo::fromHex(pellavo::hex8(*color));
    if (!back || !pellavo::byteEqual(*back, *color)) std::abort();
  }
  const QJsonDocument json = QJsonDocument::fromJson(bytes);
  QHash<QString, pellavo::ColorTally> tally;
  int order = 0;
  pellavo::walkColors(json.isArray() ? QJsonValue(json.array()) : QJsonValue(json.object()), tally, order);
  if (order != tally.size()) std::abort();
  for (const auto& entry : tally)
    if (!(entry.color.a > 0.004) || entry.count < 1) std::abort();
  return 0;
}
