// Plain texts dropped on the editor may come from any program. The effects
// catalogue turns one back into a tile only when the text is exactly that
// tile's own drag text.

#include "editor/panels/EditorEffects.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static pellavo::EditorKitItems items = [] {
    pellavo::EditorKitItems kits;
    kits.looks = [] { return std::vector<pellavo::EditorKitItem>{{"kit:k1/warm", "Sıcak", {}, 0, {}}}; };
    kits.moments = [] { return std::vector<pellavo::EditorKitItem>{{"kit:k1/zoom:x", "Yakın", "bolt", 0, {}}}; };
    kits.transitions = [] { return std::vector<pellavo::EditorKitItem>{{"a", "A", {}, 0, 1.0}}; };
    return kits;
  }();
  static pellavo::EditorEffects fx(items);
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  const auto tile = fx.tileForPayload(text);
  if (tile && tile->payload() != text) std::abort();
  return 0;
}
