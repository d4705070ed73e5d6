/*
 * Runs a change on a copy of the document's edit and swaps the result in once it is known to
 * differ and to be storable. Undo steps are whole edits on two stacks; undo and redo are one move
 * in opposite directions between them and the document. The gesture flags let several transactions
 * share the step that the first of them recorded, and coalescing sets the same flags around a
 * single call.
 */
#include "editor/document/EditorHistory.h"

#include "editor/document/EditorDocument.h"
#include "editor/document/EditorLibraries.h"
#include "editor/model/EditorCoding.h"
#include "platform/MediaClock.h"
#include "support/LogLine.h"

namespace pellavo {

namespace {

bool hasNonFinite(const EditorEdit& edit) { return !encodeEdit(edit).ok(); }

}  // namespace

void EditorHistory::change(const Touched& touched, const std::function<void(EditorEdit&)>& body) {
  const EditorEdit& current = document_.edit();
  EditorEdit work = current;
  body(work);
  // Pins and lanes are settled before the comparison, so a body whose effect they cancel leaves no
  // step.
  pinToClips(work);
  assignLanes(work, touched, document_.libraries());
  if (work == current) return;
  if (hasNonFinite(work)) {
    // Such an edit could never be written again, and every later save would fail with it.
    logLine(QStringLiteral("[düzenleyici] değişiklik sayı olmayan bir değer taşıdığı için bırakıldı"));
    return;
  }
  if (!(gesture_ && gestureRecorded_)) {
    if (undoStack_.size() >= kUndoLimit) undoStack_.erase(undoStack_.begin());
    undoStack_.push_back(current);
    redoStack_.clear();
    gestureRecorded_ = gesture_;
  }
  document_.setEdit(std::move(work));
  document_.afterChange();
}

void EditorHistory::step(std::vector<EditorEdit>& from, std::vector<EditorEdit>& to) {
  if (from.empty()) return;
  EditorEdit e = std::move(from.back());
  from.pop_back();
  to.push_back(document_.edit());
  document_.setEdit(std::move(e));
  document_.afterChange();
}

void EditorHistory::undo() { step(undoStack_, redoStack_); }

void EditorHistory::redo() { step(redoStack_, undoStack_); }

void EditorHistory::beginGesture() {
  gesture_ = true;
  gestureRecorded_ = false;
}

void EditorHistory::beginStageGesture() {
  beginGesture();
  stageGesture_ = true;
}

void EditorHistory::endGesture() {
  gesture_ = gestureRecorded_ = stageGesture_ = false;
  document_.countTimelineRevision();
}

void EditorHistory::coalesce(const QString& key, const std::function<void()>& body) {
  const double now = MediaClock::now();
  const bool join = coalesceKey_ == key && now - coalesceAt_ < 1.5;
  // Inside a gesture the body runs here, because the path below would clear the gesture's flags
  // when it ends.
  if (!join || gesture_) {
    const int before = document_.revision();
    body();
    // A first call that changed nothing recorded no step: the next call of the
    // key must record its own rather than join the unrelated step on top.
    if (join || document_.revision() != before) {
      coalesceKey_ = key;
      coalesceAt_ = now;
    }
    return;
  }
  coalesceKey_ = key;
  coalesceAt_ = now;
  // Posing as a gesture already recorded makes change() skip its push. Calls at 0, 1.4 and 2.8 s
  // thus share one step, as the time is measured from the previous call.
  gesture_ = gestureRecorded_ = true;
  body();
  gesture_ = gestureRecorded_ = false;
}

void EditorHistory::forget() {
  const bool hadHistory = !undoStack_.empty() || !redoStack_.empty();
  undoStack_.clear();
  redoStack_.clear();
  if (hadHistory) emit document_.historyChanged();
}

}  // namespace pellavo
