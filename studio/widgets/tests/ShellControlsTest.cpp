/*
 * Checks the panel resize handle, header capitals, shortcut names, camera switch and brand
 * drawings against fixed widths, strings, pixels and points. Mouse input reaches the handle as
 * hand-built events, and the outcome is read from a width that a small holder owns. Logos are
 * painted into a transparent image and probed by pixel, while the arc mark is compared as a bare
 * list of points. StudioMotion's instant setting outlives a test, so the one that turns it on also
 * turns it off.
 */
#include "studio/widgets/BrandLogo.h"
#include "studio/widgets/BrandMark.h"
#include "studio/widgets/CameraSwitch.h"
#include "studio/widgets/PanelHeader.h"
#include "studio/widgets/PanelResizeHandle.h"
#include "platform/gfx/ShortcutText.h"
#include "studio/widgets/StudioMotion.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>

using namespace pellavo;

namespace {

// Only the global x varies between calls; the local point stays at (4, 10), so a changed width can
// come from the global position alone. sendEvent delivers before it returns, which lets callers
// check the result on the next line. `buttons` is the state after the event, hence none on a
// release.
void sendMouse(QWidget* target, QEvent::Type type, double globalX, Qt::MouseButtons buttons,
               Qt::MouseButton button = Qt::LeftButton) {
  const QPointF local(4, 10);
  QMouseEvent event(type, local, QPointF(globalX, 100), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

// Plays the owner of the width. The handle reads and writes `width` through lambdas that hold
// `this`, so a Panel must stay where it was built. `width` starts at 320 whatever `normal` is, and
// is set before the handle is constructed.
struct Panel {
  double width = 320;
  PanelResizeHandle handle;
  Panel(double lowest, double highest, double normal, double step)
      : handle([this] { return width; }, [this](double w) { width = w; }, lowest, highest, normal, step) {}

  // Each move is an offset from the press at 1000, not from the move before it: {-10, -20} ends at
  // 980. The list needs at least one entry, because the release reads the last one.
  void drag(std::initializer_list<double> moves) {
    sendMouse(&handle, QEvent::MouseButtonPress, 1000, Qt::LeftButton);
    for (double dx : moves) sendMouse(&handle, QEvent::MouseMove, 1000 + dx, Qt::LeftButton, Qt::NoButton);
    sendMouse(&handle, QEvent::MouseButtonRelease, 1000 + *(moves.end() - 1), Qt::NoButton);
  }
};

}  // namespace

TEST(PanelResizeHandle, DragsFollowTheRangeAndSteps) {
  struct Case { double step; double dx; double expected; const char* what; };
  // A negative dx widens: 320 - (-50) = 370. With step 25, dx -30 asks for 350, which is 1.2 steps
  // above the default and rounds to one step, 345.
  const Case cases[] = {
      {1, -50, 370, "50 toward the leading edge widens"},
      {1, 1000, 300, "far toward the trailing edge stops at the lower bound"},
      {1, -1000, 460, "far toward the leading edge stops at the upper bound"},
      {1, -0.5, 320, "less than a point is no drag"},
      {25, -1000, 460, "snapping past the upper bound is clamped again (470 would leave the range)"},
      {25, -30, 345, "lands on the default plus whole steps"},
      {25, 40, 300, "snapping below the lower bound is clamped again (270 would leave the range)"},
  };
  for (const Case& c : cases) {
    Panel panel(300, 460, 320, c.step);
    panel.drag({c.dx});
    EXPECT_DOUBLE_EQ(panel.width, c.expected) << c.what;
    EXPECT_FALSE(panel.handle.dragStart().has_value()) << c.what;
  }
  // Halves of a step round away from the default, either way.
  struct Half { double start, dx, expected; };
  // 320 + 37.5 is 1.5 steps above the default and becomes two, 370; 320 - 12.5 is half a step
  // below and becomes one, 295. The lower bound is 200 here so that 270 shows the rounding and not
  // the clamp.
  for (const Half& h : {Half{320, -37.5, 370}, Half{320, -12.5, 345}, Half{320, 12.5, 295}, Half{320, 37.5, 270}})
    EXPECT_DOUBLE_EQ(resizedPanelWidth(h.start, h.dx, 200, 460, 320, 25), h.expected) << h.start << " " << h.dx;
  // Every step-25 result stays in range.
  for (double dx = -300; dx <= 300; dx += 3.7) {
    // The widths asked for run from 620 down to about 20, past both bounds, and fall at many
    // places between two steps.
    const double w = resizedPanelWidth(320, dx, 300, 460, 320, 25);
    EXPECT_GE(w, 300);
    EXPECT_LE(w, 460);
  }
}

TEST(PanelResizeHandle, AnchorIsTakenOncePerDrag) {
  Panel panel(300, 460, 320, 1);
  sendMouse(&panel.handle, QEvent::MouseButtonPress, 1000, Qt::LeftButton);
  sendMouse(&panel.handle, QEvent::MouseMove, 990, Qt::LeftButton, Qt::NoButton);
  EXPECT_DOUBLE_EQ(panel.width, 330);
  ASSERT_TRUE(panel.handle.dragStart().has_value());
  EXPECT_DOUBLE_EQ(*panel.handle.dragStart(), 320);
  // The next move must still count from the 320 taken at the press: 320 + 20 = 340. Counting from
  // the live width would give 440.
  panel.width = 420;  // the binding changes under the drag
  sendMouse(&panel.handle, QEvent::MouseMove, 980, Qt::LeftButton, Qt::NoButton);
  EXPECT_DOUBLE_EQ(panel.width, 340);
  sendMouse(&panel.handle, QEvent::MouseButtonRelease, 980, Qt::NoButton);
  // The next drag anchors afresh.
  panel.drag({-10});
  EXPECT_DOUBLE_EQ(panel.width, 350);
}

TEST(PanelResizeHandle, DoubleClickRestoresTheDefaultAndTheCursorIsItsOwn) {
  // Has to be on before the double click, since the width is read right after it without an event
  // loop running.
  StudioMotion::setInstant(true);
  Panel panel(300, 460, 320, 1);
  panel.width = 410;
  sendMouse(&panel.handle, QEvent::MouseButtonDblClick, 1000, Qt::LeftButton);
  EXPECT_DOUBLE_EQ(panel.width, 320);
  StudioMotion::setInstant(false);
  EXPECT_EQ(panel.handle.cursor().shape(), Qt::SizeHorCursor);
}

TEST(PanelHeader, CapitalisesEachWordInTheAppLocale) {
  const QLocale tr(QStringLiteral("tr_TR")), en(QStringLiteral("en_US"));
  struct Case { const char* in; const char* turkish; const char* english; };
  const Case cases[] = {
      {"SAHNE AYARLARI", "Sahne Ayarları", "Sahne Ayarlari"},
      {"kamera ışığı", "Kamera Işığı", "Kamera Işığı"},
      {"iç ses", "İç Ses", "Iç Ses"},
      {"İZLEYİCİ listesi", "İzleyici Listesi", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(capitalizedWords(QString::fromUtf8(c.in), tr), QString::fromUtf8(c.turkish)) << c.in;
    if (std::string(c.in).find("İZLEYİCİ") == std::string::npos) {
      EXPECT_EQ(capitalizedWords(QString::fromUtf8(c.in), en), QString::fromUtf8(c.english)) << c.in;
    }
  }
  // The dotted capital: Turkish keeps the dot, English drops it.
  EXPECT_EQ(capitalizedWords(QStringLiteral("ilk"), tr), QStringLiteral("İlk"));
  EXPECT_EQ(capitalizedWords(QStringLiteral("ilk"), en), QStringLiteral("Ilk"));
}

TEST(ShortcutText, MacSignsBecomeTheMenuKeys) {
  struct Case { const char* mac; const char* linux; };
  // The signs cannot be mapped one by one: ⌃ alone is Alt, yet ⌃⌘K becomes Ctrl+Alt+Shift+K, and
  // ⌥⌘L gains a Shift that ⌥⌘E does not.
  for (const Case& c : {Case{"⌃⌘K", "Ctrl+Alt+Shift+K"}, Case{"⌘,", "Ctrl+,"}, Case{"⌥⌘E", "Ctrl+Alt+E"},
                        Case{"⌃L", "Alt+L"}, Case{"⇧⌘R", "Ctrl+Shift+R"}, Case{"⎋", "Esc"},
                        Case{"⌥⌘L", "Ctrl+Alt+Shift+L"}, Case{"⇧⌘Z", "Ctrl+Shift+Z"}, Case{"⌘↩", "Ctrl+Return"},
                        Case{"⌥←", "Alt+Left"}, Case{"⌘+", "Ctrl++"}, Case{"⌘−", "Ctrl+-"}, Case{"⇧2", "Shift+2"},
                        Case{"⌃⇧1", "Alt+Shift+1"}, Case{"⌥", "Alt"}, Case{"⇧", "Shift"}, Case{"⌘", "Ctrl"}}) {
    const QString mac = QString::fromUtf8(c.mac);
    EXPECT_EQ(linuxShortcutText(mac), QString::fromUtf8(c.linux)) << c.mac;
    // A tooltip names the key the menu item answers to.
    if (const QKeySequence menu = studioShortcut(mac); !menu.isEmpty()) {
      // NativeText spells out names such as Ctrl on Linux but gives signs on macOS, so this
      // comparison does not carry over to a Mac.
      EXPECT_EQ(linuxShortcutText(mac), menu.toString(QKeySequence::NativeText)) << c.mac;
    }
  }
  CameraSwitch cameras;
  EXPECT_TRUE(cameras.toolTip().contains(QStringLiteral("Ctrl+Alt+Shift+K")));
  EXPECT_FALSE(cameras.toolTip().contains(QStringLiteral("Mac")));
  QSignalSpy asked(&cameras, &CameraSwitch::camerasOffRequested);
  cameras.click();
  ASSERT_EQ(asked.count(), 1);
  EXPECT_TRUE(asked.at(0).at(0).toBool());
  EXPECT_FALSE(cameras.camerasOff());  // shows the model's state, not its own guess
}

namespace {

QImage drawLogo(const QString& id, std::optional<QColor> mono, Appearance appearance, int side = 58) {
  QImage image(side, side, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  drawBrandLogo(p, QRectF(0, 0, side, side), id, mono, appearance);
  return image;
}

}  // namespace

TEST(BrandLogo, HexColours) {
  struct Case { const char* text; float r, g, b; };
  for (const Case& c : {Case{"#FF0033", 1, 0, 0.2f}, Case{"53FC18", 83 / 255.f, 252 / 255.f, 24 / 255.f},
                        Case{"##A970FF#", 169 / 255.f, 112 / 255.f, 1}, Case{"#FFFFFFFFF", 0, 0, 0},
                        Case{"nope", 0, 0, 0}, Case{"", 0, 0, 0}, Case{"#-1", 0, 0, 0}}) {
    // The hash may be missing, doubled or trailing. Nine digits, a word, an empty text and a
    // negative number each give opaque black, not a transparent colour.
    const QColor color = brandHexColor(QString::fromLatin1(c.text));
    EXPECT_NEAR(color.redF(), c.r, 1e-3) << c.text;
    EXPECT_NEAR(color.greenF(), c.g, 1e-3) << c.text;
    EXPECT_NEAR(color.blueF(), c.b, 1e-3) << c.text;
    EXPECT_EQ(color.alpha(), 255) << c.text;
  }
}

TEST(BrandLogo, DrawsByIdSchemeAndMono) {
  // YouTube: 29 × 20 fitted into 58 × 58 is scale 2, centred vertically (y 9…49).
  const QImage youtube = drawLogo(QStringLiteral("youtube"), std::nullopt, Appearance::dark);
  EXPECT_EQ(youtube.pixel(8, 29), qRgb(255, 0, 51));
  EXPECT_EQ(youtube.pixel(31, 29), qRgb(255, 255, 255));  // the play triangle
  EXPECT_EQ(qAlpha(youtube.pixel(29, 3)), 0);            // above the fitted box

  // Mono on a two-part mark: one even-odd fill, so the triangle is a hole.
  const QImage mono = drawLogo(QStringLiteral("youtube"), QColor(Qt::green), Appearance::dark);
  EXPECT_EQ(mono.pixel(8, 29), qRgb(0, 255, 0));
  EXPECT_EQ(qAlpha(mono.pixel(31, 29)), 0);

  // "x" follows the appearance.
  const auto inked = [](const QImage& image) {
    // Finds the first fully opaque pixel, row by row. Partly covered edge pixels are passed over,
    // since their colour is not the mark's full ink.
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, y)) == 255) return image.pixel(x, y);
    // Differs from opaque black, whose alpha is 255, so a black mark is not mistaken for an empty
    // image.
    return QRgb(0);
  };
  EXPECT_EQ(inked(drawLogo(QStringLiteral("x"), std::nullopt, Appearance::dark)), qRgb(255, 255, 255));
  EXPECT_EQ(inked(drawLogo(QStringLiteral("x"), std::nullopt, Appearance::light)), qRgb(0, 0, 0));
  EXPECT_EQ(inked(drawLogo(QStringLiteral("twitch"), std::nullopt, Appearance::light)), qRgb(0xA9, 0x70, 0xFF));
  EXPECT_EQ(inked(drawLogo(QStringLiteral("kick"), std::nullopt, Appearance::light)), qRgb(0x53, 0xFC, 0x18));

  // An unknown id draws an empty square.
  EXPECT_EQ(inked(drawLogo(QStringLiteral("myspace"), QColor(Qt::red), Appearance::dark)), QRgb(0));
  EXPECT_EQ(BrandMark::marks().size(), 4u);
  EXPECT_EQ(BrandMark::mark(QStringLiteral("YouTube")), nullptr);
}

TEST(BrandMark, ArcPointsAtTheEdges) {
  const QPointF c(100, 100);
  const double s = 10;
  const auto near = [](QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()) < 1e-9; };
  // Lengths along the middle of the stroke: A is a quarter turn at radius 0.825 s, halfway between
  // the inner 0.65 s and the outer s, and T is the straight tail. With s = 10 they are about 12.96
  // and 2.6.
  const double A = std::numbers::pi * 0.825 * s / 2, T = 0.26 * s;
  struct Case {
    const char* what;
    bool mirrored;
    double progress;
    std::function<void(const std::vector<QPointF>&)> check;
  };
  const Case cases[] = {
      {"progress 0 collapses onto the tip", false, 0,
       [&](const auto& pts) {
         for (const QPointF& p : pts) EXPECT_TRUE(near(p, {c.x() + 0.41 * s + T, c.y() - s})) << p.x() << "," << p.y();
       }},
      {"below 0 counts as 0", false, -3,
       [&](const auto& pts) { EXPECT_TRUE(near(pts.back(), {c.x() + 0.41 * s + T, c.y() - s})); }},
      {"mirrored at 0 lies on the turned segment at the centre's height", true, 0,
       [&](const auto& pts) {
         // Mirrored means a half turn about c, so (x, y) becomes (200 - x, 200 - y). The segment
         // then runs from x 102.4 on the inner radius to 105.9 on the outer one.
         for (const QPointF& p : pts) {
           EXPECT_NEAR(p.y(), c.y(), 1e-9);
           EXPECT_GE(p.x(), 2 * c.x() - (c.x() + 0.41 * s - 0.65 * s) - 1e-9);
           EXPECT_LE(p.x(), 2 * c.x() - (c.x() + 0.41 * s - s) + 1e-9);
         }
       }},
      {"full progress ends the outer arc and starts the inner at angle pi", false, 1,
       [&](const auto& pts) {
         // Two points come before the arcs, so the outer arc is 2 to 41 and the inner one, running
         // back, starts at 42. Points 41 and 42 are the two corners of the stroke's front.
         EXPECT_TRUE(near(pts[2 + 40 - 1], {c.x() - 0.59 * s, c.y()}));
         EXPECT_TRUE(near(pts[2 + 40], {c.x() - 0.24 * s, c.y()}));
       }},
      {"above 1 counts as 1", false, 7,
       [&](const auto& pts) { EXPECT_TRUE(near(pts[2 + 40], {c.x() - 0.24 * s, c.y()})); }},
      {"the tail alone reaches the top corners", false, T / (A + T),
       [&](const auto& pts) {
         // 2.6 / 15.56 is about 0.167 of the stroke: the tail is complete and the arcs have not
         // begun, which puts the front at (104.1, 90) and (104.1, 93.5).
         EXPECT_TRUE(near(pts[1], {c.x() + 0.41 * s, c.y() - s}));
         EXPECT_TRUE(near(pts.back(), {c.x() + 0.41 * s, c.y() - 0.65 * s}));
       }},
      {"mirrored full stroke reaches its tip", true, 1,
       [&](const auto& pts) {
         // The turned stroke runs the other way, from angle pi towards its tip, so the outer arc
         // fills 0 to 39 and the tip comes right after it.
         EXPECT_TRUE(near(pts[40], {c.x() - 0.67 * s, c.y() + s}));
         EXPECT_TRUE(near(pts[0], {c.x() + 0.59 * s, c.y()}));
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const auto pts = markArcPointList(k.mirrored, 40, c, s, k.progress);
    // Two arcs of 40 points each, plus 2 more when mirrored and 3 when not. The same sum gives the
    // 7 below: 2 + 2 + 3.
    EXPECT_EQ(pts.size(), k.mirrored ? 82u : 83u);
    k.check(pts);
  }
  EXPECT_EQ(markArcPointList(false, 1, c, s, 0.5).size(), 7u);  // at least two per arc
  // The fill path spans the same points (QPainterPath drops repeated ones).
  const auto full = markArcPointList(true, 40, c, s, 1);
  double left = full.front().x(), bottom = full.front().y();
  for (const QPointF& p : full) {
    left = std::min(left, p.x());
    bottom = std::max(bottom, p.y());
  }
  // Extents are compared because the point counts may differ. y grows downwards, so the bottom is
  // the largest y.
  const QRectF pathBounds = markArcPoints(true, 40, c, s, 1).boundingRect();
  EXPECT_NEAR(pathBounds.left(), left, 1e-9);
  EXPECT_NEAR(pathBounds.bottom(), bottom, 1e-9);
}
