#pragma once
// What lies under a point of the timeline canvas: an item and the part of it
// (body, an edge, a fade handle, the gain line), the ruler, or nothing. The
// hover, the drags, the click and the menu all start from it.

#include "editor/document/EditorDocument.h"
#include "editor/document/EditorItem.h"
#include "editor/document/EditorTimeline.h"
#include "editor/model/EditorEdit.h"

#include <QFont>
#include <QPointF>

#include <optional>

namespace pellavo {

struct TimelineGeometry;

// A kind with the payload fields it fills. Not a variant: most kinds share a
// payload (a clip, a row) and every reader switches on the kind anyway.
struct TimelineHit {
  enum class Kind {
    moment, look, clip, clipEdge, transition, transitionEdge, audio, audioFade, audioGain,
    music, musicEdge, musicFade, musicGain, overlay, overlayEdge, title, titleEdge,
    caption, captionEdge, ruler, empty
  };
  Kind kind = Kind::empty;
  bool leading = false;  // edges: the left one; fades: the fade-in
  EditorMomentClip moment;
  EditorLookClip look;
  EditorClip clip;                     // clip, transition and audio kinds
  QString lane;                        // audio kinds: the audio lane's id
  EditorEdit::MusicItem music;         // as stored, not live
  EditorAttached row;                  // overlay and title kinds
  EditorDocument::CaptionBlock caption;

  // The selection item the hit stands for; none for the ruler and empty space.
  std::optional<EditorItem> item() const;
  bool operator==(const TimelineHit&) const = default;
};

// Reads only; `tagFont` lays out the look tags as the drawing does.
TimelineHit hitAt(const TimelineGeometry& geo, QPointF point, const QFont& tagFont);

}  // namespace pellavo
