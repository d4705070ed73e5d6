#include "studio/widgets/monitor/FrameView.h"

#include "platform/MediaClock.h"
#include "engine/frames/FrameStore.h"
#include "engine/frames/SourceIds.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPaintEvent>
#include <QScreen>

#include <cstring>
#include <functional>
#include <memory>
#include <thread>

namespace pellavo {
namespace {

// Opaque BGRA picture; `paint` colours the columns [x0, x1) of every row.
PixelBufferRef picture(int w, int h, QRgb colour) {
  auto buffer = PixelBuffer::make(w, h, PixelFormat::bgra);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(buffer->row(y));
    std::fill(row, row + w, colour | 0xff000000u);
  }
  buffer->setOpaque(true);
  return buffer;
}

void paintColumns(PixelBuffer& buffer, int x0, int x1, QRgb colour) {
  for (int y = 0; y < buffer.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(buffer.row(y));
    std::fill(row + x0, row + x1, colour | 0xff000000u);
  }
}

// Colour in the middle of the view as it would reach the screen.
QRgb middle(FrameView& view) {
  const QImage shot = view.grab().toImage();
  return shot.pixel(shot.width() / 2, shot.height() / 2) & 0xffffffu;
}

class CountingView : public FrameView {
 public:
  using FrameView::FrameView;
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent* event) override {
    ++paints;
    FrameView::paintEvent(event);
  }
};

class RegionView : public FrameView {
 public:
  using FrameView::FrameView;
  int paints = 0;
  QRect painted;  // the part the last paint was asked for

 protected:
  void paintEvent(QPaintEvent* event) override {
    ++paints;
    painted = event->rect();
    FrameView::paintEvent(event);
  }
};

class FrameViewTest : public ::testing::Test {
 protected:
  FakeMediaClock clock{1000.0};
  FrameStore store;
};

TEST_F(FrameViewTest, StalePictureTurnsBlackUnlessTheLastIsKept) {
  for (bool keepsLast : {false, true}) {
    SCOPED_TRACE(keepsLast);
    FrameView view(nullptr, store);
    view.resize(160, 90);
    view.setKeepsLast(keepsLast);
    view.setSourceID(sourceid::camera("stale"));
    view.show();
    store.put(picture(64, 36, 0xff0000), view.sourceID());
    // An outside source refreshes on the view's own timer, nobody calls it.
    ASSERT_TRUE(test::waitUntil([&] { return view.showsPicture(); }));
    EXPECT_EQ(middle(view), 0xff0000u);

    clock.set(1000.0 + 1.49);
    view.refresh();
    EXPECT_TRUE(view.showsPicture());

    clock.set(1000.0 + 1.5);
    if (keepsLast) {
      view.refresh();
      EXPECT_TRUE(view.showsPicture());
      EXPECT_EQ(middle(view), 0xff0000u);
    } else {
      ASSERT_TRUE(test::waitUntil([&] { return !view.showsPicture(); }));
      EXPECT_EQ(middle(view), 0x000000u);
    }
    clock.set(1000.0);
  }
}

TEST_F(FrameViewTest, BlockedSourceTurnsBlackEvenWhenKept) {
  FrameView view(nullptr, store);
  view.resize(160, 90);
  view.setKeepsLast(true);
  view.setSourceID(sourceid::camera("off"));
  view.show();
  store.put(picture(64, 36, 0x00ff00), view.sourceID());
  view.refresh();
  ASSERT_TRUE(view.showsPicture());

  store.setBlocked({view.sourceID()});
  view.refresh();
  EXPECT_FALSE(view.showsPicture());
  EXPECT_EQ(middle(view), 0x000000u);

  store.setBlocked({});
  view.refresh();
  EXPECT_EQ(middle(view), 0x00ff00u);
}

TEST_F(FrameViewTest, TheSameBufferAgainRepaintsNothing) {
  CountingView view(nullptr, store);
  view.resize(160, 90);
  view.setSourceID(sourceid::program);
  view.show();
  auto first = picture(64, 36, 0x0000ff);
  store.put(first, sourceid::program);
  view.refresh();
  ASSERT_TRUE(test::waitUntil([&] { return view.paints > 0; }));
  const int paints = view.paints;

  // A still source stamps its unchanged picture again.
  clock.advance(1.0);
  store.put(first, sourceid::program);
  view.refresh();
  QCoreApplication::processEvents();
  EXPECT_EQ(view.paints, paints);

  store.put(picture(64, 36, 0x00ffff), sourceid::program);
  view.refresh();
  ASSERT_TRUE(test::waitUntil([&] { return view.paints > paints; }));
  EXPECT_EQ(middle(view), 0x00ffffu);
}

TEST_F(FrameViewTest, HiddenViewHoldsNoBuffer) {
  FrameView view(nullptr, store);
  view.resize(160, 90);
  view.setSourceID(QStringLiteral("kamera"));
  view.show();
  std::weak_ptr<PixelBuffer> first = [&] {
    auto buffer = picture(64, 36, 0x0000ff);
    store.put(buffer, QStringLiteral("kamera"));
    return std::weak_ptr<PixelBuffer>(buffer);
  }();
  view.refresh();
  ASSERT_TRUE(view.showsPicture());
  // The store moves on; the view alone keeps the picture it shows.
  store.put(picture(64, 36, 0x00ff00), QStringLiteral("kamera"));
  EXPECT_FALSE(first.expired());
  view.hide();
  EXPECT_FALSE(view.showsPicture());
  EXPECT_TRUE(first.expired()) << "back to its pool once the view hides";
  view.show();  // its own timer takes the newest again
  EXPECT_TRUE(test::waitUntil([&] { return middle(view) == 0x00ff00u; }));
}

TEST_F(FrameViewTest, EngineMadePicturesWaitForTheSharedPass) {
  for (const QString& id : {sourceid::program, sourceid::scene(QUuid::createUuid())}) {
    SCOPED_TRACE(id.toStdString());
    FrameView view(nullptr, store);
    view.resize(160, 90);
    view.setSourceID(id);
    store.put(picture(64, 36, 0xff00ff), id);
    view.show();
    // Joining the pass shows the current picture at once.
    EXPECT_TRUE(view.showsPicture());

    store.put(picture(64, 36, 0xffff00), id);
    QCoreApplication::processEvents();
    EXPECT_EQ(middle(view), 0xff00ffu) << "engine-made pictures have no timer of their own";

    store.viewPass().request();
    ASSERT_TRUE(test::waitUntil([&] { return middle(view) == 0xffff00u; }));

    // A hidden view leaves the pass.
    view.hide();
    store.put(picture(64, 36, 0x123456), id);
    const uint64_t before = store.viewPass().passes();
    store.viewPass().request();
    ASSERT_TRUE(test::waitUntil([&] { return store.viewPass().passes() > before; }));
    EXPECT_FALSE(view.showsPicture()) << "the pass left it alone, and it let its picture go";
  }
}

TEST_F(FrameViewTest, ManyRequestsFromAnotherThreadGiveOnePass) {
  FrameView program(nullptr, store);
  FrameView preview(nullptr, store);
  for (FrameView* view : {&program, &preview}) view->resize(160, 90);
  program.setSourceID(sourceid::program);
  preview.setSourceID(sourceid::preview);
  program.show();
  preview.show();
  const uint64_t before = store.viewPass().passes();

  // The main thread is busy (joining) while the engine ticks 100 times.
  std::thread engine([&] {
    for (int tick = 0; tick < 100; ++tick) {
      store.put(picture(32, 18, 0x010000u * tick), sourceid::program);
      store.put(picture(32, 18, 0x000100u * tick), sourceid::preview);
      store.viewPass().request();
    }
  });
  engine.join();

  ASSERT_TRUE(test::waitUntil([&] { return store.viewPass().passes() > before; }));
  // Give any wrongly queued further passes their chance to run.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(store.viewPass().passes(), before + 1);
  EXPECT_EQ(middle(program), 0x630000u);
  EXPECT_EQ(middle(preview), 0x006300u);

  // The flag is cleared by the pass, so the next tick gets a pass of its own.
  store.viewPass().request();
  EXPECT_TRUE(test::waitUntil([&] { return store.viewPass().passes() == before + 2; }));
}

// Each store has its own pass: one studio's ticks refresh its own monitors,
// not those of another studio (or test) in the same process, and a pass still
// queued when its store has ended runs over no views.
TEST_F(FrameViewTest, APassRefreshesOnlyTheViewsOfItsOwnStore) {
  FrameStore other;
  FrameView mine(nullptr, store);
  FrameView theirs(nullptr, other);
  for (FrameView* view : {&mine, &theirs}) {
    view->resize(160, 90);
    view->setSourceID(sourceid::program);
  }
  for (FrameStore* s : {&store, &other}) s->put(picture(64, 36, 0xff0000), sourceid::program);
  mine.show();
  theirs.show();
  for (FrameStore* s : {&store, &other}) s->put(picture(64, 36, 0x00ff00), sourceid::program);
  const uint64_t theirPasses = other.viewPass().passes();
  {
    auto ended = std::make_unique<FrameStore>();
    ended->viewPass().request();
  }
  const uint64_t before = store.viewPass().passes();
  store.viewPass().request();
  // Passes run in the order they were asked for: the ended store's came first.
  ASSERT_TRUE(test::waitUntil([&] { return store.viewPass().passes() > before; }));
  EXPECT_EQ(middle(mine), 0x00ff00u);
  EXPECT_EQ(middle(theirs), 0xff0000u) << "another store's view waits for its own pass";
  EXPECT_EQ(other.viewPass().passes(), theirPasses);
}

// After a tick that may have changed nothing, the shared pass runs only for
// a store that changed (a new picture, a blocked one), not for another one,
// or, a few times a second, for the ages of the pictures shown.
TEST_F(FrameViewTest, APassAfterATickWaitsForAChangeOrTheAgeCheck) {
  FrameView view(nullptr, store);
  view.resize(160, 90);
  view.setSourceID(sourceid::program);
  const PixelBufferRef still = picture(64, 36, 0xff00ff);
  store.put(still, sourceid::program);
  view.show();
  uint64_t before = store.viewPass().passes();
  store.viewPass().requestIfChanged(store.changes());
  ASSERT_TRUE(test::waitUntil([&] { return store.viewPass().passes() > before; }));
  const auto passAfter = [&](const std::function<void()>& change) {
    before = store.viewPass().passes();
    change();
    store.viewPass().requestIfChanged(store.changes());
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    return store.viewPass().passes() > before;
  };

  EXPECT_FALSE(passAfter([&] { store.put(still, sourceid::program); })) << "the same picture handed on again";
  FrameStore other;
  EXPECT_FALSE(passAfter([&] { other.put(picture(64, 36, 0x00ffff), sourceid::program); }))
      << "another studio's store changed";
  EXPECT_TRUE(passAfter([&] { store.put(picture(64, 36, 0xffff00), sourceid::program); }));
  EXPECT_EQ(middle(view), 0xffff00u);
  EXPECT_FALSE(passAfter([&] { clock.advance(0.1); }));
  EXPECT_TRUE(passAfter([&] { clock.advance(0.2); })) << "a quarter of a second on";
  // A picture that stopped coming turns black once it is too old.
  EXPECT_TRUE(passAfter([&] { clock.advance(FrameView::kMaximumAge); }));
  EXPECT_FALSE(view.showsPicture());
  EXPECT_TRUE(passAfter([&] { store.put(picture(64, 36, 0x00ff00), sourceid::program); }));
  EXPECT_TRUE(view.showsPicture());
  // Withholding the picture shows at once.
  EXPECT_TRUE(passAfter([&] { store.setBlocked({sourceid::program}); }));
  EXPECT_FALSE(view.showsPicture());
  store.setBlocked({});
}

TEST_F(FrameViewTest, PictureFillsTheViewAndIsSavedForLooking) {
  // A wide picture in a 4:3 view: the sides are cropped, the height fills.
  auto buffer = picture(1920, 1080, 0x2040c0);
  paintColumns(*buffer, 0, 200, 0xff0000);       // cropped away
  paintColumns(*buffer, 240, 300, 0xffffff);     // just inside the left edge
  paintColumns(*buffer, 900, 1020, 0xffcc00);    // the middle
  paintColumns(*buffer, 1620, 1680, 0x00ff00);   // just inside the right edge
  store.put(buffer, sourceid::program);

  FrameView view(nullptr, store);
  view.resize(400, 300);
  view.setSourceID(sourceid::program);
  view.show();
  const QImage shot = view.grab().toImage();
  // Kept for the eye only where the run asks for pictures.
  if (const QString keep = qEnvironmentVariable("PELLAVO_SNAPSHOTS"); !keep.isEmpty())
    EXPECT_TRUE(shot.save(QDir(keep).filePath(QStringLiteral("monitor.png"))));

  auto at = [&](int x) { return shot.pixel(x, 150) & 0xffffffu; };
  EXPECT_EQ(at(2), 0xffffffu);
  EXPECT_EQ(at(200), 0xffcc00u);
  EXPECT_EQ(at(397), 0x00ff00u);
  EXPECT_EQ(at(100), 0x2040c0u);

  // A resized monitor paints the same picture at its new size.
  view.resize(200, 150);
  const QImage smaller = view.grab().toImage();
  EXPECT_EQ(smaller.size(), QSize(200, 150));
  EXPECT_EQ(smaller.pixel(1, 75) & 0xffffffu, 0xffffffu);
  EXPECT_EQ(smaller.pixel(100, 75) & 0xffffffu, 0xffcc00u);
  EXPECT_EQ(smaller.pixel(198, 75) & 0xffffffu, 0x00ff00u);
}

TEST_F(FrameViewTest, PicturesOfAnySizeFillTheView) {
  // Sizes come from cameras, guests and files.
  const QSize sizes[] = {{1, 1}, {1, 1080}, {1920, 1}, {7, 5}, {3840, 2160}};
  FrameView view(nullptr, store);
  view.resize(160, 90);
  view.setSourceID(sourceid::program);
  view.show();
  QRgb colour = 0x102030;
  for (const QSize& size : sizes) {
    SCOPED_TRACE(size.width() * 100000 + size.height());
    colour += 0x040404;
    store.put(picture(size.width(), size.height(), colour), sourceid::program);
    view.refresh();
    const QImage shot = view.grab().toImage();
    EXPECT_EQ(shot.pixel(0, 0) & 0xffffffu, colour);
    EXPECT_EQ(shot.pixel(80, 45) & 0xffffffu, colour);
    EXPECT_EQ(shot.pixel(159, 89) & 0xffffffu, colour);
  }
}

TEST_F(FrameViewTest, EachNewPictureOfAMovingProgramReplacesTheLast) {
  // Pictures of one size follow each other as a moving program sends them;
  // the one shown is always the newest, and a picture with transparent parts
  // shows black beneath them, never the picture before.
  FrameView view(nullptr, store);
  view.resize(160, 90);
  view.setSourceID(sourceid::program);
  view.show();
  const struct {
    QRgb colour;
    bool opaque;
    QRgb seen;
  } cases[] = {{0x2040c0, true, 0x2040c0}, {0xffcc00, true, 0xffcc00}, {0x000000, false, 0x000000},
               {0x00ff00, true, 0x00ff00}, {0x00ff00, false, 0x000000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colour + (c.opaque ? 0 : 0x1000000));
    auto buffer = picture(320, 180, c.colour);
    if (!c.opaque) {
      // Premultiplied and fully transparent: nothing of it covers the black.
      for (int y = 0; y < buffer->height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(buffer->row(y));
        std::fill(row, row + buffer->width(), 0u);
      }
      buffer->setOpaque(false);
    }
    store.put(buffer, sourceid::program);
    view.refresh();
    EXPECT_EQ(middle(view), c.seen);
  }
}

// A program whose maker says where it differs from the one shown is scaled
// again only there: what the view shows is what a fresh view of it shows,
// also when the word is about a picture the view never scaled.
TEST_F(FrameViewTest, APictureNotedAsChangedInPlacesShowsAsAWholeScaleOfIt) {
  FrameView view(nullptr, store);
  view.resize(160, 90);
  view.setSourceID(sourceid::program);
  view.show();
  const auto shows = [&](const PixelBufferRef& buffer) {
    store.put(buffer, sourceid::program);
    view.refresh();
    FrameView fresh(nullptr, store);
    fresh.resize(160, 90);
    fresh.setSourceID(sourceid::program);
    fresh.show();
    return view.grab().toImage() == fresh.grab().toImage();
  };
  auto first = picture(320, 180, 0x2040c0);
  ASSERT_TRUE(shows(first));
  struct Step {
    const char* what;
    bool fromShown;  // noted as a change of the picture shown before, else of an unknown one
    QRect area;      // what was painted anew, and noted
  };
  const Step steps[] = {
      {"a block in the middle", true, {100, 0, 60, 180}},
      {"the first column and the last row", true, {0, 179, 320, 1}},
      {"a change of a picture the view never had", false, {200, 20, 40, 40}},
      {"the right edge", true, {300, 0, 20, 180}},
  };
  PixelBufferRef shown = first;
  uint32_t colour = 0x10e030;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    auto next = picture(320, 180, 0x2040c0);
    std::memcpy(next->row(0), shown->row(0), size_t(shown->bytesPerRow(0)) * 180);
    colour = (colour * 7 + 0x3a1f05) & 0xffffffu;
    for (int y = s.area.top(); y <= s.area.bottom(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(next->row(y));
      std::fill(row + s.area.left(), row + s.area.right() + 1, colour | 0xff000000u);
    }
    // Not from the shown picture: the whole picture differs besides.
    if (!s.fromShown) paintColumns(*next, 0, 10, 0xff00ff);
    store.pictureChanges().note(next->serial(), {s.fromShown ? shown->serial() : 424242u, {s.area}});
    EXPECT_TRUE(shows(next));
    shown = next;
  }
}

// On screen too: a picture noted as changed in places paints only the part
// of the view that shows them, and the window then holds what a fresh view
// of the picture shows. The note is the store's: a view of the same pictures
// in another store (another studio's program, a test's own) is told nothing
// and paints whole.
TEST_F(FrameViewTest, OnlyThePartShowingChangedPixelsIsPaintedAgain) {
  RegionView view(nullptr, store);
  FrameStore other;
  RegionView elsewhere(nullptr, other);
  for (RegionView* v : {&view, &elsewhere}) {
    v->resize(160, 90);
    v->setSourceID(sourceid::program);
    v->show();
  }
  auto first = picture(320, 180, 0x2040c0);
  paintColumns(*first, 0, 40, 0x806020);
  store.put(first, sourceid::program);
  other.put(first, sourceid::program);
  view.refresh();
  elsewhere.refresh();
  ASSERT_TRUE(test::waitUntil([&] { return view.paints > 0 && elsewhere.paints > 0; }));
  const int paints = view.paints, paintsElsewhere = elsewhere.paints;

  auto next = picture(320, 180, 0x2040c0);
  paintColumns(*next, 0, 40, 0x806020);
  const QRect area(200, 20, 60, 100);
  for (int y = area.top(); y <= area.bottom(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(next->row(y));
    std::fill(row + area.left(), row + area.right() + 1, 0xffe03010u);
  }
  store.pictureChanges().note(next->serial(), {first->serial(), {area}});
  store.put(next, sourceid::program);
  other.put(next, sourceid::program);
  view.refresh();
  elsewhere.refresh();
  ASSERT_TRUE(test::waitUntil([&] { return view.paints > paints && elsewhere.paints > paintsElsewhere; }));
  EXPECT_EQ(elsewhere.painted, elsewhere.rect());
  // Half size: the area and a pixel around it for the scale's taps.
  EXPECT_TRUE(view.painted.contains(QRect(100, 10, 30, 50))) << view.painted.x() << "," << view.painted.y() << " "
                                                             << view.painted.width() << "x" << view.painted.height();
  EXPECT_TRUE(QRect(98, 8, 34, 54).contains(view.painted));

  const QImage onScreen = view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  FrameView fresh(nullptr, store);
  fresh.resize(160, 90);
  fresh.setSourceID(sourceid::program);
  fresh.show();
  const QImage expected = fresh.grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(onScreen.size(), expected.size());
  EXPECT_EQ(onScreen, expected);
}

TEST_F(FrameViewTest, FourTwoZeroPicturesAreShownToo) {
  auto buffer = PixelBuffer::make(64, 36, PixelFormat::nv12Full);
  std::fill(buffer->plane(0), buffer->plane(0) + buffer->bytesPerRow(0) * buffer->planeHeight(0), 255);
  std::fill(buffer->plane(1), buffer->plane(1) + buffer->bytesPerRow(1) * buffer->planeHeight(1), 128);
  store.put(buffer, sourceid::program);
  FrameView view(nullptr, store);
  view.resize(64, 36);
  view.setSourceID(sourceid::program);
  view.show();
  const QRgb colour = middle(view);
  EXPECT_GE(qRed(colour), 250);
  EXPECT_GE(qGreen(colour), 250);
  EXPECT_GE(qBlue(colour), 250);
}

}  // namespace
}  // namespace pellavo
