// The editor's keyboard map: one filter on the application that turns keys
// typed in an editor window into document, player and notice actions.

#include "editor/document/EditorDocument.h"
#include "editor/player/EditorPlayer.h"
#include "editor/window/EditorView.h"
#include "editor/window/VideoEditorWindows.h"
#include "studio/widgets/InWindowSheet.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellavo {
namespace {

// Hands a key press to handleKey() only when no sheet, shorts panel or text field in the editor
// window claims it. A true result swallows the key, and false lets it travel on to the focused
// widget as usual.
class EditorKeyFilter final : public QObject {
 public:
  explicit EditorKeyFilter(const VideoEditorWindows& windows) : windows_(windows) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Without a focus widget the key is first sent to the window itself, so a top-level window is
    // then accepted as the first receiver.
    QWidget* focus = QApplication::focusWidget();
    // A key reaches the filter once for every widget it travels up through: only its first receiver counts.
    if (!widget || (focus ? widget != focus : !widget->isWindow())) return false;
    EditorWindow* w = windows_.editor(widget->window());
    if (!w) return false;
    // A sheet over the window (the caption text editor) keeps the keys to itself.
    for (const InWindowSheet* sheet : w->findChildren<InWindowSheet*>(Qt::FindDirectChildrenOnly))
      if (sheet->isVisible()) return false;
    // So does the shorts panel laid over the content: a key must not cut or delete behind it.
    if (const QWidget* shorts = w->view().shortsPanel(); shorts && !shorts->isHidden()) return false;
    // Typing needs the plain keys; without this check a "b" in a text field would switch to the
    // blade tool and Backspace would delete the selection.
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus) ||
        qobject_cast<QAbstractSpinBox*>(focus))
      return false;
    return VideoEditorWindows::handleKey(*w, static_cast<QKeyEvent&>(*event));
  }

 private:
  const VideoEditorWindows& windows_;
};

// Asked for Escape alone, which then leaves the selection and the in and out points as they are.
bool keysModal(EditorWindow& window) { return window.view().exportSheetShown(); }

}  // namespace

void VideoEditorWindows::installKeyMonitor() {
  // A second call does nothing. With no application object yet, keys_ stays empty, so a later call
  // can still install the filter.
  if (keys_ || !qApp) return;
  keys_ = std::make_unique<EditorKeyFilter>(*this);
  qApp->installEventFilter(keys_.get());
}

// Collects the times the up and down keys stop at, sorted. Clips at 0–4 and 4–9 give 0, 4, 9:
// exact duplicates fall out, while nearly equal values stay and are passed over by the half-frame
// margin of the callers. The start and end of the story are always in the list. A moment adds its
// start alone.
std::vector<double> VideoEditorWindows::editPoints(const EditorDocument& doc) {
  const EditorTimeline& t = doc.timeline();
  std::vector<double> points{0, doc.duration()};
  for (const auto& c : t.clips) points.insert(points.end(), {c.ds, c.de});
  for (const auto& m : t.momentClips) points.push_back(m.start);
  for (const auto& l : t.lookClips) points.insert(points.end(), {l.start, l.end});
  for (const auto& m : doc.edit().music) points.insert(points.end(), {m.start, m.start + m.length});
  for (const auto& o : t.overlayClips) points.insert(points.end(), {o.start, o.end});
  for (const auto& o : t.titleClips) points.insert(points.end(), {o.start, o.end});
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

double VideoEditorWindows::nextEditPoint(const EditorDocument& doc) {
  const double fps = doc.fps() > 0 ? doc.fps() : 30;
  // The start of the last frame, where the jump stops at the latest: 10 s at 25 fps gives 9.96.
  // The max covers an empty story.
  const double last = std::max(doc.duration() - 1 / fps, 0.0);
  // A point must lie more than half a frame ahead, 0.02 s at 25 fps, so one the playhead already
  // rests on within rounding is not found again.
  for (double p : editPoints(doc))
    if (p > doc.playhead() + 0.5 / fps) return std::min(p, last);
  return last;
}

double VideoEditorWindows::previousEditPoint(const EditorDocument& doc) {
  const double fps = doc.fps() > 0 ? doc.fps() : 30;
  double best = 0;
  // The list is sorted, so the last assignment is the nearest earlier point; with none, 0 remains.
  for (double p : editPoints(doc))
    if (p < doc.playhead() - 0.5 / fps) best = p;
  return best;
}

// Flips each selected item on its own, so a mixed selection stays mixed. Kinds not listed in the
// switch are passed over.
void VideoEditorWindows::toggleMute(EditorDocument& doc) {
  using Kind = EditorItem::Kind;
  const auto flip = [](EditorEdit::AudioMix& m) { m.muted = !m.muted; };
  for (const EditorItem& item : doc.selection()) {
    switch (item.kind) {
      case Kind::clip:
        // Lane by lane, so a clip whose lanes differ keeps differing.
        for (const EditorAudioLane& lane : doc.audioLanes()) doc.operations().updateClipLaneMix(item.id, lane.id, flip);
        break;
      // An audio item names its clip in id and its lane in text.
      case Kind::audio: doc.operations().updateClipLaneMix(item.id, item.text, flip); break;
      case Kind::music: doc.operations().updateMusicMix(item.id, flip); break;
      case Kind::overlay: doc.operations().updateOverlay(item.id, [](EditorEdit::Overlay& o) { o.mix.muted = !o.mix.muted; }); break;
      default: break;
    }
  }
}

// Plays the span from the earliest start to the latest end of the selected items, gaps included:
// 2–5 and 8–9 play as 2–9. If nothing gives a span, the in and out points do, and failing those
// the key toggles playback.
void VideoEditorWindows::playSelection(EditorDocument& doc, EditorPlayer& player) {
  // An inverted range stands for nothing found yet; the first widen() sets both ends.
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (const EditorItem& item : doc.selection()) {
    const auto widen = [&](double a, double b) {
      lo = std::min(lo, a);
      hi = std::max(hi, b);
    };
    using Kind = EditorItem::Kind;
    switch (item.kind) {
      // Transitions and audio lanes carry their clip's id, so they play the whole clip.
      case Kind::clip:
      case Kind::transition:
      case Kind::audio:
        for (const auto& c : doc.timeline().clips)
          if (c.id == item.id) {
            widen(c.ds, c.de);
            break;
          }
        break;
      case Kind::moment:
        // There is no break here, so every clip with this key widens the span.
        for (const auto& m : doc.timeline().momentClips)
          if (m.key == item.text) widen(m.start, m.start + m.length);
        break;
      case Kind::music:
        for (const auto& m : doc.edit().music)
          if (m.id == item.id) widen(m.start, m.start + m.length);
        break;
      case Kind::overlay:
        for (const auto& o : doc.timeline().overlayClips)
          if (o.item == item.id) widen(o.start, o.end);
        break;
      case Kind::title:
        for (const auto& o : doc.timeline().titleClips)
          if (o.item == item.id) widen(o.start, o.end);
        break;
      default: break;
    }
  }
  if (hi < lo && doc.inPoint() && doc.outPoint() && *doc.outPoint() > *doc.inPoint()) {
    lo = *doc.inPoint();
    hi = *doc.outPoint();
  }
  if (lo < hi) player.playRange(lo, hi);
  else if (player.rate() != 0) player.pause();
  else player.play(1);
}

// Returns true when the key was used. Each shortcut wants its exact modifiers, so Ctrl+J does
// nothing here; a key whose modifiers do not fit breaks out of its switch and ends at the final
// false.
bool VideoEditorWindows::handleKey(EditorWindow& window, const QKeyEvent& event) {
  EditorDocument& doc = window.document();
  EditorPlayer& player = window.player();
  // Masks out flags such as the keypad one, which would otherwise make a plain key count as
  // modified.
  const Qt::KeyboardModifiers mods =
      event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  const bool none = mods == Qt::NoModifier;
  const bool shift = mods == Qt::ShiftModifier;
  const bool ctrl = mods == Qt::ControlModifier;
  const bool alt = mods == Qt::AltModifier;
  const bool ctrlShift = mods == (Qt::ControlModifier | Qt::ShiftModifier);
  const double fps = doc.fps() > 0 ? doc.fps() : 30;
  auto toggle = [&] {
    if (player.rate() != 0) player.pause();
    else player.play(1);
  };
  switch (event.key()) {
    case Qt::Key_Space:
      if (!none) break;
      toggle();
      return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
      if (!none && !shift) break;
      player.step((event.key() == Qt::Key_Left ? -1 : 1) * (shift ? 10 : 1));
      return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
      if (!none) break;
      doc.operations().rippleDelete();
      return true;
    case Qt::Key_Escape:
      if (!none || keysModal(window)) return false;
      doc.setSelection({});
      doc.setInPoint(std::nullopt);
      doc.setOutPoint(std::nullopt);
      return true;
    case Qt::Key_Home:
      if (!none) break;
      player.pause();
      doc.setPlayhead(0);
      return true;
    case Qt::Key_End:
      if (!none) break;
      player.pause();
      doc.setPlayhead(std::max(doc.duration() - 1 / fps, 0.0));
      return true;
    case Qt::Key_Down:
      if (!none) break;
      player.pause();
      doc.setPlayhead(nextEditPoint(doc));
      return true;
    case Qt::Key_Up:
      if (!none) break;
      player.pause();
      doc.setPlayhead(previousEditPoint(doc));
      return true;
    default: break;
  }
  switch (event.key()) {
    case Qt::Key_J: if (none) { player.shuttle(false); return true; } break;
    case Qt::Key_K: if (none) { player.pause(); return true; } break;
    case Qt::Key_L: if (none) { player.shuttle(true); return true; } break;
    case Qt::Key_I:
      if (!none) break;
      doc.setInPoint(doc.playhead());
      // Keeps in before out: with out at 5 s, an in point set at 6 s drops the out point. The O
      // key does the reverse.
      if (doc.outPoint() && doc.playhead() >= *doc.outPoint()) doc.setOutPoint(std::nullopt);
      return true;
    case Qt::Key_O:
      if (!none) break;
      doc.setOutPoint(doc.playhead());
      if (doc.inPoint() && *doc.inPoint() >= doc.playhead()) doc.setInPoint(std::nullopt);
      return true;
    case Qt::Key_X:
      if (alt) {
        doc.setInPoint(std::nullopt);
        doc.setOutPoint(std::nullopt);
        return true;
      }
      if (ctrl) {
        // The copy has to come first, while the selected items still exist.
        doc.operations().copySelection();
        doc.operations().rippleDelete();
        return true;
      }
      break;
    case Qt::Key_V:
      if (none) { doc.setTool(EditorDocument::Tool::select); return true; }
      if (ctrl) { doc.operations().pasteAtPlayhead(); return true; }
      break;
    case Qt::Key_A:
      if (none) { doc.setTool(EditorDocument::Tool::select); return true; }
      if (ctrl) { doc.selectAll(); return true; }
      break;
    case Qt::Key_B:
      if (none) { doc.setTool(EditorDocument::Tool::blade); return true; }
      if (ctrl) { doc.operations().splitAtPlayhead(); return true; }
      break;
    case Qt::Key_T: if (none) { doc.operations().splitAtPlayhead(); return true; } break;
    case Qt::Key_Q: if (none) { doc.operations().trimStartToPlayhead(); return true; } break;
    case Qt::Key_W: if (none) { doc.operations().trimEndToPlayhead(); return true; } break;
    case Qt::Key_C: if (ctrl) { doc.operations().copySelection(); return true; } break;
    case Qt::Key_D:
      if (!ctrl) break;
      // The copy comes first so the paste finds this selection.
      doc.operations().copySelection();
      doc.operations().pasteAtPlayhead();
      return true;
    case Qt::Key_M: if (none) { toggleMute(doc); return true; } break;
    case Qt::Key_Slash: if (none) { playSelection(doc, player); return true; } break;
    case Qt::Key_N: if (none) { doc.setSnapping(!doc.snapping()); return true; } break;
    case Qt::Key_S:
      if (!none) break;
      // Stored by the document, which writes every choice.
      doc.setSkimming(!doc.skimming());
      return true;
    case Qt::Key_Z:
      if (shift) { emit window.view().notices().fit(&doc); return true; }
      if (ctrlShift) { doc.history().redo(); return true; }
      if (ctrl) { doc.history().undo(); return true; }
      break;
    case Qt::Key_Equal:
    case Qt::Key_Plus:
      // Steps by 1.5 up to 240, so 200 goes to 240 and not 300. Shift is allowed since many
      // keyboard layouts need it to type a plus.
      if (ctrl || ctrlShift) { doc.setZoom(std::min(doc.zoom() * 1.5, 240.0)); return true; }
      break;
    case Qt::Key_Minus:
      // The lower bound keeps the zoom above zero however often the key is pressed.
      if (ctrl) { doc.setZoom(std::max(doc.zoom() / 1.5, 0.05)); return true; }
      break;
    case Qt::Key_E:
      if (ctrl) { emit window.view().notices().exportAsked(&doc); return true; }
      break;
    default: break;
  }
  return false;
}

}  // namespace pellavo
