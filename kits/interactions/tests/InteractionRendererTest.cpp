/*
 * Follows views from layout to pixels. A test hands the renderer a list of nodes at a moment, then
 * asks for the nodes as they stand at some time or composes them over a black picture and reads
 * the result. Times are plain numbers chosen by the test, so fades and moves can be checked at
 * exact points without waiting. Besides easing, the tests cover drawing order, colours, avatars,
 * the reuse of an unchanged view, and the notes kept of where words were drawn.
 */
#include "kits/interactions/InteractionCaches.h"
#include "kits/interactions/InteractionRenderer.h"
#include "platform/picture/PictureRenderer.h"
#include "platform/picture/PictureTexts.h"

#include <gtest/gtest.h>

#include <QImage>

namespace pellavo::interaction {
namespace {


// An opaque red bar 10 high at the top edge. With the default ease of 0 it appears and changes at
// once, so a test that is not about time can draw at any later moment.
InteractionNode rect(const QString& id, double x, double w, double ease = 0) {
  InteractionNode n;
  n.id = id;
  n.x = x;
  n.y = 0;
  n.w = w;
  n.h = 10;
  n.fill = 0xFF0000FFu;
  n.ease = ease;
  return n;
}

const Picture kBlack = Picture::color(PictureColor{0, 0, 0, 1}).cropped(RectF(0, 0, 400, 200));

QImage draw(InteractionRenderer& r, double now, double scale = 1) {
  // Shared by all calls, so one picture renderer serves the whole run.
  static PictureRenderer renderer(WorkingSpace::srgb, 1);
  return renderer.renderImage(r.composite(kBlack, QRect(0, 0, 400, 200), scale, 200, now), RectF(0, 0, 400, 200));
}

double opacityOf(const InteractionRenderer& r, const QString& id, double now) {
  for (const auto& n : r.nodes(now))
    if (n.id == id) return n.opacity;
  // A node that is gone counts as fully transparent, which lets the tests treat both alike.
  return 0;
}

TEST(InteractionRenderer, NothingToDrawGivesTheSamePicture) {
  InteractionRenderer r;
  // An equal id means the background itself came back, with no layer added.
  EXPECT_EQ(r.composite(kBlack, QRect(0, 0, 400, 200), 1, 200, 0).id(), kBlack.id());
  InteractionNode clear = rect("a", 0, 50);
  clear.fill.reset();
  InteractionNode strokeOnly = rect("b", 0, 50);
  strokeOnly.fill.reset();
  strokeOnly.stroke = 0xFFFFFFFFu;
  InteractionNode tiny = rect("c", 0, 0.4);
  InteractionNode away = rect("d", 1000, 50);
  InteractionNode invisible = rect("e", 0, 50);
  invisible.opacity = 0;
  // Each node fails for its own reason: no fill, a stroke colour with nothing else set, less than
  // half a unit wide, outside the 400-wide box, or fully transparent.
  r.update({clear, strokeOnly, tiny, away, invisible}, 0);
  EXPECT_EQ(r.composite(kBlack, QRect(0, 0, 400, 200), 1, 200, 1).id(), kBlack.id());
  // The wide bar forces a real drawing, so the thin one is judged by its pixels: 0.4 leaves no
  // trace, 0.5 does.
  for (double w : {0.4, 0.5}) {
    r.update({rect("wide", 0, 50), rect("thin", 100, w)}, 2);
    const QImage image = draw(r, 3);
    EXPECT_EQ(image.pixelColor(100, 5).red() > 60, w >= 0.5) << w;
  }
}

TEST(InteractionRenderer, EasingInAndOut) {
  struct Case {
    double ease;
    double at;
    double opacity;
  } cases[] = {
      {0, 0.01, 1}, {1, 0.15, 0.5}, {1, 0.3, 1}, {0.1, 0.075, 0.5}, {0.1, 0.15, 1},
  };
  for (const Case& c : cases) {
    InteractionRenderer r;
    r.update({rect("a", 0, 50, c.ease)}, 0);
    // The fade in does not simply last as long as the ease: 1 gives 0.3 s and 0.1 gives 0.15 s,
    // both half done at their middle, while 0 skips the fade.
    EXPECT_NEAR(opacityOf(r, "a", c.at), c.opacity, 1e-9) << c.ease << "@" << c.at;
  }
  InteractionRenderer r;
  r.update({rect("a", 0, 50, 1)}, 0);
  r.update({rect("a", 100, 50, 1)}, 1);
  // A move does use the full ease of 1 s, so halfway in time is halfway from 0 to 100.
  EXPECT_NEAR(r.nodes(1.5).front().x, 50, 1e-9);
  EXPECT_NEAR(r.nodes(2).front().x, 100, 1e-9);

  r.update({}, 3);
  // Leaving takes a quarter of a second, so 0.125 s after the update the node is at half strength.
  EXPECT_NEAR(opacityOf(r, "a", 3.125), 0.5, 1e-9);
  EXPECT_EQ(r.nodes(3.25).size(), 0u);
  // Asking for nodes forgets nothing. The finished animation outlives its fade by a moment and is
  // dropped by a draw: still there at 3.3, gone at 3.31.
  EXPECT_EQ(r.animationCount(), 1);
  draw(r, 3.3);
  EXPECT_EQ(r.animationCount(), 1);
  draw(r, 3.31);
  EXPECT_EQ(r.animationCount(), 0);

  r.update({rect("b", 0, 50, 1)}, 4);
  r.update({}, 5);
  r.update({rect("b", 0, 50, 1)}, 5.1);
  // Coming back in the middle of its exit, the node starts a new fade from nothing and does not
  // resume at the strength it had left.
  EXPECT_NEAR(opacityOf(r, "b", 5.1), 0, 1e-9);
}

TEST(InteractionRenderer, UntweenedFieldsChangeAtOnce) {
  InteractionRenderer r;
  InteractionNode n = rect("a", 0, 50, 1);
  r.update({n}, 0);
  n.x = 100;
  r.update({n}, 1);
  n.z = 5;
  n.line = 3;
  // Arrives halfway through the move begun at 1, with the same target x.
  r.update({n}, 1.5);
  const InteractionNode now = r.nodes(1.5).front();
  EXPECT_EQ(now.z, 5);
  EXPECT_EQ(now.line, 3);
  EXPECT_LT(now.x, 100);  // still moving, restarted from where it was
  EXPECT_GT(now.x, 0);
}

// A frame drawn late asks for its own moment, and a view laid out after that
// moment is not yet on it: not the countdown's next text, not a node that
// came, and still the node that went.
TEST(InteractionRenderer, AFrameShowsTheViewOfItsOwnMoment) {
  InteractionRenderer r;
  InteractionNode clock = rect("clock", 0, 50);
  clock.kind = InteractionNode::Kind::text;
  clock.text = QStringLiteral("1:00");
  const InteractionNode going = rect("going", 60, 50);
  r.update({clock, going}, 0);
  clock.text = QStringLiteral("0:59");
  r.update({clock, rect("came", 120, 50)}, 1);
  clock.text = QStringLiteral("0:58");
  // All three layouts are handed over before the first question, so the answers below must look
  // back in time.
  r.update({clock}, 2);
  const auto textAt = [&](double at) {
    for (const InteractionNode& n : r.nodes(at))
      if (n.id == "clock") return n.text;
    return QString();
  };
  struct Case {
    double at;
    const char* text;
    double came, going;
  } cases[] = {{0.95, "1:00", 0, 1}, {1, "0:59", 1, 1}, {1.95, "0:59", 1, 0}, {2, "0:58", 1, 0}};
  // At 1 the leaving node has only begun its fade and is still whole; by 1.95 its quarter second
  // is over. The same holds for the node that came, which starts to leave at 2.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    EXPECT_EQ(textAt(c.at), QString::fromLatin1(c.text));
    EXPECT_NEAR(opacityOf(r, "came", c.at), c.came, 0.02);
    EXPECT_NEAR(opacityOf(r, "going", c.at), c.going, 0.02);
  }
}

TEST(InteractionRenderer, Colours) {
  // Channels blend one by one, alpha included, and halves round up: red 255 to 0 gives 127.5, so
  // 80, and alpha 128 to 255 gives 191.5, so C0.
  EXPECT_EQ(InteractionRenderer::blendColor(0xFF000080u, 0x0000FFFFu, 0.5), 0x800080C0u);
  // With a colour missing on one side there is nothing to blend, so the target applies at once,
  // even at 0.1.
  EXPECT_EQ(InteractionRenderer::blendColor(std::nullopt, 0x0000FFFFu, 0.1), 0x0000FFFFu);
  EXPECT_EQ(InteractionRenderer::blendColor(0x0000FFFFu, std::nullopt, 0.1), std::nullopt);
}

TEST(InteractionRenderer, DrawingOrder) {
  InteractionRenderer r;
  InteractionNode a = rect("a", 0, 50), b = rect("b", 0, 50), c = rect("c", 0, 50), top = rect("top", 0, 50);
  top.z = 2;
  r.update({top, a, b, c}, 0);
  r.update({top, b, a}, 1);  // c leaves
  QStringList ids;
  for (const auto& n : r.nodes(1)) ids << n.id;
  // Lower z is drawn first. Within one z the latest layout's order counts, and a node on its way
  // out follows those still present, so "c" lands after "a" but under "top".
  EXPECT_EQ(ids, (QStringList{"b", "a", "c", "top"}));
  InteractionNode again = rect("b", 200, 50);
  // Two nodes of one layout may share an id. Both stay in the list, and the later one's position
  // shows on the first as well.
  r.update({b, again}, 2);
  ids.clear();
  for (const auto& n : r.nodes(2)) ids << n.id;
  EXPECT_EQ(ids.count("b"), 2);
  EXPECT_EQ(r.nodes(2).front().x, 200);
}

TEST(InteractionRenderer, PixelsTargetsAndAvatars) {
  InteractionRenderer r;
  InteractionNode bar = rect("bar", 10, 65);
  r.update({bar}, 0);
  const QImage image = draw(r, 1);
  EXPECT_EQ(image.pixelColor(40, 5), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(40, 15), QColor(0, 0, 0));
  EXPECT_EQ(image.pixelColor(5, 5), QColor(0, 0, 0));
  // The drawing surface grows in steps: a bar 65 wide no longer fits 64 and gets 128, while 10
  // high gets 64. A narrower view shrinks it again below.
  EXPECT_EQ(r.targetSize(), std::make_pair(128, 64));
  r.update({rect("bar", 10, 40)}, 2);
  draw(r, 3);
  EXPECT_EQ(r.targetSize(), std::make_pair(64, 64));

  InteractionNode avatar;
  avatar.id = "av";
  avatar.kind = InteractionNode::Kind::image;
  avatar.src = "avatar";
  avatar.userName = "kedi";
  avatar.w = avatar.h = 40;
  avatar.x = 100;
  r.update({avatar}, 4);
  const QImage withAvatar = draw(r, 5);
  // With a name but no picture address, the avatar is a square in a colour picked from the name.
  const QColor square = interactionColor(Initials::paletteColor(Initials::colorIndex("kedi")));
  EXPECT_EQ(withAvatar.pixelColor(102, 2).rgb(), square.rgb());  // square corners
  avatar.r = 20;
  r.update({avatar}, 6);
  // A radius of 20 on a side of 40 makes a circle. This pixel's centre is 18.5 from the middle
  // both ways, about 26 in all, so it lies outside.
  EXPECT_EQ(draw(r, 7).pixelColor(101, 1), QColor(0, 0, 0));  // rounded away
}

}  // namespace
}  // namespace pellavo::interaction

namespace pellavo::interaction {
namespace {

// A view that stands still is composed once; any change, another box or a
// cleared renderer draws afresh.
TEST(InteractionRenderer, AStillViewIsReusedAndAChangeIsNot) {
  InteractionRenderer r;
  r.update({rect("a", 0, 50)}, 0);
  EXPECT_EQ(draw(r, 1).pixelColor(40, 5), QColor(255, 0, 0));
  // Same nodes, box and scale as the draw before, so this one may reuse the composed view and must
  // look the same.
  EXPECT_EQ(draw(r, 2).pixelColor(40, 5), QColor(255, 0, 0));
  InteractionNode blue = rect("a", 0, 50);
  blue.fill = 0x0000FFFFu;
  r.update({blue}, 3);
  EXPECT_EQ(draw(r, 4).pixelColor(40, 5), QColor(0, 0, 255));
  static PictureRenderer renderer(WorkingSpace::srgb, 1);
  // Only the box differs from the last draw. The bar moves with it to 100–150, which leaves 40
  // black and turns 140 blue.
  const QImage moved =
      renderer.renderImage(r.composite(kBlack, QRect(100, 0, 300, 200), 1, 200, 5), RectF(0, 0, 400, 200));
  EXPECT_EQ(moved.pixelColor(40, 5), QColor(0, 0, 0));
  EXPECT_EQ(moved.pixelColor(140, 5), QColor(0, 0, 255));
  r.clear();
  // Clearing forgets the nodes along with the composed view, so the background alone remains.
  EXPECT_EQ(draw(r, 6).pixelColor(40, 5), QColor(0, 0, 0));
}

}  // namespace
}  // namespace pellavo::interaction

namespace pellavo::interaction {
namespace {

// Words are noted for the look check only in its runs, decided on the first ask.
const bool kLookCheckOn = [] { return qputenv("PELLAVO_LOOK_CHECK", "1"); }();

// A text node's words are noted where they are drawn, as strong as the node,
// on a view composed afresh and on one placed again unchanged.
TEST(InteractionRenderer, TextNodesAreNotedWhereTheirWordsShow) {
  // The variable has to be set before anything asks, which is why it is set while globals are
  // initialised, ahead of all tests.
  ASSERT_TRUE(kLookCheckOn && pictureTextsKept());
  struct Case {
    const char* name;
    QRect rect;
    double scale;
    double opacity;
  };
  const Case cases[] = {
      {"at the origin", QRect(0, 0, 400, 200), 1, 1},
      {"in a moved, enlarged box", QRect(100, 20, 300, 180), 2, 1},
      {"half strong", QRect(0, 40, 400, 160), 1, 0.5},
  };
  static PictureRenderer renderer(WorkingSpace::srgb, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InteractionRenderer r;
    InteractionNode text;
    text.id = QStringLiteral("soru");
    text.kind = InteractionNode::Kind::text;
    text.text = QStringLiteral("Hangisi?");
    text.x = 10;
    text.y = 12;
    text.w = 120;
    text.h = 30;
    text.size = 20;
    text.opacity = c.opacity;
    r.update({text}, 0);
    for (double now : {1.0, 2.0}) {  // composed, then placed again
      // A new scope for each pass keeps the two drawings' notes apart, so the reused view must
      // note its words again to pass.
      const PictureTextScope scope;
      const QImage image = renderer.renderImage(r.composite(kBlack, c.rect, c.scale, 200, now), RectF(0, 0, 400, 200));
      const PictureTextsRef texts = scope.finish(400, 200);
      ASSERT_TRUE(texts) << now;
      ASSERT_EQ(texts->size(), 1u);
      const PictureText& run = texts->front();
      EXPECT_EQ(run.text, QStringLiteral("Hangisi?"));
      EXPECT_NEAR(run.color.alphaF(), c.opacity, 0.01);
      // Sizes are noted as a share of the picture's height: 20 at scale 2 is 40 of 200, noted as
      // 0.2.
      EXPECT_NEAR(run.size * 200, 20 * c.scale, 0.01);
      // The box is noted in fractions of the picture; it is turned back into pixels, with one
      // pixel to spare on each side for soft edges.
      const QRectF box(run.box.x() * 400 - 1, run.box.y() * 200 - 1, run.box.width() * 400 + 2,
                       run.box.height() * 200 + 2);
      int lit = 0, outside = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
          // Faint edge pixels are skipped. Words at half strength still reach about 128, well over
          // the limit.
          if (image.pixelColor(x, y).red() < 40) continue;
          ++lit;
          if (!box.contains(QPointF(x + 0.5, y + 0.5))) ++outside;
        }
      // Without this, a picture with no words at all would pass the check below.
      EXPECT_GT(lit, 30) << now;
      EXPECT_EQ(outside, 0) << now;
    }
  }
}

}  // namespace
}  // namespace pellavo::interaction
