#pragma once
// The running broadcast of the go-live model: the phase with one status line
// per destination, the engine objects (encoder and publishers) of a running
// broadcast, the figures it shows, and the steps that start it, change its
// destinations while live, watch it and end it. A part of its LiveCenter,
// made and owned by it and reached through it (center.broadcast()); every
// change here is also signalled as the centre's changed(). Main thread only.
//
// The state and its setters are in LiveBroadcast.cpp; the running steps in
// LiveBroadcastRun.cpp, LiveBroadcastPrepare.cpp, LiveBroadcastChange.cpp
// and LiveBroadcastWatch.cpp.

#include "live/golive/LiveRunHooks.h"
#include "live/golive/LiveTypes.h"
#include "output/rtmp/publisher/RTMPPublisher.h"
#include "platforms/account/AccountClock.h"
#include "platforms/account/Platform.h"
#include "support/Result.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace pellavo {

class LiveCenter;
class LiveEncoder;
class PlatformAccount;

class LiveBroadcast : public QObject {
  Q_OBJECT
 public:
  using Phase = LivePhase;
  using Status = LiveStatus;

  explicit LiveBroadcast(LiveCenter& center);
  ~LiveBroadcast() override;

  // ---- The broadcast.
  const Phase& phase() const { return phase_; }
  void setPhase(Phase value);  // also drives the stage's link
  const std::optional<QDateTime>& startedAt() const { return startedAt_; }
  void setStartedAt(std::optional<QDateTime> value);
  const std::optional<QDateTime>& resumedAt() const { return resumedAt_; }
  void setResumedAt(std::optional<QDateTime> value) { resumedAt_ = std::move(value); }
  const std::map<Platform, Status>& status() const { return status_; }
  void setStatus(std::map<Platform, Status> value);
  // Changes one existing entry in place (one signal); false when there is none.
  bool updateStatus(Platform platform, const std::function<void(Status&)>& change);
  // Puts or replaces one entry.
  void setStatusEntry(Platform platform, Status value);
  void removeStatusEntry(Platform platform);
  const std::optional<QString>& lastError() const { return lastError_; }
  void setLastError(std::optional<QString> value);
  const std::optional<QString>& xBroadcast() const { return xBroadcast_; }
  void setXBroadcast(std::optional<QString> value);
  const std::set<Platform>& changing() const { return changing_; }
  void setChanging(std::set<Platform> value);
  std::optional<int64_t> youtubeSubscribers() const { return youtubeSubscribers_; }
  void setYoutubeSubscribers(std::optional<int64_t> value);
  std::optional<int64_t> kickSubscribers() const { return kickSubscribers_; }
  void setKickSubscribers(std::optional<int64_t> value);
  std::optional<int64_t> twitchFollowers() const { return twitchFollowers_; }
  void setTwitchFollowers(std::optional<int64_t> value);
  std::optional<int64_t> twitchSubscribers() const { return twitchSubscribers_; }
  void setTwitchSubscribers(std::optional<int64_t> value);

  // Engine objects of the running broadcast (plain: no signal). The running
  // steps read and write them directly.
  std::shared_ptr<LiveEncoder> encoder;
  std::map<Platform, std::shared_ptr<RTMPPublisher>> publishers;
  std::optional<QString> youtubeBroadcast;
  std::optional<QString> youtubeVerticalBroadcast;
  std::shared_ptr<RTMPPublisher> youtubeVertical;
  std::optional<IngestTarget> youtubeVerticalTarget;
  QString liveTitle;
  bool kickTitleChecked = false;
  Cancel statsTask;   // the health loop; cancel() ends it
  Cancel viewerTask;  // the figures loop
  std::optional<int64_t> xFollowers;
  QSet<QString> xFollowIDs;
  int64_t xFollowReads = 0;
  int64_t xFollowTick = 0;
  std::set<Platform> statsErrors;
  QSet<QString> knownSubscribers;
  bool subscribersPrimed = false;

  // ---- Queries.
  std::optional<int64_t> totalViewers() const;
  bool isStreaming(Platform platform) const;
  // The platform steps before ending.
  QStringList endReminders() const;
  // "<n> sn önce başlamış".
  QString startedAgoText(const QDateTime& date) const;

  // ---- Demonstration state (snapshots, diagnostic routes): nothing is sent.
  void setLiveStatus(const std::map<Platform, int64_t>& viewers);

  // ---- Starts the health and figures loops (statsTask, viewerTask) and
  // resets the follower state. Earlier handles are replaced, not cancelled.
  void startLiveWatchers();

  // Hands the phase to the stage's link; the centre calls it once its stage is set.
  void showPhaseOnStage();

  // ---- Running steps ---------------------------------------------------------
  // Going live and ending.
  QCoro::Task<> goLive();
  QCoro::Task<> stop();
  // Prepares one destination: (ingest server, stream key).
  QCoro::Task<Result<IngestTarget>> prepareIngest(PlatformAccount& account, QString title);
  // Destinations while live.
  QCoro::Task<> addDestination(Platform platform);
  QCoro::Task<> removeDestination(Platform platform);
  // Ends one platform's side of the stream (chat reader, broadcast).
  QCoro::Task<> endPlatform(Platform platform);
  // Releases the per-platform change guard.
  void finishChange(Platform platform);
  // Publisher reports, on the main thread.
  void publisherStateChanged(Platform platform, const RTMPPublisher::State& state);
  void verticalStateChanged(const RTMPPublisher::State& state);
  // Platform work after a destination reaches the air.
  QCoro::Task<> startXBroadcast(QString title);
  QCoro::Task<> checkKickTitle();
  QCoro::Task<Result<std::optional<QString>>> prepareYouTubeVertical(PlatformAccount& account, QString token,
                                                                     QString title);
  QCoro::Task<> stopVertical();
  QCoro::Task<> applyYouTubeVideoDetails(QString token, QString broadcast, QString title);
  // Status notes of the platforms' time limits (every 20 health passes).
  void checkTimeLimits();
  // The two repeating loops of a running stream; each holds the centre
  // weakly and ends when `cancel` is cancelled or the centre is gone.
  static QCoro::Task<> healthLoop(QPointer<LiveCenter> center, Cancel cancel);  // every second
  static QCoro::Task<> viewerLoop(QPointer<LiveCenter> center, Cancel cancel);  // every 30 seconds
  // What the running steps hand their neighbours, and what they keep between steps.
  LiveRunServices runServices;
  LiveRunState runState;
  // The destinations of the last or running broadcast that were on the air,
  // and those whose publisher or platform failed (a failure counts over live).
  struct RunSummary {
    QList<Platform> live;
    QList<Platform> failed;
  };
  RunSummary runSummary() const;
  // The figures poll and its X follower check, one pass each.
  QCoro::Task<> refreshFigures();
  QCoro::Task<> pollXFollowers();
  void noteStatsFailure(Platform platform, const Failure& failure);
  // One pass of the health monitor; `baseline` is the encoded-frame count of the last health line.
  void healthPass(int64_t pass, int64_t& baseline);
  // The video frames the network dropped in the running broadcast, over
  // every publisher, as of the last health pass; none before the first pass
  // and after the broadcast. Any thread (the frame engine's timing report).
  std::optional<int64_t> networkDropped() const;

 signals:
  void phaseChanged();
  void startedAtChanged();
  void statusChanged();
  void lastErrorChanged();
  void xBroadcastChanged();
  void changingChanged();
  void figuresChanged();  // the subscriber and follower counts

 private:
  struct PlatformBroadcasts {
    std::optional<QString> youtube;
    std::optional<QString> youtubeVertical;
    std::optional<QString> x;
  };
  template <class T>
  bool assign(T& field, T value, void (LiveBroadcast::*signal)());
  // Takes the per-platform change guard that finishChange releases.
  void beginChange(Platform platform);
  RTMPPublisher::StateHandler publisherHandler(Platform platform);
  RTMPPublisher::StateHandler verticalHandler();
  // A destination's own CA file is found in the live centre's settings.
  RTMPPublisher::Environment publishing() const;
  void destinationOnAir(Platform platform);
  void endPreparedBroadcasts();
  QCoro::Task<> endBroadcastsInBackground(PlatformBroadcasts ends);
  void logSummary() const;
  QCoro::Task<Result<IngestTarget>> prepareYouTube(PlatformAccount& account, QString token, QString title);
  QCoro::Task<Result<IngestTarget>> prepareTwitch(PlatformAccount& account, QString token, QString title);
  QCoro::Task<Result<IngestTarget>> prepareKick(PlatformAccount& account, QString token, QString title);

  LiveCenter& center_;
  std::atomic<int64_t> networkDropped_{-1};  // -1: none
  Phase phase_;
  std::optional<QDateTime> startedAt_;
  std::optional<QDateTime> resumedAt_;
  std::map<Platform, Status> status_;
  std::optional<QString> lastError_;
  std::optional<QString> xBroadcast_;
  std::set<Platform> changing_;
  std::optional<int64_t> youtubeSubscribers_;
  std::optional<int64_t> kickSubscribers_;
  std::optional<int64_t> twitchFollowers_;
  std::optional<int64_t> twitchSubscribers_;
};

}  // namespace pellavo
