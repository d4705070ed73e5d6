#pragma once
// The crash reports as the application shell sees them: the root view's
// first-appear check and the prompt that follows the pending reports.

#include "app/shell/Neighbours.h"

namespace pellavo {

class CrashReports;

class CrashNeighbour : public CrashModel {
 public:
  explicit CrashNeighbour(CrashReports& reports);

  bool hasPending() const override;
  void check() override;
  void showPrompt() override;
  void closePrompt() override;

 private:
  CrashReports& reports_;
};

}  // namespace pellavo
