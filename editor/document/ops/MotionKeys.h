#pragma once
// Motion keys of clips and overlays: a key fixes the frame and opacity at a
// time from the item's own start on the story. Bodies of transactions.

#include "editor/model/EditorEdit.h"

#include <QUuid>

#include <functional>
#include <optional>

namespace pellavo {

// The clip or overlay that carries keys.
struct MotionHost {
  enum class Kind { clip, overlay };
  Kind kind = Kind::clip;
  QUuid id;
  bool operator==(const MotionHost&) const = default;
};

// The frame and opacity a clip shows at key time `t` (its own values without keys there).
MotionSample clipMotionAt(const EditorEdit::Clip& clip, std::optional<double> t);
// Edits a clip's frame and opacity; on a keyed clip with a key time the change goes into the key there.
void updateClipBody(EditorEdit& edit, const QUuid& clip, std::optional<double> keyTime, double fps,
                    const std::function<void(NRect&, double&)>& change);
// Removes the key within half a frame of `t`, else adds one with what the host shows there.
void toggleKeyBody(EditorEdit& edit, const MotionHost& host, double t, double fps);
// Drops the keys; the host keeps showing what it showed at key time `t`.
void clearKeysBody(EditorEdit& edit, const MotionHost& host, std::optional<double> t);

}  // namespace pellavo
