#pragma once
// Stream planning in the studio: the plans store started before the windows
// with its hooks to the go-live engine, the reminder panels and the system
// sound, and the go-live window's planning parts.

#include "app/shell/Neighbours.h"

namespace pellavo {

class StudioPlans final : public StreamPlansModel {
 public:
  void loadDemo() override;
  void start() override;
};

}  // namespace pellavo
