// The running broadcast's state and its setters, the small queries about
// it, the demonstration state and the start of its watching loops.

#include "live/golive/LiveBroadcast.h"

#include "live/golive/LiveCenter.h"
#include "live/golive/LiveFormatting.h"
#include "platforms/webapi/KeyGuide.h"
#include "studio/stage/LiveLink.h"
#include "support/Localized.h"

#include <algorithm>

namespace pellavo {

namespace {

// Translates the broadcast's own phase into the stage link's phase. Only the kind is carried over;
// anything else held in the phase stays behind.
LiveLink::Phase linkPhase(const LivePhase& phase) {
  switch (phase.kind) {
    case LivePhase::Kind::starting:
      return LiveLink::Phase::starting;
    case LivePhase::Kind::idle:
      return LiveLink::Phase::idle;
    case LivePhase::Kind::live:
      return LiveLink::Phase::live;
    case LivePhase::Kind::ending:
      return LiveLink::Phase::ending;
  }
  // Reached for a kind without a case above, which the stage then shows as idle.
  return LiveLink::Phase::idle;
}

}  // namespace

LiveBroadcast::LiveBroadcast(LiveCenter& center) : center_(center) {}

// The loops' task objects are discarded when they start, so these tokens are the handle for ending
// them. Both are null until startLiveWatchers has run.
LiveBroadcast::~LiveBroadcast() {
  if (statsTask) statsTask->cancel();
  if (viewerTask) viewerTask->cancel();
}

// Shared path of the signalling setters. An equal value returns false and emits nothing, so
// repeated writes cost no refresh. Otherwise the field is stored first, so that a slot reading it
// from the signal already sees the new value.
template <class T>
bool LiveBroadcast::assign(T& field, T value, void (LiveBroadcast::*signal)()) {
  if (field == value) return false;
  field = std::move(value);
  (this->*signal)();
  emit center_.changed();
  return true;
}

void LiveBroadcast::showPhaseOnStage() { center_.services().stage->setPhase(linkPhase(phase_)); }

void LiveBroadcast::setPhase(Phase value) {
  // The stage is told after both signals have gone out, and not at all when the phase stays the
  // same.
  if (assign(phase_, std::move(value), &LiveBroadcast::phaseChanged)) showPhaseOnStage();
}

void LiveBroadcast::setStartedAt(std::optional<QDateTime> value) {
  assign(startedAt_, std::move(value), &LiveBroadcast::startedAtChanged);
}

void LiveBroadcast::setStatus(std::map<Platform, Status> value) {
  assign(status_, std::move(value), &LiveBroadcast::statusChanged);
}

// The change runs on a copy, which is then compared, so a callback that alters nothing causes no
// signal. True means that the entry exists, not that it changed. The callback must not remove the
// entry, because the iterator is used again afterwards.
bool LiveBroadcast::updateStatus(Platform platform, const std::function<void(Status&)>& change) {
  auto it = status_.find(platform);
  if (it == status_.end()) return false;
  Status next = it->second;
  change(next);
  if (next != it->second) {
    it->second = std::move(next);
    emit statusChanged();
    emit center_.changed();
  }
  return true;
}

void LiveBroadcast::setStatusEntry(Platform platform, Status value) {
  // Working on a copy of the map lets setStatus compare old with new, so putting an identical
  // entry stays silent.
  auto next = status_;
  next[platform] = std::move(value);
  setStatus(std::move(next));
}

void LiveBroadcast::removeStatusEntry(Platform platform) {
  auto next = status_;
  // Erasing an absent platform leaves the copy equal to the original, and no signal follows.
  next.erase(platform);
  setStatus(std::move(next));
}

void LiveBroadcast::setLastError(std::optional<QString> value) {
  assign(lastError_, std::move(value), &LiveBroadcast::lastErrorChanged);
}

void LiveBroadcast::setXBroadcast(std::optional<QString> value) {
  assign(xBroadcast_, std::move(value), &LiveBroadcast::xBroadcastChanged);
}

void LiveBroadcast::setChanging(std::set<Platform> value) {
  assign(changing_, std::move(value), &LiveBroadcast::changingChanged);
}

void LiveBroadcast::setYoutubeSubscribers(std::optional<int64_t> value) {
  // The four subscriber and follower setters share one signal, so a listener has to read all the
  // counts again.
  assign(youtubeSubscribers_, value, &LiveBroadcast::figuresChanged);
}

void LiveBroadcast::setKickSubscribers(std::optional<int64_t> value) {
  assign(kickSubscribers_, value, &LiveBroadcast::figuresChanged);
}

void LiveBroadcast::setTwitchFollowers(std::optional<int64_t> value) {
  assign(twitchFollowers_, value, &LiveBroadcast::figuresChanged);
}

void LiveBroadcast::setTwitchSubscribers(std::optional<int64_t> value) {
  assign(twitchSubscribers_, value, &LiveBroadcast::figuresChanged);
}

// Stays empty until some destination has reported a count, which keeps "unknown" apart from zero.
// Counts of 12, none and 30 give 42; a single reported 0 gives 0.
std::optional<int64_t> LiveBroadcast::totalViewers() const {
  std::optional<int64_t> total;
  for (const auto& [platform, s] : status_)
    if (s.viewers) total = total.value_or(0) + *s.viewers;
  return total;
}

bool LiveBroadcast::isStreaming(Platform platform) const {
  // The change guard counts as well: a destination being added has no publisher yet, and one being
  // removed has already lost it.
  return publishers.count(platform) > 0 || changing_.count(platform) > 0;
}

QStringList LiveBroadcast::endReminders() const {
  std::vector<Platform> sent;
  for (const auto& [platform, publisher] : publishers) sent.push_back(platform);
  // The map iterates in key order, so the platforms are sorted again into the order used for
  // display.
  std::sort(sent.begin(), sent.end(), platformComesBefore);
  QStringList reminders;
  for (Platform p : sent)
    if (const auto guide = keyGuide(p); guide && guide->beforeEnd) reminders << *guide->beforeEnd;
  return reminders;
}

QString LiveBroadcast::startedAgoText(const QDateTime& date) const {
  // Positive for a date in the past: a start 90 seconds before the environment's clock gives 90.
  const qint64 seconds = date.secsTo(center_.environment().now());
  return localized("%lld sn önce başlamış", static_cast<int64_t>(seconds));
}

void LiveBroadcast::setLiveStatus(const std::map<Platform, int64_t>& viewers) {
  setPhase(Phase::live());
  // 5047 seconds back shows as a stream running for 1 h 24 min 7 s. No publisher is made here, so
  // isStreaming does not become true through this state.
  setStartedAt(center_.environment().now().addSecs(-5047));
  std::map<Platform, Status> next;
  for (const auto& [platform, count] : viewers) {
    Status s;
    s.text = localized("Yayında");
    s.ok = true;
    s.kbps = 6200;
    s.viewers = count;
    next[platform] = s;
  }
  setStatus(std::move(next));
}

void LiveBroadcast::startLiveWatchers() {
  statsTask = CancelToken::make();
  (void)healthLoop(&center_, statsTask);
  statsErrors.clear();
  xFollowers.reset();
  xFollowIDs.clear();
  xFollowReads = 0;
  xFollowTick = 0;
  // A QCoro task starts running as soon as it is called, so the follower state is cleared before
  // this call, and the token must exist by then too.
  viewerTask = CancelToken::make();
  (void)viewerLoop(&center_, viewerTask);
}

}  // namespace pellavo
