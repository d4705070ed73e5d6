#pragma once
// After every change the upper-track items are tied again to the clips they
// ride on and given rows: an item travels with its clip when clips are
// trimmed, split, removed or reordered.

#include "editor/model/EditorEdit.h"
#include "editor/model/EditorStory.h"

#include <QSet>
#include <QUuid>

#include <optional>
#include <utility>

namespace pellavo {

struct EditorLibraries;

// The ids an operation moved or resized; they give way in the lane packing.
struct Touched {
  QSet<QString> moments;
  QSet<QUuid> items;  // overlays and titles
};

// False when the item's clip is gone and it must be dropped.
bool pinItem(std::optional<QUuid>& clip, std::optional<QUuid>& source, double& time, const EditorStory& story);
void pinToClips(EditorEdit& edit);
void assignLanes(EditorEdit& edit, const Touched& touched, const EditorLibraries& libraries);
// Story time and clip index of a moment; none when its source time is cut out.
std::optional<std::pair<double, size_t>> momentStoryTime(const EditorEdit::MomentItem& item, const EditorStory& story);

}  // namespace pellavo
