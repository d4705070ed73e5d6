#pragma once
// Moments added and moved, looks and lenses put on clips and overlays, music
// beds and the three kinds of mix (a music item's, a whole lane's, one lane
// of one clip). Bodies of transactions over the working edit.

#include "editor/model/EditorEdit.h"
#include "editor/model/EditorStory.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo {

struct EditorLibraries;

// What a look or lens is put on.
struct LookHost {
  enum class Kind { clip, overlay };
  Kind kind = Kind::clip;
  QUuid id;
  bool operator==(const LookHost&) const = default;
};

void addMomentBody(EditorEdit& edit, const EditorLibraries& libraries, const QString& itemId, const QString& moment,
                   const EditorStory::Place& place);
// A recorded moment stays at least one frame before the story's end.
void moveMomentBody(EditorEdit& edit, const QString& itemId, double t, const EditorStory& story, double fps);
// A lens replaces the host's lens; a look already there is reported, not doubled; a
// host with four looks takes no fifth. `reported` gets the ids of the looks applied.
void applyLookBody(EditorEdit& edit, const std::vector<LookHost>& hosts, EditorEdit::LookItem::Kind kind,
                   const QString& effect, std::vector<QUuid>& reported);
void setLookAmountBody(EditorEdit& edit, const QUuid& look, double amount);

void moveMusicBody(EditorEdit& edit, const QUuid& id, double start);
// `fileDuration` bounds the end; one frame always stays.
void trimMusicBody(EditorEdit& edit, const QUuid& id, bool startEdge, double t, double fileDuration, double fps);
void updateMusicMixBody(EditorEdit& edit, const QUuid& id, const std::function<void(EditorEdit::AudioMix&)>& change);
// A lane back at unity and not muted keeps no entry.
void updateLaneMixBody(EditorEdit& edit, const QString& lane, const std::function<void(EditorEdit::LaneMix&)>& change);
void updateClipLaneMixBody(EditorEdit& edit, const QUuid& clip, const QString& lane,
                           const std::function<void(EditorEdit::AudioMix&)>& change);

}  // namespace pellavo
