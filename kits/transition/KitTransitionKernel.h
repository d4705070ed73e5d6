#pragma once
// Drawing one frame of a compiled transition on the kit GL device: the
// pictures are rendered into pooled buffers (the scenes over the frame's
// rectangle, the video over its own extent, the text atlases whole),
// uploaded, the program drawn into a target of the rectangle's size and read
// back. Internal to the transition compiler.

#include "engine/compositor/KitTransition.h"

#include <memory>
#include <string>

namespace pellavo {

struct TransitionProgram {
  std::string name;
  std::string fragment;
  KitTransition flags;  // without its kernel
};

// The frame for the call's arguments (in the compositor's order); an empty
// picture when nothing came out.
Picture runTransitionKernel(const std::shared_ptr<const TransitionProgram>& program, const KitKernelCall& call);

}  // namespace pellavo
