// Reading one grade step and turning it into a colour function. Arithmetic
// stays in float with the constants the built-in looks use, so a kit look and
// a built-in one agree to the last bit where they share a tone function.

#include "kits/looks/KitLook.h"
#include "kits/looks/KitLookStepKit.h"
#include "kits/validation/AssetNames.h"

#include <QFile>
#include <QJsonArray>

#include <cmath>

namespace pellavo {

using namespace lookstep;

LookRGB clampColor(const LookRGB& c) { return {clamp01f(c[0]), clamp01f(c[1]), clamp01f(c[2])}; }

namespace {

constexpr float kInvGamma = 0.45454544f;

const QStringList& opNames() { return KitLook::gradeOps(); }

// Falls back when the reader yields no value, so one bad field doesn't stop the others from being
// read; any error is left in the report.
float num(KitObject& o, const char* key, bool required, double min, double max, double fallback) {
  return float(o.number(QLatin1String(key), required, min, max).value_or(fallback));
}

// The step wrapper: the input limited to 0…1, the op, and its opacity and
// luma range when it has them.
class WrappedStep final : public ColorStep {
 public:
  // A luma band; feather is half the width of each soft edge and must be above 0, because apply
  // divides by it.
  struct Range {
    float low, high, feather;
  };
  WrappedStep(ColorStepRef op, float opacity, std::optional<Range> range)
      : op_(std::move(op)), opacity_(opacity), range_(range) {}

  LookRGB apply(const LookRGB& x) const override {
    const LookRGB xc = clampColor(x);
    // Without a range and at practically full opacity the mix would change nothing of note, so it
    // is skipped.
    if (!range_ && opacity_ >= 0.999f) return clampColor(op_->apply(xc));
    float lower = 1, upper = 1;
    if (range_) {
      const float y = lumaOf(xc);
      const float f = range_->feather;
      // An edge at 0 is left hard. Feathering it would give pure black only half the effect, since
      // (0 + f) / (2f) is 0.5.
      if (range_->low > 0.001f) lower = smoothf((y - (range_->low - f)) / (2 * f));
      // For midtones (0.25 to 0.75, feather 0.16) the weight is 0 at luma 0.09, a half at 0.25 and
      // full from 0.41 to 0.59, then falls the same way to 0 at 0.91.
      if (range_->high < 0.999f) upper = 1 - smoothf((y - (range_->high - f)) / (2 * f));
    }
    return mixColor(xc, clampColor(op_->apply(xc)), opacity_ * lower * upper);
  }

 private:
  ColorStepRef op_;
  float opacity_;
  std::optional<Range> range_;
};

// Runs the steps in list order, each on the result of the one before. Copies share the steps,
// which lets the object live in a std::function. An empty list only limits the colour to 0…1.
class ChainedGrade {
 public:
  explicit ChainedGrade(std::vector<ColorStepRef> steps) : steps_(std::move(steps)) {}
  LookRGB operator()(LookRGB c) const {
    for (const auto& s : steps_) c = s->apply(c);
    return clampColor(c);
  }

 private:
  std::vector<ColorStepRef> steps_;
};

// Applies the gain in approximately linear light: decode with power 2.2, multiply, encode again. A
// gain of 2 therefore scales the encoded value by about 1.37, taking 0.5 to about 0.685. Callers
// limit the input first, since a negative base with a fractional power is not a number.
LookRGB linearGain(const LookRGB& c, const LookRGB& gain) {
  LookRGB out;
  for (int i = 0; i < 3; ++i) out[i] = clamp01f(std::pow(std::pow(c[i], 2.2f) * gain[i], kInvGamma));
  return out;
}

// Reads the 3×3 matrix and on any problem reports one error for the whole field, sets failed and
// returns null.
ColorStepRef matrixStep(KitObject& o, bool& failed) {
  const auto value = o.value(QStringLiteral("rows"));
  std::array<LookRGB, 3> rows{};
  bool ok = value && value->isArray() && value->toArray().size() == 3;
  if (ok) {
    const QJsonArray outer = value->toArray();
    for (int r = 0; r < 3 && ok; ++r) {
      const QJsonArray row = outer[r].toArray();
      ok = outer[r].isArray() && row.size() == 3;
      for (int k = 0; k < 3 && ok; ++k) {
        const double v = row[k].toDouble();
        ok = row[k].isDouble() && std::isfinite(v) && std::abs(v) <= 3;
        rows[r][k] = float(v);
      }
    }
  }
  if (!ok) {
    KitObject::error(o.report(), o.childPath(QStringLiteral("rows")),
                     QStringLiteral("three rows of three numbers (-3…3): each row gives one output channel from input "
                                    "r, g, b; [[1,0,0],[0,1,0],[0,0,1]] changes nothing"));
    failed = true;
    return nullptr;
  }
  return makeStep([rows](const LookRGB& x) {
    LookRGB out;
    // The sum may leave 0…1, as factors may be negative or add up to more than 1; the wrapper
    // limits it.
    for (int r = 0; r < 3; ++r) out[r] = rows[r][0] * x[0] + rows[r][1] * x[1] + rows[r][2] * x[2];
    return out;
  });
}

// Takes the asset name through its checks in order: file name, lookup, reading, parsing. Each
// problem ends the step with its own message.
ColorStepRef lutStep(KitObject& o, const KitAssetLookup* resolve, KitLook::Parsed& parsed, bool& failed) {
  const auto name = o.text(QStringLiteral("asset"), true, std::nullopt, 64);
  // Failure is assumed from here on, so each early return counts as one; only the two exits that
  // return a function clear it.
  failed = true;
  if (!name) return nullptr;
  const QString path = o.childPath(QStringLiteral("asset"));
  if (!isLUTFileName(*name)) {
    KitObject::error(o.report(), path, QStringLiteral("the name of a .cube file added with add_asset, like \"film.cube\""));
    return nullptr;
  }
  // Recorded before the file is looked up, so the asset and the feature are listed even when the
  // cube can't be checked or read.
  parsed.assets.insert(*name);
  parsed.features.insert(QStringLiteral("lut"));
  const QString quoted = QLatin1Char('"') + *name + QLatin1Char('"');
  // Covers a null pointer as well as an empty function. The step then changes nothing and adds a
  // warning instead of an error, so the rest of the grade can still be checked.
  if (!resolve || !*resolve) {
    KitObject::warning(o.report(), path, QStringLiteral("cannot check that ") + quoted + QStringLiteral(" exists without a draft_id"));
    failed = false;
    return makeStep([](const LookRGB& x) { return x; });
  }
  const auto file = (*resolve)(*name);
  QByteArray bytes;
  bool readable = false;
  if (file) {
    QFile f(*file);
    if (f.open(QIODevice::ReadOnly)) {
      bytes = f.readAll();
      // Bytes that aren't valid UTF-8 are replaced when decoded and so don't survive the round
      // trip; such a file counts as unreadable.
      readable = f.error() == QFileDevice::NoError && QString::fromUtf8(bytes).toUtf8() == bytes;
    }
  }
  if (!readable) {
    KitObject::error(o.report(), path, quoted + QStringLiteral(" is not in this draft's assets. Add it with add_asset first."));
    return nullptr;
  }
  auto cube = KitLookCube::read(bytes);
  if (const auto* message = std::get_if<QString>(&cube)) {
    KitObject::error(o.report(), path, quoted + QStringLiteral(": ") + *message);
    return nullptr;
  }
  failed = false;
  // Shared, because copying the function would otherwise copy the data: at size 65 that is 65³ × 3
  // floats, about 3.3 MB.
  auto shared = std::make_shared<const KitLookCube>(std::move(std::get<KitLookCube>(cube)));
  return makeStep([shared](const LookRGB& x) { return shared->sample(clampColor(x)); });
}

// Reads the fields of one op and captures them in a colour function. A number out of range leaves
// its error in the report and the function is still built; failed is for steps that have no usable
// function.
ColorStepRef opStep(const QString& op, KitObject& o, const KitAssetLookup* resolve, KitLook::Parsed& parsed,
                    bool& failed) {
  if (op == "exposure") {
    // One stop doubles the linear light: stops 1 gives k = 2, stops −1 gives 0.5.
    const float k = std::pow(2.0f, num(o, "stops", true, -3, 3, 0));
    return makeStep([k](const LookRGB& x) { return linearGain(clampColor(x), {k, k, k}); });
  }
  if (op == "temperature") {
    const float w = 0.22f * num(o, "warm", false, -1, 1, 0);
    // A positive tint lowers green and so leans to magenta; a negative one raises it.
    const float t = 1 - 0.16f * num(o, "tint", false, -1, 1, 0);
    const LookRGB g{1 + w, t, 1 - w};
    // Dividing by the luma of the gains makes their weighted mean 1, so a grey changes colour but
    // keeps its linear luma unless a channel clips.
    const float sum = lumaOf(g);
    const LookRGB gain{g[0] / sum, g[1] / sum, g[2] / sum};
    return makeStep([gain](const LookRGB& x) { return linearGain(clampColor(x), gain); });
  }
  if (op == "contrast") {
    const float amount = num(o, "amount", true, 0.4, 2.5, 1);
    const float pivot = num(o, "pivot", false, 0.1, 0.9, 0.5);
    const bool luma = o.boolean(QStringLiteral("luma")).value_or(false);
    if (luma)
      return makeStep([amount, pivot](const LookRGB& x) {
        const float y = lumaOf(x);
        // Near-black is returned as it is, since the ratio below would divide by almost nothing.
        if (!(y > 0.0001f)) return x;
        const float k = pivotCurve(y, amount, pivot) / y;
        return LookRGB{x[0] * k, x[1] * k, x[2] * k};
      });
    return makeStep([amount, pivot](const LookRGB& x) {
      return LookRGB{pivotCurve(x[0], amount, pivot), pivotCurve(x[1], amount, pivot), pivotCurve(x[2], amount, pivot)};
    });
  }
  if (op == "cdl") {
    const LookRGB slope = KitLook::rgb(o, QStringLiteral("slope"), 0, 4, 1);
    const LookRGB offset = KitLook::rgb(o, QStringLiteral("offset"), -1, 1, 0);
    const LookRGB power = KitLook::rgb(o, QStringLiteral("power"), 0.2, 5, 1);
    const float sat = num(o, "saturation", false, 0, 3, 1);
    return makeStep([slope, offset, power, sat](const LookRGB& x) {
      LookRGB v;
      // The limit must come before the power, which has no real result for a negative base. With
      // slope 1.2, offset 0.1 and power 2, an input of 0.5 becomes 0.7 and then 0.49.
      for (int i = 0; i < 3; ++i) v[i] = std::pow(clamp01f(x[i] * slope[i] + offset[i]), power[i]);
      return saturateColor(v, sat);
    });
  }
  if (op == "wheels") {
    const LookRGB lift = KitLook::rgb(o, QStringLiteral("lift"), -0.5, 0.5, 0);
    const LookRGB gamma = KitLook::rgb(o, QStringLiteral("gamma"), 0.2, 5, 1);
    const LookRGB gain = KitLook::rgb(o, QStringLiteral("gain"), 0, 4, 1);
    return makeStep([lift, gamma, gain](const LookRGB& x) {
      LookRGB v;
      // Lift fades out towards white: with lift 0.1 and gain 1, inputs 0, 0.5 and 1 give 0.1, 0.55
      // and 1. The exponent is 1 / gamma, so a gamma above 1 brightens.
      for (int i = 0; i < 3; ++i) v[i] = std::pow(clamp01f(gain[i] * x[i] + lift[i] * (1 - x[i])), 1 / gamma[i]);
      return v;
    });
  }
  if (op == "curve") {
    auto step = KitLook::curveStep(o);
    // There is no neutral fallback for bad points, so a null step counts as failed.
    failed = !step;
    return step;
  }
  if (op == "saturation") {
    const float amount = num(o, "amount", true, 0, 3, 1);
    return makeStep([amount](const LookRGB& x) { return saturateColor(x, amount); });
  }
  if (op == "vibrance") {
    const float amount = num(o, "amount", true, -1, 2, 0);
    return makeStep([amount](const LookRGB& x) {
      const float hi = std::max({x[0], x[1], x[2]}), lo = std::min({x[0], x[1], x[2]});
      // The smaller the spread between channels, the stronger the change: with amount 1, a spread
      // of 0.2 gives a factor of 1.8, while a spread of 1 gives 1 and leaves the colour alone.
      return saturateColor(x, 1 + amount * (1 - (hi - lo)));
    });
  }
  if (op == "density") {
    const float amount = num(o, "amount", true, 0.5, 2, 1);
    return makeStep([amount](const LookRGB& x) { return densitySaturate(clampColor(x), amount); });
  }
  if (op == "tone") {
    const float amount = num(o, "amount", false, 0, 0.6, 0.2);
    const float pivot = num(o, "pivot", false, 0.2, 0.8, 0.5);
    const auto shadows = o.color(QStringLiteral("shadows"), false);
    const auto highlights = o.color(QStringLiteral("highlights"), false);
    if (!shadows && !highlights)
      KitObject::error(o.report(), o.childPath(QStringLiteral("shadows")),
                       QStringLiteral("give `shadows` and/or `highlights` as colors, like \"#2A5D8F\""));
    // A side that wasn't given becomes a zero tint.
    auto tint = [amount](const std::optional<RGBA>& c) {
      return c ? LookRGB{float(c->r) * amount, float(c->g) * amount, float(c->b) * amount} : LookRGB{0, 0, 0};
    };
    const LookRGB s = tint(shadows), h = tint(highlights);
    return makeStep([s, h, pivot](const LookRGB& x) { return splitTone(x, s, h, pivot); });
  }
  if (op == "hue") return KitLook::hueStep(o);
  if (op == "axis") return KitLook::axisStep(o);
  if (op == "shoulder") {
    const float amount = num(o, "amount", true, 0.5, 2, 1);
    return makeStep([amount](const LookRGB& x) { return shoulderCurve(clampColor(x), amount); });
  }
  if (op == "gamma") {
    const float amount = num(o, "amount", true, 0.3, 3, 1);
    // An amount above 1 darkens: 0.5 with amount 2 gives 0.25.
    return makeStep([amount](const LookRGB& x) {
      const LookRGB c = clampColor(x);
      return LookRGB{std::pow(c[0], amount), std::pow(c[1], amount), std::pow(c[2], amount)};
    });
  }
  if (op == "lift") {
    const float amount = num(o, "amount", true, 0, 0.5, 0);
    return makeStep([amount](const LookRGB& x) { return liftBlacks(x, amount); });
  }
  if (op == "mono") {
    const float amount = num(o, "amount", false, 0, 1, 1);
    LookRGB w = kLumaWeights;
    // Checked in the dict first, because rgb would answer a missing field with its fallback of 0
    // and the default luma weights would be lost.
    if (o.dict().contains(QStringLiteral("weights")) && !o.dict().value(QStringLiteral("weights")).isNull()) {
      // rgb returns a fallback after an error too, so a grown issue count is how a rejected value
      // is told from a real one.
      const size_t before = o.report().issues.size();
      const LookRGB read = KitLook::rgb(o, QStringLiteral("weights"), -2, 2, 0);
      if (o.report().issues.size() == before) {
        const float sum = read[0] + read[1] + read[2];
        // Scaled to a sum of 1 so that greys keep their level: [1, 1, 0] becomes [0.5, 0.5, 0].
        // Weights that nearly cancel out can't be scaled and are used as given.
        w = std::abs(sum) > 0.01f ? LookRGB{read[0] / sum, read[1] / sum, read[2] / sum} : read;
      }
    }
    return makeStep([amount, w](const LookRGB& x) {
      const float g = w[0] * x[0] + w[1] * x[1] + w[2] * x[2];
      return mixColor(x, {g, g, g}, amount);
    });
  }
  if (op == "matrix") return matrixStep(o, failed);
  // The op was checked against gradeOps, so what remains here is "lut". A name added to that list
  // needs its own branch above, or it would be read as a LUT step.
  return lutStep(o, resolve, parsed, failed);
}

}  // namespace

// Accepts a hex colour, one number for all channels, or three numbers. Numbers outside min…max are
// rejected, not limited; a string that isn't a colour falls through to the same error.
LookRGB KitLook::rgb(KitObject& object, const QString& key, double min, double max, double fallback) {
  const LookRGB fallbackRGB{float(fallback), float(fallback), float(fallback)};
  const auto value = object.value(key);
  if (!value) return fallbackRGB;
  if (value->isString())
    if (const auto c = parseHexColor(value->toString())) return {float(c->r), float(c->g), float(c->b)};
  auto within = [&](const QJsonValue& v) { return v.isDouble() && v.toDouble() >= min && v.toDouble() <= max; };
  if (within(*value)) {
    const float v = float(value->toDouble());
    return {v, v, v};
  }
  if (value->isArray()) {
    const QJsonArray a = value->toArray();
    if (a.size() == 3 && within(a[0]) && within(a[1]) && within(a[2]))
      return {float(a[0].toDouble()), float(a[1].toDouble()), float(a[2].toDouble())};
  }
  KitObject::error(object.report(), object.childPath(key),
                   QStringLiteral("one number or [r, g, b], each ") + kitNumberText(min) + QString::fromUtf8("…") +
                       kitNumberText(max));
  return fallbackRGB;
}

// Keeps reading after the op has failed, so one pass reports problems in opacity, range and
// feather as well. Returns null only for a missing or unknown op or one without a usable function;
// other errors are found in the report alone.
ColorStepRef KitLook::step(KitObject& object, const KitAssetLookup* resolve, Parsed& parsed) {
  const auto op = object.text(QStringLiteral("op"), true, opNames(), 500);
  if (!op) return nullptr;
  bool failed = false;
  ColorStepRef function = opStep(*op, object, resolve, parsed, failed);

  const float opacity = num(object, "opacity", false, 0, 1, 1);
  std::optional<WrappedStep::Range> range;
  if (const auto value = object.value(QStringLiteral("range"))) {
    std::optional<WrappedStep::Range> given;
    if (value->isString()) {
      const QString name = value->toString();
      if (name == "shadows") given = WrappedStep::Range{0, 0.33f, 0.16f};
      if (name == "midtones") given = WrappedStep::Range{0.25f, 0.75f, 0.16f};
      if (name == "highlights") given = WrappedStep::Range{0.66f, 1, 0.16f};
    } else if (value->isArray()) {
      const QJsonArray a = value->toArray();
      if (a.size() == 2 && a[0].isDouble() && a[1].isDouble()) {
        const double low = a[0].toDouble(), high = a[1].toDouble();
        if (low >= 0 && high <= 1 && high > low) given = WrappedStep::Range{float(low), float(high), 0.1f};
      }
    }
    // Read even when the range itself is bad, so its own errors show up in the same pass. When
    // given, it replaces the default of the preset or pair.
    const auto feather = object.number(QStringLiteral("feather"), false, 0.01, 0.5);
    if (given) {
      if (feather) given->feather = float(*feather);
      range = given;
    } else {
      KitObject::error(object.report(), object.childPath(QStringLiteral("range")),
                       QString::fromUtf8("\"shadows\", \"midtones\", \"highlights\" or a luma range [low, high] within 0…1"));
    }
  } else if (object.value(QStringLiteral("feather"))) {
    KitObject::error(object.report(), object.childPath(QStringLiteral("feather")), QStringLiteral("only together with `range`"));
  }
  // Has to follow every read above, since the fields a step may have depend on the op and are
  // known only once they have been read.
  object.rejectUnknownFields();
  if (failed || !function) return nullptr;
  return std::make_shared<WrappedStep>(std::move(function), opacity, range);
}

std::function<LookRGB(LookRGB)> KitLook::chain(std::vector<ColorStepRef> steps) {
  return ChainedGrade(std::move(steps));
}

const QStringList& KitLook::gradeOps() {
  static const QStringList names{"exposure", "temperature", "contrast", "cdl",      "wheels", "curve",
                                 "saturation", "vibrance",  "density",  "tone",     "hue",    "axis",
                                 "shoulder", "gamma",       "lift",     "mono",     "matrix", "lut"};
  return names;
}

}  // namespace pellavo
