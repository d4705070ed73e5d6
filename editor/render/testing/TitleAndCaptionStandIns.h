#pragma once
// What the tests of titles and captions drawn in a file's planes share: a
// plain title shown over a stretch of the edit, and the editor's caption
// drawer swapped for a stand-in for as long as a test holds the swap.

#include "editor/document/EditorSnapshot.h"
#include "editor/render/EditorRendererServices.h"

#include <utility>

namespace pellavo::titletests {

inline EditorSnapshot::TitleShow titleShow(double ds, double de, double y, const char* text, double size,
                                           const char* motion = "", double motionTime = 0) {
  EditorSnapshot::TitleShow show;
  show.item.id = QUuid::createUuid();
  show.item.text = text;
  show.item.style.size = size;
  show.item.style.align = TextStyle::Align::center;
  show.item.y = y;
  show.item.motion = motion;
  show.item.motionTime = motionTime;
  show.ds = ds, show.de = de;
  return show;
}

// Renderer services whose caption drawer is the stand-in; a snapshot that
// carries them draws its captions with it.
struct StandInCaptions {
  explicit StandInCaptions(decltype(EditorRendererServices::captions) standIn) { services.captions = std::move(standIn); }
  EditorRendererServices services;
};

}  // namespace pellavo::titletests
