// What the inspector's controls write: one undo step per slider drag and per
// pick, and the values each section stores.

#include "editor/inspector/InspectorFolds.h"
#include "editor/inspector/tests/InspectorFixture.h"
#include "platform/MediaClock.h"
#include "studio/widgets/SwitchRow.h"
#include "support/Localized.h"

#include <QCoreApplication>
#include <QMenu>

#include <cmath>

namespace pellavo {
namespace {

using inspectortest::Column;
using inspectortest::drag;
using inspectortest::PlainProject;

std::vector<double> steps(double from, double to, int n) {
  std::vector<double> v;
  for (int i = 0; i <= n; ++i) v.push_back(from + (to - from) * i / n);
  return v;
}

TEST(InspectorWrites, ASliderDragIsOneUndoStepAndPicksOneEach) {
  // Time between edits is what advance() says, not what the machine takes. Whether two writes join
  // into one undo step depends on it.
  FakeMediaClock clock;
  PlainProject project;
  EditorDocument& doc = *project.doc;
  Column column(doc);
  column.select({EditorItem::clip(project.clip(0))});
  // Taken after the setup and the selection, so the checks below count only what the controls add.
  const size_t before = doc.history().undoDepth();
  auto* size = column.find<StudioSlider>(localized("Boyut"));
  ASSERT_TRUE(size);
  // 40 steps, the column fed new values while the drag lasts.
  bool kept = true;
  drag(size, 10, 400, steps(100, 50, 40), [&] {
    // Runs after each of the 41 moves, so the drag lasts 0.82 s on this clock.
    clock.advance(0.02);
    QCoreApplication::processEvents();
    // Finding the same pointer each time shows that the slider under the mouse was not replaced. A
    // rebuild here would take away the widget that is receiving the drag.
    kept &= column.find<StudioSlider>(localized("Boyut")) == size;
  });
  EXPECT_TRUE(kept) << "the column was rebuilt under the drag";
  // The panel may be rebuilt now that the button is up, so `size` is not used past this point and
  // the slider is looked up again.
  column->settle();
  EXPECT_EQ(doc.history().undoDepth(), before + 1);
  ASSERT_TRUE(project.editClip(0).frame);
  // A clip without a frame counts as 100 %, so ending at 50 stores a frame half the picture wide.
  EXPECT_NEAR(project.editClip(0).frame->w, 0.5, 1e-9);
  EXPECT_EQ(column.find<StudioSlider>(localized("Boyut"))->valueText(), localized("%%%.0f", 50.0));
  // Another drag 2 s later is a step of its own.
  clock.advance(2);
  drag(column.find<StudioSlider>(localized("Boyut")), 10, 400, steps(50, 80, 10));
  column->settle();
  EXPECT_EQ(doc.history().undoDepth(), before + 2);
  // A preset is one step, whatever came before it.
  column.click("2×");
  EXPECT_EQ(doc.history().undoDepth(), before + 3);
  EXPECT_EQ(project.editClip(0).speed, 2.0);
  // The three steps come off in reverse: first the speed, back to none, then the second drag, back
  // to 50 %, then the first, which leaves no frame at all.
  doc.history().undo();
  EXPECT_FALSE(project.editClip(0).speed);
  doc.history().undo();
  EXPECT_NEAR(project.editClip(0).frame->w, 0.5, 1e-9);
  doc.history().undo();
  EXPECT_FALSE(project.editClip(0).frame);
}

TEST(InspectorWrites, ClipFramingSpeedAndCrop) {
  FakeMediaClock clock;
  PlainProject project;
  EditorDocument& doc = *project.doc;
  const QUuid clip = project.clip(0);
  Column column(doc);
  column.select({EditorItem::clip(clip)});
  // Looks the slider up on each use, because next() settles the column and may replace it.
  const auto slider = [&](const char* label) { return column.find<StudioSlider>(localized(label)); };
  const auto next = [&] {
    // Two seconds put the next drag outside the time in which writes join into one undo step.
    clock.advance(2);
    column->settle();
  };

  // Size keeps the centre: {0.1, 0.2, 0.4, 0.3} at 80 %.
  doc.operations().updateClip(clip, [](NRect& f, double&) { f = NRect{0.1, 0.2, 0.4, 0.3}; });
  column->settle();
  drag(slider("Boyut"), 10, 400, {80});
  next();
  // The old centre is (0.3, 0.35) and the width doubles from 0.4 to 0.8, so the height doubles to
  // 0.6. Half the new size taken from the centre gives x = 0.3 − 0.4 = −0.1 and y = 0.35 − 0.3 =
  // 0.05. A frame may start outside the picture.
  const NRect f = *project.editClip(0).frame;
  EXPECT_NEAR(f.w, 0.8, 1e-9);
  EXPECT_NEAR(f.h, 0.6, 1e-9);
  EXPECT_NEAR(f.x, -0.1, 1e-9);
  EXPECT_NEAR(f.y, 0.05, 1e-9);
  // The reset button is there only while a frame is stored; clearing the frame takes the button
  // away too.
  ASSERT_TRUE(column.find<QAbstractButton>(localized("Tam Kareye Döndür")));
  column.click(localized("Tam Kareye Döndür"));
  EXPECT_FALSE(project.editClip(0).frame);
  EXPECT_EQ(column.find<QAbstractButton>(localized("Tam Kareye Döndür")), nullptr);

  // Speed on the 0.05 grid: 1.02 is 1, stored as none; the story follows a change.
  drag(slider("Hız"), 0.25, 4, {1.5});
  next();
  EXPECT_EQ(project.editClip(0).speed, 1.5);
  // 1.02 is 20.4 steps of 0.05, which rounds to 20 and so to 1.00.
  drag(slider("Hız"), 0.25, 4, {1.02});
  next();
  EXPECT_FALSE(project.editClip(0).speed);
  EXPECT_EQ(slider("Hız")->valueText(), "1.00×");

  // Crop: each edge stops at 45 %; a stored rectangle past 90 % is rebuilt keeping 10 %.
  drag(slider("Sol"), 0, 45, {20});
  next();
  // 20 % off the left moves x to 0.2 and takes the same amount from the width; the other edges
  // stay.
  EXPECT_EQ(project.editClip(0).crop, (NRect{0.2, 0, 0.8, 1}));
  // 60 lies past the slider's end. The press is held to the track but the move goes beyond it, and
  // the value stops at 45.
  drag(slider("Sağ"), 0, 45, {60});
  next();
  ASSERT_TRUE(project.editClip(0).crop);
  EXPECT_NEAR(project.editClip(0).crop->w, 1 - 0.2 - 0.45, 1e-9);
  doc.operations().setClipCrop(clip, 0.6, 0, 0.05, 1);  // left 60 %, right 35 %
  column->settle();
  // The label tells the stored 60 %, although the slider itself ends at 45.
  EXPECT_EQ(slider("Sol")->valueText(), localized("%%%.0f", 60.0));
  // Moving one edge writes the whole rectangle anew. Left 60 % and right 35 % leave a width of
  // 0.05, which is raised to 0.1 with the left edge kept at 0.6; the top becomes 0.1.
  drag(slider("Üst"), 0, 45, {10});
  next();
  const NRect c = *project.editClip(0).crop;
  EXPECT_NEAR(c.x, 0.6, 1e-9);
  EXPECT_NEAR(c.w, 0.1, 1e-9);
  EXPECT_NEAR(c.y, 0.1, 1e-9);
  // The right edge has to go back as well, since the rebuilt rectangle still cuts 0.3 there (1 −
  // 0.6 − 0.1). With all the edges at 0 the crop is stored as none, not as a full rectangle.
  for (const char* edge : {"Sol", "Sağ", "Üst"}) {
    drag(slider(edge), 0, 45, {0});
    next();
  }
  EXPECT_FALSE(project.editClip(0).crop);
}

TEST(InspectorWrites, MotionKeysAddedSteppedToAndRemoved) {
  PlainProject project;
  EditorDocument& doc = *project.doc;
  const QUuid clip = project.clip(0);
  Column column(doc);
  column.select({EditorItem::clip(clip)});
  ASSERT_TRUE(column.find<QAbstractButton>("toggleKey"));
  EXPECT_EQ(column.find<QAbstractButton>("toggleKey")->text(), localized("Ekle"));
  // Without keys there is nothing behind the playhead to step to.
  EXPECT_FALSE(column.find<QAbstractButton>("previousKey")->isEnabled());
  doc.setPlayhead(2);
  column->settle();
  column.click("toggleKey");
  ASSERT_TRUE(project.editClip(0).keys);
  EXPECT_EQ(project.editClip(0).keys->size(), 1u);
  // The first clip starts at the story's start, so the playhead's 2 s is also the key's time.
  EXPECT_NEAR(project.editClip(0).keys->front().t, 2, 1e-9);
  EXPECT_EQ(column.find<QAbstractButton>("toggleKey")->text(), localized("Kaldır"));
  EXPECT_EQ(column.find<QLabel>("keyCount")->text(), localized("%lld anahtar kare", int64_t(1)));
  // The playhead moves on; the key is behind it and one step brings it back, exactly.
  doc.setPlayhead(6);
  column->settle();
  EXPECT_EQ(column.find<QAbstractButton>("toggleKey")->text(), localized("Ekle"));
  ASSERT_TRUE(column.find<QAbstractButton>("previousKey")->isEnabled());
  // The only key is at 2 s, behind the playhead at 6 s.
  EXPECT_FALSE(column.find<QAbstractButton>("nextKey")->isEnabled());
  column.click("previousKey");
  // Compared exactly on purpose: the toggle removes a key only when the playhead is on one, and a
  // step that landed beside it would lead to a second key.
  EXPECT_EQ(doc.playhead(), 2.0);
  column.click("toggleKey");
  // Taking away the last key leaves no list, not an empty one. The section stays, so a key can be
  // added again.
  EXPECT_FALSE(project.editClip(0).keys);
  EXPECT_TRUE(column->sectionTitles().contains(localized("Anahtar kareler")));
}

TEST(InspectorWrites, TransitionDurationStaysWithinItsNeighbours) {
  FakeMediaClock clock;
  PlainProject project;
  EditorDocument& doc = *project.doc;
  Column column(doc);
  // A transition is selected by the id of the clip after its cut.
  column.select({EditorItem::transition(project.clip(2))});
  // Between a 4 s photo and a 10 s clip the slider ends at 4.
  drag(column.find<StudioSlider>(localized("Süre")), 0.1, 4, {3.3});
  column->settle();
  EXPECT_NEAR(project.editClip(2).transition->duration, 3.3, 1e-9);
  // The limit is the shorter neighbour on the story: it was min(4, 10) = 4 and is now min(4, 2.5)
  // = 2.5. The stored 3.3 s is cut down by the speed change itself, without the transition's
  // slider being touched.
  doc.operations().setClipSpeed(project.clip(2), 4);  // 10 s at 4× is 2.5 s on the story
  EXPECT_NEAR(project.editClip(2).transition->duration, 2.5, 1e-9);
  // The first clip has no cut before it.
  EditorInspector& inspector = *column;
  const size_t depth = doc.history().undoDepth();
  // Called directly, since there is no transition here to select and so no slider to drag. The
  // call must neither store one nor leave an undo step.
  inspector.setTransitionDuration(project.clip(0), 1);
  EXPECT_FALSE(project.editClip(0).transition);
  EXPECT_EQ(doc.history().undoDepth(), depth);
  // Removal empties the selection; the project shows again.
  column.click(localized("Geçişi Kaldır (Delete)"));
  EXPECT_FALSE(project.editClip(2).transition);
  EXPECT_EQ(column->headerSubtitle(), localized("Proje"));
  doc.history().undo();
  EXPECT_TRUE(project.editClip(2).transition);
}

TEST(InspectorWrites, LaneGainAndMute) {
  FakeMediaClock clock;
  PlainProject project;
  EditorDocument& doc = *project.doc;
  const QUuid clip = project.clip(0);
  Column column(doc);
  // A clip's sound is addressed by the clip's id together with the lane it lies on.
  column.select({EditorItem::audio(clip, kClipLane)});
  EXPECT_EQ(column.find<StudioSlider>(localized("Kazanç"))->valueText(), localized("%+.0f dB", 0.0));
  // Passes through −3 on the way; the value at the release is what stays.
  drag(column.find<StudioSlider>(localized("Kazanç")), -60, 12, {-3, -6});
  column->settle();
  EXPECT_EQ(doc.clipAudioMix(clip, kClipLane).gain, -6);
  EXPECT_EQ(column.find<StudioSlider>(localized("Kazanç"))->valueText(), localized("%+.0f dB", -6.0));
  clock.advance(2);
  auto* mute = column.find<SwitchRow>(localized("Sessiz"));
  ASSERT_TRUE(mute);
  mute->click();
  column->settle();
  EXPECT_TRUE(doc.clipAudioMix(clip, kClipLane).muted);
  // The whole lane: muting stores an entry, un-muting takes it away.
  column.find<SwitchRow>(localized("İzi sessize al"))->click();
  column->settle();
  // Muted with a gain of 0 differs from an untouched lane, so it is stored.
  EXPECT_EQ(doc.edit().lanes.value(kClipLane), (EditorEdit::LaneMix{true, 0}));
  column.find<SwitchRow>(localized("İzi sessize al"))->click();
  column->settle();
  // Asked with contains, because value() gives a default entry for a missing lane and could not
  // tell the two apart.
  EXPECT_FALSE(doc.edit().lanes.contains(kClipLane));
  drag(column.find<StudioSlider>(localized("İzin kazancı")), -60, 12, {-6});
  column->settle();
  EXPECT_EQ(doc.edit().lanes.value(kClipLane).gain, -6);
  // Fades stop at the clip's story length (10 s) and the fade-out at what the fade-in leaves.
  drag(column.find<StudioSlider>(localized("Başta sönme")), 0, 10, {8});
  // Asks for 5 s, but the fade-in already takes 8 of the 10, so 2 s are stored.
  drag(column.find<StudioSlider>(localized("Sonda sönme")), 0, 10, {5});
  column->settle();
  EXPECT_NEAR(doc.clipAudioMix(clip, kClipLane).fadeOut, 2, 1e-9);
}

TEST(InspectorWrites, MusicMovedCopiedAndDeleted) {
  PlainProject project;
  EditorDocument& doc = *project.doc;
  Column column(doc);
  column.select({EditorItem::music(project.music)});
  doc.setPlayhead(12.5);
  column.click(localized("Oynatma Çizgisine Taşı"));
  EXPECT_EQ(doc.musicItem(project.music)->start, 12.5);
  // Half a second at 30 frames is 15 frames.
  EXPECT_EQ(column.info(localized("Başlangıç")), "00:00:12:15");
  const size_t depth = doc.history().undoDepth();
  // A full copy of the edit, so the check after copying covers the whole of it and not just the
  // music.
  const EditorEdit before = doc.edit();
  column.click(localized("Kopyala"));
  EXPECT_EQ(doc.edit(), before);
  EXPECT_EQ(doc.history().undoDepth(), depth);
  doc.setPlayhead(20);
  // Shows that the button really copied something: nothing in the edit had told so until now.
  doc.operations().pasteAtPlayhead();
  EXPECT_EQ(doc.edit().music.size(), 2u);
  // Picks the first item again by id, so that the button deletes this one and not the pasted one.
  doc.setSelection({EditorItem::music(project.music)});
  column->settle();
  column.click(localized("Sil (Delete)"));
  EXPECT_FALSE(doc.musicItem(project.music));
  EXPECT_TRUE(doc.selection().isEmpty());
  // Fades of a 6 s item: the fade-out is what the fade-in leaves.
  doc.history().undo();
  column.select({EditorItem::music(project.music)});
  drag(column.find<StudioSlider>(localized("Başta sönme")), 0, 6, {5});
  drag(column.find<StudioSlider>(localized("Sonda sönme")), 0, 6, {5});
  column->settle();
  // 5 s were asked for; 6 − 5 leaves 1.
  EXPECT_NEAR(doc.musicItem(project.music)->mix.fadeOut, 1, 1e-9);
}

TEST(InspectorWrites, OutputSizeFromTheListAndTheFirstClip) {
  // `rows` is 8 when both the current size and the suggestion are presets, and 9 when one more
  // size has to be offered. `last` is the text of the final row, where such a size goes.
  struct Case {
    const char* name;
    QSizeF current;
    std::optional<QSizeF> suggestion;
    size_t rows;
    QString last;
  };
  for (const Case& c : {Case{"a preset", {1920, 1080}, QSizeF(1920, 1080), 8, "4:5 · 1080×1350"},
                        Case{"a preset suggested", {2560, 1440}, QSizeF(1080, 1920), 8, "4:5 · 1080×1350"},
                        Case{"the video's size", {1920, 1080}, QSizeF(1280, 720), 9,
                             localized("Videonun boyu · %lld×%lld", int64_t(1280), int64_t(720))},
                        Case{"chosen from the video", {1280, 720}, QSizeF(1280, 720), 9,
                             localized("Videonun boyu · %lld×%lld", int64_t(1280), int64_t(720))},
                        Case{"a size of its own", {1000, 700}, std::nullopt, 9, "1000×700"}}) {
    SCOPED_TRACE(c.name);
    const auto rows = EditorInspector::sizeChoices(c.current, c.suggestion);
    ASSERT_EQ(rows.size(), c.rows);
    EXPECT_EQ(rows.back().text, c.last);
    // Exactly one row must carry the current size's tag, or the picker would show no choice or
    // two. The case where the current size is also the video's would show a doubled row here.
    const QString tag = EditorInspector::sizeTag(c.current.width(), c.current.height());
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [&](const auto& r) { return r.tag == tag; }), 1);
  }

  // A 1280×720 video, which is not among the presets, so the list gets its ninth row.
  PlainProject project(1280, 720);
  EditorDocument& doc = *project.doc;
  Column column(doc);
  auto* picker = column.find<MenuPicker>("sizePicker");
  ASSERT_TRUE(picker);
  // The output comes from the project's own file, not from the first clip.
  EXPECT_EQ(picker->current(), "1920x1080");
  picker->choose("1080x1920");
  column->settle();
  EXPECT_EQ(doc.output(), QSize(1080, 1920));
  column.find<MenuPicker>("sizePicker")->choose("1280x720");
  column->settle();
  EXPECT_EQ(doc.output(), QSize(1280, 720));
  EXPECT_EQ(column.find<MenuPicker>("sizePicker")->options().size(), 9u);
  // A tag that is not a width and a height changes nothing.
  column->applySizeTag("x12x");
  EXPECT_EQ(doc.output(), QSize(1280, 720));
  // An open menu stays open while the document changes under it; it is rebuilt once closed.
  auto* open = column.find<MenuPicker>("sizePicker");
  // popup returns at once, where exec would hold the test until the menu closed.
  open->menu()->popup(QPoint(0, 0));
  ASSERT_TRUE(open->menu()->isVisible());
  // A change that has nothing to do with the output size, yet one that would have the column
  // rebuilt if the menu were not open.
  doc.operations().setClipSpeed(project.clip(0), 2);
  column->settle();
  EXPECT_EQ(column.find<MenuPicker>("sizePicker"), open);
  EXPECT_TRUE(open->menu()->isVisible());
  open->menu()->hide();
  // Lets the work left by the closing menu run before the column is settled.
  QCoreApplication::processEvents();
  column->settle();
  EXPECT_NE(column.find<MenuPicker>("sizePicker"), open);
}

TEST(InspectorWrites, LooksOnAClipAndByThemselves) {
  FakeMediaClock clock;
  PlainProject project;
  EditorDocument& doc = *project.doc;
  Column column(doc);
  column.select({EditorItem::clip(project.clip(0))});
  ASSERT_TRUE(column.find<QLabel>("lookTitle"));
  EXPECT_EQ(column.find<QLabel>("lookTitle")->text(), "sicak");  // no look library: the id
  const size_t depth = doc.history().undoDepth();
  // The slider counts in percent and the look stores a share of 1: 30 becomes 0.3.
  drag(column.find<StudioSlider>(localized("Yoğunluk")), 0, 100, {70, 50, 30});
  column->settle();
  EXPECT_NEAR(doc.lookItem(project.look)->amount, 0.3, 1e-9);
  // The look's own inspector writes under the same key: within 1.5 s it is the same step.
  column.select({EditorItem::look(project.look)});
  // A look tied to a clip names that clip by its media, here the video's name.
  EXPECT_EQ(column.info(localized("Klip")), "plaj");
  drag(column.find<StudioSlider>(localized("Yoğunluk")), 0, 100, {40});
  column->settle();
  // The clock has not moved since the first drag, so both drags together have added a single step.
  EXPECT_EQ(doc.history().undoDepth(), depth + 1);
  column.click(localized("Görünümü Kaldır"));
  EXPECT_FALSE(doc.lookItem(project.look));
  EXPECT_EQ(column->headerSubtitle(), localized("Proje"));
  doc.history().undo();
  // The removal was a step of its own: undoing it brings the look back as the second drag left it,
  // at 0.4, and not at 0.3 or 0.8.
  EXPECT_NEAR(doc.lookItem(project.look)->amount, 0.4, 1e-9);
}

TEST(InspectorWrites, BackgroundPickerStoresNoneForBlack) {
  PlainProject project;
  EditorDocument& doc = *project.doc;
  Column column(doc);
  // Set by id and without a background library, so only the id can be kept.
  column->setProjectBackground("yildizlar");
  column->settle();
  ASSERT_TRUE(doc.edit().background);
  EXPECT_EQ(doc.edit().background->kind, Background::Kind::animated);
  EXPECT_EQ(doc.edit().background->itemID, "yildizlar");
  EXPECT_FALSE(doc.edit().background->itemPath);  // not installed: the id alone
  EXPECT_EQ(column.find<MenuPicker>("backgroundPicker")->current(), "yildizlar");
  column.find<MenuPicker>("backgroundPicker")->choose("");
  // This pick takes the stored background away instead of storing another one, and as a step of
  // its own it can be undone to the earlier choice.
  EXPECT_FALSE(doc.edit().background);
  doc.history().undo();
  EXPECT_EQ(doc.edit().background->itemID, "yildizlar");
}

// The user's road: a clip at 2× shortens on the story, "Kırp" folded stays
// folded in a new column, and undo brings the speed back.
TEST(InspectorWrites, SpeedFoldAndUndo) {
  PlainProject project;
  EditorDocument& doc = *project.doc;
  // The story end of the first clip at normal speed, to compare with after the speed change and
  // again after the undo.
  const double end = doc.timeline().clips[0].de;
  {
    // The block ends this column's life, so the one below starts anew and can know of the fold
    // only through the shared defaults.
    Column column(doc);
    column.select({EditorItem::clip(project.clip(0))});
    column.click("2×");
    EXPECT_NEAR(doc.timeline().clips[0].de, end / 2, 1e-9);
    EXPECT_TRUE(column.find<QAbstractButton>("2×")->property("chosen").toBool());
    column.click(QStringLiteral("foldHeader:") + localized("Kırp"));
  }
  Column again(doc);
  // A folded section keeps its title but does not build its controls.
  EXPECT_EQ(again.find<StudioSlider>(localized("Sol")), nullptr);
  EXPECT_TRUE(again->sectionTitles().contains(localized("Kırp")));
  doc.history().undo();
  EXPECT_NEAR(doc.timeline().clips[0].de, end, 1e-9);
  // The fold is kept in the shared defaults and outlasts this test. Left shut, it would hide the
  // crop sliders from other tests that look for them.
  again.folds.toggle(localized("Kırp"));
}

}  // namespace
}  // namespace pellavo
