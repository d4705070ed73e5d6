#pragma once
// The crash reports as the application shell sees them: the root view's
// first-appear check and the prompt that follows the pending reports.

#include "app/crash/CrashPrompt.h"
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
  // The prompt it shows while reports are pending.
  CrashPrompt& prompt() { return prompt_; }

 private:
  CrashReports& reports_;
  CrashPrompt prompt_;
};

}  // namespace pellavo
