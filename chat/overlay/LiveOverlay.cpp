/*
 * Draws one chat card and one alert at a time over a picture. The push methods only store state
 * under the lock; composite() then asks advance() once per call to expire old items, start the
 * next queued alert and return a snapshot, and draws from that. Hooks are copied under the lock
 * and called after it is released, so a hook may call back into this object. Start times may lie
 * in the future, and an item is not drawn before its time.
 */
#include "chat/overlay/LiveOverlay.h"

#include "audio/sfx/SFX.h"
#include "chat/overlay/ChatCardRenderer.h"
#include "kits/library/ItemSettings.h"
#include "kits/overlays/alerts/AlertLibrary.h"
#include "platform/MediaClock.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

void LiveOverlay::pushAlert(const ChatMessage& message) {
  std::lock_guard guard(lock_);
  // With a full queue the new alert is dropped; those already waiting keep their places.
  if (int(queue_.size()) < kQueueLimit) queue_.push_back(message);
}

void LiveOverlay::pushChat(const std::optional<ChatMessage>& message) {
  const double now = MediaClock::now();
  bool wasShown = false;
  RecordHook record;
  {
    std::lock_guard guard(lock_);
    wasShown = shown_.has_value();
    // The card on show becomes the leaving one, replacing any card still on its way out. Its
    // successor starts kEnterWait later, so the two moves are staggered.
    if (shown_) leaving_ = Timed{shown_->msg, now};
    if (message)
      shown_ = Timed{*message, leaving_ ? now + kEnterWait : now};
    else
      shown_.reset();
    record = onRecord_;
  }
  if (!record) return;
  if (message)
    record(QStringLiteral("chat"), message, wasShown ? now + kEnterWait : now);
  else if (wasShown)
    record(QStringLiteral("chatOff"), std::nullopt, now);
}

// Expiry comes before the queue is read, so a finished alert's successor can start in the same
// call.
LiveOverlay::State LiveOverlay::advance(double now) {
  std::lock_guard guard(lock_);
  State state;
  if (leaving_ && now - leaving_->since > kLeave) leaving_.reset();
  if (alert_) {
    double lifetime = kAlertLength;
    // The plan sets the lifetime only if its key begins with this alert's message id; a plan left
    // from another alert must not cut it short or stretch it.
    if (alertPlan_ && alertPlan_->key.startsWith(alert_->msg.id + QLatin1Char('|')))
      lifetime = alertPlan_->resolved.plan->duration + alertPlan_->resolved.plan->exit;
    if (now - alert_->since > lifetime) {
      alert_.reset();
      alertPlan_.reset();
      freeFrame_.reset();
    }
  }
  if (!alert_ && !queue_.empty()) {
    alert_ = Timed{queue_.front(), now + kAlertDelay};
    queue_.pop_front();
    // Set only in the call that takes the alert off the queue, so its hooks and sound run once.
    state.started = alert_->msg;
  }
  // The cache is emptied whole; a card still on show is drawn again on its next use.
  if (cache_.size() > kCacheLimit) cache_.clear();
  state.shown = shown_;
  state.leaving = leaving_;
  state.alert = alert_;
  return state;
}

Picture LiveOverlay::composite(const Picture& picture, int width, int height, double now) {
  const State state = advance(now);
  if (state.started) {
    AlertHook shownHook;
    RecordHook record;
    {
      std::lock_guard guard(lock_);
      shownHook = onAlertShown_;
      record = onRecord_;
    }
    if (shownHook) shownHook(*state.started);
    if (record) record(QStringLiteral("alert"), state.started, now + kAlertDelay);
    // The sound always comes from the chosen look, 0.25 s before the card shows.
    if (auto look = alerts_ && effects_ ? alerts_->currentLook() : std::nullopt)
      if (auto clip = look->sound(*state.started); clip && (!settings_ || settings_->soundOn(look->id)))
        effects_->play(*clip, float(settings_ ? settings_->level(look->id) : 1.0));
  }
  if (!state.shown && !state.leaving && !state.alert) return picture;
  // The shorter side counts, so 1920x1080 and 1080x1920 both give 1, and 1280x720 gives about
  // 0.67.
  const double scale = std::min(width, height) / 1080.0;
  Picture out = picture;
  if (state.leaving) {
    // Opacity falls fast at first: halfway through kLeave it is 0.5 cubed, or 0.125. The entering
    // card below mirrors this and stands at 0.875 halfway.
    const double a = std::max(0.0, (now - state.leaving->since) / kLeave);
    out = drawChatCard(out, *state.leaving, scale, width, height, std::pow(1 - std::min(a, 1.0), 3));
  }
  if (state.shown && state.shown->since <= now) {
    const double a = (now - state.shown->since) / kEnter;
    out = drawChatCard(out, *state.shown, scale, width, height, 1 - std::pow(1 - std::min(a, 1.0), 3));
  }
  if (state.alert && state.alert->since <= now)
    out = drawAlert(out, *state.alert, 0, true, scale, width, height, now - state.alert->since);
  return out.cropped(RectF(0, 0, width, height));
}

namespace {

// The base is cut three blur radii wider than the card, 78 pixels at scale 1, so the blur at the
// card's edges mixes in real picture instead of emptiness. The card's alpha then masks the result
// to its shape.
Picture frostedBehind(const Picture& placed, const Picture& base, double scale) {
  const RectF bounds = placed.extent();
  const double blur = 26 * scale;
  const RectF reach = RectF::fromEdges(bounds.minX() - 3 * blur, bounds.minY() - 3 * blur, bounds.maxX() + 3 * blur,
                                       bounds.maxY() + 3 * blur);
  const Picture frosted = base.cropped(reach)
                              .gaussianBlurred(blur)
                              .colorControls(1.15, -0.02, 1)
                              .cropped(bounds)
                              .blendedWithAlphaMask(placed, Picture::empty());
  return frosted;
}

Picture shadowBelow(const Picture& placed, double scale) {
  const RectF bounds = placed.extent();
  PictureColorMatrix black;
  // Drops the colours and keeps 45% of the alpha, which gives a black silhouette of the card.
  black.m = {{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0.45}}};
  const double grow = 70 * scale;
  return placed.colorMatrix(black)
      .gaussianBlurred(22 * scale)
      .translated(0, -8 * scale)
      .cropped(RectF::fromEdges(bounds.minX() - grow, bounds.minY() - grow, bounds.maxX() + grow, bounds.maxY() + grow));
}

}  // namespace

// The result holds card, frosted glass and shadow but not the base itself, so the caller can fade
// it before laying it over the base.
Picture glassCard(const Picture& placed, const Picture& base, double scale) {
  return placed.compositedOver(frostedBehind(placed, base, scale).compositedOver(shadowBelow(placed, scale)));
}

Picture placeWithGlass(const Picture& picture, const Picture& base, bool glass, bool shadow, double x, double y,
                       double scale, double opacity) {
  const Picture placed = picture.translated(x, y);
  Picture composed = placed;
  if (glass || shadow) {
    Picture under = shadow ? shadowBelow(placed, scale) : Picture::empty();
    if (glass) under = frostedBehind(placed, base, scale).compositedOver(under);
    composed = placed.compositedOver(under);
  }
  // Fading after stacking makes card, glass and shadow fade as one; the base stays at full
  // strength.
  if (opacity < 0.999) composed = composed.multipliedAlpha(std::max(0.0, opacity));
  return composed.compositedOver(base);
}

Picture LiveOverlay::drawChatCard(const Picture& picture, const Timed& card, double scale, int width, int height,
                                  double progress) {
  if (progress <= 0.001 || !(scale > 0)) return picture;
  // The scale is part of the key in whole hundredths, 0.667 giving 66, so another output size gets
  // its own picture.
  const QString key = QStringLiteral("chat|") + card.msg.id + QLatin1Char('|') + QString::number(int(100 * scale));
  std::optional<Picture> cardPicture;
  std::vector<PictureText> texts;
  {
    std::lock_guard guard(lock_);
    if (auto it = cache_.constFind(key); it != cache_.constEnd()) {
      cardPicture = it->image;
      texts = it->texts;
    }
  }
  if (!cardPicture) {
    // Drawn without the lock, so pushes need not wait for it. A failed drawing is not cached and
    // is tried again on the next frame.
    const auto image = renderChatCard(card.msg, scale, &texts);
    if (!image) return picture;
    cardPicture = Picture::fromImage(*image);
    std::lock_guard guard(lock_);
    // The words are kept with the picture, so a card taken from the cache can still report them.
    cache_.insert(key, CachedCard{*cardPicture, texts});
  }
  const bool wide = width >= height;
  const double x = (wide ? 56 : 36) * scale;
  // The card slides 18 scaled pixels into place: on a wide picture at scale 1, y is 111 at
  // progress 0.5 and 120 at the end.
  const double y = (wide ? 120 : 270) * scale - 18 * scale * (1 - progress);
  const Picture placed = cardPicture->translated(x, y);
  // Read by the look check once it has come in, not on its way.
  if (progress >= 0.999) notePictureTexts(texts, [x, y](const RectF& b) { return b.offsetBy(x, y); }, 1);
  Picture composed = glassCard(placed, picture, scale);
  if (progress < 0.999) composed = composed.multipliedAlpha(progress);
  return composed.compositedOver(picture);
}

void LiveOverlay::setAlertItem(std::shared_ptr<const AlertItem> item) {
  std::lock_guard guard(lock_);
  alertItem_ = std::move(item);
}

// A call that has already copied the old hook may still run it after this returns.
void LiveOverlay::setOnRecord(RecordHook hook) {
  std::lock_guard guard(lock_);
  onRecord_ = std::move(hook);
}

void LiveOverlay::setOnAlertShown(AlertHook hook) {
  std::lock_guard guard(lock_);
  onAlertShown_ = std::move(hook);
}

// The alert on show has left the queue and is not counted.
int LiveOverlay::queuedAlerts() const {
  std::lock_guard guard(lock_);
  return int(queue_.size());
}

// May exceed kCacheLimit until the next advance() empties the cache.
int LiveOverlay::cachedCards() const {
  std::lock_guard guard(lock_);
  return cache_.size();
}

}  // namespace pellavo
