/*
 * Checks moment overlays from JSON text to finished pixels. The fixture writes two small PNGs into
 * a temporary folder, and parse() wraps a fragment of JSON in a complete moment document whose
 * asset names resolve to that folder. The first test compares findings and parsed emitter values,
 * the second asks for particle lists without drawing, and the last two render an overlay over a
 * picture and probe the result. Positions in the documents are fractions of the frame, so on the
 * 320 × 180 canvas used here an x of 0.25 is pixel 80.
 */
#include "kits/moments/Moment.h"

#include "platform/picture/PictureRenderer.h"

#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

class MomentOverlayTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  // Resolves a bare file name against dir at call time, so a PNG written in SetUp is found
  // although the lambda is built earlier. A name with no file gives nullopt, which is how
  // "gone.png" becomes a finding.
  KitAssetLookup lookup = [this](const QString& name) -> std::optional<QString> {
    const QString path = dir.filePath(name);
    if (!QFile::exists(path)) return std::nullopt;
    return path;
  };

  void SetUp() override {
    // Transparent corners around a disc: an image with real transparency, so it draws no "solid
    // rectangle" warning. The disc's strong red with little green is what the pixel probes look
    // for.
    QImage dot(64, 64, QImage::Format_ARGB32);
    dot.fill(Qt::transparent);
    {
      // The inner scope ends the painter before the image is saved.
      QPainter p(&dot);
      p.setRenderHint(QPainter::Antialiasing);
      p.setBrush(QColor(255, 40, 90));
      p.setPen(Qt::NoPen);
      p.drawEllipse(QRectF(4, 4, 56, 56));
    }
    ASSERT_TRUE(dot.save(dir.filePath("heart.png")));
    // RGB32 carries no alpha, so this image triggers the "no transparent pixels" warning.
    QImage block(32, 32, QImage::Format_RGB32);
    block.fill(QColor(0, 200, 0));
    ASSERT_TRUE(block.save(dir.filePath("block.png")));
  }

  // Keeps the report next to the result, because a document may be refused and still have findings
  // to compare.
  struct Parsed {
    std::optional<KitMomentResult> result;
    KitReport report;
    // Flattens each issue to "level path: message", the exact form the expected strings in the
    // tests use.
    QStringList findings() const {
      QStringList out;
      for (const KitIssue& i : report.issues) out << toString(i.level) + " " + i.path + ": " + i.message;
      return out;
    }
  };
  // Both arguments are raw JSON members without outer braces. A test that needs another duration
  // passes its own mode, since the default already supplies "duration": 2.
  Parsed parse(const QByteArray& rest, const char* mode = R"("duration": 2)") {
    Parsed p;
    const QByteArray json = QByteArray(R"({"kit": 1, "type": "moment", "name": "Hearts", )") + mode + ", " + rest + "}";
    // Malformed JSON becomes an empty object here, so a typo in a fragment shows up as findings
    // about the document and not as a JSON error.
    p.result = parseMomentKit(QJsonDocument::fromJson(json).object(), "kit:p/hearts", &lookup, p.report);
    return p;
  }
};

TEST_F(MomentOverlayTest, EmitterReadingAndChecks) {
  struct Case {
    QByteArray emitter;
    QString finding;
  };
  // An empty finding means the emitter must pass without remark. The first two rows sit on either
  // side of the particle limit: 30 × 3 = 90 is refused, 40 × 2 = 80 is just allowed. In the third,
  // a life of 2.5 s exceeds the 2 s moment, so no birth after t = 0 can live out its time.
  const Case cases[] = {
      {R"({"asset": "heart.png", "rate": 30, "life": 3, "from": {}})",
       "error emitters[0]: rate × life is 90: at most 80 particles may be alive at once. Lower rate or life."},
      {R"({"asset": "heart.png", "rate": 40, "life": 2, "from": {}})", ""},
      {R"({"asset": "heart.png", "rate": 10, "life": 2.5, "start": 0, "stop": 1, "from": {}})",
       "warning emitters[0].stop: particles born after t = 0 are cut off when the moment ends (life is 2.5 s)"},
      {R"({"asset": "heart.png", "from": {"x": [0, 2]}, "rate": 8, "life": 2})",
       "error emitters[0].from.x: must be a number or [min, max], each between -0.5 and 1.5"},
      {R"({"asset": "block.png", "from": {}, "rate": 8, "life": 2})",
       "warning emitters[0].asset: \"block.png\" has no transparent pixels: it will be drawn as a solid rectangle over "
       "the picture. Use a PNG whose background is transparent (cut the background out, or draw the shape yourself on a "
       "transparent canvas)."},
      {R"({"asset": "gone.png", "from": {}, "rate": 8, "life": 2})",
       "error emitters[0].asset: \"gone.png\" is not in this draft's assets. Add it with add_asset first."},
      {R"({"asset": "heart.svg", "from": {}, "rate": 8, "life": 2})",
       "error emitters[0].asset: must be the name of an image in the package's assets, like \"heart.png\""},
  };
  for (const Case& c : cases) {
    const Parsed p = parse("\"emitters\": [" + c.emitter + "]");
    // Findings about other parts of the document are dropped, but a second finding on the same
    // emitter still fails the case.
    const QStringList found = p.findings().filter("emitters[0]");
    if (c.finding.isEmpty())
      EXPECT_TRUE(found.isEmpty()) << found.join('\n').toStdString();
    else
      EXPECT_EQ(found, QStringList{c.finding}) << c.emitter.toStdString();
  }
  // A reversed pair is put in order, [1, 0] becoming 0 to 1, and a single number becomes a range
  // with equal ends.
  const Parsed ranges = parse(R"("emitters": [{"asset": "heart.png", "from": {"x": [1, 0]}, "size": 0.1},
                                              {"asset": "heart.png", "from": {"x": 0.5}}])");
  const auto& emitters = ranges.result->moment.overlay->emitters;
  ASSERT_EQ(emitters.size(), 2u);
  EXPECT_EQ(emitters[0].fromX, (KitRange{0, 1}));
  EXPECT_EQ(emitters[0].size, (KitRange{0.1, 0.1}));
  EXPECT_EQ(emitters[1].fromX, (KitRange{0.5, 0.5}));
  // Neither emitter names a seed, so these values come from its place in the list; two otherwise
  // equal emitters therefore get different ones.
  EXPECT_EQ(emitters[0].seed, 1);
  EXPECT_DOUBLE_EQ(emitters[1].seed, 14.7);
  // Both emitters use the same image, which is listed once.
  EXPECT_EQ(ranges.result->assets, (std::set<QString>{"heart.png"}));
  EXPECT_TRUE(ranges.result->features.count("images"));

  // The document asks for stop 1, but the parsed value is 0: the warning from the table above
  // comes with a correction. Particle 0 is then the only one that may appear at the times sampled.
  const Parsed stopped = parse(R"("emitters": [{"asset": "heart.png", "rate": 10, "life": 2.5, "stop": 1, "from": {}}])");
  const auto& e = stopped.result->moment.overlay->emitters[0];
  EXPECT_EQ(e.stop, 0.0);
  for (double t : {0.0, 0.5, 1.0, 1.9})
    for (const auto& particle : MomentOverlay::particles(e, {}, false, t, 1, 180)) EXPECT_EQ(particle.n, 0) << t;
}

TEST_F(MomentOverlayTest, ParticlesAliveAndNewest) {
  // Built by hand, without parsing, so that the numbers below depend on rate, life and time alone.
  MomentOverlay::Emitter e;
  e.rate = 10;
  e.life = 2.5;
  e.fromY = {0.5, 0.5};
  e.velY = {0, 0};
  e.fadeIn = 0;
  std::vector<long long> alive;
  for (const auto& p : MomentOverlay::particles(e, {}, false, 1, 1, 180)) alive.push_back(p.n);
  // At 10 per second, particle n is born at n / 10 s. By t = 1 numbers 0 to 10 have been born, and
  // with a life of 2.5 s none has died, which makes eleven, the one born at this very instant
  // included.
  EXPECT_EQ(alive, (std::vector<long long>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

  e.rate = 60;
  e.life = 12;
  // By t = 10, 60 per second has produced numbers 0 to 600, all younger than 12 s. The list is
  // held to 80 and must still end with 600, so the cap drops old particles and keeps the newest.
  const auto many = MomentOverlay::particles(e, {}, false, 10, 1, 180);
  EXPECT_EQ(many.size(), 80u);
  EXPECT_EQ(many.back().n, 600);

  MomentOverlay::Emitter second = e;
  second.seed = 14.7;
  // The same particle number must draw different random values under another seed, or two emitters
  // would move in step.
  EXPECT_NE(MomentOverlay::particleRandoms(e.seed, 3), MomentOverlay::particleRandoms(second.seed, 3));
}

TEST_F(MomentOverlayTest, DrawsDeterministicallyWithPixelProbes) {
  // Both x keys hold 0.25, so the sprite stands still and its pixels can be probed at a fixed
  // place. The loop of 2 s repeats four times in the 8 s moment.
  const Parsed p = parse(R"("mode": "hold", "loop": 2,
    "sprites": [{"asset": "heart.png", "size": 0.3,
                 "tracks": {"x": [{"t": 0, "v": 0.25}, {"t": 2, "v": 0.25}], "y": [{"t": 0, "v": 0.5}]}}],
    "emitters": [{"asset": "heart.png", "rate": 8, "life": 2, "from": {"x": [0.6, 0.9], "y": 0.9},
                  "velocity": {"y": -0.3}, "size": 0.08}])",
                         R"("duration": 8)");
  ASSERT_TRUE(p.report.errors().empty()) << p.findings().join('\n').toStdString();
  const MomentOverlay& overlay = *p.result->moment.overlay;
  EXPECT_EQ(overlay.loop, 2);
  const RectF rect(0, 0, 320, 180);
  const Picture background = Picture::color({0.1, 0.1, 0.1, 1}).cropped(rect);
  PictureRenderer renderer(WorkingSpace::srgb, 1);
  auto draw = [&](double t, double strength = 1) { return renderer.renderImage(overlay.render(background, nullptr, rect, t, strength), rect); };

  const QImage a = draw(1.3), b = draw(1.3);
  // Exact equality: particle randomness has to follow from seed and number, not from a generator
  // that advances between calls.
  EXPECT_EQ(a, b);
  // The sprite sits at x 0.25, y 0.5 (top-left fractions): its centre is red, a corner keeps the background.
  const QColor centre = a.pixelColor(80, 90);
  EXPECT_GT(centre.red(), 200);
  EXPECT_LT(centre.green(), 80);
  EXPECT_LT(a.pixelColor(5, 5).red(), 40);
  // The loop: the sprite at 5.3 is where it was at 1.3.
  EXPECT_EQ(draw(5.3).pixelColor(80, 90), centre);
  // Particles rise on the right side only.
  bool right = false;
  // Starting at x = 170 keeps the sprite, centred at 80, out of the search. The emitter's births
  // lie between 0.6 and 0.9 of the width, pixels 192 to 288.
  for (int x = 170; x < 320 && !right; ++x)
    for (int y = 0; y < 180 && !right; ++y) right = a.pixelColor(x, y).red() > 150;
  EXPECT_TRUE(right);
  // Nothing at all below the strength floor.
  EXPECT_EQ(draw(1.3, 0.004), renderer.renderImage(background, rect));
  // Modifiers: sprites off through their opacity.
  MomentMods mods;
  // The document's one sprite has index 0, yet key -1 reaches it.
  mods.sprites[-1].opacity = 0;
  const QImage modded = renderer.renderImage(overlay.render(background, &mods, rect, 1.3, 1), rect);
  EXPECT_LT(modded.pixelColor(80, 90).red(), 40);
}

// A sample moment (hearts rising, a badge popping in, a zoom) at eight times,
// laid out 4 × 2; kept for the eye when PELLAVO_SNAPSHOTS names a folder.
TEST_F(MomentOverlayTest, SampleMomentSheet) {
  // At most about 16 × 2.2 = 35 particles live at once, well under the limit of 80.
  const Parsed p = parse(R"("text": "Teşekkürler!",
    "tracks": {"zoom": [{"t": 0, "v": 1}, {"t": 0.5, "v": 1.3, "ease": "out"}, {"t": 3, "v": 1.3}, {"t": 4, "v": 1, "ease": "inOut"}]},
    "sprites": [{"asset": "heart.png", "size": 0.35, "tracks": {"x": [{"t": 0, "v": 0.2}],
                 "y": [{"t": 0, "v": 1.3}, {"t": 0.8, "v": 0.45, "ease": "back"}],
                 "rotate": [{"t": 0, "v": -20}, {"t": 4, "v": 20}],
                 "opacity": [{"t": 0, "v": 1}, {"t": 3.5, "v": 1}, {"t": 4, "v": 0}]}}],
    "emitters": [{"asset": "heart.png", "rate": 16, "life": 2.2, "from": {"x": [0.35, 0.95], "y": 1.05},
                  "velocity": {"x": [-0.05, 0.05], "y": [-0.5, -0.35]}, "size": [0.04, 0.09], "spin": [-60, 60]}])",
                         R"("duration": 4)");
  ASSERT_TRUE(p.report.errors().empty()) << p.findings().join('\n').toStdString();
  const Moment& moment = p.result->moment;
  const RectF rect(0, 0, 320, 180);
  const Picture camera = Picture::linearGradient({0, 0}, {0.15, 0.2, 0.35, 1}, {320, 180}, {0.55, 0.45, 0.35, 1}).cropped(rect);
  PictureRenderer renderer(WorkingSpace::srgb, 1);
  QImage sheet(4 * 320, 2 * 180, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(Qt::black);
  QPainter painter(&sheet);
  const double times[] = {0.1, 0.4, 0.8, 1.2, 1.8, 2.6, 3.4, 3.9};
  std::vector<QImage> frames;
  for (int i = 0; i < 8; ++i) {
    const double t = times[i];
    // The engine's zoom, drawn plainly about the centre, then the overlay.
    const float zoom = moment.pose(t).zoom;
    // Moves the centre to the origin, scales, and moves it back, so (160, 90) stays put. At zoom
    // 1.3 the corner (0, 0) lands on (-48, -27), and the crop trims the overhang.
    const Picture zoomed = camera.transformed(AffineTransform::translation(-160, -90)
                                                  .then(AffineTransform::scale(zoom, zoom))
                                                  .then(AffineTransform::translation(160, 90)))
                               .cropped(rect);
    const QImage frame = renderer.renderImage(moment.overlay->render(zoomed, nullptr, rect, t, 1), rect);
    frames.push_back(frame);
    // Column i % 4 and row i / 4: frame 5 goes to (320, 180). The time label is drawn on the sheet
    // only, so the frames counted below stay free of text.
    painter.drawImage(QPointF((i % 4) * 320, (i / 4) * 180), frame);
    painter.setPen(Qt::white);
    painter.drawText(QPointF((i % 4) * 320 + 6, (i / 4) * 180 + 16), QStringLiteral("t = %1 s").arg(t));
  }
  painter.end();
  // Hearts are on screen in the middle of the moment and gone at its end.
  auto reddish = [](const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); y += 2)
      for (int x = 0; x < image.width(); x += 2) {
        // Probes every second pixel both ways. The backdrop's red stays at or below 0.55, about
        // 140, so it cannot pass the threshold of 180.
        const QColor c = image.pixelColor(x, y);
        n += c.red() > 180 && c.green() < 90;
      }
    return n;
  };
  // Frame 4 is t = 1.8, with the sprite settled at y 0.45. Frame 0 is t = 0.1, when the sprite has
  // only begun its move from y 1.3, below the picture.
  EXPECT_GT(reddish(frames[4]), 50);
  EXPECT_GT(reddish(frames[4]), reddish(frames[0]));
  if (qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS"))
    sheet.save(qEnvironmentVariable("PELLAVO_SNAPSHOTS") + QStringLiteral("/moment-sheet.png"));
}

}  // namespace
}  // namespace pellavo
