// Take folders come from anywhere: their manifest, their log lines and the
// frame scanner all read outside bytes. A scanned frame line must agree with
// the full decoder, and a decoded line or manifest must write and read back
// equal.

#include "output/takes/Take.h"
#include "output/takes/TakeFormat.h"
#include "output/takes/TakeReader.h"
#include "support/JsonFile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pellavo;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto stamp = TakeReader::quickFrameLine(text);
  const QByteArray bytes(text.data(), static_cast<qsizetype>(size));
  auto json = decodeJson(bytes);
  if (!json) return 0;

  if (auto line = TakeFormat::Line::fromJson(*json)) {
    if (auto hand = Take::writeFrameLine(*line)) {
      auto reread = decodeJson(*hand);
      if (!reread) std::abort();
      auto again = TakeFormat::Line::fromJson(*reread);
      if (!again || !(*again == *line)) std::abort();
      // The scanner must find what the writer wrote.
      if (line->t && line->s && std::fabs(double(*line->s)) < 1e9) {
        const auto scanned = TakeReader::quickFrameLine(std::string_view(hand->constData(), size_t(hand->size())));
        if (!scanned || scanned->t != *line->t || scanned->s != *line->s) std::abort();
      }
    }
    if (auto general = TakeFormat::encodeLine(*line)) {
      auto reread = decodeJson(*general);
      if (!reread || !TakeFormat::Line::fromJson(*reread)) std::abort();
    }
  }
  (void)stamp;

  if (auto manifest = TakeFormat::Manifest::fromJson(*json); manifest.ok()) {
    auto written = encodeJson(manifest->toJson());
    if (!written) return 0;
    auto back = TakeFormat::Manifest::fromJson(*decodeJson(*written));
    if (!back.ok() || !(*back == *manifest)) std::abort();
    for (const auto& source : manifest->sources)
      for (const auto& segment : source.segments)
        if (auto path = TakeFormat::sourceFilePath(QStringLiteral("/t"), segment.file))
          if (!path->startsWith(QStringLiteral("/t/sources/"))) std::abort();
  }
  return 0;
}
