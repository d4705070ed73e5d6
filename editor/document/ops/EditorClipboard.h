#pragma once
// The editor's own clipboard of timeline items (not the system clipboard):
// the studio's one, which its editor windows share, lets items travel between
// any two projects open in one run. Replaced whole by a copy that found something.

#include "editor/document/EditorItem.h"
#include "editor/document/EditorTimeline.h"
#include "editor/model/EditorEdit.h"

#include <QHash>
#include <QSet>
#include <QUuid>

#include <vector>

namespace pellavo {

struct EditorClipboard {
  template <class Item>
  struct Placed {
    Item item;
    double offset = 0;  // story start minus the earliest copied start
    bool operator==(const Placed&) const = default;
  };
  std::vector<EditorEdit::Clip> clips;
  std::vector<Placed<EditorEdit::MomentItem>> moments;
  std::vector<Placed<EditorEdit::LookItem>> looks;
  std::vector<Placed<EditorEdit::MusicItem>> music;
  std::vector<Placed<EditorEdit::Overlay>> overlays;
  std::vector<Placed<EditorEdit::TitleItem>> titles;
  QHash<QUuid, std::vector<EditorEdit::LookItem>> clipLooks;
  QHash<QUuid, std::vector<EditorEdit::LookItem>> overlayLooks;

  // The look maps alone do not count.
  bool empty() const {
    return clips.empty() && moments.empty() && looks.empty() && music.empty() && overlays.empty() && titles.empty();
  }
  bool operator==(const EditorClipboard&) const = default;
};

// The clipboard made from the selection (it may be empty).
EditorClipboard copyItems(const EditorEdit& edit, const EditorTimeline& rows, const QSet<EditorItem>& selection);
// Inserts copies with new ids at story time `p` and reports them in `pasted`.
void pasteClipboard(EditorEdit& edit, const EditorTimeline& rows, double fps, const EditorClipboard& clipboard,
                    double p, QSet<EditorItem>& pasted);
// Every clip, placed moment and look, music item, overlay and title.
QSet<EditorItem> allItems(const EditorEdit& edit, const EditorTimeline& rows);

}  // namespace pellavo
