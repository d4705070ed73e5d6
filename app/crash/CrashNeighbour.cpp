#include "app/crash/CrashNeighbour.h"

#include "app/crash/CrashPrompt.h"
#include "app/crash/CrashReports.h"

namespace pellavo {

CrashNeighbour::CrashNeighbour(CrashReports* reports) : reports_(reports) {}

CrashReports& CrashNeighbour::reports() const {
  if (!reports_) reports_ = &CrashReports::shared();
  if (!connected_) {
    connected_ = true;
    auto* self = const_cast<CrashNeighbour*>(this);
    QObject::connect(reports_, &CrashReports::pendingChanged, self, &Neighbour::changed);
  }
  return *reports_;
}

bool CrashNeighbour::hasPending() const { return reports().hasPending(); }
void CrashNeighbour::check() { reports().check(); }
void CrashNeighbour::showPrompt() { CrashPrompt::show(reports()); }
void CrashNeighbour::closePrompt() { CrashPrompt::close(); }

}  // namespace pellavo
