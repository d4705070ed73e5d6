#pragma once
// A colour look: a named grade with optional finishing layers. Looks come from
// kit packages; the kit look reader turns look documents into Look values and
// its library is the studio's LookSource, handed to whatever draws looks.
// Whoever draws a layer that carries a look finds it in that source with
// Look::find and draws it with Look::apply.

#include "platform/picture/Picture.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo {

class LookSource;

using LookRGB = std::array<float, 3>;

enum class LookCategory { cinema, stock, social, retro };

const std::vector<LookCategory>& allLookCategories();
QString lookCategoryRaw(LookCategory c);
QString lookCategoryLabel(LookCategory c);
// Exact raw value only ("Cinema" is nothing).
std::optional<LookCategory> lookCategoryFromRaw(const QString& raw);

struct Look {
  QString id;
  QString title;
  LookCategory category = LookCategory::cinema;
  QString note;
  // Display-referred sRGB in and out; called from any thread, only on the
  // lattice points of the colour cube, never per pixel.
  std::function<LookRGB(LookRGB)> grade;
  float grain = 0;
  float grainSize = 1;
  float vignette = 0;
  float halation = 0;
  float bloom = 0;
  LookRGB bloomTint{1, 1, 1};
  float skin = 0;
  float soften = 0;
  float weave = 0;
  float flicker = 0;
  float vhs = 0;

  // The official short ids older scenes and kit documents use, with the
  // Turkish titles of the looks the official packages provide.
  static const std::vector<std::pair<QString, QString>>& officialTitles();
  // "kit:" ids exactly; an official id finds the first look of `source` whose
  // id ends in "/" + the slug of its title. Case-sensitive.
  static std::optional<Look> find(const LookSource& source, const QString& id);
  // The look drawn over `image` at a strength and a moment (see LookRender.cpp).
  static Picture apply(const Picture& image, const Look& look, bool fast, double amount, double time);
};

// The installed looks in their order. The kit look library implements it
// with its own lock; the default has none.
class LookSource {
 public:
  virtual ~LookSource() = default;
  virtual std::vector<Look> items() const { return {}; }
  virtual std::optional<Look> item(const QString& /*id*/) const { return std::nullopt; }
};

// Tone functions the kit look reader builds grades from.
inline constexpr LookRGB kLumaWeights{0.2126f, 0.7152f, 0.0722f};
float lookLuma(const LookRGB& c);
LookRGB mixColor(const LookRGB& a, const LookRGB& b, float t);
float pivotCurve(float x, float p, float v);
LookRGB saturateColor(const LookRGB& c, float s);
LookRGB chromaOf(const LookRGB& c);
LookRGB densitySaturate(const LookRGB& c, float k);
LookRGB splitTone(const LookRGB& c, const LookRGB& shadows, const LookRGB& highlights, float v);
LookRGB shoulderCurve(const LookRGB& c, float p);
LookRGB liftBlacks(const LookRGB& c, float l);

}  // namespace pellavo
