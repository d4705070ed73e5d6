// Chat look and alert kits at work over placeholder camera 1: the chat
// column filling with the timed sample chat, each sample event's alert card,
// the drawing cost of a look, and their places in the preview registry.
#include "onair/kitpreviews/KitChatPreview.h"

#include "chat/hub/ChatDemo.h"
#include "chat/overlay/LiveOverlay.h"
#include "kits/library/KitLibrary.h"
#include "kits/moments/Moment.h"
#include "kits/overlays/alerts/AlertItem.h"
#include "kits/overlays/chatlooks/ChatLook.h"
#include "kits/previews/KitStandin.h"
#include "kits/validation/KitReport.h"
#include "platform/MediaClock.h"
#include "support/Localized.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <variant>

namespace pellavo {

namespace {

// Places for the chat column. The first two belong to a 1920 by 1080 picture, at its left and
// right side; the last belongs to a 1080 by 1920 one and leaves 40 free on either side.
const RectF kLeft{48, 86.4, 595.2, 820.8};
const RectF kRight{1267.2, 86.4, 595.2, 820.8};
const RectF kPortrait{40, 260, 1000, 691.2};

// The chat look drawn over the backdrop, or the bare backdrop when it draws nothing.
Picture chatFrame(const KitPreviews& previews, ChatLayerDrawing& draw, const ChatLookItem& look, const ChatBox& box, const RectF& rect,
                  double width, double height, double backdropTime, double t, double base) {
  const RectF canvas{0, 0, width, height};
  const Picture backdrop = KitPreview::cameraBackdrop(previews, width, height, backdropTime);
  // Message times and the drawing time are both offsets from `base`, so the picture depends on `t`
  // and not on when it is made. `draw` carries motion from one call to the next, so calls that
  // share it should go forward in time.
  const auto drawn = draw.render(box, false, KitChatPreview::sampleChatFeed(t, base), look, rect, 1, base + t);
  return drawn ? drawn->compositedOver(backdrop).cropped(canvas) : backdrop;
}

// An alert card `elapsed` seconds after it began with `remaining` left, on a fresh overlay.
Picture alertFrame(const KitPreviews& previews, const std::shared_ptr<const AlertItem>& alert, const ChatMessage& event, double width,
                   double height, double backdropTime, double elapsed, double remaining) {
  LiveOverlay overlay;
  overlay.setAlertItem(alert);
  const Picture backdrop = KitPreview::cameraBackdrop(previews, width, height, backdropTime);
  return overlay.drawAlert(backdrop, LiveOverlay::Timed{event, 0}, remaining, false, 1, int(width), int(height), elapsed)
      .cropped(RectF{0, 0, width, height});
}

QString packageOf(const QString& folder) {
  const auto manifest = KitManifest::read(folder);
  // The folder's name stands in when the manifest cannot be read, so a folder called "neon" still
  // gets the id "kit:onizleme/neon".
  return QStringLiteral("kit:onizleme/") + (manifest ? manifest->id : QFileInfo(folder).fileName());
}

}  // namespace

ChatMessage KitChatPreview::sampleChatMessage(int k) {
  const QList<ChatMessage>& samples = ChatDemo::samples();
  ChatMessage m;
  if (samples.isEmpty()) return m;
  // The samples repeat when k runs past their end: with five of them, k = 7 takes sample 2. k must
  // not be negative, as the remainder would be too.
  const ChatMessage& s = samples[k % samples.size()];
  // The running number keeps ids distinct when the same sample comes round again.
  m.id = u'o' + QString::number(k) + u'-' + s.id;
  m.platform = s.platform;
  m.author = s.author;
  m.text = s.text;
  m.color = s.color;
  m.kind = s.kind;
  // The wall clock is only filled in for the message itself; when it appears in the chat is set by
  // the timeline's offsets.
  m.time = QDateTime::currentDateTime();
  return m;
}

std::vector<std::pair<double, ChatMessage>> KitChatPreview::sampleChatTimeline() {
  std::vector<std::pair<double, ChatMessage>> out;
  // Message 0 arrives at 0.35 s, message 1 at 1.25 s and message 7 at 6.65 s. chatSheet() repeats
  // this formula to catch an entrance, so the two have to change together.
  for (int k = 0; k < kTimelineLength; ++k) out.emplace_back(0.35 + 0.9 * k, sampleChatMessage(k));
  return out;
}

QList<ChatLayerEntry> KitChatPreview::sampleChatFeed(double t, double base) {
  QList<ChatLayerEntry> out;
  // Takes the messages that have arrived by `t`: two at 1.4 s, four at 3.3 s and seven at 6.5 s.
  // Each call builds its own timeline, so moving the messages out of it affects no one else.
  for (auto& [at, message] : sampleChatTimeline())
    if (at <= t) out.append(ChatLayerEntry{std::move(message), base + at, false});
  return out;
}

ChatBox KitChatPreview::previewChatBox(const QString& lookID, bool alignRight) {
  // Everything but the pack and the side is fixed, so pictures of different looks can be compared
  // with each other.
  ChatBox box;
  box.look = ChatBox::Look::cards;
  box.events = true;
  box.size = 30;
  box.alignRight = alignRight;
  box.life = 0;
  box.icons = true;
  box.background = 0.8;
  box.pack = lookID;
  return box;
}

std::vector<CaptionedPicture> KitChatPreview::chatSheet(const KitPreviews& previews, const ChatLookItem& look) {
  // Held for the whole sheet; chatFrame() takes no lock itself and relies on its caller for it.
  std::lock_guard guard(previewLock());
  const double base = KitPreview::renderTime();
  std::vector<CaptionedPicture> out;
  // The first four pictures share one drawing in time order, so earlier
  // messages have settled and message 7 is caught in its entrance.
  ChatLayerDrawing draw{ChatLayerSources{}};
  const ChatBox box = previewChatBox(look.id);
  for (const double t : {1.4, 3.3, 6.5})
    out.push_back({kitNumberText(t) + QStringLiteral(" s"), chatFrame(previews, draw, look, box, kLeft, 1920, 1080, t, t, base)});
  // Message 7 arrives at 0.35 + 6.3 = 6.65 s, so this is 6.77 s, just after it. It also lies past
  // the 6.5 s of the picture before, which keeps the shared drawing moving forward.
  const double entering = 0.35 + 0.9 * 7 + 0.12;
  out.push_back({QStringLiteral("a message entering (0.12 s)"),
                 chatFrame(previews, draw, look, box, kLeft, 1920, 1080, 4, entering, base)});
  // A new drawing, because this picture steps back from 6.77 s to 6.5 s and moves the column to
  // the other side; motion left from the pictures above would show in it. The portrait picture
  // gets its own for the same reason.
  ChatLayerDrawing right{ChatLayerSources{}};
  out.push_back({QStringLiteral("aligned right"),
                 chatFrame(previews, right, look, previewChatBox(look.id, true), kRight, 1920, 1080, 6.5, 6.5, base)});
  ChatLayerDrawing portrait{ChatLayerSources{}};
  out.push_back({QStringLiteral("portrait (9:16)"),
                 chatFrame(previews, portrait, look, box, kPortrait, 1080, 1920, 6.5, 6.5, base)});
  return out;
}

QString KitChatPreview::eventCaptionWord(const ChatMessage& message) {
  using M = ChatMessage;
  return std::visit(
      [&](const auto& kind) -> QString {
        using K = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<K, M::SuperChat>) return QStringLiteral("superchat");
        if constexpr (std::is_same_v<K, M::Member>) return QStringLiteral("member");
        if constexpr (std::is_same_v<K, M::Subscription>) return QStringLiteral("subscription");
        if constexpr (std::is_same_v<K, M::Gift>) return QStringLiteral("gift");
        if constexpr (std::is_same_v<K, M::Tip>) {
          // Raids arrive as tips and are told apart only by the localized word for a raid in the
          // message's text or in the tip's own. The constexpr test drops this branch for other
          // kinds, so they need no `text` member.
          const QString raid = localized("Baskın");
          return message.text.contains(raid) || kind.text.contains(raid) ? QStringLiteral("raid") : QStringLiteral("tip");
        }
        if constexpr (std::is_same_v<K, M::Follow>) return QStringLiteral("follow");
        // Kinds not named above, plain chat text among them, end up here.
        return QStringLiteral("message");
      },
      message.kind);
}

std::vector<CaptionedPicture> KitChatPreview::alertSheet(const KitPreviews& previews, const AlertItem& alert) {
  std::lock_guard guard(previewLock());
  const auto item = std::make_shared<const AlertItem>(alert);
  const QList<ChatMessage> events = sampleChatMessages();
  std::vector<CaptionedPicture> out;
  // At 1.5 s with 30 s left, the card is meant to be at rest, clear of its entrance and its exit.
  for (const ChatMessage& e : events)
    out.push_back({eventCaptionWord(e) + QStringLiteral(" at 1.5 s"), alertFrame(previews, item, e, 1920, 1080, 1.5, 1.5, 30)});
  // The pictures below use the first two samples by position, and their captions are fixed text.
  // They are right only while sample 0 is a follow and sample 1 a subscription.
  if (events.size() < 2) return out;
  out.push_back({QStringLiteral("follow entering (0.15 s)"), alertFrame(previews, item, events[0], 1920, 1080, 0.15, 0.15, 30)});
  // Only 0.12 s remain, which catches the card on its way out.
  out.push_back({QStringLiteral("subscription leaving"), alertFrame(previews, item, events[1], 1920, 1080, 5, 5, 0.12)});
  out.push_back({QStringLiteral("portrait (9:16)"), alertFrame(previews, item, events[1], 1080, 1920, 1.5, 1.5, 30)});
  return out;
}

std::vector<ClipFrame> KitChatPreview::alertShot(const KitPreviews& previews, const AlertItem& alert, bool several,
                                                 int width, int height, int fps) {
  std::vector<ClipFrame> out;
  const QList<ChatMessage> samples = sampleChatMessages();
  // Two alerts when the clip shows several items, three when it shows this one alone, and never
  // more than there are samples.
  const int n = std::min<int>(several ? 2 : 3, int(samples.size()));
  if (n <= 0 || fps <= 0 || width <= 0 || height <= 0) return out;
  const QList<ChatMessage> events = samples.mid(0, n);
  // One overlay serves all frames, so card motion carries over from frame to frame. It is shared
  // by pointer because the frames are drawn after this method has returned.
  auto overlay = std::make_shared<LiveOverlay>();
  overlay->setAlertItem(std::make_shared<const AlertItem>(alert));
  // Each alert takes 2.6 s: at 30 fps three of them give 234 frames and two give 156. The tiny
  // addition keeps a product that lands just below a whole number from losing a frame.
  const int count = int(std::floor(fps * 2.6 * n + 1e-9));
  const auto drawn = std::make_shared<int>(0);
  // Nothing is drawn in this loop; it only queues functions that draw on demand. They copy what
  // they need except `previews`, which is held by reference and must outlive them.
  for (int i = 0; i < count; ++i)
    out.push_back([=, &previews](double) -> std::optional<QImage> {
      // The overlay's state builds up, so frames have to be drawn once each and in order. Debug
      // builds stop here when one is skipped, repeated or out of turn.
      Q_ASSERT(*drawn == i);
      *drawn = i + 1;
      // Taken per frame, so other previews can be drawn between two frames of this clip.
      std::lock_guard guard(previewLock());
      const double t = double(i) / fps;
      // Splits the time into an alert number and the time within its slot. Frame 90 at 30 fps is t
      // = 3, which gives alert 1 at u = 0.4. The upper limit guards against rounding past the last
      // alert.
      const int k = std::min(int(std::floor(t / 2.6)), n - 1);
      const double u = t - 2.6 * k;
      const RectF frame{0, 0, 1920, 1080};
      Picture picture = KitPreview::cameraBackdrop(previews, 1920, 1080, t);
      // The card is up from 0.15 to 2.5 s of its slot, with bare camera on both sides so that
      // alerts do not touch. At u = 0.4 it has been up for 0.25 s and has 2.1 s left.
      if (u >= 0.15 && u <= 2.5)
        picture = overlay->drawAlert(picture, LiveOverlay::Timed{events[k], 0}, 2.5 - u, false, 1, 1920, 1080, u - 0.15)
                      .cropped(frame);
      // Drawn at full size and fitted afterwards, so the card's layout is the same whatever size
      // was asked for.
      return KitPreview::fitPicture(picture, frame, width, height);
    });
  return out;
}

std::vector<QImage> KitChatPreview::alertClip(const KitPreviews& previews, const AlertItem& alert, int width,
                                             int height) {
  std::vector<QImage> out;
  const QList<ChatMessage> samples = sampleChatMessages();
  // The clip shows sample 1, so two samples are needed.
  if (samples.size() < 2 || width <= 0 || height <= 0) return out;
  std::lock_guard guard(previewLock());
  LiveOverlay overlay;
  overlay.setAlertItem(std::make_shared<const AlertItem>(alert));
  // Only the orientation of the requested size picks the canvas; a square counts as landscape. The
  // short side is 1080 either way, so `scale` comes out as 1.
  const double w = height > width ? 1080 : 1920, h = height > width ? 1920 : 1080;
  const double scale = std::min(w, h) / 1080;
  const RectF frame{0, 0, w, h};
  // 108 frames at 30 a second make 3.6 s. Unlike alertShot(), they are all drawn here, in order
  // and under one lock.
  for (int i = 0; i < 108; ++i) {
    const double t = i / 30.0;
    const double r = std::fmod(t, 3.6);
    // The camera runs forward to 1.8 s and then back: frame 30 shows it at 1 s and frame 90, at 3
    // s, shows it at 0.6 s. The last frame is thus close to the first and the clip can loop
    // without a jump.
    Picture picture = KitPreview::cameraBackdrop(previews, w, h, std::min(r, 3.6 - r));
    // The card starts after 0.2 s and is gone by 3.4 s, so the loop's seam falls on bare camera.
    if (t >= 0.2 && t <= 3.4)
      picture = overlay.drawAlert(picture, LiveOverlay::Timed{samples[1], 0}, 3.4 - t, false, scale, int(w), int(h), t - 0.2)
                    .cropped(frame);
    // A frame that cannot be fitted is left out, so the result may hold fewer than 108.
    if (auto fitted = KitPreview::fitPicture(picture, frame, width, height))
      out.push_back(std::move(*fitted));
  }
  return out;
}

KitChatPreview::Cost KitChatPreview::chatCost(const KitPreviews& previews, const ChatLookItem& look) {
  std::lock_guard guard(previewLock());
  const double start = KitPreview::renderTime();
  const RectF frame{0, 0, 1920, 1080};
  // One drawing for the whole measurement, so cards and motions build up as on air.
  ChatLayerDrawing draw{ChatLayerSources{}};
  const ChatBox box = previewChatBox(look.id);
  (void)chatFrame(previews, draw, look, box, kLeft, 1920, 1080, 0, 2.9, start);
  // The picture at 2.9 s was drawn before the clock starts, so the cost of first use stays out of
  // the figure. The 60 timed frames run from 3 s to just under 5 s, and messages 4 and 5 enter on
  // the way, at 3.95 s and 4.85 s.
  const double m0 = MediaClock::now();
  for (int i = 0; i < 60; ++i)
    (void)KitPreview::bitmap(chatFrame(previews, draw, look, box, kLeft, 1920, 1080, 0, 3 + i / 30.0, start), frame);
  const double m1 = MediaClock::now();
  // The reference takes the camera picture as the backdrop does, so that
  // only the look's own drawing is left over.
  for (int i = 0; i < 60; ++i) {
    const Picture camera = KitStandin::cameraPictures(previews, 0).first;
    const RectF extent = camera.extent();
    const bool drawn = !camera.isEmpty();
    // Sizes below 1, and an empty picture, count as 1, which keeps the divisions below sound.
    const double w = drawn ? std::max(extent.width(), 1.0) : 1, h = drawn ? std::max(extent.height(), 1.0) : 1;
    // The larger factor fills the frame and lets the excess hang over. A camera of 1440 by 1080 is
    // scaled by 4/3 to 1920 by 1440 and shifted by -180, so both overhanging edges are cropped
    // equally.
    const double s = std::max(1080 / h, 1920 / w);
    const Picture reference =
        camera.transformed(AffineTransform::scale(s, s).then(AffineTransform::translation((1920 - s * w) / 2, (1080 - s * h) / 2)))
            .cropped(frame);
    (void)KitPreview::bitmap(reference, frame);
  }
  const double m2 = MediaClock::now();
  Cost cost;
  // Both loops make 60 bitmaps over the camera, so the difference is the look's share. With 0.48 s
  // against 0.30 s that is 0.18 × 1000 / 60 = 3 ms a frame. Timing noise can bring the difference
  // to zero or below, hence the floor.
  cost.milliseconds = std::max(((m1 - m0) - (m2 - m1)) * 1000 / 60, 0.05);
  // The time for all 60 reference frames, not for one.
  cost.referenceSeconds = m2 - m1;
  return cost;
}

namespace {

// An item's asset names found inside its package folder.
std::function<std::optional<QString>(const QString&)> resolver(const QString& folder) {
  // The folder is copied into the function, which is used after this call has returned.
  return [folder](const QString& name) { return KitLibrary::assetURL(folder, name); };
}

std::optional<Moment> readMoment(const KitManifest::Item& item, const QString& folder, const QString& id) {
  const auto document = kitItemDocument(item, folder);
  if (!document) return std::nullopt;
  const KitAssetLookup lookup = resolver(folder);
  KitReport report;
  auto parsed = parseMomentKit(*document, id, &lookup, report);
  // A moment that parsed but left errors in the report is refused as well, so only one without
  // reported errors gets a preview.
  if (!parsed || !report.errors().empty()) return std::nullopt;
  return std::move(parsed->moment);
}

std::optional<ChatLookItem> readChatLook(const KitManifest::Item& item, const QString& folder,
                                         const std::optional<QString>& id = std::nullopt) {
  const auto document = kitItemDocument(item, folder);
  if (!document) return std::nullopt;
  const std::function<std::optional<QString>(const QString&)> lookup = resolver(folder);
  KitReport report;
  // Callers without an id of their own get the one derived from the folder's manifest.
  return ChatLookItem::parse(*document, id.value_or(packageOf(folder)), &lookup, report);
}

std::optional<AlertItem> readAlert(const KitManifest::Item& item, const QString& folder, const QString& id) {
  const auto document = kitItemDocument(item, folder);
  if (!document) return std::nullopt;
  const KitResolver lookup = resolver(folder);
  KitReport report;
  return AlertItem::parse(*document, id, &lookup, report);
}

}  // namespace

// The returned functions keep references to the engine and the previews, so both must outlive the
// returned kind. An item that cannot be read gives an empty result instead of an error. Moments
// fill sheetPicture, one finished picture, where the other two kinds return captioned pictures.
KitPreviewKind momentPreviews(MomentEngine::Engine& moments, const KitPreviews& previews) {
  KitPreviewKind kind;
  kind.sheetPicture = [&moments, &previews](const KitManifest::Item& item,
                                            const QString& folder) -> std::optional<QByteArray> {
    const auto parsed = readMoment(item, folder, packageOf(folder));
    return parsed ? KitChatPreview::momentSheet(previews, *parsed, moments) : std::nullopt;
  };
  kind.promo = [&previews](const KitManifest::Item& item, const QString& folder, const QString& packageID, bool,
                           int width, int height, int fps) -> std::vector<ClipFrame> {
    const auto parsed = readMoment(item, folder, QStringLiteral("kit:promo/") + packageID);
    return parsed ? KitChatPreview::momentShot(previews, *parsed, width, height, fps) : std::vector<ClipFrame>{};
  };
  kind.frames = [&previews](const KitManifest::Item& item, const QString& folder, const QString& packageID,
                            int width, int height) -> std::vector<QImage> {
    const auto parsed = readMoment(item, folder, QStringLiteral("kit:onizleme/") + packageID);
    return parsed ? KitChatPreview::momentClip(previews, *parsed, width, height) : std::vector<QImage>{};
  };
  return kind;
}

// The sheet and the cost use the id taken from the folder, while promo and frames build theirs
// from the package id they are given. `previews` is held by reference, as for moments.
KitPreviewKind chatLookPreviews(const KitPreviews& previews) {
  KitPreviewKind kind;
  kind.sheet = [&previews](const KitManifest::Item& item, const QString& folder) -> std::vector<CaptionedPicture> {
    const auto look = readChatLook(item, folder);
    return look ? KitChatPreview::chatSheet(previews, *look) : std::vector<CaptionedPicture>{};
  };
  kind.promo = [&previews](const KitManifest::Item& item, const QString& folder, const QString& packageID,
                           bool several, int width, int height, int fps) -> std::vector<ClipFrame> {
    const auto look = readChatLook(item, folder, QStringLiteral("kit:onizleme/") + packageID);
    return look ? KitChatPreview::chatShot(previews, *look, several, width, height, fps) : std::vector<ClipFrame>{};
  };
  kind.frames = [&previews](const KitManifest::Item& item, const QString& folder, const QString& packageID, int width,
                            int height) -> std::vector<QImage> {
    const auto look = readChatLook(item, folder, QStringLiteral("kit:onizleme/") + packageID);
    return look ? KitChatPreview::chatClip(previews, *look, width, height) : std::vector<QImage>{};
  };
  // Looks are the one kind here that reports a cost. It is the time per frame in milliseconds, and
  // no value means the look could not be read.
  kind.cost = [&previews](const KitManifest::Item& item, const QString& folder) -> std::optional<double> {
    const auto look = readChatLook(item, folder);
    if (!look) return std::nullopt;
    return KitChatPreview::chatCost(previews, *look).milliseconds;
  };
  return kind;
}

// Follows the same pattern as the looks: each function reads the item again from its folder, so an
// edited kit is picked up by the next call.
KitPreviewKind alertPreviews(const KitPreviews& previews) {
  KitPreviewKind kind;
  kind.sheet = [&previews](const KitManifest::Item& item, const QString& folder) -> std::vector<CaptionedPicture> {
    const auto parsed = readAlert(item, folder, packageOf(folder));
    return parsed ? KitChatPreview::alertSheet(previews, *parsed) : std::vector<CaptionedPicture>{};
  };
  kind.promo = [&previews](const KitManifest::Item& item, const QString& folder, const QString& packageID,
                           bool several, int width, int height, int fps) -> std::vector<ClipFrame> {
    const auto parsed = readAlert(item, folder, QStringLiteral("kit:onizleme/") + packageID);
    return parsed ? KitChatPreview::alertShot(previews, *parsed, several, width, height, fps)
                  : std::vector<ClipFrame>{};
  };
  kind.frames = [&previews](const KitManifest::Item& item, const QString& folder, const QString& packageID,
                            int width, int height) -> std::vector<QImage> {
    const auto parsed = readAlert(item, folder, QStringLiteral("kit:onizleme/") + packageID);
    return parsed ? KitChatPreview::alertClip(previews, *parsed, width, height) : std::vector<QImage>{};
  };
  return kind;
}

}  // namespace pellavo
