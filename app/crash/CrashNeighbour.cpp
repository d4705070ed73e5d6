/*
 * Forwards the shell's crash questions and commands to CrashReports and to one CrashPrompt, and
 * passes the reports' pendingChanged on as changed.
 */
#include "app/crash/CrashNeighbour.h"

#include "app/crash/CrashReports.h"

namespace pellavo {

CrashNeighbour::CrashNeighbour(CrashReports& reports) : reports_(reports) {
  QObject::connect(&reports_, &CrashReports::pendingChanged, this, &Neighbour::changed);
}

bool CrashNeighbour::hasPending() const { return reports_.hasPending(); }
void CrashNeighbour::check() { reports_.check(); }
void CrashNeighbour::showPrompt() { prompt_.show(reports_); }
void CrashNeighbour::closePrompt() { prompt_.close(); }

}  // namespace pellavo
