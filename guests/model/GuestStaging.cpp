// Onto the stage and off it: the countdown while on air, going live, the way
// back, the shared screen on air, private talk with backstage guests and the
// placeholder cards of guests whose camera sends nothing.

#include "audio/guestline/GuestTalk.h"
#include "guests/model/GuestCard.h"
#include "guests/model/GuestStaging.h"

#include "guests/model/GuestCenter.h"
#include "guests/peer/GuestVideoSink.h"
#include "platform/MediaClock.h"
#include "engine/frames/FrameStore.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"
#include "support/LogLine.h"

namespace pellavo {

namespace {

// Moves guests between backstage, countdown and live, and brings everything that depends on the
// stage along. bringOnStage leads to makeLive, directly or through a three second countdown, and
// sendBackstage and sendAllBackstage lead back. On each path the guest's own state changes first,
// then talk, picture and page, and last the recordings, returns and published values. Countdown
// coroutines and delayed work check again that the guest is still there before they act.
// updateCard fills in for cameras that send nothing.
constexpr double kNoSwitcherDuration = 0.5;
constexpr double kTargetsAfterTransition = 0.1;

bool isLiveStage(const Guest& g) { return g.stage().kind == GuestStage::Kind::live; }

}  // namespace

GuestStaging::GuestStaging(GuestCenter& center, AccountClock& clock, FrameStore& frames, GuestTalk& talk)
    : center_(center), clock_(clock), frames_(frames), talk_(talk) {}

// The demo counts as on air for the countdown and private talk, while the recordings look at the
// centre's live state alone.
bool GuestStaging::onAir() const { return center_.isLive() || demoOnAir_; }

void GuestStaging::setDemoOnAir(bool on) {
  if (demoOnAir_ == on) return;
  demoOnAir_ = on;
  emit demoOnAirChanged();
  for (Guest* g : center_.guests_) center_.syncTalk(*g);
  updatePrivateTalk();
}

void GuestStaging::bringOnStage(Guest& g, bool now) {
  // A guest already counting down is not backstage, so a second request neither restarts nor
  // shortens the countdown, even with now set.
  if (g.stage().kind != GuestStage::Kind::backstage) return;
  if (now || !onAir()) {
    makeLive(g);
    return;
  }
  if (auto old = std::exchange(g.countdown, nullptr)) old->cancel();
  // Each countdown has its own token. Cancelling an old one therefore stays final and cannot touch
  // the new one.
  g.countdown = CancelToken::make();
  (void)runCountdown(QPointer<Guest>(&g), g.countdown);
}

QCoro::Task<> GuestStaging::runCountdown(QPointer<Guest> guest, Cancel cancel) {
  QPointer<GuestStaging> self(this);
  AccountClock& clock = clock_;
  for (int n = 3; n >= 1; --n) {
    // Guest, token and list are tested again after each second, since the guest can leave or be
    // sent back during the wait. The guest sees 3, 2 and 1 for a second each and is live after the
    // third.
    if (!self || !guest || cancel->cancelled() || !self->center_.guests_.contains(guest.data())) co_return;
    guest->setStage({GuestStage::Kind::countdown, n});
    self->center_.sendStage(*guest);
    // A named awaiter: GCC frees a braced temporary's members twice across the suspension.
    AccountSleep second{clock, 1, cancel};
    co_await second;
  }
  if (!self || !guest || cancel->cancelled() || !self->center_.guests_.contains(guest.data())) co_return;
  self->makeLive(*guest);
}

void GuestStaging::makeLive(Guest& g) {
  g.countdown.reset();
  // The stage is set before the rest because updateCard and updatePrivateTalk read it; a guest
  // without a picture thus has the on-air card in place before the stage is applied.
  g.setStage(GuestStage::live());
  if (g.hand) {
    g.hand = false;
    emit g.pageChanged();
  }
  g.line->onAir.store(true);
  center_.syncTalk(g);
  center_.updateTargets(g);
  updateCard(g);
  center_.sendStage(g);
  applyStage(true, false);
  updatePrivateTalk();
  center_.recordings_.sync();
  center_.refreshReturns();
  center_.publishValues();
  if (center_.links_.captionsGuestsChanged) center_.links_.captionsGuestsChanged();
  logLine(QStringLiteral("[konuk] yayına alındı (yer %1)").arg(g.slot));
}

void GuestStaging::afterStageChange() {
  updatePrivateTalk();
  center_.recordings_.sync();
  center_.refreshReturns();
  center_.publishValues();
  if (center_.links_.captionsGuestsChanged) center_.links_.captionsGuestsChanged();
}

void GuestStaging::sendBackstage(Guest& g) {
  // The countdown is cancelled before anything else, or it would put the guest on air after being
  // sent back.
  if (auto countdown = std::exchange(g.countdown, nullptr)) countdown->cancel();
  if (g.stage().kind == GuestStage::Kind::backstage) return;
  g.setStage(GuestStage::backstage());
  g.screenLive = false;
  g.line->onAir.store(false);
  center_.syncTalk(g);
  center_.sendStage(g);
  applyStage(true, false);
  // The on-air picture stays while the transition away from it runs.
  Switcher* sw = center_.switcher();
  // With a transition of 0.8 seconds the targets change after 0.9; without a switcher the wait is
  // 0.6.
  const double delay = (sw ? sw->program().duration() : kNoSwitcherDuration) + kTargetsAfterTransition;
  QPointer<GuestStaging> self(this);
  QPointer<Guest> guest(&g);
  clock_.schedule(delay, [self, guest] {
    // A guest brought back on stage during the wait keeps the live targets.
    if (self && guest && self->center_.guests_.contains(guest.data()) && !isLiveStage(*guest))
      self->center_.updateTargets(*guest);
  });
  afterStageChange();
}

void GuestStaging::sendAllBackstage() {
  // A copy is walked, so the loop does not depend on the centre's list staying unchanged. The
  // stage is applied once, after all guests have moved.
  const QList<Guest*> all = center_.guests_;
  for (Guest* g : all) {
    if (g->stage().kind == GuestStage::Kind::backstage) continue;
    if (auto countdown = std::exchange(g->countdown, nullptr)) countdown->cancel();
    g->setStage(GuestStage::backstage());
    g->screenLive = false;
    g->line->onAir.store(false);
    center_.syncTalk(*g);
    center_.updateTargets(*g);
    center_.sendStage(*g);
  }
  applyStage(true, true);
  afterStageChange();
}

void GuestStaging::setScreenLive(Guest& g, bool on) {
  if (on && !g.screenOn) return;
  // One shared screen is on air at a time, so the others are taken off before this one's flag is
  // set.
  for (Guest* other : center_.guests_)
    if (other != &g && other->screenLive) {
      other->screenLive = false;
      center_.updateTargets(*other);
    }
  g.screenLive = on;
  // Showing the screen brings its guest on stage too, with the countdown while on air and at once
  // otherwise.
  if (on && !isLiveStage(g)) bringOnStage(g, !onAir());
  center_.updateTargets(g);
  applyStage(true, false);
}

void GuestStaging::setBackdrop(Guest& g, Layer::Backdrop backdrop) {
  g.backdrop = backdrop;
  if (isLiveStage(g)) applyStage(false, false);
}

void GuestStaging::updatePrivateTalk() {
  bool on = false;
  if (onAir())
    for (const Guest* g : center_.guests_)
      if (!isLiveStage(*g) && g->talk()) on = true;
  if (privateTalk_ != on) {
    privateTalk_ = on;
    emit privateTalkChanged();
  }
  talk_.privateTalk.store(on);
}

void GuestStaging::updateCard(Guest& g) {
  const QString slot = QString::number(g.slot);
  const double last = g.camera ? g.camera->lastFrame() : 0;
  // A last frame of 0 stands for no picture so far, which is also the value used when there is no
  // camera sink.
  const bool needed = !g.camOn || last == 0 || MediaClock::now() - last > GuestCenter::kCardAge;
  if (needed) {
    const bool shaky = g.link() == Guest::Link::unstable || g.link() == Guest::Link::lost;
    const QString note = shaky ? localized("Yeniden bağlanıyor…") : QString();
    // The key holds all that the drawing depends on, so cards are redrawn only when the name or
    // the note changes. For a guest named Ada it goes from "Ada|" to "Ada|Yeniden bağlanıyor…"
    // when the link turns shaky, and back afterwards.
    const QString key = g.name() + QLatin1Char('|') + note;
    if (!g.card || g.card->first != key) {
      PixelBufferRef full = guestCardBuffer(g.name(), note, false);
      PixelBufferRef small = guestCardBuffer(g.name(), QString(), true);
      // Both or neither: a failed drawing keeps the cards there are.
      if (full && small) {
        g.card = std::make_pair(key, full);
        g.smallCard = small;
      }
    }
    // The cards are put again on each call, even when not redrawn, so that their frames stay
    // recent. The preview gets the small one at any stage, the on-air key its card only while the
    // guest is live.
    if (g.smallCard) frames_.put(g.smallCard, QStringLiteral("guestpv:") + slot);
    if (isLiveStage(g) && g.card) frames_.put(g.card->second, QStringLiteral("guest:") + slot);
  }
  // A shared screen that does not change must not count as stale.
  if (g.screenOn) {
    frames_.touch(QStringLiteral("guestscreenpv:") + slot);
    if (g.screenLive) frames_.touch(QStringLiteral("screen:guest") + slot);
  }
}

}  // namespace pellavo
