// The edit operations on a real document of a plain project: blade and
// trims, range removal and ripple delete, the clipboard, select all and the
// history, clips and the track's order, overlays and titles.

#include "editor/document/EditorDocument.h"
#include "editor/document/ops/EditorClipboard.h"
#include "editor/document/tests/EditorOpsFixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pellavo;
using namespace pellavo::editortest;


// Half a frame is 1/60 s. The blade measures from the playhead to the edges of the clip under it,
// so 10 + 0.4 frame lies inside the second clip but too near its start to cut. Refusing there
// keeps slivers shorter than a frame out of the track.
TEST(EditorOps, BladeCutsOnlyWhereTheTimeLiesMoreThanHalfAFrameInside) {
  struct Case {
    const char* name;
    // `t` is a story time and `clips` is the count expected afterwards. The project starts with
    // two clips, at story 0–10 and 10–20, so 3 means that a cut was made and 2 that it was
    // refused.
    double t;
    size_t clips;
  };
  const Case cases[] = {
      {"0.4 frame after a start", 10 + 0.4 * kFrame, 2},
      {"exactly on a boundary", 10, 2},
      {"0.3 frame before the end", 20 - 0.3 * kFrame, 2},
      {"inside the first clip", 4, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project p;
    p->setPlayhead(c.t);
    // Read after the setup, because building the project goes through the same history. A refused
    // blade must leave the depth as it was, so that undo has no step that changes nothing.
    const size_t depth = p->history().undoDepth();
    p->operations().splitAtPlayhead();
    EXPECT_EQ(p.edit().clips.size(), c.clips);
    EXPECT_EQ(p->history().undoDepth(), depth + (c.clips == 3 ? 1 : 0));
  }
}

// The transport shows the playhead against the length: a seek past either end
// stops at it, so it never reads "10:09 / 8:00".
TEST(EditorOps, ASeekOutsideTheEditStopsAtItsEnds) {
  Project p;
  ASSERT_NEAR(p->duration(), 20, 1e-9);
  // Pairs of the time asked for and the time the playhead then reports. The last pair lies inside
  // the edit and shows that the clamp leaves ordinary times alone.
  const std::pair<double, double> cases[] = {{25, 20}, {-3, 0}, {7.5, 7.5}};
  for (const auto& [asked, got] : cases) {
    p->setPlayhead(asked);
    EXPECT_NEAR(p->playhead(), got, 1e-9) << asked;
  }
}

TEST(EditorOps, SplittingAClipKeepsTheFirstHalfAndStartsTheSecondWithACut) {
  // The second clip holds 20 s of source and is set to speed 2 below, so it fills 10 s of story,
  // from 10 to 20. A speed other than 1 lets the checks tell source seconds from story seconds.
  Project p({{0, 10}, {10, 30}});
  p->history().change([](EditorEdit& e) {
    e.clips[1].speed = 2;
    e.clips[1].transition = EditorEdit::Transition{std::nullopt, 0.5, {}, {}, {}};
    e.clips[1].audio[kClipLane] = EditorEdit::AudioMix{0, 1, 2, false};
    e.clips[1].keys = std::vector<EditorEdit::MotionKey>{{1, NRect{0, 0, 1, 1}, 1}, {4, NRect{0, 0, 1, 1}, 1}};
  });
  // The second clip plays source 10–30 at speed 2 from story 10; overlays pinned at source 20 and 12.
  const QUuid late = p.addOverlay(15, 0, 2);   // story 15 → source 20
  const QUuid early = p.addOverlay(11, 0, 2);  // story 11 → source 12
  // Story 13 is 3 s into the second clip, and at speed 2 that is 6 s of source, so the cut falls
  // at source 10 + 6 = 16. That number decides both clip edges and which half gets each overlay.
  p->setPlayhead(13);
  p->operations().splitAtPlayhead();
  ASSERT_EQ(p.edit().clips.size(), 3u);
  // These references point into the document's own edit, so they are for reading before anything
  // changes the edit again.
  const EditorEdit::Clip& first = p.edit().clips[1];
  const EditorEdit::Clip& second = p.edit().clips[2];
  EXPECT_DOUBLE_EQ(first.b, 16);
  EXPECT_DOUBLE_EQ(second.a, 16);
  // The transition and the fade in belong to the old start of the clip and stay with the first
  // half, while the fade out goes with the old end. The new cut between the halves gets none of
  // them, so it plays as a plain cut.
  EXPECT_TRUE(first.transition);
  EXPECT_FALSE(second.transition);
  EXPECT_EQ(first.audio[kClipLane].fadeIn, 1);
  EXPECT_EQ(first.audio[kClipLane].fadeOut, 0);
  EXPECT_EQ(second.audio[kClipLane].fadeIn, 0);
  EXPECT_EQ(second.audio[kClipLane].fadeOut, 2);
  ASSERT_TRUE(second.keys);
  // Key times count story seconds from the clip's start, so they shift by 3 and not by 6: 1
  // becomes −2 and 4 becomes 1. The key before the cut is kept although its time is negative. The
  // second half's start then lies two thirds of the way between the keys, just as time 3 did
  // before, and the motion runs on without a jump.
  EXPECT_DOUBLE_EQ((*second.keys)[0].t, -2);
  EXPECT_DOUBLE_EQ((*second.keys)[1].t, 1);
  // An overlay follows the source moment it is pinned to. Source 20 lies past the cut at 16 and
  // moves to the new clip, while source 12 stays on the first.
  for (const EditorEdit::Overlay& o : p.edit().overlays)
    EXPECT_EQ(o.clip, o.id == late ? second.id : first.id) << (o.id == early ? "early" : "late");
  EXPECT_EQ(p->playhead(), 13);
}

TEST(EditorOps, BladeTargetsComeFromTheSelectionUnderThePlayhead) {
  // An overlay selected under the playhead is cut and the clip is not.
  {
    // At speed 2 the video overlay plays its 10 s of source at story 2–7, and the picture lies at
    // 1–7. Both are under the playhead at 4, as is the first clip, which must stay whole because
    // the selection names other targets.
    Project p;
    const QUuid video = p.addOverlay(2, 0, 10, 2);  // 5 s long
    const QUuid picture = p.addOverlay(1, 0, 6, std::nullopt, true);
    EditorEdit::LookItem look;
    look.id = QUuid::createUuid();
    look.effect = "warm";
    look.overlay = video;
    p->history().change([&](EditorEdit& e) { e.looks.push_back(look); });
    p->setSelection({EditorItem::overlay(video), EditorItem::overlay(picture)});
    p->setPlayhead(4);
    p->operations().splitAtPlayhead();
    EXPECT_EQ(p.edit().clips.size(), 2u);
    ASSERT_EQ(p.edit().overlays.size(), 4u);
    // Each new half is stored right after the one it came from, so 0 and 1 are the video and 2 and
    // 3 the picture. The video is cut 2 s in, at source 2 × 2 = 4. The picture is cut 3 s in, and
    // as a still has no source position to continue from, both halves read 0–3.
    const auto& o = p.edit().overlays;
    EXPECT_EQ(std::pair(o[0].a, o[0].b), std::pair(0.0, 4.0));
    EXPECT_EQ(std::pair(o[1].a, o[1].b), std::pair(4.0, 10.0));
    EXPECT_EQ(std::pair(o[2].a, o[2].b), std::pair(0.0, 3.0));
    EXPECT_EQ(std::pair(o[3].a, o[3].b), std::pair(0.0, 3.0));
    // The look hangs on the overlay by its id, so the new half needs a copy of its own or it would
    // lose the effect at the cut.
    ASSERT_EQ(p.edit().looks.size(), 2u);
    EXPECT_EQ(p.edit().looks[1].overlay, o[1].id);
  }
  // A title: lengths 2 and 3, the second pinned at the cut.
  {
    Project p;
    // The title lies at story 3–8, so a cut at 5 leaves 2 s before it and 3 s after it. The total
    // stays 5 s.
    const QUuid title = p.addTitle(3, 5);
    p->setSelection({EditorItem::title(title)});
    p->setPlayhead(5);
    p->operations().splitAtPlayhead();
    ASSERT_EQ(p.edit().titles.size(), 2u);
    EXPECT_DOUBLE_EQ(p.edit().titles[0].length, 2);
    EXPECT_DOUBLE_EQ(p.edit().titles[1].length, 3);
    EXPECT_DOUBLE_EQ(p.titleRow(p.edit().titles[1].id)->start, 5);
    EXPECT_EQ(p.edit().clips.size(), 2u);
  }
  // A look on a clip cuts that clip; only music selected cuts the clip under the playhead.
  {
    // The look covers source 20–30 of the second clip, which plays at story 10–20. Its host
    // therefore becomes the blade's target at 15, where the cut falls at source 25. The first clip
    // is selected too, but it ends at 10 and is left alone.
    Project p;
    EditorEdit::LookItem look;
    look.id = QUuid::createUuid();
    look.effect = "warm";
    look.clip = p.clip(1);
    look.media = p.video;
    look.a = 20;
    look.b = 30;
    p->history().change([&](EditorEdit& e) { e.looks.push_back(look); });
    p->setSelection({EditorItem::look(look.id), EditorItem::clip(p.clip(0))});
    p->setPlayhead(15);
    p->operations().splitAtPlayhead();
    ASSERT_EQ(p.edit().clips.size(), 3u);
    EXPECT_DOUBLE_EQ(p.edit().clips[0].b, 10);  // selected but not under the playhead
    EXPECT_DOUBLE_EQ(p.edit().clips[1].b, 25);
    EXPECT_EQ(p.edit().looks.size(), 2u);  // one on each half
    // Music is no target for the blade. Although it lies under the playhead at 3, a selection of
    // music alone falls back to the clip there, which takes the track from three clips to four.
    const QUuid music = p.addMusic(0, 30);
    p->setSelection({EditorItem::music(music)});
    p->setPlayhead(3);
    p->operations().splitAtPlayhead();
    EXPECT_EQ(p.edit().clips.size(), 4u);
  }
  // The timeline's blade on an overlay passes an empty clip set; without clips nothing happens.
  {
    Project p;
    const QUuid o = p.addOverlay(2, 0, 6);
    // An empty clip set means that no clip is to be cut, which differs from passing std::nullopt.
    // The first clip also lies under story 4, yet only the overlay at 2–8 is split.
    p->operations().splitAt(QSet<QUuid>{}, {o}, 4);
    EXPECT_EQ(p.edit().overlays.size(), 2u);
    EXPECT_EQ(p.edit().clips.size(), 2u);
    Project empty(kNoClips);
    const size_t depth = empty->history().undoDepth();
    empty->operations().splitAt(std::nullopt, {}, 1);
    EXPECT_EQ(empty->history().undoDepth(), depth);
  }
}

TEST(EditorOps, TrimsToThePlayheadAreOneUndoStepEach) {
  Project p;
  // The order of adding matters to the checks below: this title is `titles[0]` and `title2` is
  // `titles[1]`.
  const QUuid title = p.addTitle(14, 3);   // 14–17
  const QUuid title2 = p.addTitle(2, 0.5);  // 2–2.5
  // Q on the clip under the playhead: the frame there now lies at the clip's old start.
  p->setPlayhead(14);
  const size_t depth = p->history().undoDepth();
  p->operations().trimStartToPlayhead();
  // The playhead was 4 s into the second clip, so its in point moves from source 20 to 24. The
  // playhead then goes back by the same 4 s to story 10, where that frame now plays.
  EXPECT_DOUBLE_EQ(p.edit().clips[1].a, 24);
  EXPECT_DOUBLE_EQ(p->playhead(), 10);
  EXPECT_EQ(p->history().undoDepth(), depth + 1);
  p->history().undo();
  EXPECT_DOUBLE_EQ(p.edit().clips[1].a, 20);

  // W leaves the playhead; a title keeps one frame.
  p->setPlayhead(5);
  p->operations().trimEndToPlayhead();
  EXPECT_DOUBLE_EQ(p.edit().clips[0].b, 5);
  EXPECT_DOUBLE_EQ(p->playhead(), 5);
  p->history().undo();
  // With a title selected, the trim acts on the title alone and the clip under the playhead keeps
  // its edges. The playhead is only 0.2 frame past the title's start, so the length is held at one
  // frame instead of falling to 0.2.
  p->setSelection({EditorItem::title(title2)});
  p->setPlayhead(2 + 0.2 * kFrame);
  p->operations().trimEndToPlayhead();
  EXPECT_NEAR(p.edit().titles[1].length, kFrame, 1e-9);
  EXPECT_EQ(p.edit().clips.size(), 2u);
  EXPECT_DOUBLE_EQ(p.edit().clips[0].b, 10);
  p->setSelection({EditorItem::title(title)});
  // Q moves a title's start and holds its end at 17. Only 0.2 frame would be left, so the start
  // stops one frame before the end. A title takes up no room in the track, so the story does not
  // shift and the playhead can stay.
  p->setPlayhead(17 - 0.2 * kFrame);
  const size_t before = p->history().undoDepth();
  p->operations().trimStartToPlayhead();
  EXPECT_NEAR(p.edit().titles[0].length, kFrame, 1e-9);
  EXPECT_NEAR(p.titleRow(title)->start, 17 - kFrame, 1e-9);
  EXPECT_EQ(p->history().undoDepth(), before + 1);
  EXPECT_DOUBLE_EQ(p->playhead(), 17 - 0.2 * kFrame);  // only the title was trimmed
}

TEST(EditorOps, OverlayEdgesStopAtTheirSourceAndShortenTheFades) {
  Project p;
  const QUuid o = p.addOverlay(4, 10, 14);  // story 4–8, source 10–14
  p->history().change([&](EditorEdit& e) {
    e.overlays[0].fadeIn = 1;
    e.overlays[0].fadeOut = 2;
  });
  p->operations().setOverlayEdge(o, true, 4, -20);  // the source starts 10 s earlier: at story −6, held at 0
  // Holding the start at story 0 puts it 4 s before the old one at 4. The in point moves back by
  // the same 4 s, from 10 to 6, and each frame that was already visible stays at its story time.
  EXPECT_DOUBLE_EQ(p.edit().overlays[0].a, 6);
  EXPECT_DOUBLE_EQ(p.overlayRow(o)->start, 0);
  p->operations().setOverlayEdge(o, false, 0, -3);  // one frame stays; the fades give way in order
  EXPECT_NEAR(p.edit().overlays[0].b - p.edit().overlays[0].a, kFrame, 1e-9);
  // The fade in is cut to the overlay's length first, and the fade out gets what is left. With one
  // frame remaining, the fade in takes all of it and the fade out drops to 0.
  EXPECT_NEAR(p.edit().overlays[0].fadeIn, kFrame, 1e-9);
  EXPECT_NEAR(p.edit().overlays[0].fadeOut, 0, 1e-9);
  p->operations().setOverlayEdge(o, false, 0, 500);  // not beyond the media's end
  // The out point stops at 60 because the fixture's video is 60 s long.
  EXPECT_DOUBLE_EQ(p.edit().overlays[0].b, 60);
}

TEST(EditorOps, RemovingARangeCutsClipsAndDropsWhatStartsInside) {
  struct Case {
    const char* name;
    double a, b;
    bool changes;
  };
  // Both orders of the ends must give the same result, and a negative end counts as 0. The cases
  // that change the edit share 5 as their later end, and the duration check below relies on that.
  const Case cases[] = {
      {"0.4 frame", 3, 3 + 0.4 * kFrame, false},
      {"middle of one clip", 3, 5, true},
      {"reversed", 5, 3, true},
      {"clamped", -5, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project p;
    p->history().change([](EditorEdit& e) {
      e.clips[0].audio[kClipLane] = EditorEdit::AudioMix{0, 1, 1, false};
      e.clips[1].transition = EditorEdit::Transition{std::nullopt, 0.5, {}, {}, {}};
    });
    // The in and out points and the playhead are set away from where they should end up. This
    // shows that a removal clears the points and puts the playhead at the gap, while a refused one
    // leaves them as they were.
    p->setInPoint(1);
    p->setOutPoint(2);
    p->setPlayhead(8);
    const EditorEdit before = p.edit();
    p->operations().removeRange(c.a, c.b);
    if (!c.changes) {
      EXPECT_EQ(p.edit(), before);
      EXPECT_EQ(p->inPoint(), 1);
      EXPECT_EQ(p->playhead(), 8);
      continue;
    }
    // The start of the range as the operation should see it, ordered and held at 0: 3 for the two
    // middle cases and 0 for the clamped one. The edit then lasts 20 − 2 = 18 s or 20 − 5 = 15 s.
    const double lo = std::max(std::min(c.a, c.b), 0.0);
    EXPECT_FALSE(p->inPoint());
    EXPECT_FALSE(p->outPoint());
    EXPECT_EQ(p->playhead(), lo);
    EXPECT_DOUBLE_EQ(p->duration(), 20 - (5 - lo));
    const auto& clips = p.edit().clips;
    if (lo > 0) {
      ASSERT_EQ(clips.size(), 3u);
      // The part before the gap keeps the clip's id and its fade in, and the part after it is a
      // new clip. The new clip has neither fade in nor transition at the join. The old second clip
      // still follows the same material, so its transition survives.
      EXPECT_EQ(clips[0].id, before.clips[0].id);
      EXPECT_DOUBLE_EQ(clips[0].b, 3);
      EXPECT_EQ(clips[0].audio[kClipLane].fadeIn, 1);
      EXPECT_EQ(clips[0].audio[kClipLane].fadeOut, 0);
      EXPECT_NE(clips[1].id, before.clips[0].id);
      EXPECT_DOUBLE_EQ(clips[1].a, 5);
      EXPECT_EQ(clips[1].audio[kClipLane].fadeIn, 0);
      EXPECT_FALSE(clips[1].transition);
      EXPECT_TRUE(clips[2].transition);
    } else {
      // From 0 on, nothing is left before the gap. The clip is shortened at its start and no
      // second part is made.
      ASSERT_EQ(clips.size(), 2u);
      EXPECT_DOUBLE_EQ(clips[0].a, 5);
    }
  }
}

TEST(EditorOps, RangeRemovalTakesTheItemsStartingInsideAndLeavesMusicWhereItIs) {
  // The range counts as starting at 4 and ending just before 8: an item that starts on 4 goes, and
  // one that starts on 8 stays. What decides is where an item starts, not whether it overlaps the
  // range.
  Project p;
  const QUuid before = p.addTitle(3, 2);   // starts before lo, overlaps: survives
  const QUuid atLo = p.addTitle(4, 1);     // removed
  const QUuid atHi = p.addTitle(8, 1);     // survives, moves to 4
  const QUuid inside = p.addMusic(5, 1);   // removed
  const QUuid crossing = p.addMusic(7, 3); // crosses hi: kept, not moved
  const QString moment = p.addMoment(6);   // removed
  p->operations().removeRange(4, 8);
  QSet<QUuid> titles;
  for (const auto& t : p.edit().titles) titles.insert(t.id);
  EXPECT_EQ(titles, (QSet<QUuid>{before, atHi}));
  // Titles are pinned to the clip, so this one follows its picture from story 8 to 8 − 4 = 4.
  // Music keeps its own story time, which is why the crossing piece is still at 7.
  EXPECT_DOUBLE_EQ(p.titleRow(atHi)->start, 4);
  ASSERT_EQ(p.edit().music.size(), 1u);
  EXPECT_EQ(p.edit().music[0].id, crossing);
  EXPECT_EQ(p.edit().music[0].start, 7);
  EXPECT_TRUE(p.edit().moments.empty());
  (void)atLo, (void)inside, (void)moment;
}

TEST(EditorOps, RippleDeleteTakesTheSelectionOrTheInOutRange) {
  // A title only: the playhead stays.
  {
    Project p;
    const QUuid title = p.addTitle(2, 2);
    p->setPlayhead(3);
    p->setSelection({EditorItem::title(title)});
    p->operations().rippleDelete();
    EXPECT_TRUE(p.edit().titles.empty());
    EXPECT_TRUE(p->selection().isEmpty());
    EXPECT_EQ(p->playhead(), 3);
  }
  // Two clips: the playhead goes to the earlier start, or one frame before the new end.
  {
    // The clips are selected in reverse order to show that the playhead goes to the earliest
    // removed start, here 0, and not to the first clip named.
    Project p({{0, 10}, {10, 20}, {20, 30}});
    p->history().change([](EditorEdit& e) { e.clips[2].transition = EditorEdit::Transition{std::nullopt, 0.5, {}, {}, {}}; });
    p->setSelection({EditorItem::clip(p.clip(1)), EditorItem::clip(p.clip(0))});
    p->setPlayhead(25);
    p->operations().rippleDelete();
    ASSERT_EQ(p.edit().clips.size(), 1u);
    EXPECT_FALSE(p.edit().clips[0].transition);  // the first clip never has one
    EXPECT_EQ(p->playhead(), 0);
    Project q;
    q->setSelection({EditorItem::clip(q.clip(1))});
    q->operations().rippleDelete();
    // The removed clip started at 10, which is now the end of the edit, where no clip lies under
    // the playhead. One frame earlier the playhead is still on the last picture.
    EXPECT_NEAR(q->playhead(), 10 - kFrame, 1e-9);
  }
  // Nothing selected: only an in point does nothing; in and out remove the range.
  {
    Project p;
    // An in point alone gives no range, so nothing is deleted and no undo step is made. With the
    // out point at 4, the 2 s between them go and 18 of the 20 s remain.
    p->setInPoint(2);
    const size_t depth = p->history().undoDepth();
    p->operations().rippleDelete();
    EXPECT_EQ(p->history().undoDepth(), depth);
    p->setOutPoint(4);
    p->operations().rippleDelete();
    EXPECT_DOUBLE_EQ(p->duration(), 18);
  }
  // A clip's audio lane is muted, not cut; a caption line goes with all its words.
  {
    Project p;
    p->history().change([](EditorEdit& e) {
      // The first two words are 0.1 s apart and form one line. The third comes 1.5 s later and
      // starts a second line, so deleting the first line has to take two words.
      e.captionMedia = e.media[0].id;
      e.captions = std::vector<SilenceCut::Span>{{1, 1.2, QString("bir"), {}, {}}, {1.3, 1.5, QString("iki"), {}, {}},
                                                 {3, 3.2, QString("üç"), {}, {}}};
    });
    ASSERT_EQ(p->captionBlocks().size(), 2u);
    EXPECT_EQ(p->captionBlocks()[0].text, "bir iki");
    p->setSelection({EditorItem::audio(p.clip(0), kClipLane), EditorItem::caption(0)});
    p->operations().rippleDelete();
    EXPECT_EQ(p.edit().clips.size(), 2u);
    // Cutting the sound out of the track would shift everything after it. Muting this clip's entry
    // for the lane silences it and leaves the timing alone.
    EXPECT_TRUE(p.edit().clips[0].audio[kClipLane].muted);
    ASSERT_TRUE(p.edit().captions);
    ASSERT_EQ(p.edit().captions->size(), 1u);
    EXPECT_EQ(p.edit().captions->front().text, "üç");
    p->setSelection({EditorItem::caption(0)});
    p->operations().rippleDelete();
    EXPECT_FALSE(p.edit().captions);  // absent, not an empty list
  }
}

TEST(EditorOps, TheSharedClipboardCarriesItemsBetweenDocuments) {
  // Declared before the documents so that it is destroyed after them. Copying writes through to
  // this very object, as the checks on it show.
  EditorClipboard clipboard;
  Project p;
  p->operations().shareClipboard(clipboard);
  const QUuid title = p.addTitle(3, 1);
  const QString moment = p.addMoment(5);
  // Nothing selected keeps the old clipboard.
  p->setSelection({EditorItem::title(title), EditorItem::moment(moment)});
  p->operations().copySelection();
  const EditorClipboard copied = clipboard;
  ASSERT_FALSE(copied.empty());
  // A transition cannot be copied by itself, so a selection holding nothing else must not wipe
  // what was copied before.
  p->setSelection({EditorItem::transition(p.clip(1))});
  p->operations().copySelection();
  EXPECT_EQ(clipboard, copied);

  const EditorEdit before = p.edit();
  // The earliest copied item lands on the playhead and the others keep their distance. The title
  // was at 3 and the moment at 5, so they go to 10 and 12.
  p->setPlayhead(10);
  p->operations().pasteAtPlayhead();
  ASSERT_EQ(p->selection().size(), 2);
  // The selection is a set without a fixed order, so each item is told apart by its kind. A moment
  // is identified by a string in `text`, where a title uses `id`.
  for (const EditorItem& item : p->selection()) {
    if (item.kind == EditorItem::Kind::title) EXPECT_DOUBLE_EQ(p.titleRow(item.id)->start, 10);
    else {
      ASSERT_EQ(item.kind, EditorItem::Kind::moment);
      EXPECT_TRUE(item.text.startsWith('e'));
      for (const auto& r : p->timeline().momentClips)
        if (r.key == item.text) {
          EXPECT_DOUBLE_EQ(r.start, 12);
        }
    }
  }
  // The whole edit is compared, so the two pasted items must leave with one undo and come back
  // with one redo, under the same ids.
  const EditorEdit pasted = p.edit();
  p->history().undo();
  EXPECT_EQ(p.edit(), before);
  p->history().redo();
  EXPECT_EQ(p.edit(), pasted);

  // A clip pasted into another document cuts the clip under its playhead.
  p->setSelection({EditorItem::clip(p.clip(0))});
  p->operations().copySelection();
  Project other({{0, 10}});
  other->setPlayhead(1);
  // A document that shares no clipboard has only its own, still empty.
  other->operations().pasteAtPlayhead();
  ASSERT_EQ(other.edit().clips.size(), 1u);
  other->operations().shareClipboard(clipboard);
  other->operations().pasteAtPlayhead();
  ASSERT_EQ(other.edit().clips.size(), 3u);
  // The clip in the other document is cut at 1 s and the pasted 10 s go into the gap. The rest
  // continues from source 1, so nothing of the old clip is lost.
  EXPECT_DOUBLE_EQ(other.edit().clips[0].b, 1);
  EXPECT_DOUBLE_EQ(other.edit().clips[1].b - other.edit().clips[1].a, 10);
  EXPECT_DOUBLE_EQ(other.edit().clips[2].a, 1);
  EXPECT_EQ(other->selection(), (QSet<EditorItem>{EditorItem::clip(other.edit().clips[1].id)}));
}

TEST(EditorOps, EveryOperationIsAtMostOneUndoStepAndSelectsWhatItMakes) {
  using Op = std::function<void(Project&)>;
  // An operation takes the project itself because the ids are made afresh for each case.
  // `selectsNew` marks those that must leave their own new items selected.
  struct Case {
    const char* name;
    Op op;
    bool selectsNew;
  };
  const Case cases[] = {
      {"split", [](Project& p) { p->operations().splitAtPlayhead(); }, false},
      {"Q", [](Project& p) { p->operations().trimStartToPlayhead(); }, false},
      {"W", [](Project& p) { p->operations().trimEndToPlayhead(); }, false},
      {"remove range", [](Project& p) { p->operations().removeRange(1, 12); }, false},
      {"ripple delete", [](Project& p) { p->operations().rippleDelete(); }, false},
      {"paste", [](Project& p) { p->operations().copySelection(); p->operations().pasteAtPlayhead(); }, true},
      {"remove title", [](Project& p) { p->operations().removeTitle(p.edit().titles.at(0).id); }, false},
      {"overlay edge", [](Project& p) { p->operations().setOverlayEdge(p.edit().overlays.at(0).id, true, 2, 3); }, false},
      {"clip speed", [](Project& p) { p->operations().setClipSpeed(p.clip(0), 2); }, false},
      {"clip crop", [](Project& p) { p->operations().setClipCrop(p.clip(0), 0.1, 0.1, 0.5, 0.5); }, false},
      {"clip edge", [](Project& p) { p->operations().setClipEdge(p.clip(0), true, 2); }, false},
      {"roll", [](Project& p) { p->operations().rollCut(p.clip(1), 1); }, false},
      {"transition", [](Project& p) { p->operations().setTransition(p.clip(1), EditorEdit::Transition{{}, 1, {}, {}, {}}); }, false},
      {"reorder", [](Project& p) { p->operations().reorderClips({p.clip(1)}, 0); }, false},
      {"lift", [](Project& p) { p->operations().liftClip(p.clip(1), 1); }, true},
      {"lower", [](Project& p) { p->operations().lowerOverlay(p.edit().overlays.at(0).id, 1); }, true},
      {"add overlays", [](Project& p) { p->operations().addOverlays({p.video, p.picture}, true, 1); }, true},
      {"move overlay", [](Project& p) { p->operations().moveOverlay(p.edit().overlays.at(0).id, 3, 1); }, false},
      {"add title", [](Project& p) { p->operations().addTitle(TitlePreset::statement); }, true},
      {"add page", [](Project& p) { p->operations().addPage("watch", std::nullopt, 6); }, true},
      {"add card", [](Project& p) { p->operations().addCard("chat"); }, true},
      {"add filter layer", [](Project& p) { p->operations().addFilterLayer("warm", 1, 5); }, true},
      {"move title", [](Project& p) { p->operations().moveTitleItem(p.edit().titles.at(0).id, std::nullopt, 12); }, false},
      {"trim title", [](Project& p) { p->operations().trimTitle(p.edit().titles.at(0).id, false, 4, 5); }, false},
      {"page act", [](Project& p) { p->operations().addPageAct(p.edit().titles.at(0).id, "like"); }, false},
      {"add moment", [](Project& p) { p->operations().addMoment("confetti"); }, true},
      {"toggle key", [](Project& p) { p->operations().toggleKey({MotionHost::Kind::clip, p.clip(0)}); }, false},
      {"update clip", [](Project& p) { p->operations().updateClip(p.clip(0), [](NRect& f, double&) { f.x = 0.2; }); }, false},
      {"apply look", [](Project& p) { p->operations().applyLook(EditorEdit::LookItem::Kind::look, "warm"); }, true},
      {"lane mix", [](Project& p) { p->operations().updateLaneMix(kClipLane, [](auto& m) { m.muted = true; }); }, false},
      {"clip lane mix", [](Project& p) { p->operations().updateClipLaneMix(p.clip(0), kClipLane, [](auto& m) { m.gain = 3; }); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project p;
    // A title at 4–8, an overlay at 2–8 and the first clip are all selected, and all lie under the
    // playhead at 5. Split, Q and W thus have several targets at once and must still make a single
    // step. One title and one overlay also let the cases use `at(0)`.
    const QUuid title = p.addTitle(4, 4);
    const QUuid overlay = p.addOverlay(2, 0, 6);
    p->setSelection({EditorItem::title(title), EditorItem::overlay(overlay), EditorItem::clip(p.clip(0))});
    p->setPlayhead(5);
    const size_t depth = p->history().undoDepth();
    c.op(p);
    EXPECT_EQ(p->history().undoDepth(), depth + 1);
    if (c.selectsNew) {
      EXPECT_FALSE(p->selection().isEmpty());
      for (const EditorItem& item : p->selection()) EXPECT_TRUE(item.id != title && item.id != overlay);
    }
  }
}

TEST(EditorOps, SelectAllTakesThePlacedItems) {
  Project p;
  const QUuid title = p.addTitle(1, 1);
  const QUuid music = p.addMusic(0, 4);
  const QString moment = p.addMoment(2);
  p->selectAll();
  // Comparing whole sets also shows that nothing else comes along, such as the audio lanes of the
  // clips.
  EXPECT_EQ(p->selection(), (QSet<EditorItem>{EditorItem::clip(p.clip(0)), EditorItem::clip(p.clip(1)),
                                              EditorItem::title(title), EditorItem::music(music),
                                              EditorItem::moment(moment)}));
}

TEST(EditorOps, ClipSpeedStepsAndTransitionsFitBothNeighbours) {
  struct Case {
    double speed;
    std::optional<double> stored;
  };
  // Speeds go to the nearest 0.05 and are held between 0.25 and 4. 1.02 rounds to 1, which is
  // stored as no speed at all; 1.03 gives 1.05, and the halfway value 1.075 goes up to 1.1.
  for (const Case c : {Case{1.02, std::nullopt}, Case{1.03, 1.05}, Case{1.075, 1.1}, Case{7, 4}, Case{0.1, 0.25}}) {
    Project p;
    p->operations().setClipSpeed(p.clip(0), c.speed);
    EXPECT_EQ(p.edit().clips[0].speed, c.stored) << c.speed;
  }
  // A picture keeps its speed; a slow-down never lengthens a transition, a speed-up shortens both sides to 0.1 at least.
  Project p({{0, 2}, {0, 2}, {0, 2}});
  p->history().change([&](EditorEdit& e) {
    e.clips[0].media = p.picture;
    e.clips[1].transition = EditorEdit::Transition{std::nullopt, 1.5, {}, {}, {}};
    e.clips[2].transition = EditorEdit::Transition{std::nullopt, 1.5, {}, {}, {}};
  });
  p->operations().setClipSpeed(p.clip(0), 2);
  EXPECT_FALSE(p.edit().clips[0].speed);
  p->operations().setClipSpeed(p.clip(1), 0.5);
  EXPECT_EQ(p.edit().clips[1].transition->duration, 1.5);
  // At speed 4 the 2 s clip lasts 0.5 s. Neither the transition into it nor the one out of it may
  // be longer than that, so a change to one clip also shortens the transition stored on the next.
  p->operations().setClipSpeed(p.clip(1), 4);  // 0.5 s long
  EXPECT_EQ(p.edit().clips[1].transition->duration, 0.5);
  EXPECT_EQ(p.edit().clips[2].transition->duration, 0.5);
  p->operations().setTransition(p.clip(2), EditorEdit::Transition{std::nullopt, 0.05, {}, {}, {}});
  EXPECT_EQ(p.edit().clips[2].transition->duration, 0.1);
  const size_t depth = p->history().undoDepth();
  p->operations().setTransition(p.clip(0), EditorEdit::Transition{std::nullopt, 1, {}, {}, {}});
  EXPECT_EQ(p->history().undoDepth(), depth);  // never into the first clip
}

TEST(EditorOps, ClipEdgesKeepOneFrameAndStayInTheirSource) {
  Project p;
  // The leading edge is asked to pass the out point at 10 and stops one frame before it. An empty
  // or reversed clip would have no place in the track.
  p->operations().setClipEdge(p.clip(0), true, 50);
  EXPECT_NEAR(p.edit().clips[0].a, 10 - kFrame, 1e-9);
  p->operations().setClipEdge(p.clip(1), false, 500);
  EXPECT_EQ(p.edit().clips[1].b, 60);
  p->operations().setClipEdge(p.clip(1), false, -5);
  EXPECT_NEAR(p.edit().clips[1].b, 20 + kFrame, 1e-9);
  Project q;
  // A cut is named by the clip that follows it, so the first clip names none and the roll does
  // nothing.
  q->operations().rollCut(q.clip(0), 5);  // nothing before the first cut
  EXPECT_EQ(q.edit().clips[0].b, 10);
  // The first clip has source up to 60, but the second may only give up 10 s less one frame. Both
  // edges move by that same amount, which is why the length stays 20.
  q->operations().rollCut(q.clip(1), 100);  // the second clip keeps one frame
  EXPECT_NEAR(q.edit().clips[0].b, 20 - kFrame, 1e-9);
  EXPECT_NEAR(q.edit().clips[1].a, 30 - kFrame, 1e-9);
  EXPECT_NEAR(q->duration(), 20, 1e-9);  // a roll moves the cut only
}

TEST(EditorOps, ReorderingTheTrackDropsTransitionsAtChangedCuts) {
  const EditorEdit::Transition fade{std::nullopt, 0.5, {}, {}, {}};
  Project p({{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}});
  p->history().change([&](EditorEdit& e) {
    // A transition is stored on the later clip of its cut, so the first clip gets none.
    for (size_t i = 1; i < 5; ++i) e.clips[i].transition = fade;
  });
  const std::vector<QUuid> ids = {p.clip(0), p.clip(1), p.clip(2), p.clip(3), p.clip(4)};
  const size_t depth = p->history().undoDepth();
  p->operations().reorderClips({ids[1]}, 1);  // onto itself
  EXPECT_EQ(p->history().undoDepth(), depth);
  // The target index counts positions in the old order, and 4 means before E. Taking out B and D
  // leaves A C E, and putting them back before E gives A C B D E. C, B and D now follow a
  // different clip and lose their transitions, while E still follows D and keeps its own.
  p->operations().reorderClips({ids[1], ids[3]}, 4);  // A C B D E
  std::vector<QUuid> order;
  for (const auto& c : p.edit().clips) order.push_back(c.id);
  EXPECT_EQ(order, (std::vector<QUuid>{ids[0], ids[2], ids[1], ids[3], ids[4]}));
  EXPECT_FALSE(p.edit().clips[1].transition);
  EXPECT_FALSE(p.edit().clips[2].transition);
  EXPECT_FALSE(p.edit().clips[3].transition);
  EXPECT_TRUE(p.edit().clips[4].transition);
  p->operations().reorderClips({ids[4]}, 0);  // the last to the front: both sides of the old first cut lose theirs
  EXPECT_EQ(p.edit().clips[0].id, ids[4]);
  EXPECT_FALSE(p.edit().clips[0].transition);
  EXPECT_FALSE(p.edit().clips[1].transition);
  EXPECT_EQ(p->history().undoDepth(), depth + 2);
}

TEST(EditorOps, ClipsLiftToOverlaysAndOverlaysGoIntoTheTrack) {
  // The clips lie at story 0–4, 4–10 and 10–15. A track with a single clip refuses the lift, as it
  // would be left empty.
  Project p({{0, 4}, {0, 6}, {0, 5}});
  p->history().change([&](EditorEdit& e) { e.clips[2].transition = EditorEdit::Transition{std::nullopt, 0.5, {}, {}, {}}; });
  const QUuid hanging = p.addOverlay(7, 0, 1);  // on the middle clip
  Project single({{0, 4}});
  EXPECT_FALSE(single->operations().liftClip(single.clip(0), 1));
  const QUuid middle = p.clip(1);
  ASSERT_TRUE(p->operations().liftClip(middle, 12));
  ASSERT_EQ(p.edit().clips.size(), 2u);
  EXPECT_FALSE(p.edit().clips[1].transition);
  ASSERT_EQ(p->selection().size(), 1);
  const QUuid lifted = p->selection().begin()->id;
  // Story 12 was 2 s into the last clip. That clip now starts at 4 instead of 10, so the same
  // moment is at 6. The overlay that hung on the lifted clip goes to the cut left behind, at 4.
  EXPECT_DOUBLE_EQ(p.overlayRow(lifted)->start, 6);
  EXPECT_DOUBLE_EQ(p.overlayRow(hanging)->start, 4);

  ASSERT_TRUE(p->operations().lowerOverlay(lifted, 0));
  ASSERT_EQ(p.edit().clips.size(), 3u);
  const EditorEdit::Clip& lowered = p.edit().clips[0];
  EXPECT_FALSE(lowered.frame);
  EXPECT_FALSE(lowered.opacity);
  EXPECT_TRUE(lowered.audio.isEmpty());
  EXPECT_EQ(p->selection(), (QSet<EditorItem>{EditorItem::clip(lowered.id)}));
}

TEST(EditorOps, TheTransitionTargetIsTheChosenCutOrTheNearest) {
  Project p({{0, 4}, {0, 4}, {0, 4}});
  // The playhead starts at 0, and of the cuts at 4 and 8 the first is nearer. At 7 the second is
  // nearer, 1 s away against 3.
  EXPECT_EQ(p->transitionTarget(), p.clip(1));
  p->setPlayhead(7);
  EXPECT_EQ(p->transitionTarget(), p.clip(2));
  // The playhead is still nearest the second cut, so this shows that selected clips come first.
  // The first clip has no cut before it, which leaves the one before the second clip.
  p->setSelection({EditorItem::clip(p.clip(0)), EditorItem::clip(p.clip(1))});
  EXPECT_EQ(p->transitionTarget(), p.clip(1));
  p->setSelection({EditorItem::transition(p.clip(2))});
  EXPECT_EQ(p->transitionTarget(), p.clip(2));
  Project one({{0, 4}});
  EXPECT_EQ(one->transitionTarget(), std::nullopt);
}

TEST(EditorOps, OverlaysFollowOneAnotherAndClampTheirSettings) {
  Project p;
  Project empty(kNoClips);
  // An overlay needs a clip to be pinned to, so an edit without clips takes none.
  empty->operations().addOverlays({empty.video}, false, 0);
  EXPECT_TRUE(empty.edit().overlays.empty());
  // Two videos in the corner box at 5 s, one after the other.
  p->history().change([&](EditorEdit& e) { e.media[0].duration = 3; });
  // The unknown media id in the middle is skipped and leaves no gap: the second video starts at 5
  // + 3 = 8.
  p->operations().addOverlays({p.video, QUuid::createUuid(), p.video}, true, 5);
  ASSERT_EQ(p.edit().overlays.size(), 2u);
  EXPECT_DOUBLE_EQ(p.overlayRow(p.edit().overlays[0].id)->start, 5);
  EXPECT_DOUBLE_EQ(p.overlayRow(p.edit().overlays[1].id)->start, 8);
  const NRect box = p.edit().overlays[0].frame;
  // The box leaves 1 − 0.62 − 0.34 = 0.04 of the width free on its right. A 16:9 video that wide
  // is also 0.34 of the height, which leaves 0.0711 below. In a 1920×1080 picture both margins
  // come to about 77 pixels.
  EXPECT_NEAR(box.x, 0.62, 1e-4);
  EXPECT_NEAR(box.y, 0.5889, 1e-4);
  EXPECT_NEAR(box.w, 0.34, 1e-4);
  EXPECT_EQ(p.edit().overlays[0].radius, 18);
  EXPECT_EQ(p->selection().size(), 2);

  const QUuid o = p.edit().overlays[0].id;
  struct Case {
    std::optional<double> speed, stored;
  };
  for (const Case c : {Case{1, std::nullopt}, Case{0.1, 0.25}, Case{10, 4}}) {
    p->operations().updateOverlay(o, [&](EditorEdit::Overlay& x) { x.speed = c.speed; });
    EXPECT_EQ(p.overlayItem(o)->speed, c.stored);
  }
  p->operations().updateOverlay(o, [](EditorEdit::Overlay& x) {
    // The loop above left the speed at 4, at which this 3 s overlay would last only 0.75 s. Back
    // at normal speed the fade in is held at 3, and nothing is left for the fade out.
    x.speed.reset();
    x.frame.w = 0;
    x.opacity = 1.7;
    x.fadeIn = 10;
    x.fadeOut = 1;
    x.mix.gain = 20;
  });
  const EditorEdit::Overlay got = *p->overlayItem(o);
  EXPECT_EQ(got.frame.w, 0.02);
  EXPECT_EQ(got.opacity, 1);
  EXPECT_EQ(got.fadeIn, 3);
  EXPECT_EQ(got.fadeOut, 0);
  EXPECT_EQ(got.mix.gain, 12);

  // A keyed overlay: a change at a key time within half a frame edits that key, else adds one.
  p->operations().updateOverlay(o, [](EditorEdit::Overlay& x) {
    x.keys = std::vector<EditorEdit::MotionKey>{{1, NRect{0, 0, 1, 1}, 1}};
  });
  // The key is 1 s after the overlay's start at 5, so at story 6. The playhead is 0.3 frame past
  // it, near enough to change that key; at 7 it is a full second away and a new key is added.
  p->setPlayhead(6 + 0.3 * kFrame);
  p->operations().updateOverlay(o, [](EditorEdit::Overlay& x) { x.opacity = 0.5; });
  ASSERT_EQ(p.overlayItem(o)->keys->size(), 1u);
  EXPECT_EQ((*p.overlayItem(o)->keys)[0].opacity, 0.5);
  EXPECT_EQ(p.overlayItem(o)->opacity, 1);  // the placement went into the key
  p->setPlayhead(7);
  p->operations().updateOverlay(o, [](EditorEdit::Overlay& x) { x.opacity = 0.2; });
  EXPECT_EQ(p.overlayItem(o)->keys->size(), 2u);
}

TEST(EditorOps, TitlesPagesAndCards) {
  Project empty(kNoClips);
  // A title also has to be pinned to a clip, so nothing is added here.
  empty->operations().addTitle(TitlePreset::lowerThird);
  EXPECT_TRUE(empty.edit().titles.empty());

  Project p;
  p->setPlayhead(3);
  p->operations().addTitle(TitlePreset::lowerThird);
  ASSERT_EQ(p.edit().titles.size(), 1u);
  const QUuid title = p.edit().titles[0].id;
  EXPECT_EQ(p.edit().titles[0].preset, "lowerThird");
  EXPECT_DOUBLE_EQ(p.titleRow(title)->start, 3);
  EXPECT_EQ(p->selection(), (QSet<EditorItem>{EditorItem::title(title)}));
  p->operations().updateTitle(title, [](EditorEdit::TitleItem& x) {
    x.width = 2;
    x.style.size = 4;
    x.motionTime = 0;
  });
  EXPECT_EQ(p.titleItem(title)->width, 1);
  EXPECT_EQ(p.titleItem(title)->style.size, 8);
  EXPECT_EQ(p.titleItem(title)->motionTime, 0.05);
  EXPECT_FALSE(p.titleItem(title)->amount);

  p->operations().addCard("tip");
  const EditorEdit::TitleItem card = p.edit().titles.back();
  EXPECT_EQ(card.length, 5.8);
  EXPECT_EQ(card.card->detail, QStringLiteral("₺50,00"));
  EXPECT_TRUE(card.card->text.isEmpty());

  // Page acts: at 1.1 s with the playhead at the page's start; a second before the end of a short page.
  p->operations().addPage("watch", 2, 3);
  const QUuid page = p.edit().titles.back().id;
  // The page starts at 2, so the playhead is 0 s into it, yet the act goes to 1.1 s. The 3 s page
  // then grows to 1.1 + 5 = 6.1 s.
  p->setPlayhead(2);
  p->operations().addPageAct(page, "like");
  EXPECT_EQ(p.titleItem(page)->acts->front().t, 1.1);
  EXPECT_NEAR(p.titleItem(page)->length, 6.1, 1e-9);
  p->setPlayhead(4.9);
  p->operations().addPageAct(page, "subscribe");  // the page is now 6.1 s long: at most 5.1 s in
  // The playhead is 4.9 − 2 = 2.9 s into the page, which is under the limit, so the act goes
  // exactly there.
  EXPECT_NEAR(p.titleItem(page)->acts->back().t, 2.9, 1e-9);
  const size_t depth = p->history().undoDepth();
  // There are two acts, so index 2 is past the end and must not make an undo step. Removing index
  // 0 twice then takes both, as the second moves up, and the emptied list is stored as absent.
  p->operations().removePageAct(page, 2);
  EXPECT_EQ(p->history().undoDepth(), depth);
  p->operations().removePageAct(page, 0);
  p->operations().removePageAct(page, 0);
  EXPECT_FALSE(p.titleItem(page)->acts);

  // Trims keep one frame at the start and have no limit at the end.
  p->operations().trimTitle(title, true, 3, 100);
  EXPECT_NEAR(p.titleItem(title)->length, kFrame, 1e-9);
  // The end may go to 40 although the clips stop at 20: unlike a clip or a video overlay, a title
  // has no source that could run out.
  p->operations().trimTitle(title, false, p.titleRow(title)->start, 40);
  EXPECT_NEAR(p.titleRow(title)->end, 40, 1e-9);
}
