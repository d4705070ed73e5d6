#pragma once
// The prepared inputs of a kit shader that draws one line of text: a glyph
// atlas with one cell per character, its blurred copy, the per-character
// layout strip and two vectors of counts and cell geometry. Results are kept
// in a small process-wide cache, so an unchanged text costs one lookup.

#include "platform/picture/Picture.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace pellavo {

class KitTextAtlas {
 public:
  struct Request {
    QString text;
    QString font;
    double size = 0.06;  // capital height as a fraction of the frame height
    bool operator==(const Request&) const = default;
  };

  struct Atlas {
    Picture glyphs;  // white characters on transparent, one per cell
    Picture soft;    // the same blurred, same extent
    // Per character x = centre on the natural line, y = advance (both in
    // capital heights), z = 0, w = 1; kept as floats, which pictures cannot hold.
    std::vector<float> layout;
    std::array<float, 4> info{0, 1, 0, 0};  // n, columns, capital height C, line width in C
    std::array<float, 4> more{0, 0, 0, 0};  // size fraction, cell width, cell height, capital top
    int count() const { return static_cast<int>(info[0]); }
  };

  static constexpr int kMaxCharacters = 32;
  static constexpr int kMaxColumns = 8;
  static constexpr int kCacheLimit = 8;  // emptied when a ninth would be added beyond this
  static constexpr const char* kDefaultFont = "AvenirNext-Bold";

  static Atlas make(const std::optional<Request>& request, double frameHeight);
  static Atlas build(const QStringList& characters, const QString& font, int capHeight, double fraction);

  // Entries in the cache now (for tests and diagnostics).
  static int cacheSize();
  static void clearCache();
};

}  // namespace pellavo
