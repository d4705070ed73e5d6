#pragma once
// The kit store joined to the studio: the start task's hand-over and store
// test, the video editor's effects library, and the kit lists that name a
// store kit's creator. Main thread.

#include <QStringList>

namespace pellavo {

void wireStore();
// The store seams still empty, for the start-up wiring check.
QStringList storeSeamsUnset();

}  // namespace pellavo
