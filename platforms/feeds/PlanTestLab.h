#pragma once
// A diagnostic run of the YouTube mirror of plans against the studio's real
// YouTube account: a private test broadcast made through a throw-away plan,
// read back, moved and renamed, checked to be the same broadcast, deleted,
// then the category catalogues listed. Everything it sees goes to the log as
// "[plantest]" lines; the store stays in memory only for the rest of the run.

#include "platforms/account/AccountClock.h"
#include "platforms/feeds/CategoryCatalog.h"
#include "platforms/feeds/StreamPlans.h"

#include <QCoroTask>
#include <QUrl>

namespace pellavo {

QCoro::Task<void> runPlanTest(StreamPlans& plans, CategoryCatalog& catalog, AccountClock& clock);

// GET /youtube/v3/videos with the parts and the video id as query items.
QUrl planTestVideoURL(const FeedEndpoints& endpoints, const QString& parts, const QString& videoID);

}  // namespace pellavo
