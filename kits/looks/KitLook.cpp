/*
 * Turns a look document into a `Look` and describes in numbers what its grade does to fixed test
 * colours. `parse` reads the head, the grade steps and the spatial strengths, and stops there if
 * the report holds errors. Otherwise it chains the steps into one function, which `measure`
 * samples for warnings and for the facts text. The same report passes through all of this, so
 * findings add up in it. `frameCost` stands apart and times real renders with and without the
 * look.
 */
#include "kits/looks/KitLook.h"

#include "kits/looks/KitLookStepKit.h"
#include "kits/validation/KitDocumentHead.h"
#include "platform/MediaClock.h"
#include "platform/picture/PictureRenderer.h"

#include <QJsonObject>

#include <cmath>

namespace pellavo {

using namespace lookstep;

// Only a document that can't be opened ends the parse early. Later problems are collected in
// `report` up to the validity check, so the author sees them together.
std::optional<KitLook::Parsed> KitLook::parse(const QJsonValue& json, const QString& id, const KitAssetLookup* resolve,
                                              KitReport& report) {
  // A KitObject shares its report; this one borrows the caller's for the parse.
  auto opened = openKitDocument(json, {"look", "the look", 24, 140},
                                std::shared_ptr<KitReport>(std::shared_ptr<KitReport>(), &report));
  if (!opened) return std::nullopt;
  KitObject& root = opened->doc;
  const QString& title = opened->head.title;
  const QString& note = opened->head.note;
  const QString category =
      root.text(QStringLiteral("category"), false, QStringList{"cinema", "stock", "social", "retro"}, 500)
          .value_or(QStringLiteral("cinema"));

  Parsed parsed;
  parsed.features.insert(QStringLiteral("look"));
  std::vector<ColorStepRef> steps;
  // A failed step comes back null and is left out, while the elements after it are still read. The
  // chain therefore never holds a null step.
  if (auto grade = root.objects(QStringLiteral("grade"), false, kMaxGradeSteps))
    for (KitObject& element : *grade)
      if (auto step = KitLook::step(element, resolve, parsed)) steps.push_back(std::move(step));

  Look& look = parsed.look;
  // Reads one strength from 0 to `max`, except that `grainSize` starts at 0.5. `fallback` stands
  // in when no number comes back.
  auto strength = [&](const char* key, double max, double fallback) {
    return float(root.number(QLatin1String(key), false, key == QLatin1String("grainSize") ? 0.5 : 0, max).value_or(fallback));
  };
  look.grain = strength("grain", 0.06, 0);
  look.grainSize = strength("grainSize", 3, 1);
  look.vignette = strength("vignette", 1, 0);
  look.halation = strength("halation", 1, 0);
  look.bloom = strength("bloom", 1, 0);
  if (const auto tint = root.color(QStringLiteral("bloomTint"), false))
    look.bloomTint = {float(tint->r), float(tint->g), float(tint->b)};
  look.skin = strength("skin", 1, 0);
  look.soften = strength("soften", 1, 0);
  look.weave = strength("weave", 1, 0);
  look.flicker = strength("flicker", 0.1, 0);
  look.vhs = strength("vhs", 1, 0);
  root.rejectUnknownFields();

  // `grainSize` and `bloomTint` don't count, since they only shape another layer. A document with
  // just `grainSize` 2 gets the error below.
  const bool spatial = look.grain > 0 || look.vignette > 0 || look.halation > 0 || look.bloom > 0 || look.skin > 0 ||
                       look.soften > 0 || look.weave > 0 || look.flicker > 0 || look.vhs > 0;
  if (steps.empty() && !spatial)
    KitObject::error(report, QString(),
                     QString::fromUtf8("the look does nothing: give it a `grade` (steps or a .cube LUT) or spatial layers "
                                       "(grain, bloom, vignette…)"));
  // The field accepts up to 0.06, so values between 0.035 and 0.06 pass with this warning.
  if (look.grain > 0.035f)
    KitObject::warning(report, QStringLiteral("grain"),
                       QString::fromUtf8("above 0.035 the grain reads as TV static on a webcam picture; fine film grain is "
                                         "0.012…0.02, coarse 0.03"));
  if (look.grainSize != 1 && look.grain == 0)
    KitObject::warning(report, QStringLiteral("grainSize"), QStringLiteral("has no effect without `grain`"));
  if (!report.isValid()) return std::nullopt;

  look.id = id;
  look.title = title;
  look.category = lookCategoryFromRaw(category).value_or(LookCategory::cinema);
  look.note = note;
  // Taken before the move below, which hands the steps over to `chain`.
  const bool hasSteps = !steps.empty();
  look.grade = chain(std::move(steps));
  parsed.facts = measure(look, hasSteps, report);
  return parsed;
}

namespace {

// Distance from the neutral centre of the vectorscope; it grows with saturation and is 0 when both
// colour differences are 0.
float chroma(const LookRGB& c) {
  const Scope s = toScope(c);
  return std::sqrt(s.cb * s.cb + s.cr * s.cr);
}

// Angle on the vectorscope in radians, from -π to π. Near gray it says nothing useful, so callers
// check `chroma` before relying on it.
float hueOf(const LookRGB& c) {
  const Scope s = toScope(c);
  return std::atan2(s.cr, s.cb);
}

QString f2(double v) { return QString::asprintf("%.2f", v); }
// Rounds to whole degrees and keeps the plus sign: 12.4 becomes "+12°".
QString signedDegrees(double v) { return QString::asprintf("%+.0f", v) + QString::fromUtf8("°"); }

}  // namespace

// Stops at the shorter list. An input of 0.1 with an output of 0.05 gives "0.10 → 0.05".
QStringList KitLook::rampText(const std::vector<float>& inputs, const std::vector<float>& outputs) {
  QStringList out;
  for (size_t i = 0; i < std::min(inputs.size(), outputs.size()); ++i)
    out << f2(inputs[i]) + QString::fromUtf8(" → ") + f2(outputs[i]);
  return out;
}

QString KitLook::measure(const Look& look, bool hasSteps, KitReport& report) {
  if (!hasSteps) return QStringLiteral("No color grade: the picture's colors are unchanged; only the spatial layers apply.");
  const QString path = QStringLiteral("grade");
  // Nine levels per channel, 0 to 1 in steps of 0.125, make 729 colours. This has to come before
  // the measurements, because comparisons with not-a-number are false and the warnings below would
  // stay silent. The first bad colour ends the measuring, so there is one error and not hundreds.
  for (int r = 0; r <= 8; ++r)
    for (int g = 0; g <= 8; ++g)
      for (int b = 0; b <= 8; ++b) {
        const LookRGB out = look.grade({r * 0.125f, g * 0.125f, b * 0.125f});
        if (!std::isfinite(out[0]) || !std::isfinite(out[1]) || !std::isfinite(out[2])) {
          KitObject::error(report, path, QStringLiteral("some colors come out as not-a-number; check powers and matrix rows"));
          return QString();
        }
      }
  // The checks below pick entries by position: 2 is 10% gray, 5 is 50% and 7 is 90%. Inserting or
  // removing an input shifts them.
  const std::vector<float> rampIn{0, 0.05f, 0.1f, 0.18f, 0.35f, 0.5f, 0.7f, 0.9f, 1};
  std::vector<float> rampOut;
  for (float v : rampIn) rampOut.push_back(lookLuma(look.grade({v, v, v})));

  // Compares with the highest output so far and not with the previous one, so a slow descent is
  // found too: 0.50, 0.49, 0.475 triggers at the third value, although no single step falls by
  // 0.02. The start at -1 lets the first gray pass.
  float highest = -1;
  bool solarized = false;
  for (int k = 0; k <= 32; ++k) {
    const float v = float(k) / 32;
    const float y = lookLuma(look.grade({v, v, v}));
    if (y < highest - 0.02f) solarized = true;
    highest = std::max(highest, y);
  }
  if (solarized)
    KitObject::warning(report, path,
                       QStringLiteral("the gray ramp is not monotonic: somewhere a brighter input comes out darker "
                                      "(solarized). If that is not the idea, check curves and LUT"));
  if (rampOut[2] < 0.02f)
    KitObject::warning(report, path,
                       QStringLiteral("shadows are crushed: 10% gray comes out at ") + f2(rampOut[2]) +
                           QStringLiteral(". Dark hair, clothes and rooms turn into flat black on a webcam; raise the "
                                          "bottom of the curve or add lift"));
  if (rampOut[7] > 0.985f)
    KitObject::warning(report, path,
                       QStringLiteral("highlights are clipped: 90% gray comes out at ") + f2(rampOut[7]) +
                           QStringLiteral(". Foreheads and windows blow out to flat white; add a shoulder or lower the gain"));
  // Outside these limits a comparison with 0.5 is enough to choose the word: 0.24 reads "darker",
  // 0.80 "brighter".
  if (rampOut[5] < 0.25f || rampOut[5] > 0.78f)
    KitObject::warning(report, path,
                       QStringLiteral("middle gray moves from 0.50 to ") + f2(rampOut[5]) +
                           QStringLiteral(": the whole picture gets much ") +
                           (rampOut[5] < 0.5f ? QStringLiteral("darker") : QStringLiteral("brighter")) +
                           QStringLiteral(". A look should change character, not exposure; cameras differ and the user "
                                          "has no exposure control here"));
  // The input is neutral, so whatever chroma comes out was added by the grade.
  const float cast = chroma(look.grade({0.5f, 0.5f, 0.5f}));

  struct Named {
    const char* name;
    LookRGB colour;
  };
  const Named skins[] = {{"light skin", {0.86f, 0.68f, 0.58f}},
                         {"medium skin", {0.76f, 0.55f, 0.42f}},
                         {"deep skin", {0.42f, 0.27f, 0.20f}}};
  QStringList skinLines;
  // Stays true only if all three skins come out practically gray.
  bool monochrome = true;
  for (const Named& skin : skins) {
    const QString name = QLatin1String(skin.name);
    const LookRGB out = look.grade(skin.colour);
    const float yi = lookLuma(skin.colour), yo = lookLuma(out);
    const float ci = chroma(skin.colour), co = chroma(out);
    // Each hue lies within ±180°, so the raw difference can reach ±360° and one correction folds
    // it back. From 170° to -175° the raw value is -345°, which becomes +15°.
    float dh = (hueOf(out) - hueOf(skin.colour)) * 180 / kPi;
    if (dh > 180) dh -= 360;
    if (dh < -180) dh += 360;
    const float ratio = co / std::max(ci, 0.001f);
    // Below this chroma the hue angle is mostly noise. The line then says "gray", and the hue and
    // saturation warnings are skipped.
    const bool coloured = co > 0.012f;
    monochrome = monochrome && !coloured;
    skinLines << name + QStringLiteral(": hue ") + (coloured ? signedDegrees(dh) : QStringLiteral("gray")) +
                     QString::fromUtf8(", saturation ×") + f2(ratio) + QStringLiteral(", brightness ") + f2(yi) +
                     QString::fromUtf8(" → ") + f2(yo);
    if (coloured && std::abs(dh) > 20)
      KitObject::warning(report, path,
                         name + QStringLiteral(" shifts ") + signedDegrees(dh) + QStringLiteral(" on the vectorscope (") +
                             (dh > 0 ? QStringLiteral("toward yellow-green") : QStringLiteral("toward red-magenta")) +
                             QString::fromUtf8("): faces look ill. Keep skin within about ±12° of its line (124°), or "
                                               "exclude it: narrow the hue step, or grade with `range`"));
    if (coloured && ratio > 1.7f)
      KitObject::warning(report, path,
                         name + QStringLiteral(" becomes ") + f2(co / ci) +
                             QString::fromUtf8("× as saturated: faces look sunburnt. Use `vibrance` or `density` "
                                               "instead of `saturation`, or pull the skin hue back with a `hue` step"));
    // Warns when less than 55% of the brightness is left: a skin at 0.60 has to come out below
    // 0.33.
    if (yi * 0.55f > yo)
      KitObject::warning(report, path,
                         name + QStringLiteral(" loses almost half its brightness (") + f2(yi) + QString::fromUtf8(" → ") +
                             f2(yo) + QStringLiteral("): the face goes muddy"));
  }
  // No channel is at 0 or 1, which leaves room for a saturation gain to show. A chroma going from
  // 0.20 to 0.30 prints as ×1.50.
  const Named primaries[] = {{"red", {0.75f, 0.2f, 0.2f}}, {"green", {0.2f, 0.65f, 0.25f}}, {"blue", {0.2f, 0.3f, 0.75f}}};
  QStringList primaryTexts;
  for (const Named& p : primaries)
    primaryTexts << QLatin1String(p.name) + QString::fromUtf8(" ×") +
                        f2(chroma(look.grade(p.colour)) / std::max(chroma(p.colour), 0.001f));

  return QStringLiteral("Measured grade (full strength). Gray ramp in → out: ") + rampText(rampIn, rampOut).join(", ") +
         QStringLiteral(".\nNeutral gray picks up a color cast of ") + f2(cast) +
         QStringLiteral(" (0 = none, 0.03 = clearly tinted)") +
         (monochrome ? QStringLiteral("; the look is monochrome") : QString()) + QStringLiteral(".\n") +
         skinLines.join(QString::fromUtf8(" · ")) + QStringLiteral(".\nSaturation of primaries: ") +
         primaryTexts.join(", ") + QLatin1Char('.');
}

// The cost is the difference between two timings of the same crop, one plain and one with the
// look. Without a target buffer the result is 0, which can't be told apart from a look that costs
// nothing.
double KitLook::frameCost(const Look& look, const Picture& picture, const PictureRenderer& renderer) {
  const RectF frame(0, 0, 1920, 1080);
  const Picture cropped = picture.cropped(frame);
  auto target = PixelBuffer::make(1920, 1080, PixelFormat::bgra);
  if (!target) return 0;
  auto best = [&](const Picture& drawn) {
    // Renders four times, ignores the first run as warm-up and keeps the shortest of the rest, so
    // a single interruption doesn't count. Times of 9, 4.1, 4.0 and 6 give 4.0.
    double shortest = 1e9;
    for (int k = 0; k < 4; ++k) {
      const double start = MediaClock::now();
      renderer.render(drawn, *target, {0, 0});
      const double took = MediaClock::now() - start;
      if (k > 0) shortest = std::min(shortest, took);
    }
    return shortest;
  };
  const double base = best(cropped);
  const double looked = best(Look::apply(cropped, look, false, 1, 1.3));
  // Timing noise can make the plain render the slower one; the limit then returns 0 and not a
  // negative cost. The factor turns seconds into milliseconds.
  return std::max(0.0, looked - base) * 1000;
}

}  // namespace pellavo
