#pragma once
// Drawing one frame of a compiled transition on the kit GL device: the
// pictures are rendered into pooled buffers (the scenes over the frame's
// rectangle, the video over its own extent, the text atlases whole),
// uploaded, the program drawn into a target of the rectangle's size and read
// back. Internal to the transition compiler.

#include "studio/compositor/KitTransition.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace pellavo {

class GlDevice;

struct TransitionProgram {
  std::string name;
  std::string fragment;
  KitTransition flags;  // without its kernel
};

// Compiles the program on the device: none when the job did not run in
// time, an empty text on success, else the compiler's messages.
std::optional<QString> buildTransitionProgram(GlDevice& device, const std::shared_ptr<const TransitionProgram>& program,
                                              std::chrono::milliseconds timeout);

// The frame for the call's arguments (in the compositor's order); an empty
// picture when nothing came out.
Picture runTransitionKernel(const std::shared_ptr<const TransitionProgram>& program, const KitKernelCall& call);

}  // namespace pellavo
