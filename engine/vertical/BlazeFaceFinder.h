#pragma once
// The framer's face finder on the on-device face detector. The network is
// loaded on first use (on the framer's queue); without its model no face is
// found and the crop stays centred.

#include "engine/vertical/AutoFramer.h"

#include <memory>

namespace pellavo {

class BlazeFace;

class BlazeFaceFinder : public FaceFinder {
 public:
  BlazeFaceFinder();
  ~BlazeFaceFinder() override;
  std::vector<VerticalLayout::Face> find(const PixelBuffer& picture) override;

 private:
  std::unique_ptr<BlazeFace> net_;
};

}  // namespace pellavo
