#include "onair/moments/engine/MomentEngine.h"
#include "audio/sfx/SFX.h"
#include "audio/voicefx/VoiceFX.h"

#include "kits/shader/KitShader.h"
#include "platform/picture/PictureRenderer.h"
#include "platform/picture/PictureTexts.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace pellavo::MomentEngine {
namespace {

// Texts are noted only in a look-check run, decided on the first ask.
const bool kLookCheckOn = [] { return qputenv("PELLAVO_LOOK_CHECK", "1"); }();

struct Fixture {
  std::map<QString, Moment> moments;
  std::vector<Event> events;
  Engine engine{true, [this](const QString& id) -> std::optional<Moment> {
                  const auto it = moments.find(id);
                  if (it == moments.end()) return std::nullopt;
                  return it->second;
                }};
  Fixture() {
    engine.onRecord = [this](const Event& e) { events.push_back(e); };
  }
  Moment& fire(const QString& id, double duration, Moment::Pose pose = {}) {
    Moment m;
    m.id = id;
    m.title = id;
    m.duration = duration;
    m.pose = [pose](double) { return pose; };
    return moments[id] = m;
  }
  Moment& hold(const QString& id, double attack, double release, double duration = 2, Moment::Pose pose = {}) {
    Moment& m = fire(id, duration, pose);
    m.hold = Moment::Hold{attack, release, std::nullopt};
    return m;
  }
};

Moment::Pose flashPose(double flash = 1) {
  Moment::Pose p;
  p.flash = flash;
  return p;
}

// The picture's red at the centre (premultiplied 8-bit), 0…255.
QImage draw(const Picture& p, int w, int h) { return PictureRenderer().renderImage(p, RectF(0, 0, w, h)); }
Picture solid(double r, double g, double b, int w = 64, int h = 36) {
  return Picture::color(PictureColor{r, g, b, 1}).cropped(RectF(0, 0, w, h));
}

TEST(MomentPose, ScaledAndModded) {
  Moment::Pose p;
  p.zoom = 2;
  p.gray = 0.8;
  p.freeze = true;
  p.censor = true;
  p.tint = {1, 0, 0, 0.6f};
  EXPECT_EQ(p.scaled(1), p);
  EXPECT_EQ(p.scaled(0.9995), p);
  EXPECT_FALSE(p.scaled(0.5).freeze);
  EXPECT_FALSE(p.scaled(0.5).censor);
  EXPECT_TRUE(p.scaled(0.51).freeze);
  EXPECT_TRUE(p.scaled(0.51).censor);
  const Moment::Pose zero = p.scaled(0);
  EXPECT_EQ(zero.zoom, 1);
  EXPECT_EQ(zero.gray, 0);
  EXPECT_EQ(zero.tint[3], 0);
  EXPECT_EQ(zero.tint[0], 1);

  Moment::Pose wild;
  wild.zoom = 0.5;
  wild.shake = 300;
  wild.stampScale = 0.1;
  wild.dim = 1;
  const Moment::Pose clamped = wild.modded(MomentMods{});
  EXPECT_EQ(clamped.zoom, 1);
  EXPECT_EQ(clamped.shake, 120);
  EXPECT_DOUBLE_EQ(clamped.stampScale, 0.2);
  EXPECT_DOUBLE_EQ(clamped.dim, 0.9);

  for (const auto& [factor, expected] : std::vector<std::pair<double, double>>{{2, 0.8}, {0.5, 0.4}}) {
    MomentMods mods;
    mods.tracks["flash"] = factor;
    EXPECT_DOUBLE_EQ(flashPose(0.8).modded(mods).flash, expected) << factor;
  }
}

TEST(MomentEngineTest, CooldownRepeatsAndReplacing) {
  Fixture f;
  f.fire("a", 1.0);
  f.fire("b", 1.0);
  EXPECT_FALSE(f.engine.trigger("none", false, 0, 0));
  EXPECT_TRUE(f.engine.trigger("a", false, 10, 3));
  EXPECT_FALSE(f.engine.trigger("a", false, 12, 3));  // 2 s later, inside the cooldown
  EXPECT_EQ(f.events.size(), 2u);                    // still recorded
  EXPECT_EQ(f.events[1].time, 12);

  // Key repeats: inside max(duration, clip) rejected, after it accepted.
  EXPECT_TRUE(f.engine.trigger("b", true, 20, 0));
  EXPECT_FALSE(f.engine.trigger("b", true, 20.5, 0));
  EXPECT_TRUE(f.engine.trigger("b", true, 21.1, 0));
  EXPECT_TRUE(f.engine.trigger("a", true, 21.2, 0));  // a repeat of another moment

  // b fired while a plays: a is replaced; older picture times still draw a.
  Fixture g;
  g.fire("a", 2.0, flashPose());
  g.fire("b", 2.0);
  ASSERT_TRUE(g.engine.trigger("a", false, 1, 0));
  ASSERT_TRUE(g.engine.trigger("b", false, 2, 0));
  const Picture black = solid(0, 0, 0);
  EXPECT_GT(qRed(draw(g.engine.process(black, false, {}, {}, 64, 36, 1.5), 64, 36).pixel(32, 18)), 200);
  EXPECT_EQ(qRed(draw(g.engine.process(black, false, {}, {}, 64, 36, 2.5), 64, 36).pixel(32, 18)), 0);
  EXPECT_EQ(g.engine.statusLine(), "b@2.00 held:false");
}

// A live engine plays into the effects and switches the voice effect it was
// handed, and a stop takes both back; a quiet one touches neither.
TEST(MomentEngineTest, SoundAndVoiceGoToTheHandedEffects) {
  std::vector<float> samples(4800, 0.1f);
  Moment moment;
  moment.id = "ses";
  moment.duration = 60;
  moment.pose = [](double) { return Moment::Pose{}; };
  moment.clip = Clip{"ses", std::make_shared<const ClipSamples>(samples.data(), 4800, samples.data(), 4800), 1.0f, true, {}};
  moment.voice = VoiceFX::Settings{3, 0, 0};
  const auto lookup = [&moment](const QString& id) -> std::optional<Moment> {
    if (id == moment.id) return moment;
    return std::nullopt;
  };
  for (const bool quiet : {false, true}) {
    SCOPED_TRACE(quiet ? "quiet" : "live");
    SFX effects;
    VoiceFX voice;
    Engine engine{quiet, lookup, &effects, &voice};
    ASSERT_TRUE(engine.trigger("ses", false, 0, 0));
    EXPECT_EQ(effects.playingCount(), quiet ? 0 : 1);
    EXPECT_EQ(voice.current().has_value(), !quiet);
    engine.stop("ses");
    EXPECT_EQ(effects.playingCount(), 0);
    EXPECT_FALSE(voice.current().has_value());
  }
}

TEST(MomentEngineTest, HoldsRiseAndFallWithTheirHolders) {
  Fixture f;
  f.hold("h", 0.5, 1.0, 2.0, flashPose());
  // A click holds it for its duration; a second click releases it.
  EXPECT_TRUE(f.engine.trigger("h", false, 0, 0));
  EXPECT_EQ(f.engine.heldIDs(), std::vector<QString>{"h"});
  EXPECT_TRUE(f.engine.trigger("h", false, 1, 0));
  EXPECT_TRUE(f.engine.heldIDs().empty());

  // Two holders: the state changes only with the first press and the last release.
  Fixture g;
  g.hold("h", 0.5, 1.0);
  EXPECT_TRUE(g.engine.setHeld("h", true, "tuş:12", std::nullopt, 0));
  EXPECT_FALSE(g.engine.setHeld("h", true, "fare", std::nullopt, 0.1));
  EXPECT_FALSE(g.engine.setHeld("h", false, "tuş:12", std::nullopt, 0.2));
  EXPECT_FALSE(g.engine.setHeld("h", false, "tuş:12", std::nullopt, 0.2));  // no longer its holder
  EXPECT_TRUE(g.engine.setHeld("h", false, "fare", std::nullopt, 1.0));
  // Re-press halfway through the release continues from the current level.
  EXPECT_TRUE(g.engine.setHeld("h", true, "fare", std::nullopt, 1.5));
  EXPECT_EQ(g.engine.statusLine(), "-");
  g.engine.releaseHolder("tuş:", 1.6);
  EXPECT_EQ(g.engine.heldIDs(), std::vector<QString>{"h"});
  g.engine.releaseHolder("fare", 1.7);
  EXPECT_TRUE(g.engine.heldIDs().empty());

  // Timed hold pressed at 10.0 released at 12.0 though drawn first at 12.3.
  Fixture t;
  t.hold("h", 0.5, 1.0, 2.0, flashPose());
  ASSERT_TRUE(t.engine.trigger("h", false, 10, 0));
  const Picture black = solid(0, 0, 0);
  EXPECT_GT(qRed(draw(t.engine.process(black, false, {}, {}, 64, 36, 11), 64, 36).pixel(5, 5)), 250);
  // The frame at 12.3 releases it (and still draws it whole); the fall began
  // at 12.0, so at 12.5 the level is 0.5.
  t.engine.process(black, false, {}, {}, 64, 36, 12.3);
  EXPECT_TRUE(t.engine.heldIDs().empty());
  const int red = qRed(draw(t.engine.process(black, false, {}, {}, 64, 36, 12.5), 64, 36).pixel(5, 5));
  EXPECT_NEAR(red, 0.5 * 255, 4);
  // Faded out: gone after the next wide frame.
  EXPECT_EQ(qRed(draw(t.engine.process(black, false, {}, {}, 64, 36, 13.5), 64, 36).pixel(5, 5)), 0);
  EXPECT_FALSE(t.engine.setHeld("h", false, "süreli", std::nullopt, 14));
}

TEST(MomentEngineTest, ConfigRoundTrip) {
  Fixture f;
  Config c;
  c.stamps["a"] = "GOL";
  c.muted = {"b", "a"};
  c.stampY = 0.3;
  f.engine.setConfig(c);
  const Config back = f.engine.config();
  EXPECT_EQ(back.stamps, c.stamps);
  EXPECT_EQ(back.muted, (std::vector<QString>{"a", "b"}));
  EXPECT_EQ(back.stampY, 0.3);
  QJsonObject json = back.toJson();
  EXPECT_FALSE(json.contains("texts"));
  const auto read = Config::fromJson(json);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->texts.empty());
}

TEST(MomentEngineTest, RenderingProbes) {
  const Picture grey = solid(0.5, 0.5, 0.5, 200, 100);
  // End on the wide frame only.
  {
    Fixture f;
    f.fire("a", 1.0, flashPose());
    f.engine.trigger("a", false, 0, 0);
    EXPECT_EQ(f.engine.process(grey, true, {}, {}, 200, 100, 1.0).id(), grey.id());
    EXPECT_NE(f.engine.statusLine(), "-");
    EXPECT_EQ(f.engine.process(grey, false, {}, {}, 200, 100, 1.0).id(), grey.id());
    EXPECT_EQ(f.engine.statusLine(), "-");
  }
  // Freeze keeps the first frame, separately per picture.
  {
    Fixture f;
    Moment::Pose p;
    p.freeze = true;
    f.fire("z", 2.0, p);
    f.engine.trigger("z", false, 0, 0);
    const Picture first = solid(1, 0, 0, 200, 100), later = solid(0, 0, 1, 200, 100);
    f.engine.process(first, false, {}, {}, 200, 100, 0.1);
    EXPECT_GT(qRed(draw(f.engine.process(later, false, {}, {}, 200, 100, 0.5), 200, 100).pixel(10, 10)), 200);
    EXPECT_GT(qBlue(draw(f.engine.process(later, true, {}, {}, 200, 100, 0.5), 200, 100).pixel(10, 10)), 200);
  }
  // Censor without a face pixellates around (0.5, 0.55); focus centres the zoom.
  {
    Fixture f;
    Moment::Pose p;
    p.censor = true;
    f.fire("c", 2.0, p);
    f.engine.trigger("c", false, 0, 0);
    QImage stripes(200, 100, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x) stripes.setPixel(x, y, (x % 2) ? 0xffffffff : 0xff000000);
    const QImage out = draw(f.engine.process(Picture::fromImage(stripes), false, {}, {}, 200, 100, 0.5), 200, 100);
    EXPECT_EQ(out.pixel(100, 45), out.pixel(101, 45));  // inside: blocks
    EXPECT_NE(out.pixel(2, 5), out.pixel(3, 5));        // outside: untouched
  }
  {
    Fixture f;
    Moment::Pose p;
    p.zoom = 2;
    p.focus = PointF{0.25, 0.25};
    f.fire("f", 2.0, p);
    f.engine.trigger("f", false, 0, 0);
    QImage marks(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    marks.fill(Qt::black);
    marks.setPixel(480, 270, 0xffffffff);  // picture point (480, 810), top-left rows
    const QImage out = draw(f.engine.process(Picture::fromImage(marks), false, {}, {}, 1920, 1080, 0.5), 1920, 1080);
    EXPECT_GT(qRed(out.pixel(480, 270)), 40);
  }
  // The colour split keeps all three colours of a grey picture and pulls red
  // right and blue left of a white bar (split 8 at a 1080 short side: 4 here).
  {
    Fixture f;
    Moment::Pose p;
    p.split = 8;
    f.fire("s", 2.0, p);
    f.engine.trigger("s", false, 0, 0);
    QImage bar(960, 540, QImage::Format_ARGB32_Premultiplied);
    bar.fill(qRgb(128, 128, 128));
    for (int y = 0; y < 540; ++y)
      for (int x = 400; x < 410; ++x) bar.setPixel(x, y, 0xffffffff);
    const QImage out = draw(f.engine.process(Picture::fromImage(bar), false, {}, {}, 960, 540, 0.5), 960, 540);
    EXPECT_EQ(out.pixel(100, 100), qRgb(128, 128, 128));
    EXPECT_EQ(out.pixel(412, 100), qRgb(255, 128, 128));  // red from 4 to the left
    EXPECT_EQ(out.pixel(397, 100), qRgb(128, 128, 255));  // blue from 4 to the right
    EXPECT_EQ(out.pixel(405, 100), qRgb(255, 255, 255));
  }
}

std::shared_ptr<const KitShader> compiledShader(const QString& body, bool extended = false) {
  const QString head = extended ? KitShader::extendedSignature() : KitShader::entrySignature();
  auto result = KitShader::compile(head + QStringLiteral(" {\n") + body + QStringLiteral("\n}\n"));
  if (const auto* failure = std::get_if<QString>(&result)) {
    ADD_FAILURE() << failure->toStdString();
    return nullptr;
  }
  return std::get<std::shared_ptr<const KitShader>>(result);
}

// A moment's shader runs at the pose's strength: fully from 0.08 up, faded in
// over the picture below it, not at all from 0.002 down, and at the hold's
// strength for a hold; extended shaders get the neutral tracked inputs.
TEST(MomentEngineTest, ShadersRunAtThePoseStrength) {
  ASSERT_TRUE(kitShaderDevice()) << "EGL with OpenGL 4.3 core is needed (llvmpipe in CI)";
  const auto invert = compiledShader(QStringLiteral("return float4(1.0 - PIC(uv).rgb, 1.0);"));
  const auto strength = compiledShader(QStringLiteral("return float4(amount, p.x, PIC(uv).b, 1.0);"));
  const auto tracked = compiledShader(QStringLiteral("return float4(k.face.x, k.faceOn, k.mouth.y, 1.0);"), true);
  ASSERT_TRUE(invert && strength && tracked);
  const Picture dark = solid(0.2, 0.2, 0.2, 64, 36);
  struct Case {
    const char* name;
    std::shared_ptr<const KitShader> shader;
    double fx;
    bool hold;
    int red, green;  // expected at the centre, 8-bit, ±4
  };
  const Case cases[] = {
      {"full strength", invert, 1.0, false, 204, 204},
      {"faded in at half of the fade", invert, 0.04, false, 128, 128},
      {"too faint to run", invert, 0.001, false, 51, 51},
      {"amount and parameters", strength, 0.5, false, 128, 64},
      {"a hold at half its rise", strength, 1.0, true, 128, 64},
      {"neutral tracked inputs", tracked, 1.0, false, 128, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    Moment::Pose pose;
    pose.fx = c.fx;
    pose.fxP = {0.25f, 0, 0, 0};
    Moment& m = c.hold ? f.hold("s", 1.0, 1.0, 2, pose) : f.fire("s", 2.0, pose);
    m.shader = c.shader;
    if (c.hold) f.engine.setHeld("s", true, "deneme", std::nullopt, 0);
    else f.engine.trigger("s", false, 0, 0);
    // Half of a 1 s rise is a smoothstep strength of 0.5.
    const QImage out = draw(f.engine.process(dark, false, {}, {}, 64, 36, 0.5), 64, 36);
    const QRgb px = out.pixel(32, 18);
    EXPECT_NEAR(qRed(px), c.red, 4);
    if (c.shader != invert) {
      EXPECT_NEAR(qGreen(px), c.green, 4);
    }
    if (c.shader == tracked) {
      EXPECT_NEAR(qBlue(px), 148, 4);  // mouth y 0.58
    }
  }
}

TEST(MomentEngineTest, ShaderTextsFollowTheMomentsTextSetting) {
  Fixture f;
  Moment& m = f.fire("t", 2.0);
  KitSetting text;
  text.id = QStringLiteral("yazi");
  text.kind = KitSetting::Text{24, true, QStringLiteral("Inter"), 0.08, true};
  text.string = QStringLiteral("gol");
  m.settings = {text};
  EXPECT_FALSE(f.engine.textValue(m, QStringLiteral("Sahne")));  // no shader draws it
  auto result = KitShader::compile(KitShader::entrySignature().chopped(1) +
                                   QStringLiteral(", KitSet s) {\nreturn float4(TEXTN(s));\n}\n"));
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const KitShader>>(result)) << std::get<QString>(result).toStdString();
  m.shader = std::get<std::shared_ptr<const KitShader>>(result);
  ASSERT_TRUE(m.shader->usesText());
  // The setting's default, upper-cased; then the user's own value, empty: the scene's name.
  const auto byDefault = f.engine.textValue(m, QStringLiteral("Sahne"));
  ASSERT_TRUE(byDefault);
  EXPECT_EQ(byDefault->text, QStringLiteral("GOL"));
  EXPECT_EQ(byDefault->font, QStringLiteral("Inter"));
  EXPECT_DOUBLE_EQ(byDefault->size, 0.08);
  f.engine.setKit({}, {}, {{QStringLiteral("t"), toJson(KitTextValue{QString(), QStringLiteral("Inter"), 0.1, false, true})}});
  const auto stored = f.engine.textValue(m, QStringLiteral("Sahne"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->text, QStringLiteral("Sahne"));
  EXPECT_DOUBLE_EQ(stored->size, 0.1);
}

TEST(MomentEngineTest, CustomStampEnvelopeAndShakeReplay) {
  Fixture f;
  f.fire("s", 2.0);
  Config c;
  c.stamps["s"] = "gol";
  f.engine.setConfig(c);
  f.engine.replayStamp = QStringLiteral("gol");
  f.engine.trigger("s", false, 0, 0);
  ASSERT_TRUE(f.events[0].stamp);
  EXPECT_EQ(*f.events[0].stamp, "gol");
  const Picture black = solid(0, 0, 0, 400, 200);
  const auto lit = [&](double t) {
    const QImage img = draw(f.engine.process(black, false, {}, {}, 400, 200, t), 400, 200);
    int n = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 400; ++x) n += qRed(img.pixel(x, y)) > 128;
    return n;
  };
  EXPECT_EQ(lit(0.05), 0);
  EXPECT_GT(lit(0.5), 50);
  EXPECT_EQ(lit(1.95), 0);

  // Shake depends only on the seed and the time.
  Moment::Pose p;
  p.shake = 40;
  QImage marks(200, 100, QImage::Format_ARGB32_Premultiplied);
  marks.fill(Qt::black);
  for (int y = 40; y < 60; ++y) marks.setPixel(100, y, 0xffffffff);
  const auto shot = [&] {
    Fixture g;
    g.fire("k", 2.0, p);
    g.engine.trigger("k", false, 5, 0);
    return draw(g.engine.process(Picture::fromImage(marks), false, {}, {}, 200, 100, 5.4), 200, 100);
  };
  EXPECT_EQ(shot(), shot());
}

TEST(MomentStamp, ImagesFollowTheStyle) {
  const Picture plain = stampImage("abc", std::nullopt, 1, 1700);
  ASSERT_FALSE(plain.isEmpty());
  StampStyle big;
  big.scale = 5;
  StampStyle small;
  small.scale = 0.1;
  const double base = plain.extent().height();
  EXPECT_GT(stampImage("abc", big, 1, 1700).extent().height(), 1.6 * base);
  EXPECT_LT(stampImage("abc", small, 1, 1700).extent().height(), 0.6 * base);
  EXPECT_LE(stampImage("a very long caption that wraps over lines", std::nullopt, 1, 400).extent().width(),
            400 + 2 * 0.3 * 118 + 1);
}

// A moment's caption is told to the look check where its letters show on
// the picture, with its outline as what lies under them.
TEST(MomentStamp, NotedWhereItsLettersShow) {
  ASSERT_TRUE(kLookCheckOn && pictureTextsKept());
  constexpr int W = 640, H = 360;
  Fixture f;
  struct Case {
    const char* name;
    double scale;
    std::optional<double> outlineWidth;
  };
  for (const Case& c : {Case{"at its size, outlined", 1, std::nullopt}, Case{"grown, without an outline", 1.6, 0.0}}) {
    SCOPED_TRACE(c.name);
    Engine::PoseInput input;
    input.pose.stampAlpha = 1;
    input.pose.stampScale = c.scale;
    input.stamp = QStringLiteral("Gol");
    Moment m;
    m.stampStyle = StampStyle{};
    m.stampStyle->outlineWidth = c.outlineWidth;
    input.moment = &m;
    PictureTextsRef texts;
    Picture out;
    {
      const PictureTextScope scope;
      out = f.engine.renderPose(input, solid(0.5, 0.5, 0.5, W, H), W, H);
      texts = scope.finish(W, H);
    }
    ASSERT_TRUE(texts);
    ASSERT_EQ(texts->size(), 1u);
    const PictureText& noted = texts->front();
    EXPECT_EQ(noted.text, QStringLiteral("GOL"));
    EXPECT_EQ(noted.ground.has_value(), !c.outlineWidth);
    EXPECT_NEAR(noted.size * H, 118.0 * H / 1080 * c.scale, 0.5);
    const QImage img = draw(out, W, H);
    const QRectF box(noted.box.x() * W - 1, noted.box.y() * H - 1, noted.box.width() * W + 2, noted.box.height() * H + 2);
    int white = 0, outside = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const QRgb px = img.pixel(x, y);
        if (qRed(px) < 240 || qGreen(px) < 240) continue;
        ++white;
        if (!box.contains(QPointF(x + 0.5, y + 0.5))) ++outside;
      }
    EXPECT_GT(white, 200);
    EXPECT_EQ(outside, 0);
  }
}

}  // namespace
}  // namespace pellavo::MomentEngine
