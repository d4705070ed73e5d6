#pragma once
// Look kit documents: the JSON object of type "look" that a package keeps in
// its looks folder becomes a Look whose grade chains the document's colour
// steps (exposure, white balance, curves, qualifiers, a .cube LUT …) and
// whose spatial layers are its strengths. Every problem is a finding in the
// caller's KitReport; a parsed look is measured on fixed test colours and the
// measurements come back as facts for the author.

#include "kits/looks/KitLookCube.h"
#include "kits/validation/KitReport.h"
#include "vision/looks/Look.h"

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace pellavo {

class Picture;
class PictureRenderer;

// An asset name to the path of its file in the package or draft, or none.
using KitAssetLookup = std::function<std::optional<QString>(const QString& name)>;

// One grade step: a pure colour function, fixed when the step was read.
// Called from any thread; allocates nothing.
class ColorStep {
 public:
  virtual ~ColorStep() = default;
  virtual LookRGB apply(const LookRGB& x) const = 0;
};
using ColorStepRef = std::shared_ptr<const ColorStep>;

struct KitLook {
  static constexpr qsizetype kMaxGradeSteps = 24;
  // The operations a grade step may name ("op").
  static const QStringList& gradeOps();

  struct Parsed {
    Look look;
    std::set<QString> assets;    // LUT file names
    std::set<QString> features;  // "look", and "lut" when a step names a LUT
    QString facts;
  };

  // Nothing for a document with errors (earlier findings in `report` count too).
  static std::optional<Parsed> parse(const QJsonValue& json, const QString& id, const KitAssetLookup* resolve,
                                     KitReport& report);

  // One element of "grade"; null when the step failed.
  static ColorStepRef step(KitObject& object, const KitAssetLookup* resolve, Parsed& parsed);
  // "one number or [r, g, b]"; a hex colour text is taken as it is.
  static LookRGB rgb(KitObject& object, const QString& key, double min, double max, double fallback);
  // The steps in order, then the final clamp.
  static std::function<LookRGB(LookRGB)> chain(std::vector<ColorStepRef> steps);

  // Curves and vectorscope qualifiers.
  using CurveTable = std::array<float, 256>;
  static CurveTable curveTable(const std::vector<std::array<double, 2>>& points);
  static float curveValue(const CurveTable& table, float v);
  // Radians; "color" names or "angle" degrees.
  static float hueAngle(KitObject& object, bool angleRequired);
  static const std::vector<std::pair<QString, float>>& hueNames();  // degrees
  static ColorStepRef curveStep(KitObject& object);
  static ColorStepRef hueStep(KitObject& object);
  static ColorStepRef axisStep(KitObject& object);

  // The facts text; warnings (and the not-a-number error) go to `report` at "grade".
  static QString measure(const Look& look, bool hasSteps, KitReport& report);
  static QStringList rampText(const std::vector<float>& inputs, const std::vector<float>& outputs);
  // Milliseconds the look adds to a 1920 × 1080 frame; never negative.
  static double frameCost(const Look& look, const Picture& picture, const PictureRenderer& renderer);
};

// clamp01 of the grade steps: each component limited to 0…1, not-a-number 0.
LookRGB clampColor(const LookRGB& c);

}  // namespace pellavo
