#pragma once
// The output frame rate, 30 or 60: the only place that changes it. Locked
// while a broadcast or a recording runs.

#include "app/settings/SettingsBlocks.h"

namespace pellavo {

class StudioActivity;

class FrameRateRow : public SettingsRow {
  Q_OBJECT
 public:
  FrameRateRow(StudioActivity& activity, QWidget* parent = nullptr);
  int fps() const { return fps_; }
  bool locked() const;
  SegmentedPicker* picker() const { return picker_; }
  // As a press on the segment of `rate`.
  void choose(int rate);

 private:
  void refresh();

  StudioActivity& activity_;
  SegmentedPicker* picker_;
  int fps_;
};

}  // namespace pellavo
