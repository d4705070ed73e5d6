/*
 * Checks whole look documents: which JSON is accepted, what the report says, how the look is
 * filled, which facts are measured from its grade and what a frame costs to draw. The parse helper
 * keeps the optional result next to its report, and doc supplies the required header so that a
 * case spells out only the fields it is about. Findings are compared as "level path: message"
 * strings. Most cases run without an asset resolver; one passes a resolver that finds nothing.
 */
#include "kits/looks/KitLook.h"
#include "platform/picture/PictureRenderer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace pellavo {
namespace {

struct Parse {
  std::optional<KitLook::Parsed> parsed;
  KitReport report;
  // Findings about the look as a whole have an empty path, which is why their text reads "error :
  // …" with a space before the colon.
  QStringList findings() const {
    QStringList out;
    for (const KitIssue& i : report.issues) out << toString(i.level) + " " + i.path + ": " + i.message;
    return out;
  }
};

Parse parse(const QByteArray& json) {
  Parse p;
  const QJsonDocument doc = QJsonDocument::fromJson(json);
  // An array has to be passed on as an array, since object() on such a document would give an
  // empty object and the "must be a JSON object" case would never be reached.
  p.parsed = KitLook::parse(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()), "kit:a.b/x", nullptr, p.report);
  return p;
}

// Leaves the header object open, adds the fields and closes it. The comma is added only when there
// are fields, because a trailing comma would make the JSON invalid.
QByteArray doc(const char* rest) {
  return QByteArray(R"({"kit": 1, "type": "look", "name": "Gece")") + (*rest ? ", " : "") + rest + "}";
}

TEST(KitLookDocument, FindingsAndVerdict) {
  const QString nothing = QString::fromUtf8(
      "error : the look does nothing: give it a `grade` (steps or a .cube LUT) or spatial layers (grain, bloom, vignette…)");
  struct Case {
    QByteArray json;
    // Warnings leave a look valid, while an error in a field makes parse return nothing. This is
    // stricter than KitLook::step, which may return a step along with an error.
    bool valid;
    QStringList findings;
  };
  // Kit 1.5 passes as version 1, 2 is within 1 to 999 but not readable, and 0 is out of range. A
  // name of spaces counts as empty. Grain has two limits: 0.05 is above 0.035 and only warns,
  // while 0.07 is above 0.06 and is dropped, so the look is then also reported as doing nothing.
  // An empty grade counts as no grade.
  const Case cases[] = {
      {"[1, 2]", false, {"error : the look must be a JSON object"}},
      {R"({"kit": 2, "type": "look", "name": "A", "grain": 0.016})", false, {"error kit: this app reads kit version 1"}},
      {R"({"kit": 1.5, "type": "look", "name": "A", "grain": 0.016})", true, {}},
      {R"({"kit": 0, "type": "look", "name": "A", "grain": 0.016})", false, {"error kit: must be between 1 and 999 (is 0)"}},
      {R"({"kit": 1, "type": "look", "name": "   ", "grain": 0.016})", false, {"error name: 1 to 24 characters"}},
      {R"({"kit": 1, "type": "look", "name": "ABCDEFGHIJKLMNOPQRSTUVWXY", "grain": 0.016})", false,
       {"error name: too long (25 characters, at most 24)"}},
      {doc(R"("grain": 0.016)"), true, {}},
      {doc(R"("grade": [])"), false, {nothing}},
      {doc(R"("grainSize": 1.6, "vignette": 0.3)"), true, {"warning grainSize: has no effect without `grain`"}},
      {doc(R"("grain": 0.05)"), true,
       {QString::fromUtf8("warning grain: above 0.035 the grain reads as TV static on a webcam picture; fine film grain is "
                          "0.012…0.02, coarse 0.03")}},
      {doc(R"("grain": 0.07)"), false, {"error grain: must be between 0 and 0.06 (is 0.07)", nothing}},
      {doc(R"("grain": 0.02, "contrast": 1)"), false,
       {"error contrast: unknown field. Fields allowed here: bloom, bloomTint, category, flicker, grade, grain, grainSize, "
        "halation, kit, name, note, skin, soften, type, vhs, vignette, weave"}},
  };
  for (const Case& c : cases) {
    const Parse p = parse(c.json);
    EXPECT_EQ(bool(p.parsed), c.valid) << c.json.toStdString();
    QStringList expected;
    for (const QString& f : c.findings) expected << f;
    EXPECT_EQ(p.findings(), expected) << c.json.toStdString();
  }
  const Parse many = parse(doc(R"("grade": [{"op":"lift","amount":0},{"op":"lift","amount":0},{"op":"lift","amount":0},
      {"op":"lift","amount":0},{"op":"lift","amount":0},{"op":"lift","amount":0},{"op":"lift","amount":0},
      {"op":"lift","amount":0},{"op":"lift","amount":0},{"op":"lift","amount":0},{"op":"lift","amount":0},
      {"op":"lift","amount":0},{"op":"lift","amount":0},{"op":"lift","amount":0},{"op":"lift","amount":0},
      {"op":"lift","amount":0},{"op":"lift","amount":0},{"op":"lift","amount":0},{"op":"lift","amount":0},
      {"op":"lift","amount":0},{"op":"lift","amount":0},{"op":"lift","amount":0},{"op":"lift","amount":0},
      {"op":"lift","amount":0},{"op":"lift","amount":0}])"));
  // Only the first finding is checked. value(0) gives an empty string for an empty list, so a
  // parse without findings fails here instead of crashing.
  EXPECT_EQ(many.findings().value(0), "error grade: too many items (25, at most 24)");
}

TEST(KitLookDocument, FillsTheLook) {
  const Parse p = parse(doc(R"("note": "Mavi", "category": "retro", "grain": 0.02, "bloom": 0.4, "bloomTint": "#FF8000",
                               "grade": [{"op": "saturation", "amount": 0.8}])"));
  ASSERT_TRUE(p.parsed);
  const Look& look = p.parsed->look;
  EXPECT_EQ(look.id, "kit:a.b/x");
  EXPECT_EQ(look.title, "Gece");
  EXPECT_EQ(look.note, "Mavi");
  EXPECT_EQ(look.category, LookCategory::retro);
  EXPECT_FLOAT_EQ(look.bloom, 0.4f);
  // The 80 in #FF8000 is 128, so green is 128 / 255, about 0.502.
  EXPECT_NEAR(look.bloomTint[1], 128 / 255.0, 1e-6);
  EXPECT_EQ(p.parsed->features, (std::set<QString>{"look"}));
  // Inputs are limited to 0…1 before the step: (1, 0, 0) at saturation 0.8.
  const LookRGB out = look.grade({2, -1, NAN});
  // Red has luma 0.2126, and saturation 0.8 keeps 0.8 of the distance from it: 0.2126 + 0.7874 ×
  // 0.8 = 0.8425. Blue starts at 0 and moves up to 0.2126 × 0.2 = 0.0425.
  EXPECT_NEAR(out[0], 0.2126f + 0.7874f * 0.8f, 1e-6);
  EXPECT_NEAR(out[2], 0.2126f * 0.2f, 1e-6);
}

TEST(KitLookDocument, MeasuredFactsAndWarnings) {
  const QString identityFacts = QString::fromUtf8(
      "Measured grade (full strength). Gray ramp in → out: 0.00 → 0.00, 0.05 → 0.05, 0.10 → 0.10, 0.18 → 0.18, "
      "0.35 → 0.35, 0.50 → 0.50, 0.70 → 0.70, 0.90 → 0.90, 1.00 → 1.00.\n"
      "Neutral gray picks up a color cast of 0.00 (0 = none, 0.03 = clearly tinted).\n"
      "light skin: hue +0°, saturation ×1.00, brightness 0.71 → 0.71 · medium skin: hue +0°, saturation ×1.00, "
      "brightness 0.59 → 0.59 · deep skin: hue +0°, saturation ×1.00, brightness 0.30 → 0.30.\n"
      "Saturation of primaries: red ×1.00, green ×1.00, blue ×1.00.");
  // Contrast 1 changes no colour, so the facts show the measuring itself: equal ramp values, no
  // cast, ×1.00. It also passes without findings, so a look counts as doing something by having a
  // step, not by the step's effect.
  const Parse identity = parse(doc(R"("grade": [{"op": "contrast", "amount": 1}])"));
  ASSERT_TRUE(identity.parsed);
  EXPECT_EQ(identity.parsed->facts.toStdString(), identityFacts.toStdString());
  EXPECT_TRUE(identity.report.issues.empty());

  EXPECT_EQ(parse(doc(R"("grain": 0.016)")).parsed->facts,
            "No color grade: the picture's colors are unchanged; only the spatial layers apply.");

  // A monochrome grade takes all saturation away on purpose, so it gives no warning, and skin is
  // described as gray instead of by a hue shift.
  const Parse mono = parse(doc(R"("grade": [{"op": "mono"}])"));
  EXPECT_TRUE(mono.parsed->facts.contains("; the look is monochrome."));
  EXPECT_TRUE(mono.parsed->facts.contains("light skin: hue gray"));
  EXPECT_TRUE(mono.report.issues.empty()) << mono.findings().join('\n').toStdString();

  struct Case {
    const char* grade;
    QStringList starts;  // the warnings' first words, in order
  };
  // Contrast 2.5 sends 0.1 to 0.5 × 0.2^2.5 = 0.009, shown as 0.01, and 0.9 to 0.991 by symmetry.
  // Three stops down take 0.5 to 0.194 and warn; two stops give 0.266 and don't. The curve falls
  // between x 0.4 and 0.6, so the ramp turns back on itself.
  const Case cases[] = {
      {R"({"op": "contrast", "amount": 2.5, "pivot": 0.5})",
       {"warning grade: shadows are crushed: 10% gray comes out at 0.01.",
        "warning grade: highlights are clipped: 90% gray comes out at 0.99."}},
      {R"({"op": "exposure", "stops": -3})", {"warning grade: middle gray moves from 0.50 to 0.19: the whole picture gets much darker."}},
      {R"({"op": "exposure", "stops": -2})", {}},
      {R"({"op": "curve", "points": [[0, 0], [0.4, 0.6], [0.6, 0.3], [1, 1]]})",
       {"warning grade: the gray ramp is not monotonic"}},
      {R"({"op": "hue", "color": "skin", "shift": 30})",
       {"warning grade: light skin shifts +30° on the vectorscope (toward yellow-green)",
        "warning grade: medium skin shifts +30°", "warning grade: deep skin shifts +30°"}},
  };
  for (const Case& c : cases) {
    // doc takes a plain pointer; the joined QByteArray lives until the end of this statement, long
    // enough for it to be copied into the document.
    const Parse p = parse(doc((QByteArray(R"("grade": [)") + c.grade + "]").constData()));
    ASSERT_TRUE(p.parsed) << c.grade;
    const QStringList found = p.findings();
    // An empty list only asserts that middle gray isn't mentioned; other warnings may still
    // appear.
    if (c.starts.isEmpty()) {
      EXPECT_TRUE(found.filter("middle gray").isEmpty()) << c.grade;
    }
    // A start matches whichever finding begins with it, so the measured numbers after it can
    // change and further warnings don't fail the case.
    for (const QString& start : c.starts)
      EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const QString& f) { return f.startsWith(start); }))
          << c.grade << ": " << start.toStdString() << "\n" << found.join('\n').toStdString();
  }
}

TEST(KitLookDocument, LutStepReadsItsFileThroughTheResolver) {
  const QByteArray json = doc(R"("grade": [{"op": "lut", "asset": "film.cube"}])");
  KitReport missingReport;
  // Returning an empty optional means "no such asset". Unlike a null resolver, which only warns
  // that it cannot check, this is an error and the parse fails.
  const KitAssetLookup none = [](const QString&) { return std::optional<QString>(); };
  EXPECT_FALSE(KitLook::parse(QJsonDocument::fromJson(json).object(), "x", &none, missingReport));
  // Guards the access to issues[0] below; more findings may follow the first.
  ASSERT_GE(missingReport.issues.size(), 1u);
  EXPECT_EQ(missingReport.issues[0].message, "\"film.cube\" is not in this draft's assets. Add it with add_asset first.");
}

}  // namespace
}  // namespace pellavo

namespace pellavo {
namespace {

TEST(KitLookDocument, FrameCostIsMeasuredAndNeverNegative) {
  const Parse p = parse(doc(R"("grain": 0.02, "vignette": 0.4, "grade": [{"op": "saturation", "amount": 1.2}])"));
  ASSERT_TRUE(p.parsed);
  const Picture camera = Picture::linearGradient({0, 0}, {0.2, 0.3, 0.5, 1}, {1920, 1080}, {0.9, 0.7, 0.5, 1});
  PictureRenderer renderer(WorkingSpace::srgb, 2);
  // The time depends on the machine, so the test only pins what must hold everywhere: a finite
  // number that is not negative.
  const double ms = KitLook::frameCost(p.parsed->look, camera, renderer);
  EXPECT_GE(ms, 0);
  // EXPECT_GE already fails on NaN, so this line is there for infinity.
  EXPECT_TRUE(std::isfinite(ms));
  // A picture smaller than the frame is drawn with its empty remainder.
  EXPECT_GE(KitLook::frameCost(p.parsed->look, camera.cropped(RectF(0, 0, 64, 64)), renderer), 0);
}

}  // namespace
}  // namespace pellavo
