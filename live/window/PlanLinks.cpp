/*
 * Wraps the stream plans' start request in callbacks that hold a pointer to the plans, so the
 * plans must outlive the returned table.
 */
#include "live/window/PlanLinks.h"

#include "platforms/feeds/StreamPlans.h"

namespace pellavo {

PlanWindowServices planLinkFor(StreamPlans& plans) {
  StreamPlans* p = &plans;
  return {[p] { return p->startRequest().has_value(); }, [p] { p->setStartRequest(std::nullopt); },
          [p] { p->clearStarting(); }};
}

void onStartRequest(StreamPlans& plans, QObject* context, std::function<void()> changed) {
  QObject::connect(&plans, &StreamPlans::startRequestChanged, context, std::move(changed));
}

}  // namespace pellavo
