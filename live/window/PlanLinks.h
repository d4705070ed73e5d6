#pragma once
// The window's link to the stream plans, so the window's views need not see
// the plans' store.

#include "support/UnsetNames.h"
#include <functional>

class QObject;

namespace pellavo {

class StreamPlans;

// What the window asks of the stream plans: a plan's start request, and the
// mark of the plan being started.
struct PlanWindowServices {
  std::function<bool()> hasStartRequest;
  std::function<void()> takeStartRequest;
  std::function<void()> clearStarting;
  // The members still empty, for the start-up wiring check.
  QStringList unset() const {
    return unsetNames({{"hasStartRequest", bool(hasStartRequest)},
                       {"takeStartRequest", bool(takeStartRequest)},
                       {"clearStarting", bool(clearStarting)}});
  }
};

PlanWindowServices planLinkFor(StreamPlans& plans);
// Runs `changed` whenever a plan asks to be started.
void onStartRequest(StreamPlans& plans, QObject* context, std::function<void()> changed);

}  // namespace pellavo
