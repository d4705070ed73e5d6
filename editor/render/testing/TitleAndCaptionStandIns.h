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

// The process's caption drawer is the stand-in until this ends.
class StandInCaptions {
 public:
  explicit StandInCaptions(decltype(EditorRendererServices::captions) standIn)
      : services_(EditorRendererServices::shared()), kept_(services_.captions) {
    services_.captions = std::move(standIn);
  }
  ~StandInCaptions() { services_.captions = kept_; }
  StandInCaptions(const StandInCaptions&) = delete;
  StandInCaptions& operator=(const StandInCaptions&) = delete;

 private:
  EditorRendererServices& services_;
  decltype(EditorRendererServices::captions) kept_;
};

}  // namespace pellavo::titletests
