/*
 * Checks how deriveTimeline turns an EditorEdit into the rows, positions and lengths a timeline
 * shows. The helpers build clips and overlays with fresh ids, a test puts them into an edit, and
 * one call derives what is then checked. Source times, which the clips cut out of the recording,
 * become story times, where the clips play one after another. The items are placed to overlap,
 * touch, fall into a cut or pass a limit, and the expected rows follow from that.
 */
#include "editor/document/EditorLibraries.h"
#include "editor/document/EditorTimeline.h"

#include <gtest/gtest.h>

using namespace pellavo;

namespace {

// Sets a transition on the first clip of an edit too, so that a test can see it dropped there.
EditorEdit::Clip clip(double a, double b, std::optional<double> speed = std::nullopt, std::optional<QUuid> media = {}) {
  EditorEdit::Clip c;
  c.id = QUuid::createUuid();
  c.a = a;
  c.b = b;
  c.speed = speed;
  c.media = media;
  c.transition = EditorEdit::Transition{};
  return c;
}

EditorEdit::Overlay overlay(double at, double length, std::optional<int64_t> lane = {}) {
  EditorEdit::Overlay o;
  o.id = QUuid::createUuid();
  o.at = at;
  o.b = length;
  o.lane = lane;
  return o;
}

}  // namespace

TEST(EditorTimeline, EmptyEditAndTheMainTrack) {
  const EditorLibraries none;
  EditorTimeline empty = deriveTimeline(EditorEdit{}, none);
  EXPECT_TRUE(empty.clips.empty());
  // One moment row stays even with nothing in it, while looks and overlays go down to zero rows.
  EXPECT_EQ(empty.momentRows, 1);
  EXPECT_EQ(empty.lookRows, 0);
  EXPECT_EQ(empty.overlayRows, 0);
  EXPECT_EQ(empty.duration, 0);

  EditorEdit e;
  // The lengths are 10/2 = 5, 4, 1/0.1 = 10 and 16/8 = 2 s, together the story end of 21. Speeds 0
  // and 20 are held to 0.1 and 8.
  e.clips = {clip(0, 10, 2.0), clip(5, 9), clip(0, 1, 0.0), clip(0, 16, 20.0)};
  const EditorTimeline t = deriveTimeline(e, none);
  ASSERT_EQ(t.clips.size(), 4u);
  EXPECT_DOUBLE_EQ(t.clips[0].de, 5);
  EXPECT_DOUBLE_EQ(t.clips[1].de, 9);
  EXPECT_DOUBLE_EQ(t.clips[2].rate, 0.1);
  EXPECT_DOUBLE_EQ(t.clips[3].rate, 8);
  EXPECT_FALSE(t.clips[0].transition);
  EXPECT_TRUE(t.clips[1].transition);
  EXPECT_DOUBLE_EQ(t.storyEnd, 21);
  EXPECT_DOUBLE_EQ(t.story.end, t.storyEnd);
}

TEST(EditorTimeline, RowsOfMomentsLooksMusicAndOverlays) {
  EditorLibraries libs;
  libs.moment = [](const QString& id) -> std::optional<EditorLibraries::Facts> {
    if (id == "short") return EditorLibraries::Facts{"Kısa", "bolt", 0.1, std::nullopt, {}, {}};
    if (id == "held") return EditorLibraries::Facts{"", "", 0, EditorLibraries::Hold{0.2, 0.5}, {}, {}};
    return std::nullopt;
  };
  EditorEdit e;
  // Source 5–12 plays at 0–7 of the story and source 15–30 at 7–22, so source second 20 lies at 7
  // + 5 = 12.
  e.clips = {clip(5, 12), clip(15, 30)};
  auto moment = [](QString id, QString m, double start) {
    EditorEdit::MomentItem item;
    item.id = id;
    item.moment = m;
    item.start = start;
    item.recorded = 0;
    return item;
  };
  e.moments = {moment("k0", "unknown", 6), moment("k1", "short", 6), moment("k2", "held", 20), moment("k3", "x", 13)};
  EditorEdit::LookItem source;
  source.id = QUuid::createUuid();
  source.effect = "warm";
  source.a = 10;
  source.b = 20;
  EditorEdit::LookItem onFirst = source, onFirstToo = source;
  onFirst.id = QUuid::createUuid();
  onFirst.clip = e.clips[0].id;
  onFirstToo.id = QUuid::createUuid();
  onFirstToo.clip = e.clips[0].id;
  // The third overlay starts at -3 but keeps its length of 1 s, so it is shown at 0–1 rather than
  // cut away.
  e.overlays = {overlay(1, 4), overlay(2, 4), overlay(-3, 1), overlay(30, 0.0004)};
  EditorEdit::LookItem onOverlay = source;
  onOverlay.id = QUuid::createUuid();
  onOverlay.overlay = e.overlays[0].id;
  e.looks = {source, onFirst, onFirstToo, onOverlay};
  auto music = [](double start, double length) {
    EditorEdit::MusicItem m;
    m.id = QUuid::createUuid();
    m.start = start;
    m.length = length;
    return m;
  };
  // The second item starts 0.05 ms before the first ends and still shares its row; the third lies
  // inside the first and needs another.
  e.music = {music(0, 10), music(9.99995, 5.00005), music(5, 3)};

  const EditorTimeline t = deriveTimeline(e, libs);
  ASSERT_EQ(t.momentClips.size(), 3u);  // k3 lies in the cut between the clips
  EXPECT_EQ(t.momentClips[0].title, "unknown");
  EXPECT_EQ(t.momentClips[0].symbol, "sparkles");
  EXPECT_DOUBLE_EQ(t.momentClips[0].length, 1);
  EXPECT_DOUBLE_EQ(t.momentClips[1].length, 0.3);
  EXPECT_EQ(t.momentClips[1].title, "Kısa");
  EXPECT_NE(t.momentClips[0].row, t.momentClips[1].row);
  EXPECT_DOUBLE_EQ(t.momentClips[2].length, 3.5);
  EXPECT_EQ(t.momentRows, 2);

  // The source look covers 10–12 of the first clip and 15–20 of the second.
  std::vector<EditorLookClip> onSource;
  for (const auto& r : t.lookClips)
    if (r.item == source.id) onSource.push_back(r);
  ASSERT_EQ(onSource.size(), 2u);
  EXPECT_DOUBLE_EQ(onSource[0].start, 5);
  EXPECT_DOUBLE_EQ(onSource[1].start, 7);
  EXPECT_DOUBLE_EQ(onSource[1].end, 12);
  std::vector<int64_t> hostedRows;
  for (const auto& r : t.lookClips)
    if (r.item == onFirst.id || r.item == onFirstToo.id) hostedRows.push_back(r.row);
  EXPECT_EQ(hostedRows, (std::vector<int64_t>{0, 1}));
  EXPECT_EQ(t.lookClips.back().overlay, e.overlays[0].id);
  EXPECT_EQ(t.lookClips.back().row, 0);

  EXPECT_EQ(t.musicRows.value(e.music[0].id), 0);
  EXPECT_EQ(t.musicRows.value(e.music[1].id), 0);
  EXPECT_EQ(t.musicRows.value(e.music[2].id), 1);
  EXPECT_EQ(t.musicRowCount, 2);

  ASSERT_EQ(t.overlayClips.size(), 3u);  // the 0.4 ms one is dropped
  EXPECT_DOUBLE_EQ(t.overlayClips[0].start, 0);  // started before 0
  EXPECT_DOUBLE_EQ(t.overlayClips[0].end, 1);
  EXPECT_EQ(t.overlayRows, 2);
  EXPECT_DOUBLE_EQ(t.duration, 30.0004);  // the dropped overlay still counts
}

TEST(EditorTimeline, AStoredLaneAloneIsRowZero) {
  EditorEdit e;
  // Lane 3 is the only one in use, so it closes up to row 0 and leaves no empty rows above it.
  e.overlays = {overlay(0, 2, 3)};
  const EditorTimeline t = deriveTimeline(e, EditorLibraries{});
  EXPECT_EQ(t.overlayClips[0].row, 0);
  EXPECT_EQ(t.overlayRows, 1);
}
