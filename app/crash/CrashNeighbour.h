#pragma once
// The crash reports as the application shell sees them: the root view's
// first-appear check and the prompt that follows the pending reports.

#include "app/shell/Neighbours.h"

namespace pellavo {

class CrashReports;

class CrashNeighbour : public CrashModel {
 public:
  // Null: the shared reports, made the first time the shell asks.
  explicit CrashNeighbour(CrashReports* reports = nullptr);

  bool hasPending() const override;
  void check() override;
  void showPrompt() override;
  void closePrompt() override;

 private:
  CrashReports& reports() const;

  mutable CrashReports* reports_;
  mutable bool connected_ = false;
};

}  // namespace pellavo
