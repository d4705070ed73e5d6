/*
 * Holds one guest's state and announces changes to it through Qt signals. Most setters store the
 * new value before emitting, and stay silent when nothing changed, so a slot always reads the
 * current state; statistics and chat notify on each write. quality() derives a rating from the
 * link and the latest statistics without storing it, so it has no signal of its own.
 */
#include "guests/model/Guest.h"

#include "audio/devices/AudioInput.h"

namespace pellavo {

Guest::Guest(QString id_, QString room_, int slot_, QString name, QString handle, QString device_, QString browser_,
             QObject* parent)
    : QObject(parent), id(std::move(id_)), room(std::move(room_)), slot(slot_), device(std::move(device_)),
      browser(std::move(browser_)), name_(std::move(name)), handle_(std::move(handle)) {
  line->input = std::make_shared<AudioInput>();
  line->slot = slot;
}

void Guest::setLink(Link link) {
  if (link_ == link) return;
  link_ = link;
  emit linkChanged();
}

void Guest::setStage(GuestStage stage) {
  // Equality ignores seconds outside a countdown, so going from 3 to 2 notifies only while
  // counting down.
  if (stage_ == stage) return;
  stage_ = stage;
  emit stageChanged();
}

void Guest::setMuted(bool on) {
  if (muted_ == on) return;
  muted_ = on;
  emit mutedChanged();
}

void Guest::setTalk(bool on) {
  if (talk_ == on) return;
  talk_ = on;
  emit talkChanged();
}

void Guest::setStats(std::optional<GuestLinkStats> stats) {
  stats_ = std::move(stats);
  emit statsChanged();  // statistics notify on every write
}

void Guest::setRequest(std::optional<GuestDeviceRequest> request) {
  // Compares every field, so a request moving from waiting to accepted notifies even under the
  // same id.
  if (request_ == request) return;
  request_ = std::move(request);
  emit requestChanged();
}

void Guest::setChat(QList<GuestChatLine> chat) {
  chat_ = std::move(chat);
  emit chatChanged();  // lists notify on every write
}

void Guest::setUnread(int count) {
  if (unread_ == count) return;
  unread_ = count;
  emit unreadChanged();
}

QString toString(GuestDeviceRequest::Kind kind) {
  return kind == GuestDeviceRequest::Kind::cam ? QStringLiteral("cam") : QStringLiteral("mic");
}

QString toString(GuestDeviceRequest::State state) {
  switch (state) {
    case GuestDeviceRequest::State::waiting: return QStringLiteral("waiting");
    case GuestDeviceRequest::State::accepted: return QStringLiteral("accepted");
    case GuestDeviceRequest::State::declined: return QStringLiteral("declined");
    case GuestDeviceRequest::State::failed: return QStringLiteral("failed");
  }
  return {};
}

Guest::Quality Guest::quality() const {
  // Any link state but connected overrides the statistics.
  if (link_ != Link::connected) return Quality::poor;
  if (!stats_) return Quality::good;
  const double loss = stats_->lossIn;
  const auto rtt = stats_->rtt;
  // The worse figure decides and limits are strict: loss 0.01 with rtt 0.2 is fair, and loss of
  // exactly 0.06 is not yet poor. Without an rtt, loss alone counts.
  if (loss > 0.06 || (rtt && *rtt > 0.35)) return Quality::poor;
  if (loss > 0.02 || (rtt && *rtt > 0.18)) return Quality::fair;
  return Quality::good;
}

}  // namespace pellavo
