// The viewer's picture handles for titles and clips, the offer to take the
// first video's shape, the pinch and scrolling of the enlarged picture, and
// the warning of a sound device that keeps dropping out.

#include "audio/engine/AudioCenter.h"
#include "engine/frames/FrameStore.h"
#include "editor/render/testing/DrawnEditor.h"
#include "editor/document/EditorDocument.h"
#include "editor/document/testing/TakeFixture.h"
#include "editor/model/ProjectInfo.h"
#include "editor/panels/EditorEffects.h"
#include "editor/export/tests/EditorWindowPictures.h"
#include "editor/player/EditorPlayer.h"
#include "editor/silence/SilenceCutter.h"
#include "editor/silence/SilenceResultBar.h"
#include "editor/window/EditorFormatOffer.h"
#include "editor/window/EditorStageHandles.h"
#include "editor/window/EditorView.h"
#include "editor/window/EditorViewerPanel.h"
#include "editor/window/VideoEditorWindows.h"
#include "platform/MediaClock.h"
#include "platform/gfx/WindowPng.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "studio/widgets/StudioMotion.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "test/support/WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace pellavo {
namespace {

void viewerSnapshot(EditorWindow* w, const QString& name) {
  const QString dir = qEnvironmentVariable("PELLAVO_SNAPSHOTS");
  if (dir.isEmpty()) return;
  ASSERT_TRUE(test::waitForEditorPicture(*w));
  EXPECT_TRUE(gfx::writeWindowPng(w, dir + "/" + name + ".png"));
}

QString makeViewerVideo(const QString& file, const char* size, bool sound) {
  QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", QStringLiteral("testsrc2=size=%1:rate=25:duration=2").arg(size)};
  if (sound) args << QStringList{"-f", "lavfi", "-i", "sine=frequency=440:duration=2:sample_rate=48000", "-c:a", "aac"};
  args << QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "25", "-shortest", file};
  return mediatest::runTool("ffmpeg", args) ? file : QString();
}

// A project of one video of the given size, open in its window with the player ready.
class StageProject : public ::testing::Test {
 protected:
  void open(const char* size, bool sound = false) {
    StudioMotion::setInstant(true);
    windows.setHooks({.alert = [](const QString&, const QString&) {},
                      .audio = &audio,
                      .effects = &effects,
                      .libraries = &drawn.libraries});
    const QString file = makeViewerVideo(dir.filePath("ton.mp4"), size, sound);
    ASSERT_FALSE(file.isEmpty());
    const auto folder = EditorDocument::createProject("Sahne", {file}, dir.path());
    ASSERT_TRUE(folder);
    w = windows.open(*folder, QRect(80, 60, 1440, 900));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return w->player().itemReady() && !w->player().seekPending(); }));
  }
  void TearDown() override {
    for (EditorWindow* x : windows.all()) delete x;
    StudioMotion::setInstant(false);
  }
  EditorStageHandles& handles() { return w->view().viewer().handles(); }
  void send(QEvent::Type type, QPointF at) {
    QMouseEvent e(type, at, handles().mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&handles(), &e);
  }
  void drag(QPointF from, QPointF to, bool release = true) {
    send(QEvent::MouseButtonPress, from);
    send(QEvent::MouseMove, (from + to) / 2);
    send(QEvent::MouseMove, to);
    if (release) send(QEvent::MouseButtonRelease, to);
  }
  AudioCenter audio{Defaults::shared()};  // the studio's engine, whose failing devices the viewer marks
  EditorKitItems kitItems;
  EditorEffects effects{kitItems};
  const editortest::DrawnEditor drawn;
  QTemporaryDir dir;
  FrameStore frames;
  VideoEditorWindows windows{Defaults::shared(), frames};
  EditorWindow* w = nullptr;
};

TEST_F(StageProject, ATitleMovesByItsAnchorAndGrowsItsTextFromACorner) {
  open("640x360");
  EditorDocument& doc = w->document();
  doc.setPlayhead(0.5);
  doc.operations().addTitle(TitlePreset::lowerThird);
  ASSERT_EQ(doc.edit().titles.size(), 1u);
  const QUuid id = doc.edit().titles.front().id;
  ASSERT_EQ(doc.selection(), QSet<EditorItem>{EditorItem::title(id)});
  const auto target = handles().target();
  ASSERT_TRUE(target);
  EXPECT_EQ(target->kind, EditorStageHandles::Target::Kind::title);
  const double W = handles().stageSize().width(), H = handles().stageSize().height();
  const QPointF origin(EditorStageHandles::kReach, EditorStageHandles::kReach);
  const EditorEdit::TitleItem before = *doc.titleItem(id);
  const QRectF r = handles().viewRect(*target);
  ASSERT_GT(r.width(), 10);
  EXPECT_NEAR(r.center().y() - origin.y(), before.y * H, 1) << "the anchor is the box's vertical centre";

  // A move of the outline is one undo step and moves the anchor by the picture's fractions.
  const size_t depth = doc.history().undoDepth();
  const QPointF inside = r.center();
  drag(inside, inside + QPointF(0.05 * W, -0.1 * H));
  ASSERT_FALSE(handles().guideV());
  EXPECT_NEAR(doc.titleItem(id)->x, before.x + 0.05, 1e-6);
  EXPECT_NEAR(doc.titleItem(id)->y, before.y - 0.1, 1e-6);
  EXPECT_EQ(doc.history().undoDepth(), depth + 1);
  doc.history().undo();

  // Brought near the middle, its box centre pins there and its anchor to the middle line.
  const QPointF toCentre = origin + QPointF(W / 2, H / 2) - inside;
  drag(inside, inside + toCentre + QPointF(3, -4), false);
  EXPECT_TRUE(handles().guideV());
  EXPECT_TRUE(handles().guideH());
  EXPECT_NEAR(doc.titleItem(id)->y, 0.5, 1e-9);
  EXPECT_NEAR(handles().viewRect(*handles().target()).center().x(), origin.x() + W / 2, 0.5);
  send(QEvent::MouseButtonRelease, inside);
  EXPECT_FALSE(handles().guideV());
  doc.history().undo();

  // A bottom corner dragged down 20 points grows the text by twice that over the box's height.
  const QRectF r2 = handles().viewRect(*handles().target());
  drag(r2.bottomRight(), r2.bottomRight() + QPointF(0, 20));
  EXPECT_NEAR(doc.titleItem(id)->style.size, before.style.size * (r2.height() + 40) / r2.height(), 1e-6);
  EXPECT_DOUBLE_EQ(doc.titleItem(id)->x, before.x) << "the anchor stays";
  doc.history().undo();
  // A top corner pulled far down shrinks it at most to a fifth, never below the smallest size.
  drag(r2.topLeft(), r2.topLeft() + QPointF(0, 400));
  EXPECT_NEAR(doc.titleItem(id)->style.size, std::max(before.style.size * 0.2, 8.0), 1e-6);
  doc.history().undo();
  // Once its entrance has played, the picture's title lies in its outline.
  doc.setPlayhead(1.9);
  viewerSnapshot(w, "editor-stage-title-dark");
  doc.setPlayhead(0.5);

  // A click on the title picks it over the clip under it; beside it, the clip.
  doc.setSelection({});
  QTest::mouseClick(&handles(), Qt::LeftButton, {}, r2.center().toPoint());
  EXPECT_EQ(doc.selection(), QSet<EditorItem>{EditorItem::title(id)});
  const QPointF beside(r2.right() + 20 < W ? r2.right() + 10 : origin.x() + 5,
                       origin.y() + (r2.top() > 40 ? 10 : H - 10));
  QTest::mouseClick(&handles(), Qt::LeftButton, {}, beside.toPoint());
  ASSERT_EQ(doc.selection().size(), 1u);
  EXPECT_EQ(doc.selection().begin()->kind, EditorItem::Kind::clip);

  // A card carried in a title record has no box of its own: no outline, and a click passes it by.
  doc.operations().addCard("chat");
  ASSERT_EQ(doc.selection().size(), 1u);
  EXPECT_FALSE(handles().target());
  // Playing hides the outline.
  doc.setSelection({EditorItem::title(id)});
  ASSERT_TRUE(handles().target());
  w->player().play(1);
  EXPECT_FALSE(handles().target() && !w->player().showsStill());
  w->player().pause();
}

TEST_F(StageProject, AnImportedClipIsFramedFromItsCornersWithinItsBounds) {
  open("640x360");
  EditorDocument& doc = w->document();
  ASSERT_EQ(doc.timeline().clips.size(), 1u);
  const QUuid id = doc.timeline().clips.front().id;
  doc.setPlayhead(0.5);
  doc.setSelection({EditorItem::clip(id)});
  const auto target = handles().target();
  ASSERT_TRUE(target);
  EXPECT_EQ(target->kind, EditorStageHandles::Target::Kind::clip);
  const double W = handles().stageSize().width();
  const NRect full = target->frame;
  const QRectF r = handles().viewRect(full);

  struct Case {
    const char* name;
    int corner;  // 0 top left … 3 bottom right
    double dx;   // in picture widths
    double width;
  };
  for (const Case& c : {Case{"shrunk from the bottom right", 3, -0.5, full.w - 0.5},
                        Case{"held at a tenth", 3, -2, 0.1}, Case{"grown from the top left", 0, -1, full.w + 1},
                        Case{"held at four widths", 0, -9, 4}}) {
    SCOPED_TRACE(c.name);
    // The full picture's corners lie on its edges; their squares are grabbed from just outside.
    const QPointF corner(c.corner % 2 ? r.right() + 6 : r.left() - 6, c.corner >= 2 ? r.bottom() + 6 : r.top() - 6);
    const size_t depth = doc.history().undoDepth();
    drag(corner, corner + QPointF(c.dx * W, 0));
    const NRect f = doc.clipMotion(id).frame;
    EXPECT_NEAR(f.w, c.width, 1e-6);
    EXPECT_NEAR(f.h / f.w, full.h / full.w, 1e-6) << "the clip keeps its shape";
    const bool right = c.corner % 2, bottom = c.corner >= 2;
    // The opposite corner stays.
    EXPECT_NEAR(right ? f.x : f.x + f.w, right ? full.x : full.x + full.w, 1e-6);
    EXPECT_NEAR(bottom ? f.y : f.y + f.h, bottom ? full.y : full.y + full.h, 1e-6);
    EXPECT_EQ(doc.history().undoDepth(), depth + 1);
    if (c.width < full.w && c.width > 0.1) viewerSnapshot(w, "editor-stage-clip-dark");
    doc.history().undo();
  }
  EXPECT_EQ(doc.clipMotion(id).frame, full);
  // Away from the corners, a click beside the picture is not the handles'.
  doc.setSelection({});
  QTest::mouseClick(&handles(), Qt::LeftButton, {}, QPoint(3, int(r.center().y())));
  EXPECT_TRUE(doc.selection().isEmpty());
  QTest::mouseClick(&handles(), Qt::LeftButton, {}, r.center().toPoint());
  EXPECT_EQ(doc.selection(), QSet<EditorItem>{EditorItem::clip(id)});
}

TEST(StageRecording, TheRecordingsOwnClipsHaveNoOutline) {
  const editortest::DrawnEditor drawn;
  EditorKitItems kitItems;
  EditorEffects effects(kitItems);
  FrameStore frames;
  VideoEditorWindows windows(Defaults::shared(), frames, {.alert = [](const QString&, const QString&) {}, .effects = &effects, .libraries = &drawn.libraries});
  QTemporaryDir dir;
  editortest::writeTake(dir.path(), {editortest::stateLine(0, QUuid::createUuid())}, {{100, 0}, {101, 0}, {102, 0}});
  EditorWindow* w = windows.open(dir.path(), QRect(80, 60, 1440, 900));
  ASSERT_NE(w, nullptr);
  EditorDocument& doc = w->document();
  ASSERT_FALSE(doc.timeline().clips.empty());
  doc.setSelection({EditorItem::clip(doc.timeline().clips.front().id)});
  EXPECT_FALSE(w->view().viewer().handles().target());
  delete w;
}

TEST_F(StageProject, TheFormatOfferFitsTheProjectToTheVideoOrKeepsItAndIsRemembered) {
  open("180x320");
  EditorDocument& doc = w->document();
  ASSERT_TRUE(doc.formatSuggestion());
  EditorViewerPanel& viewer = w->view().viewer();
  EditorFormatOffer& offer = viewer.formatOffer();
  QApplication::processEvents();
  EXPECT_TRUE(offer.isVisible());
  EXPECT_DOUBLE_EQ(viewer.topInset(), 44);
  EXPECT_GE(viewer.pictureBox().top(), 64) << "the picture makes room for the offer";
  const QSizeF wanted = *doc.formatSuggestion();
  EXPECT_NE(offer.findChild<QLabel*>()->text().indexOf(
                QStringLiteral("%1 × %2").arg(std::lround(wanted.width())).arg(std::lround(wanted.height()))),
            -1);
  // The silence result waits while the offer is up.
  auto* silence = viewer.findChild<SilenceResultBar*>();
  ASSERT_NE(silence, nullptr);
  w->silence().setState(SilenceCutter::State::nothing());
  QApplication::processEvents();
  EXPECT_TRUE(silence->isHidden());
  viewerSnapshot(w, "editor-format-offer-dark");
  w->view().setDark(false);
  viewerSnapshot(w, "editor-format-offer-light");
  w->view().setDark(true);

  // "Böyle Kalsın": the output stays, and the answer holds for the next opening.
  const QSize output = doc.output();
  offer.findChild<QAbstractButton*>("keepFormat")->click();
  EXPECT_FALSE(doc.formatSuggestion());
  EXPECT_EQ(doc.output(), output);
  EXPECT_TRUE(test::waitUntil([&] { return offer.isHidden(); }));
  EXPECT_TRUE(test::waitUntil([&] { return !silence->isHidden(); })) << "the silence result takes its place";
  EXPECT_DOUBLE_EQ(viewer.topInset(), 44);
  const QString folder = doc.folder();
  delete w;
  w = nullptr;
  ASSERT_TRUE(readProjectInfo(folder).ok());
  EXPECT_TRUE(readProjectInfo(folder)->formatChosen.value_or(false));
  EditorWindow* again = windows.open(folder, QRect(80, 60, 1440, 900));
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->document().formatSuggestion());
  EXPECT_EQ(again->document().output(), output);
  EXPECT_TRUE(again->view().viewer().formatOffer().isHidden());
}

TEST_F(StageProject, FittingTheProjectToTheVideoTakesItsShape) {
  open("180x320");
  EditorDocument& doc = w->document();
  ASSERT_TRUE(doc.formatSuggestion());
  const QSizeF wanted = *doc.formatSuggestion();
  w->view().viewer().formatOffer().findChild<QAbstractButton*>("fitToVideo")->click();
  EXPECT_FALSE(doc.formatSuggestion());
  EXPECT_EQ(doc.output(), QSize(int(wanted.width()), int(wanted.height())));
  QApplication::processEvents();
  const QRectF box = w->view().viewer().pictureBox();
  EXPECT_NEAR(box.width() / box.height(), wanted.width() / wanted.height(), 0.01);
  EXPECT_DOUBLE_EQ(w->view().viewer().topInset(), 0);
}

TEST_F(StageProject, APinchZoomsFromWhereItStartedAndTheEnlargedPictureScrolls) {
  open("640x360", true);
  EditorViewerPanel& viewer = w->view().viewer();
  auto gesture = [&](Qt::NativeGestureType type, double value) {
    const QPointF at = viewer.rect().center();
    QNativeGestureEvent e(type, QPointingDevice::primaryPointingDevice(), 2, at, at, viewer.mapToGlobal(at), value,
                          QPointF());
    // Over the picture the handles lie under the fingers; the viewer takes the pinch all the same.
    QApplication::sendEvent(&viewer.handles(), &e);
  };
  struct Case {
    double from, factor, after;
  };
  for (const Case& c : {Case{2, 3, 4}, Case{0.5, 0.25, 0.25}, Case{1, 1.05, 1}, Case{1, 1.1, 1.1}, Case{1, 9, 4}}) {
    SCOPED_TRACE(::testing::Message() << c.from << " × " << c.factor);
    viewer.setZoom(c.from);
    gesture(Qt::BeginNativeGesture, 0);
    // Two steps whose scales multiply to the factor.
    gesture(Qt::ZoomNativeGesture, std::sqrt(c.factor) - 1);
    gesture(Qt::ZoomNativeGesture, std::sqrt(c.factor) - 1);
    gesture(Qt::EndNativeGesture, 0);
    EXPECT_NEAR(viewer.zoom(), c.after, 1e-9);
  }

  auto wheel = [&](QPoint angle) {
    const QPointF at = viewer.rect().center();
    // A wheel from the desktop reaches the viewer through the handles; a made-up one is
    // not passed on, so it goes straight there.
    QWheelEvent e(at, viewer.mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&viewer, &e);
  };
  // Fitted or smaller, the picture stays centred and does not scroll.
  viewer.setZoom(0.5);
  const QRectF small = viewer.pictureBox();
  wheel({0, -240});
  EXPECT_EQ(viewer.pictureBox(), small);
  EXPECT_NEAR(small.center().x(), viewer.width() / 2.0, 1);
  // Enlarged, it scrolls both ways, never past its margins.
  viewer.setZoom(1.5);
  const QRectF big = viewer.pictureBox();
  EXPECT_NEAR(big.center().x(), viewer.width() / 2.0, 1) << "enlarging keeps the middle in the middle";
  wheel({-120, -120});
  EXPECT_GT(viewer.scrollOffset().x(), 0);
  EXPECT_GT(viewer.scrollOffset().y(), 0);
  EXPECT_LT(viewer.pictureBox().left(), big.left());
  EXPECT_LT(viewer.pictureBox().top(), big.top());
  for (int i = 0; i < 100; ++i) wheel({-120, -120});
  EXPECT_NEAR(viewer.pictureBox().right(), viewer.width() - 28, 1);
  EXPECT_NEAR(viewer.pictureBox().bottom(), viewer.height() - 60, 1);
  viewerSnapshot(w, "editor-viewer-zoomed-dark");
  // The floating controls stay above the enlarged picture and its handles.
  // The viewer holds no button of the cutter's: the timeline's is the one.
  EXPECT_EQ(viewer.findChild<QAbstractButton*>("silenceStart"), nullptr);
  EXPECT_EQ(viewer.childAt(viewer.findChild<QWidget*>("transport")->geometry().center())->window(), w);
  EXPECT_NE(viewer.childAt(viewer.findChild<QWidget*>("transport")->geometry().center()), &viewer.handles());
  viewer.setZoom(1);
  EXPECT_EQ(viewer.scrollOffset(), QPointF());

  // Leaving the fit eases the picture to its new size; the zoom itself is set at once.
  StudioMotion::setInstant(false);
  const double fitted = viewer.pictureBox().width();
  viewer.setZoom(2);
  EXPECT_EQ(viewer.zoom(), 2);
  EXPECT_TRUE(viewer.zoomLabel(viewer.zoom()).contains(QStringLiteral("200")));
  EXPECT_TRUE(test::waitUntil([&] { return std::abs(viewer.pictureBox().width() - 2 * fitted) < 1; }));
}

TEST_F(StageProject, ASoundDeviceThatKeepsDroppingOutIsShownInTheTransport) {
  open("640x360");
  QWidget* mark = w->view().viewer().findChild<QWidget*>("unstableDevice");
  ASSERT_NE(mark, nullptr);
  EXPECT_TRUE(mark->isHidden());
  AudioDevice builtIn;
  builtIn.uid = QStringLiteral("builtin");
  builtIn.name = QStringLiteral("Dahili");
  AudioDevice usb;
  usb.uid = QStringLiteral("usb-mic");
  usb.name = QStringLiteral("Titrek Mikrofon");
  const std::vector<AudioDevice> without{builtIn}, with{builtIn, usb};
  {
    FakeMediaClock time;
    AudioCenter& center = audio;
    center.checkFlapping(without);
    for (int change = 1; change <= 4; ++change) {
      time.advance(5);
      center.checkFlapping(change % 2 ? with : without);
    }
    ASSERT_TRUE(center.unstableDevice());
    EXPECT_FALSE(mark->isHidden());
    EXPECT_TRUE(mark->toolTip().startsWith("Titrek Mikrofon")) << mark->toolTip().toStdString();
    viewerSnapshot(w, "editor-viewer-unstable-device-dark");
    time.advance(61);
    center.checkFlapping(without);
    ASSERT_FALSE(center.unstableDevice());
  }
  EXPECT_TRUE(mark->isHidden());
}

}  // namespace
}  // namespace pellavo
