/*
 * Checks the undo and redo lists that SceneHistory keeps per scene id. A test passes record the
 * scene before and after a change with a time in seconds; changeKey names the kind of change, and
 * changes with the same key in quick succession share one undo entry. The last member remembers
 * the run that a new change may join, so the tests watch it next to the two stacks. Undo and redo
 * take the current scene and return the one to show, or nothing when their list is empty.
 */
#include "TestSupport.h"

#include "engine/model/SceneHistory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace pellavo;
using namespace pellavo::testing;

namespace {

// Layer ids derive from the scene number, 11 and 12 for scene 1 and 21 and 22 for scene 2, so two
// scenes never share a layer id.
StudioScene twoLayers(int sceneNumber = 1) {
  StudioScene s;
  s.id = fixedID(sceneNumber);
  s.name = "Sahne";
  s.layers.push_back(layer(10 * sceneNumber + 1, "A", LayerKind::Text{"a", TextStyle{}}, NRect{0.1, 0.1, 0.2, 0.2}));
  s.layers.push_back(layer(10 * sceneNumber + 2, "B", LayerKind::Image{"/b"}, NRect{0.5, 0.5, 0.2, 0.2}));
  return s;
}

// Change keys begin with the layer's id in this text form.
QString idText(const StudioScene& s, size_t i) { return uuidText(s.layers[i].id); }

}  // namespace

TEST(SceneHistory, ChangeKeys) {
  const StudioScene base = twoLayers();
  // An empty key means that the change never merges with another one and always gets its own undo
  // entry.
  struct Case { const char* what; std::function<void(StudioScene&)> change; std::optional<QString> key; };
  const std::vector<Case> cases = {
      {"name", [](StudioScene& s) { s.name = "Yeni"; }, QString("name")},
      {"background", [](StudioScene& s) { s.background.color.r = 1; }, QString("background")},
      {"origin", [](StudioScene& s) { s.origin = SceneOrigin{}; }, QString("background")},
      {"frame", [](StudioScene& s) { s.layers[0].frame.x += 0.01; }, idText(base, 0) + ".frame"},
      {"content", [](StudioScene& s) { s.layers[0].kind.as<LayerKind::Text>()->text = "b"; }, idText(base, 0) + ".content"},
      {"frame wins over content", [](StudioScene& s) {
         // Both parts of one layer change at once, and the key names just one of them, the frame.
         s.layers[0].frame.x += 0.01;
         s.layers[0].kind.as<LayerKind::Text>()->text = "b";
       }, idText(base, 0) + ".frame"},
      {"opacity", [](StudioScene& s) { s.layers[1].opacity = 0.5; }, idText(base, 1) + ".look"},
      {"rotation", [](StudioScene& s) { s.layers[1].rotation = 5; }, idText(base, 1) + ".look"},
      {"two layers moved", [](StudioScene& s) {
         s.layers[1].frame.x += 0.01;
         s.layers[0].frame.x += 0.01;
       }, idText(base, 0) + "," + idText(base, 1) + ".multi"},
      {"hidden", [](StudioScene& s) { s.layers[0].visible = false; }, std::nullopt},
      {"locked", [](StudioScene& s) { s.layers[0].locked = true; }, std::nullopt},
      {"grouped", [](StudioScene& s) { s.layers[0].group = fixedID(9); }, std::nullopt},
      {"group renamed", [](StudioScene& s) { s.groups.push_back(LayerGroup{fixedID(9), "g", true, false}); }, std::nullopt},
      {"added", [](StudioScene& s) { s.layers.push_back(layer(99, "C", LayerKind::Shape{}, kWholeCanvas)); }, std::nullopt},
      {"removed", [](StudioScene& s) { s.layers.pop_back(); }, std::nullopt},
      {"reordered", [](StudioScene& s) { std::swap(s.layers[0], s.layers[1]); }, std::nullopt},
      {"moved and hidden together", [](StudioScene& s) {
         // The move alone would have a key, but hiding a layer has none, and one such change is
         // enough to leave the whole edit without a key.
         s.layers[0].frame.x += 0.01;
         s.layers[1].visible = false;
       }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StudioScene changed = base;
    c.change(changed);
    EXPECT_EQ(SceneHistory::changeKey(base, changed), c.key);
  }
  // Sorted as texts: the multi key does not depend on the layer order.
  StudioScene a = base;
  // With B now first in the scene, a key built in scene order would start with B's id.
  std::swap(a.layers[0], a.layers[1]);
  StudioScene b = a;
  b.layers[0].frame.y += 0.1;
  b.layers[1].frame.y += 0.1;
  EXPECT_EQ(SceneHistory::changeKey(a, b), idText(base, 0) + "," + idText(base, 1) + ".multi");
}

TEST(SceneHistory, ADragIsOneUndoStep) {
  SceneHistory h;
  StudioScene s = twoLayers();
  const StudioScene start = s;
  for (int i = 1; i <= 180; ++i) {  // 60 changes a second for three seconds
    StudioScene next = s;
    next.layers[0].frame.x += 0.001;
    // The changes are 1/60 s apart, so each joins the run although the whole drag lasts three
    // seconds.
    h.record(s, next, i / 60.0);
    s = next;
  }
  EXPECT_EQ(h.undoStack[s.id].size(), 1u);
  auto undone = h.undo(s);
  ASSERT_TRUE(undone);
  // The entry keeps the scene from before the first change of the run, so one undo takes back all
  // 180 moves.
  EXPECT_EQ(*undone, start);
}

TEST(SceneHistory, MergeWindowAndKeys) {
  struct Step { int layer; double at; };
  struct Case { const char* what; std::vector<Step> steps; size_t entries; };
  // Time is measured from the latest change in the run, not from its start, and the gap must be
  // below one second. In the first case 0.5 joins 0, then 1.5 is exactly 1.0 later and opens a
  // second entry, which 1.6 joins. In the third case 2.7 still merges, being 0.9 after 1.8.
  const Case cases[] = {
      {"two drags a second apart", {{0, 0}, {0, 0.5}, {0, 1.5}, {0, 1.6}}, 2},
      {"a pause of 0.9 s merges", {{0, 0}, {0, 0.5}, {0, 1.4}, {0, 1.6}}, 1},
      {"the window slides with each merged change", {{0, 0}, {0, 0.9}, {0, 1.8}, {0, 2.7}}, 1},
      {"exactly one second apart does not merge", {{0, 0}, {0, 1.0}}, 2},
      {"layer A then at once layer B", {{0, 0}, {1, 0.1}}, 2},
      {"A, B, then A again", {{0, 0}, {1, 0.1}, {0, 0.2}}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SceneHistory h;
    StudioScene s = twoLayers();
    for (const Step& step : c.steps) {
      StudioScene next = s;
      next.layers[step.layer].frame.y += 0.01;
      h.record(s, next, step.at);
      s = next;
    }
    EXPECT_EQ(h.undoStack[s.id].size(), c.entries);
  }
}

TEST(SceneHistory, ChangesWithoutKeyStandAlone) {
  SceneHistory h;
  StudioScene s = twoLayers();
  StudioScene hidden = s;
  hidden.layers[0].visible = false;
  h.record(s, hidden, 0);
  // A change without a key leaves no run open, so the second one cannot merge although it follows
  // after only 0.1 s.
  EXPECT_FALSE(h.last);
  StudioScene hiddenToo = hidden;
  hiddenToo.layers[1].visible = false;
  h.record(hidden, hiddenToo, 0.1);
  EXPECT_EQ(h.undoStack[s.id].size(), 2u);
}

TEST(SceneHistory, NameTypingAndAnotherSceneEndingARun) {
  SceneHistory h;
  StudioScene s = twoLayers();
  for (const char* name : {"S", "Sa", "Sah", "Sahn"}) {
    StudioScene next = s;
    next.name = name;
    // The length of the name sets the time, from 0.1 to 0.4 s, so the four edits fall well within
    // one merge window.
    h.record(s, next, 0.1 * static_cast<double>(std::strlen(name)));
    s = next;
  }
  EXPECT_EQ(h.undoStack[s.id].size(), 1u);
  ASSERT_TRUE(h.last);
  EXPECT_EQ(h.last->key, "name");

  // A change of another scene in between ends the run, though its own lists stay apart.
  StudioScene other = twoLayers(2);
  StudioScene otherNext = other;
  otherNext.name = "Öteki";
  // The key is "name" here too and only 0.1 s has passed, so the run has to be told apart by scene
  // and not by key alone.
  h.record(other, otherNext, 0.5);
  StudioScene next = s;
  next.name = "Sahne";
  // This comes 0.15 s after the scene's own last edit and has the same key. It still gets a new
  // entry, because the run in between belonged to the other scene.
  h.record(s, next, 0.55);
  EXPECT_EQ(h.undoStack[s.id].size(), 2u);
  EXPECT_EQ(h.undoStack[other.id].size(), 1u);
}

TEST(SceneHistory, LimitIsPerScene) {
  SceneHistory h;
  StudioScene s = twoLayers();
  StudioScene other = twoLayers(2);
  StudioScene otherNext = other;
  otherNext.layers[0].visible = false;
  // Recorded before everything else, so a limit shared by all scenes would drop this entry first.
  h.record(other, otherNext, 0);
  std::vector<StudioScene> states{s};
  for (int i = 1; i <= 101; ++i) {
    StudioScene next = s;
    next.layers[0].visible = !next.layers[0].visible;  // no key: every change its own entry
    h.record(s, next, i);
    s = next;
    states.push_back(s);
  }
  // Change number i stores states[i - 1], so 101 changes store states[0] to states[100]. The limit
  // of 100 entries then drops states[0].
  ASSERT_EQ(h.undoStack[s.id].size(), 100u);
  EXPECT_EQ(h.undoStack[s.id].front(), states[1]);  // the oldest state was dropped
  EXPECT_EQ(h.undoStack[other.id].size(), 1u);
}

TEST(SceneHistory, UndoAndRedo) {
  SceneHistory h;
  const StudioScene a = twoLayers();
  StudioScene b = a;
  b.name = "B";
  EXPECT_FALSE(h.undo(a));  // nothing yet: nothing changes
  EXPECT_TRUE(h.redoStack.isEmpty());
  h.record(a, b, 0);
  // A redo with nothing to redo must not end the running merge, so last is compared across the
  // call.
  const auto lastBefore = h.last;
  EXPECT_FALSE(h.redo(b));
  EXPECT_EQ(h.last, lastBefore);

  auto undone = h.undo(b);
  ASSERT_TRUE(undone);
  EXPECT_EQ(*undone, a);
  // Undo ends the run; otherwise the next edit could merge into an entry that has just been taken
  // off the list.
  EXPECT_FALSE(h.last);
  auto redone = h.redo(a);
  ASSERT_TRUE(redone);
  EXPECT_EQ(*redone, b);
  EXPECT_EQ(h.undoStack[a.id].size(), 1u);

  // A change recorded after an undo empties the scene's redo list, and does not merge into the run before.
  ASSERT_TRUE(h.undo(b));
  EXPECT_EQ(h.redoStack[a.id].size(), 1u);
  StudioScene c = a;
  c.name = "C";
  // Same key and only 0.1 s after the first record. Had it merged, no entry would hold the state
  // a, and the change could not be undone.
  h.record(a, c, 0.1);
  EXPECT_FALSE(h.redoStack.contains(a.id));
  EXPECT_EQ(h.undoStack[a.id].size(), 1u);

  // Recording an unchanged scene leaves everything as it was.
  const SceneHistory copy = h;
  h.record(c, c, 0.2);
  EXPECT_EQ(h.undoStack, copy.undoStack);
  EXPECT_EQ(h.last, copy.last);
}

// Deleted scenes must not keep their states (whole scenes) for the rest of the run.
TEST(SceneHistory, RemovingASceneDropsItsLists) {
  SceneHistory h;
  const StudioScene a = twoLayers();
  StudioScene b = a;
  b.name = "B";
  const StudioScene other = twoLayers(2);
  StudioScene otherNext = other;
  otherNext.name = "X";
  h.record(other, otherNext, 0);
  h.record(a, b, 1);
  ASSERT_TRUE(h.undo(b));
  // Recording again clears the redo list and the undo after it fills it once more, so the scene
  // has something to redo when it is removed.
  h.record(a, b, 2);
  ASSERT_TRUE(h.undo(b));
  h.removeScene(a.id);
  EXPECT_FALSE(h.undoStack.contains(a.id));
  EXPECT_FALSE(h.redoStack.contains(a.id));
  EXPECT_FALSE(h.undo(b));
  EXPECT_EQ(h.undoStack[other.id].size(), 1u);

  // Opens a run on the other scene, so that last is set when the next two removals are checked.
  StudioScene c = otherNext;
  c.name = "Y";
  h.record(otherNext, c, 3);
  h.removeScene(a.id);  // another scene's running merge is not touched
  ASSERT_TRUE(h.last);
  // Removing the scene that owns the run has to clear last as well, or it would refer to a list
  // that is gone.
  h.removeScene(other.id);
  EXPECT_FALSE(h.last);
  EXPECT_TRUE(h.undoStack.isEmpty());
}
