#pragma once
// Bringing a version-2 edit to version 3, in which every overlay, title and
// user moment rides on a clip of the main track.

#include "editor/model/EditorEdit.h"
#include "editor/model/EditorStory.h"

#include <QUuid>

#include <optional>

namespace pellavo {

// The first span in story order of that media (both absent count as equal)
// whose source range holds `t` (a ≤ t < b).
std::optional<QUuid> hostClip(const std::optional<QUuid>& media, const EditorStory& spans, double t);
// Does nothing to an edit above version 2; items that cannot be hosted go.
void upgradeFromV2(EditorEdit& edit);

}  // namespace pellavo
