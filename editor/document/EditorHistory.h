#pragma once
// The undo history of one open editor project: the edits before (and after)
// each undo step, the transaction that records them, and the grouping of
// several transactions into one step. Owned by the document and reached
// through it; the document still tells listeners when the history changed.
// Main thread only.

#include "editor/document/EditNormalise.h"
#include "editor/model/EditorEdit.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo {

class EditorDocument;

class EditorHistory final {
 public:
  explicit EditorHistory(EditorDocument& document) : document_(document) {}
  EditorHistory(const EditorHistory&) = delete;
  EditorHistory& operator=(const EditorHistory&) = delete;

  // The transaction: `body` changes a copy of the document's edit; an
  // unchanged result records nothing, a changed one is one undo step and is
  // saved 0.4 s later. `touched` names the items the change moved or resized.
  void change(const std::function<void(EditorEdit&)>& body) { change(Touched{}, body); }
  void change(const Touched& touched, const std::function<void(EditorEdit&)>& body);
  void undo();
  void redo();
  bool canUndo() const { return !undoStack_.empty(); }
  bool canRedo() const { return !redoStack_.empty(); }
  size_t undoDepth() const { return undoStack_.size(); }

  // Several transactions as one undo step.
  void beginGesture();
  void beginStageGesture();
  void endGesture();
  // Calls with one key each within 1.5 s of the previous share one undo step.
  void coalesce(const QString& key, const std::function<void()>& body);
  // The next coalesced call starts a step of its own (a text field lost focus).
  void endCoalescing() { coalesceKey_.reset(); }
  // Drops every step, for changes that are not the user's to undo.
  void forget();

  static constexpr size_t kUndoLimit = 300;

 private:
  friend class EditorDocument;
  friend class EditorOperations;
  // One key press of several transactions: one undo step that, unlike a
  // gesture, does not count a timeline revision when it ends.
  void beginPress() { beginGesture(); }
  void endPress() { gesture_ = gestureRecorded_ = false; }
  void step(std::vector<EditorEdit>& from, std::vector<EditorEdit>& to);

  EditorDocument& document_;
  std::vector<EditorEdit> undoStack_;
  std::vector<EditorEdit> redoStack_;
  bool gesture_ = false;
  bool gestureRecorded_ = false;
  bool stageGesture_ = false;
  std::optional<QString> coalesceKey_;
  double coalesceAt_ = 0;
};

}  // namespace pellavo
