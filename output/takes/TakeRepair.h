#pragma once
// A take that was cut short (the studio killed, a crash, the power gone)
// keeps its first manifest, the program's fragments that reached the disk
// and the decision list up to its last batch. At the next start such a take
// is finished from what it wrote: the program file is written again from its
// fragments so that its header knows its length, and take.json is finished
// with the frames that file holds and marked as repaired; one killed before
// its first fragment has no program and is marked empty.

#include "output/takes/TakeFormat.h"
#include "support/Result.h"

#include <QString>
#include <QStringList>

#include <atomic>

namespace pellavo {

// The take folders directly under `base` whose manifest says unfinished.
QStringList unfinishedTakes(const QString& base);

// Finishes one take; `cancel` stops it between packets, leaving the take as
// it was. The result is the manifest written.
Result<TakeFormat::Manifest> repairTake(const QString& folder, const std::atomic<bool>& cancel);

}  // namespace pellavo
