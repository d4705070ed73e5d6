#pragma once
// The row of small status chips of one camera (link, battery, case battery,
// temperature, recording capacity) in three widths; the row shows the widest
// that fits.

#include "studio/widgets/FirstFitting.h"
#include "studio/widgets/InfoChip.h"
#include "engine/switcher/CameraInfo.h"

#include <vector>

namespace pellavo {

struct ChipSpec {
  QString symbol;
  QString text;
  InfoChip::Tone tone = InfoChip::Tone::normal;
  bool operator==(const ChipSpec&) const = default;
};

enum class ChipVariant { full, medium, minimal };

// The chips of one variant, in row order; absent chips are left out.
std::vector<ChipSpec> cameraChips(const CameraInfo& camera, ChipVariant variant);

class CameraStatusChips : public FirstFitting {
  Q_OBJECT
 public:
  explicit CameraStatusChips(const CameraInfo& camera, QWidget* parent = nullptr);
  void setCamera(const CameraInfo& camera);
};

}  // namespace pellavo
