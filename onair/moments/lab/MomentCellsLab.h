#pragma once
// What an idle grid of moment tiles costs: the side panel's grid of fire
// moments in a small window, left to settle for 3 s, then the process's
// processor time over the given seconds as a share of one core. Prints
// "an hücresi: N" and the load line; the caller exits with the status.

#include <QString>

#include <functional>

class QWidget;

namespace pellavo {

class MomentCenter;

// The grid as the load check shows it, 340 points wide.
QWidget* makeMomentCellsLab(MomentCenter& mc, QWidget* parent = nullptr);

// Runs the check on the main thread's event loop; 0 when done.
int runMomentCellsLab(MomentCenter& mc, double seconds, const std::function<void(const QString&)>& out);

// User plus system processor seconds of this process.
double processorSeconds();

}  // namespace pellavo
