// The overlay and title inspectors, the placement picker and grid, and the
// title shelf: what they show and what each control writes, in undo steps.

#include "editor/inspector/InspectorFolds.h"
#include "editor/inspector/tests/InspectorFixture.h"
#include "editor/model/EditorUtilities.h"
#include "editor/model/TitleScene.h"
#include "editor/window/EditorTitleShelf.h"
#include "editor/window/OverlayPlacementPicker.h"
#include "editor/window/TitlePlacementGrid.h"
#include "platform/MediaClock.h"
#include "platform/gfx/WindowPng.h"
#include "studio/widgets/color/ColorField.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SegmentedPicker.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/SwitchRow.h"
#include "support/Localized.h"

#include <QPlainTextEdit>
#include <QTest>

#include <cmath>

namespace pellavo {
namespace {

using inspectortest::Column;
using inspectortest::drag;
using inspectortest::PlainProject;

using inspectortest::snapshot;
using inspectortest::titles;

// The tolerance absorbs rounding in rectangles worked out by division, such as margins taken
// through 16/9. Give a wider one for values that come from pixels.
void expectRect(const NRect& got, const NRect& want, double tolerance = 1e-6) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.w, want.w, tolerance);
  EXPECT_NEAR(got.h, want.h, tolerance);
}

// A plain project with a video overlay of 10 s from story time 1 and titles.
struct OverlayProject : PlainProject {
  // Tests name the overlay by id and look it up again, so an edit in between can't leave them with
  // a stale item.
  QUuid overlay;
  // The library call decides the new overlay's own range, frame and radius, so these are
  // overwritten with known values: source 0 to 10, the whole picture, square corners. The numbers
  // in the tests below start from these. The selection is emptied so that each test selects for
  // itself.
  explicit OverlayProject(int64_t w = 1920, int64_t h = 1080) : PlainProject(w, h) {
    doc->operations().addOverlays({video}, true, 1);
    overlay = doc->edit().overlays.at(0).id;
    doc->operations().updateOverlay(overlay, [](EditorEdit::Overlay& o) {
      o.a = 0;
      o.b = 10;
      o.frame = NRect{0, 0, 1, 1};
      o.radius = 0;
    });
    doc->setSelection({});
  }
  // Returns a copy, so call it again after each write. The lookup is dereferenced unchecked: the
  // overlay must still be in the edit.
  EditorEdit::Overlay stored() const { return *doc->overlayItem(overlay); }
  // Relies on a new title being put last in the list.
  QUuid addTitle(TitlePreset preset) {
    doc->operations().addTitle(preset);
    return doc->edit().titles.back().id;
  }
  // Like stored(), a copy through an unchecked lookup; the id must name a title still in the edit.
  EditorEdit::TitleItem title(const QUuid& id) const { return *doc->titleItem(id); }
};

// One overlay is taken through three states of its media: video, photo and an id that no media
// has. The section lists are compared whole, so their order counts too.
TEST(OverlayInspector, ShowsItsSectionsByMediaAndNothingWithoutIt) {
  OverlayProject project;
  Column column(*project.doc);
  column.select({EditorItem::overlay(project.overlay)});
  EXPECT_EQ(column->headerTitle(), "plaj");
  EXPECT_EQ(column->headerSubtitle(), localized("Bağlı video"));
  EXPECT_EQ(column->sectionTitles(), titles({"Zaman", "Yerleşim", "Biçim", "Belirme", "Hız", "Kırp", "Anahtar kareler",
                                             "Görünüm ve mercek", "Ses düzeyi", "Sönme"}));
  // A full-picture overlay has no size row.
  EXPECT_FALSE(column.find<StudioSlider>(localized("Boyut")));
  // The range 0 to 10 at normal speed lasts 10 s, written at 30 frames a second.
  EXPECT_EQ(column.info(localized("Süre")), editorTimecode(10, 30));

  // A photo: no speed; no sound, no level or fades.
  project.doc->operations().updateOverlay(project.overlay, [&](EditorEdit::Overlay& o) { o.media = project.photo; });
  // The edit was changed behind the column's back, so it has to settle before its texts and
  // sections are read.
  column->settle();
  EXPECT_EQ(column->headerSubtitle(), localized("Bağlı fotoğraf"));
  EXPECT_EQ(column->sectionTitles(),
            titles({"Zaman", "Yerleşim", "Biçim", "Belirme", "Kırp", "Anahtar kareler", "Görünüm ve mercek"}));
  // Media gone: not even the header.
  project.doc->operations().updateOverlay(project.overlay, [](EditorEdit::Overlay& o) { o.media = QUuid::createUuid(); });
  column->settle();
  EXPECT_EQ(column->headerTitle(), "");
  EXPECT_TRUE(column->sectionTitles().isEmpty());
}

// The parts of this test build on one another: the frame, fades and speed left by one are the
// start of the next, so moving a part changes the numbers expected later.
TEST(OverlayInspector, SizeFadesSpeedAndKeysWrite) {
  FakeMediaClock clock;
  OverlayProject project;
  EditorDocument& doc = *project.doc;
  Column column(doc);
  column.select({EditorItem::overlay(project.overlay)});
  // Moves the fake clock on, so that the next write starts an undo step of its own instead of
  // joining the one before, then lets the column catch up.
  const auto next = [&] {
    clock.advance(2);
    column->settle();
  };

  // The size keeps the centre and the shape, then stays inside the picture.
  struct SizeCase {
    NRect from;
    // The new width as a percentage of the picture's width; the height follows from the old shape.
    double percent;
    NRect want;
  };
  // First: the centre 0.75 with width 0.95 would reach 1.225, so the frame is pushed back to x = 1
  // - 0.95 = 0.05. Second: the height is 4 times the width, so 50 percent would need a height of
  // 2; height 1 leaves width 0.25, and the centre 0.5 gives x = 0.375. Third: nothing is in the
  // way, so the centre (0.4, 0.3) gives 0.4 - 0.1 = 0.3 and 0.3 - 0.05 = 0.25.
  for (const SizeCase& c : std::vector<SizeCase>{{{0.6, 0.6, 0.3, 0.3}, 95, {0.05, 0.05, 0.95, 0.95}},
                                                 {{0.45, 0, 0.1, 0.4}, 50, {0.375, 0, 0.25, 1}},
                                                 {{0.2, 0.2, 0.4, 0.2}, 20, {0.3, 0.25, 0.2, 0.1}}}) {
    doc.operations().updateOverlay(project.overlay, [&](EditorEdit::Overlay& o) { o.frame = c.from; });
    next();
    column->setOverlaySize(project.overlay, c.percent);
    expectRect(project.stored().frame, c.want);
    next();
  }
  // Through the slider: one drag, one step, and the row is there now.
  const size_t before = doc.history().undoDepth();
  auto* size = column.find<StudioSlider>(localized("Boyut"));
  ASSERT_TRUE(size);
  // The two numbers are the range the values are measured against. The drag passes through three
  // values, yet must leave one step.
  drag(size, 10, 95, {20, 30, 40});
  column->settle();
  EXPECT_EQ(doc.history().undoDepth(), before + 1);
  EXPECT_NEAR(project.stored().frame.w, 0.4, 1e-9);
  // The loop's last case left the centre at x = 0.4, and the drag must not move it: 0.2 + 0.4 / 2.
  EXPECT_NEAR(project.stored().frame.x + project.stored().frame.w / 2, 0.4, 1e-9);

  // A stored fade longer than the slider's end shows its own number.
  next();
  doc.operations().updateOverlay(project.overlay, [](EditorEdit::Overlay& o) { o.fadeIn = 4; });
  column->settle();
  EXPECT_EQ(column.find<StudioSlider>(localized("Başta belirme"))->valueText(), localized("%.2f sn", 4.0));
  // Fades are kept from overlapping by the document.
  next();
  // The lambda writes the 9 as it is. With a fade-in of 4 in a 10 s overlay, 10 - 4 = 6 is left
  // for the fade-out, which is what ends up stored.
  column->setOverlayValue(project.overlay, "ov-fo-", [](EditorEdit::Overlay& o, double v) { o.fadeOut = v; }, 9);
  EXPECT_DOUBLE_EQ(project.stored().fadeOut, 6);

  // Speed 3 shortens the row and its "Süre".
  next();
  drag(column.find<StudioSlider>(localized("Hız")), 0.25, 4, {2, 3});
  column->settle();
  // Speed is optional, and unset counts as 1.
  EXPECT_NEAR(project.stored().speed.value_or(1), 3, 1e-9);
  ASSERT_EQ(doc.timeline().overlayClips.size(), 1u);
  // The stored range is still 10 s of source; it is the clip on the timeline that shrinks, to 10 /
  // 3 s.
  EXPECT_NEAR(doc.timeline().overlayClips[0].end - doc.timeline().overlayClips[0].start, 10.0 / 3, 1e-6);
  EXPECT_EQ(column.info(localized("Süre")), editorTimecode(10.0 / 3, doc.fps()));
  next();
  column.click("1×");
  // Back at normal speed the value is removed, not stored as 1.
  EXPECT_FALSE(project.stored().speed);

  // Crop through its rows.
  next();
  drag(column.find<StudioSlider>(localized("Sol")), 0, 45, {5, 10});
  column->settle();
  ASSERT_TRUE(project.stored().crop);
  // Cropping 10 percent from the left moves the left edge to 0.1 and takes the same off the width,
  // so the right edge stays at 1.
  EXPECT_NEAR(project.stored().crop->x, 0.1, 1e-9);
  EXPECT_NEAR(project.stored().crop->w, 0.9, 1e-9);

  // With two keys and the playhead between them, the opacity is a third key
  // at the playhead's time in the overlay; the overlay's own opacity stays.
  next();
  // Read after the speed is back to normal, so a second of story time is a second in the overlay.
  // The playhead is in story time, while a key's t counts from the overlay's start.
  const double start = doc.timeline().overlayClips[0].start;
  doc.setPlayhead(start + 1);
  doc.operations().toggleKey(MotionHost{MotionHost::Kind::overlay, project.overlay});
  doc.setPlayhead(start + 5);
  doc.operations().toggleKey(MotionHost{MotionHost::Kind::overlay, project.overlay});
  doc.setPlayhead(start + 3);
  column->settle();
  next();
  drag(column.find<StudioSlider>(localized("Saydamlık")), 0, 100, {80, 60});
  column->settle();
  ASSERT_TRUE(project.stored().keys);
  // Three, not four: both values of the drag, 80 and 60, go to the same key.
  ASSERT_EQ(project.stored().keys->size(), 3u);
  // Keys are in order of time, 1, 3 and 5, so the new one is in the middle.
  EXPECT_NEAR(project.stored().keys->at(1).t, 3, 1e-9);
  EXPECT_NEAR(project.stored().keys->at(1).opacity, 0.6, 1e-9);
  EXPECT_DOUBLE_EQ(project.stored().opacity, 1);
  // The row shows the value at the playhead, 60, and not the overlay's own opacity of 1. The
  // format puts the percent sign before the number.
  EXPECT_EQ(column.find<StudioSlider>(localized("Saydamlık"))->valueText(), localized("%%%.0f", 60.0));

  // Writes for an overlay that is gone make no step.
  const QUuid gone = QUuid::createUuid();
  // These calls can come from a control that outlives its overlay, so each entry point is tried
  // with an id that nothing has.
  const size_t depth = doc.history().undoDepth();
  column->setOverlaySize(gone, 50);
  column->setOverlayValue(gone, "ov-op-", [](EditorEdit::Overlay& o, double v) { o.opacity = v; }, 0.5);
  column->setOverlayMix(gone, [](EditorEdit::AudioMix& m) { m.gain = -6; });
  OverlayPlacementPicker(doc, PanelTones{}, gone).choose(1);
  EXPECT_EQ(doc.history().undoDepth(), depth);
}

// First the rectangle of one corner is checked for several media shapes, then marking and radius
// on one overlay, and last the effect on the inspector's rows.
TEST(OverlayPlacementPicker, CornersKeepTheMediaShapeFromTheWidth) {
  struct Case {
    const char* name;
    // The size of the media. The expected numbers are for a 16:9 picture in each case, the
    // portrait ones too.
    int64_t w, h;
    double width;  // the overlay's width before; 1 is the whole picture
    NRect want;    // its top-leading rectangle
  };
  // The margin is 0.04 of the picture's width on both axes. As a fraction of the height of a 16:9
  // picture that is 0.04 * 16 / 9, about 0.071.
  const double d = 0.04 * 16 / 9;
  const std::vector<Case> cases = {
      {"16:9 from the whole picture", 1920, 1080, 1, {0.04, d, 0.34, 0.34}},
      {"portrait at 0.34", 1080, 1920, 0.34, {0.04, d, 0.19125, 0.34 / 0.5625}},
      {"portrait at 0.9, held inside", 1080, 1920, 0.9, {0.04, d, 0.50625 * (1 - 2 * d) / 1.6, 1 - 2 * d}},
  };
  // The portrait width is 0.34 * 0.5625 = 0.19125, and its height 0.19125 * (16 / 9) / 0.5625 =
  // 0.604. From 0.9 the width would be 0.50625 and the height 1.6, more than fits between the
  // margins; the height is held at 1 - 2d, about 0.858, and the width shrinks by the same factor
  // to about 0.271.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OverlayProject project(c.w, c.h);
    EditorDocument& doc = *project.doc;
    // A whole-picture overlay is left as the fixture made it. The height of 0.3 has no part in the
    // result, which takes its height from the width and the media's shape.
    if (c.width < 1)
      doc.operations().updateOverlay(project.overlay, [&](EditorEdit::Overlay& o) { o.frame = NRect{0.1, 0.1, c.width, 0.3}; });
    OverlayPlacementPicker picker(doc, PanelTones{}, project.overlay);
    expectRect(OverlayPlacementPicker::cornerFrame(doc, project.overlay, EditorDocument::Corner::topLeading), c.want);
  }
  OverlayProject project;
  EditorDocument& doc = *project.doc;
  OverlayPlacementPicker picker(doc, PanelTones{}, project.overlay);
  // Place 0 is the whole picture, 1 to 4 are the corners and 5 is the centre.
  EXPECT_TRUE(picker.isMarked(0));
  // Each place is marked once chosen, and only it; a corner gives a plain overlay round corners.
  for (int i = 1; i <= 5; ++i) {
    const size_t before = doc.history().undoDepth();
    picker.choose(i);
    // The clock is not moved between the choices: each makes a step even right after another.
    EXPECT_EQ(doc.history().undoDepth(), before + 1);
    for (int j = 0; j <= 5; ++j) EXPECT_EQ(picker.isMarked(j), i == j) << i << " " << j;
    // The first choice turns radius 0 into 18; the later ones find 18 and leave it.
    EXPECT_DOUBLE_EQ(project.stored().radius, 18);
  }
  const NRect r = project.stored().frame;
  // The centre is the last place chosen, so its frame is the one left. The width of 0.34 has
  // carried over from corner to corner, and (1 - 0.34) / 2 = 0.33 centres it.
  expectRect(r, {(1 - 0.34) / 2, (1 - 0.34) / 2, 0.34, 0.34});
  // The height is not compared.
  doc.operations().updateOverlay(project.overlay, [](EditorEdit::Overlay& o) { o.frame.h = 0.5; });
  EXPECT_TRUE(picker.isMarked(5));
  doc.operations().updateOverlay(project.overlay, [](EditorEdit::Overlay& o) { o.radius = 30; });
  picker.choose(1);
  // A radius that is already set survives a move to a corner; 18 is given just to square corners.
  EXPECT_DOUBLE_EQ(project.stored().radius, 30);
  picker.choose(0);
  expectRect(project.stored().frame, {0, 0, 1, 1});
  // The whole picture resets the radius, even one set by hand.
  EXPECT_DOUBLE_EQ(project.stored().radius, 0);
  EXPECT_TRUE(picker.isMarked(0));

  // In the inspector, the size row comes and goes with the whole picture.
  Column column(doc);
  column.select({EditorItem::overlay(project.overlay)});
  EXPECT_FALSE(column.find<StudioSlider>(localized("Boyut")));
  column.click(OverlayPlacementPicker::cornerLabel(EditorDocument::Corner::bottomTrailing));
  EXPECT_TRUE(column.find<StudioSlider>(localized("Boyut")));
  // The radius was reset to 0 above, so the corner gives 18 again.
  EXPECT_EQ(column.find<StudioSlider>(localized("Köşe"))->valueText(), "18");
}

TEST(TitleInspector, TextTypedIsOneStepAndTheHeaderFollows) {
  FakeMediaClock clock;
  OverlayProject project;
  EditorDocument& doc = *project.doc;
  const QUuid id = project.addTitle(TitlePreset::lowerThird);
  // With no text the header falls back on the general name, which makes the change on typing
  // visible.
  doc.operations().updateTitle(id, [](EditorEdit::TitleItem& t) { t.text.clear(); });
  Column column(doc);
  column.select({EditorItem::title(id)});
  EXPECT_EQ(column->headerTitle(), localized("Yazı"));
  EXPECT_EQ(column->headerSubtitle(), localized("Yazı · %@", titlePresetLabel(TitlePreset::lowerThird)));
  EXPECT_EQ(column->sectionTitles(), titles({"Metin", "Biçim", "Kutu", "Yer", "Hareket", "Zaman"}));
  auto* field = column.find<QPlainTextEdit>("titleText");
  ASSERT_TRUE(field);
  column.view->activateWindow();
  // Keyboard focus needs an active window, and the rest of this test depends on the field really
  // having focus: that is what keeps the column from rebuilding it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(column.view.get()));
  field->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), field);
  const size_t before = doc.history().undoDepth();
  QTest::keyClicks(field, "Merhaba");
  QCoreApplication::processEvents();
  column->settle();
  // Compares pointers: a rebuilt field would lose the cursor and the focus in the middle of a
  // word.
  EXPECT_EQ(column.find<QPlainTextEdit>("titleText"), field) << "the field was rebuilt while typed in";
  EXPECT_EQ(project.title(id).text, "Merhaba");
  // Seven keys, one step: the fake clock stands still, so the typing counts as one burst.
  EXPECT_EQ(doc.history().undoDepth(), before + 1);
  EXPECT_EQ(column->headerTitle(), "Merhaba");
  // A line break is part of the text; the first line names the title.
  QTest::keyClick(field, Qt::Key_Return);
  QTest::keyClicks(field, "Dunya");
  EXPECT_EQ(project.title(id).text, "Merhaba\nDunya");
  EXPECT_EQ(doc.history().undoDepth(), before + 1);
  doc.history().undo();
  // One undo takes back both lines, as the line break and the second word joined the same step.
  EXPECT_EQ(project.title(id).text, "");
  // Focus elsewhere: the column is built again.
  field->clearFocus();
  QCoreApplication::processEvents();
  column->settle();
  EXPECT_EQ(column->headerTitle(), localized("Yazı"));
  // Leaving the field ends the burst: typing on at once is a step of its own.
  const auto typeInField = [&](const char* text) {
    auto* now = column.find<QPlainTextEdit>("titleText");
    ASSERT_NE(now, nullptr);
    now->setFocus();
    now->moveCursor(QTextCursor::End);
    QTest::keyClicks(now, text);
    now->clearFocus();
    QCoreApplication::processEvents();
    column->settle();
  };
  typeInField("A");
  typeInField("B");
  EXPECT_EQ(project.title(id).text, "AB");
  // The first burst was undone, so the count is back at before, and "A" and "B" add one each
  // although no time has passed.
  EXPECT_EQ(doc.history().undoDepth(), before + 2);
  doc.history().undo();
  EXPECT_EQ(project.title(id).text, "A");
  doc.history().undo();
  column->settle();
  // An unknown preset is called "Yazı".
  doc.history().change([&](EditorEdit& e) { e.titles.back().preset = "yok"; });
  column->settle();
  EXPECT_EQ(column->headerSubtitle(), localized("Yazı · %@", localized("Yazı")));
  // Empty lines at the front are skipped: the name is the first line that has text.
  EXPECT_EQ(EditorInspector::titleName("\n\nİkinci\n"), "İkinci");
}

TEST(TitleInspector, StyleBoxPlacementAndMotionWrite) {
  FakeMediaClock clock;
  OverlayProject project;
  EditorDocument& doc = *project.doc;
  const QUuid id = project.addTitle(TitlePreset::lowerThird);
  Column column(doc);
  column.select({EditorItem::title(id)});
  const auto next = [&] {
    clock.advance(2);
    column->settle();
  };
  size_t depth = doc.history().undoDepth();
  // Counts the steps since the last call and moves the baseline, so each check covers just the
  // writes before it. A write not followed by a call is counted in the next one.
  const auto steps = [&] {
    const size_t d = doc.history().undoDepth() - depth;
    depth = doc.history().undoDepth();
    return d;
  };

  drag(column.find<StudioSlider>(localized("Boyut")), 12, 300, {60, 80, 100});
  column->settle();
  EXPECT_DOUBLE_EQ(project.title(id).style.size, 100);
  EXPECT_EQ(steps(), 1u);
  next();
  column.find<MenuPicker>("titleWeight")->choose("3");
  EXPECT_EQ(project.title(id).style.weight, TextStyle::Weight::bold);
  EXPECT_EQ(steps(), 1u);
  next();
  auto* color = column.find<ColorField>("titleColor");
  ASSERT_TRUE(color);
  color->setOpen(true);
  ASSERT_TRUE(color->panel());
  // Two picks in one opening of the panel leave the second colour and a single step.
  color->panel()->pick(RGBA{1, 0, 0, 1});
  column->settle();
  color->panel()->pick(RGBA{0, 0, 1, 0.5});
  column->settle();
  EXPECT_EQ(column.find<ColorField>("titleColor"), color) << "rebuilt under an open colour panel";
  color->setOpen(false);
  column->settle();
  EXPECT_EQ(project.title(id).style.color, (RGBA{0, 0, 1, 0.5}));
  EXPECT_EQ(steps(), 1u);

  // Alignment keeps the box in place: x names its new edge.
  next();
  const QSize out = doc.output();
  // Laid out in output pixels before the click, while the title's x is a fraction of the width;
  // hence the divisions by the output's width.
  const QRectF box = titleLayout(project.title(id), out.width(), out.height()).box;
  auto* align = column.find<SegmentedPicker>("titleAlign");
  QTest::mouseClick(align, Qt::LeftButton, {}, align->segmentRect(1).center().toPoint());
  column->settle();
  EXPECT_EQ(project.title(id).style.align, TextStyle::Align::center);
  EXPECT_NEAR(project.title(id).x, box.center().x() / out.width(), 1e-9);
  // Half a pixel of slack, as the layout is in pixels.
  EXPECT_NEAR(titleLayout(project.title(id), out.width(), out.height()).box.left(), box.left(), 0.5);
  EXPECT_EQ(steps(), 1u);

  // The box: off and on again is black at 0.6, and its colour row follows it.
  next();
  ASSERT_TRUE(column.find<ColorField>("titleBoxColor"));
  column.click(localized("Arka kutu"));
  EXPECT_FALSE(project.title(id).background);
  EXPECT_FALSE(column.find<ColorField>("titleBoxColor"));
  column.click(localized("Arka kutu"));
  // The box comes back with a fixed colour, whatever it had before it was switched off.
  EXPECT_EQ(project.title(id).background, (RGBA{0, 0, 0, 0.6}));
  EXPECT_TRUE(column.find<ColorField>("titleBoxColor"));
  EXPECT_EQ(steps(), 2u);

  // Each of the nine places sets anchor and alignment, is one step and is the one marked.
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    // Found again on each round and after settling, because the column may have built a new grid
    // in between.
    auto* grid = column.find<TitlePlacementGrid>("titlePlacementGrid");
    ASSERT_TRUE(grid);
    grid->button(i)->click();
    column->settle();
    const TitlePlacementGrid::Cell c = TitlePlacementGrid::cell(i);
    EXPECT_DOUBLE_EQ(project.title(id).x, c.x);
    EXPECT_DOUBLE_EQ(project.title(id).y, c.y);
    EXPECT_EQ(project.title(id).style.align, c.align);
    EXPECT_EQ(steps(), 1u);
    grid = column.find<TitlePlacementGrid>("titlePlacementGrid");
    for (int j = 0; j < 9; ++j) EXPECT_EQ(grid->isMarked(j), i == j) << j;
  }
  // The middle anchor with another alignment marks nothing.
  doc.operations().updateTitle(id, [](EditorEdit::TitleItem& t) { t.style.align = TextStyle::Align::leading; });
  // The title still has the anchor of the last cell clicked, so a mark needs the alignment to
  // match as well as the position.
  for (int j = 0; j < 9; ++j) EXPECT_FALSE(TitlePlacementGrid(doc, PanelTones{}, id).isMarked(j));

  // An unknown motion shows "Yok", hides its time and is kept until one is picked.
  next();
  depth = doc.history().undoDepth();
  doc.operations().updateTitle(id, [](EditorEdit::TitleItem& t) { t.motion = "zoomy"; });
  // Taken after the test's own write, so that it isn't counted among the control's steps.
  depth = doc.history().undoDepth();
  column->settle();
  auto* motion = column.find<MenuPicker>("titleMotion");
  ASSERT_TRUE(motion);
  EXPECT_EQ(motion->text(), localized("Yok"));
  EXPECT_FALSE(column.find<StudioSlider>(localized("Süre")));
  drag(column.find<StudioSlider>(localized("Satır genişliği")), 10, 100, {50, 40});
  column->settle();
  EXPECT_DOUBLE_EQ(project.title(id).width, 0.4);
  // Writing another property must not turn the unknown motion into the "none" that the menu
  // appears to show.
  EXPECT_EQ(project.title(id).motion, "zoomy");
  next();
  column.find<MenuPicker>("titleMotion")->choose("none");
  column->settle();
  EXPECT_EQ(project.title(id).motion, "none");
  column.find<MenuPicker>("titleMotion")->choose("fade");
  column->settle();
  EXPECT_EQ(project.title(id).motion, "fade");
  // "Süre" runs to half the length (5 s here: 2.5, held at 2).
  auto* time = column.find<StudioSlider>(localized("Süre"));
  ASSERT_TRUE(time);
  drag(time, 0.1, 2, {1, 1.5, 2});
  column->settle();
  EXPECT_DOUBLE_EQ(project.title(id).motionTime, 2);
  EXPECT_EQ(steps(), 4u);  // width, "none", "fade", time
}

// Half the length is held between 0.2 and 2: a length of 0.3 gives 0.15, raised to 0.2; 3 gives
// 1.5; 10 gives 5, lowered to 2.
TEST(TitleInspector, MotionTimeRunsToHalfTheLengthWithinItsBounds) {
  FakeMediaClock clock;
  struct Case {
    double length;
    const char* motion;
    double end;  // what a drag to the slider's end stores
  };
  for (const Case& c : std::vector<Case>{{0.3, "fade", 0.2}, {3, "up", 1.5}, {10, "grow", 2}, {3, "custom", 1.5}}) {
    SCOPED_TRACE(c.length);
    OverlayProject project;
    EditorDocument& doc = *project.doc;
    const QUuid id = project.addTitle(TitlePreset::title);
    doc.operations().updateTitle(id, [&](EditorEdit::TitleItem& t) {
      t.length = c.length;
      t.motion = c.motion;
      // Beyond the slider's end in each of the cases, the highest being 2.
      t.motionTime = 2.9;
    });
    Column column(doc);
    column.select({EditorItem::title(id)});
    auto* time = column.find<StudioSlider>(localized("Süre"));
    ASSERT_TRUE(time);
    // A stored time beyond the end shows its own number.
    EXPECT_EQ(time->valueText(), localized("%.2f sn", 2.9));
    // The end differs from case to case, so the range is given as 0 to 1 and the values are
    // fractions of the slider's travel; 1 is its end.
    drag(time, 0, 1, {0.5, 1});
    column->settle();
    EXPECT_NEAR(project.title(id).motionTime, c.end, 1e-9);
    // "custom" keeps its time row and is not replaced by the drag.
    EXPECT_EQ(project.title(id).motion, c.motion);
  }
}

TEST(EditorTitleShelf, AClickAddsAtThePlayheadAndSelects) {
  OverlayProject project;
  EditorDocument& doc = *project.doc;
  doc.setPlayhead(3);
  EditorTitleShelf shelf(doc, PanelTones{});
  shelf.resize(264, 400);
  shelf.show();
  EXPECT_EQ(shelf.caption(), localized("Oynatma çizgisine eklenir; ana hikâyedeki klibe bağlı kalır."));
  const size_t before = doc.edit().titles.size();
  shelf.tile(TitlePreset::lowerThird)->click();
  ASSERT_EQ(doc.edit().titles.size(), before + 1);
  // A reference into the edit, so it must not be used once the titles are cleared below.
  const EditorEdit::TitleItem& t = doc.edit().titles.back();
  EXPECT_EQ(t.preset, "lowerThird");
  EXPECT_EQ(doc.selection(), QSet<EditorItem>{EditorItem::title(t.id)});
  // Without the flag the loop would pass when the timeline holds no clip for the title.
  bool found = false;
  for (const EditorAttached& r : doc.timeline().titleClips)
    if (r.item == t.id) {
      found = true;
      EXPECT_NEAR(r.start, 3, 1e-6);
    }
  EXPECT_TRUE(found);
  EXPECT_EQ(EditorTitleShelf::dragText(TitlePreset::statement), "pellavo-title:statement");

  // With no clips nothing happens.
  doc.history().change([](EditorEdit& e) {
    // Emptying the main clips leaves a title nothing to be attached to. The shelf takes this up by
    // itself: its caption and tiles are read next with no call in between.
    e.clips.clear();
    e.titles.clear();
    e.overlays.clear();
  });
  EXPECT_EQ(shelf.caption(), localized("Önce zaman çizelgesine bir video ekle."));
  EXPECT_FALSE(shelf.tile(TitlePreset::title)->isEnabled());
  QTest::mouseClick(shelf.tile(TitlePreset::title), Qt::LeftButton);
  EXPECT_TRUE(doc.edit().titles.empty());
}

TEST(OverlayTitleInspector, Pictures) {
  // Makes pictures to look at and compares nothing, so it runs just when asked for.
  if (qEnvironmentVariable("PELLAVO_SNAPSHOTS").isEmpty()) GTEST_SKIP() << "PELLAVO_SNAPSHOTS not set";
  // Stops animations from being caught halfway in a picture. The setting is shared by the process,
  // so it is put back at the end.
  StudioMotion::setInstant(true);
  for (const bool dark : {true, false}) {
    OverlayProject project;
    EditorDocument& doc = *project.doc;
    // Moves the overlay out of the whole picture, so that the size row is in the picture too.
    OverlayPlacementPicker(doc, PanelTones{dark ? Appearance::dark : Appearance::light}, project.overlay).choose(2);
    const QUuid title = project.addTitle(TitlePreset::lowerThird);
    const QString suffix = dark ? "-dark" : "-light";
    Column column(doc, dark);
    column.folds.setForceOpen(true);
    // Tall, to give room to the sections that are forced open.
    column.view->resize(272, 1500);
    column.select({EditorItem::overlay(project.overlay)});
    snapshot(column.view.get(), "inspector-overlay" + suffix);
    column.select({EditorItem::title(title)});
    snapshot(column.view.get(), "inspector-title" + suffix);
    EditorTitleShelf shelf(doc, PanelTones{dark ? Appearance::dark : Appearance::light});
    QPalette pal = shelf.palette();
    pal.setColor(QPalette::Window, PanelTones{dark ? Appearance::dark : Appearance::light}.sidePanel());
    shelf.setPalette(pal);
    // Needed for the palette's window colour to be painted; it stands in for the side panel that
    // the shelf would sit on.
    shelf.setAutoFillBackground(true);
    shelf.resize(264, 360);
    shelf.show();
    snapshot(&shelf, "title-shelf" + suffix);
  }
  StudioMotion::setInstant(false);
}

}  // namespace
}  // namespace pellavo
