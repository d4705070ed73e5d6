/*
 * Checks which issues qualityCheck reports for short shaders: a hard cut, a wrong start, flashing
 * and a setting that spoils the ends. itemOf compiles a body into a bare item, qualityCheck writes
 * into a KitReport, and issuesAt and hasMessage pick out what the tests compare. The flash limit
 * and the sample counts are tested directly on numbers. SetUp asks for a shader device, because
 * the items are compiled and rendered.
 */
#include "kits/shader/KitShader.h"
#include "kits/transition/KitTransitionCompiler.h"
#include "kits/transition/KitTransitionItem.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// Ends without its closing parenthesis so that itemOf can append further parameters, such as `,
// KitSet s`, before closing it.
const QString kHead =
    QStringLiteral("float4 transition(sampler from, sampler to, float2 size, float2 uv, float progress, float time, float4 p");

KitTransitionItem itemOf(const QString& body, double seconds, const QString& extra = {}) {
  KitTransitionItem item;
  item.seconds = seconds;
  auto compiled = KitTransitionCompiler::compile(kHead + extra + ") {\n" + body + "\n}\n");
  if (auto* failure = std::get_if<QString>(&compiled)) {
    ADD_FAILURE() << failure->toStdString();
  } else {
    item.shader = std::get<std::shared_ptr<const KitTransition>>(compiled);
  }
  return item;
}

std::vector<KitIssue> issuesAt(const KitReport& report, const QString& path) {
  std::vector<KitIssue> out;
  // Messages about the 1080p frame are left out, since the tests expect exact counts and those
  // messages would change them.
  for (const KitIssue& i : report.issues)
    if (i.path == path && !i.message.contains("1080p frame")) out.push_back(i);
  return out;
}

bool hasMessage(const std::vector<KitIssue>& issues, const QString& start) {
  return std::any_of(issues.begin(), issues.end(), [&](const KitIssue& i) { return i.message.startsWith(start); });
}

class KitTransitionCheckTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(kitShaderDevice()) << "EGL with OpenGL 4.3 core is needed (llvmpipe in CI)"; }
};

TEST_F(KitTransitionCheckTest, EndsHalfwayAndFlashes) {
  const RectF rect(0, 0, 480, 270);
  const QByteArray from = renderRGBA(gradientPicture({0.16, 0.10, 0.08}, {0.42, 0.30, 0.22}, {480, 270}, rect), 480, 270, rect);
  const QByteArray to = renderRGBA(gradientPicture({0.50, 0.62, 0.78}, {0.80, 0.84, 0.88}, {480, 270}, rect), 480, 270, rect);

  KitReport cut;
  // Both ends are exact here, FROM at 0 and TO at 1, so the halfway warning is the single issue
  // expected.
  itemOf("return progress < 0.5 ? FROM(uv) : TO(uv);", 0.5).qualityCheck(cut);
  const auto cutIssues = issuesAt(cut, "shader");
  ASSERT_EQ(cutIssues.size(), 1u) << cut.summary().toStdString();
  EXPECT_EQ(cutIssues[0].level, KitIssue::Level::warning);
  EXPECT_EQ(cutIssues[0].message, "halfway through, the picture is still entirely one of the two scenes; spread the "
                                  "change over the whole duration");

  KitReport always;
  itemOf("return TO(uv);", 0.5).qualityCheck(always);
  const QString percent = QString::number(pictureDifference(from, to) * 100, 'f', 0);
  const auto alwaysIssues = issuesAt(always, "shader");
  EXPECT_TRUE(hasMessage(alwaysIssues, "at progress 0 the picture must be exactly FROM(uv); it differs by " + percent +
                                           "% on average, so the transition would start with a jump"))
      << always.summary().toStdString();
  EXPECT_FALSE(hasMessage(alwaysIssues, "at progress 1")) << always.summary().toStdString();

  KitReport flashing;
  // The first and last 0.2 % blend the scenes, so both ends hold. In between k counts thirtieths
  // of the duration: progress 1/30 gives k = 1 and white, 2/30 gives k = 2 and black.
  itemOf("if (progress < 0.002 || progress > 0.998) return mix(FROM(uv), TO(uv), progress);\n"
         "float k = floor(progress * 30.0 + 0.5);\n"
         "return fmod(k, 2.0) < 0.5 ? float4(0.0, 0.0, 0.0, 1.0) : float4(1.0);",
         1.0)
      .qualityCheck(flashing);
  const auto flashIssues = issuesAt(flashing, "shader");
  EXPECT_TRUE(std::any_of(flashIssues.begin(), flashIssues.end(), [](const KitIssue& i) {
    return i.level == KitIssue::Level::error && i.message.startsWith("the whole picture flashes ") &&
           i.message.endsWith(" times in 1 s; more than three flashes a second is unsafe for photosensitive viewers");
  })) << flashing.summary().toStdString();
  EXPECT_FALSE(hasMessage(flashIssues, "at progress")) << flashing.summary().toStdString();
}

TEST_F(KitTransitionCheckTest, SwingsSamplesAndTheFlashLimit) {
  struct Case {
    const char* name;
    std::vector<double> levels;
    int swings;
  };
  // The slow rise climbs 0.06 at a time, less than the 0.08 steps that never count, yet its total
  // of 0.24 makes one swing: a run in one direction is added up. From 0.8 to 0.95 is 0.15 and
  // counts as nothing, so brightness matters too.
  const Case cases[] = {
      {"brightens once and darkens once", {0.2, 0.5, 0.2}, 2},
      {"small changes never count", {0.3, 0.38, 0.3, 0.38, 0.3, 0.38, 0.3}, 0},
      {"both pictures bright never count", {0.8, 0.95, 0.8, 0.95, 0.8}, 0},
      {"a slow rise is one swing", {0.1, 0.16, 0.22, 0.28, 0.34}, 1},
      {"seven alternations", {0, 1, 0, 1, 0, 1, 0, 1}, 7},
      {"six alternations", {0, 1, 0, 1, 0, 1, 0}, 6},
  };
  for (const Case& c : cases) EXPECT_EQ(kitTransitionFlashSwings(c.levels), c.swings) << c.name;
  // The four results fit six swings for each second, with a shorter time taken as a whole second:
  // 6 in 0.5 s and 12 in 2 s pass, while 7 and 13 do not.
  EXPECT_TRUE(kitTransitionFlashesTooOften(7, 0.5));
  EXPECT_FALSE(kitTransitionFlashesTooOften(6, 0.5));
  EXPECT_FALSE(kitTransitionFlashesTooOften(12, 2.0));
  EXPECT_TRUE(kitTransitionFlashesTooOften(13, 2.0));
  // Frames 0…n: 9, 25 and 91 samples.
  EXPECT_EQ(kitTransitionSamples(0.2) + 1, 9);
  // This and the next fit 30 steps a second (0.8 × 30 = 24, 3.0 × 30 = 90); 0.2 s would give 6 by
  // that rule, but 8 are expected, so short transitions get more.
  EXPECT_EQ(kitTransitionSamples(0.8) + 1, 25);
  EXPECT_EQ(kitTransitionSamples(3.0) + 1, 91);
}

TEST_F(KitTransitionCheckTest, OnlyTheVariantThatBreaksAnEndFails) {
  // At the default 0 the added term is 0.0 and both ends hold; at the maximum 1 it lifts each
  // channel by 0.3 and neither does.
  KitTransitionItem item = itemOf("return mix(FROM(uv), TO(uv), progress) + float4(s.v[0] > 0.9 ? 0.3 : 0.0);", 0.5,
                                  ", KitSet s");
  auto report = std::make_shared<KitReport>();
  KitObject settings(QJsonObject{{"settings", QJsonArray{QJsonObject{{"id", "tint"}, {"name", "Tint"},
                                                                      {"type", "slider"}, {"min", 0}, {"max", 1},
                                                                      {"default", 0}}}}},
                     QString(), report);
  item.settings = KitSetting::validate(settings, std::nullopt, KitSetting::Limits::transition());
  ASSERT_EQ(item.settings.size(), 1u) << report->summary().toStdString();
  KitReport check;
  item.qualityCheck(check);
  const auto issues = issuesAt(check, "settings");
  ASSERT_EQ(issues.size(), 1u) << check.summary().toStdString();
  EXPECT_EQ(issues[0].message, "with tint = 1 the transition no longer starts on FROM and ends on TO");
  EXPECT_TRUE(issuesAt(check, "shader").empty()) << check.summary().toStdString();
}

}  // namespace
}  // namespace pellavo
