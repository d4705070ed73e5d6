#pragma once
// Shared bits of the feed tests: running a task to its end on the event loop,
// and the endpoints of the stand-ins.

#include "platforms/feeds/FeedEndpoints.h"
#include "test/support/FinishTask.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <optional>

namespace pellavo::test {

inline FeedEndpoints standInEndpoints(const QUrl& http, const QUrl& ws = {}) {
  FeedEndpoints e;
  e.twitchHelix = FeedEndpoints::join(http, QStringLiteral("/helix"));
  e.twitchOAuth = http;
  e.twitchEventSub = ws;
  e.xAPI = http;
  e.youtubeAPI = http;
  e.youtubeUpload = http;
  e.youtubeShortLink = QUrl(QStringLiteral("https://youtu.be"));
  return e;
}

}  // namespace pellavo::test
