#pragma once
// The preview sheets of the kit kinds that the chat area draws: a moment
// over eight frames of placeholder camera 1, a chat look filling with sample
// chat, an alert look's card for each sample event, and the drawing cost of a
// chat look under a busy chat. They run on their caller's thread under the
// preview lock (kits/previews/KitPreview.h); draw states and overlays belong
// to one call.
//
// The studio's wiring puts each kind's among the kinds of its kit previews,
// which is how the areas below the chat (the kit tool server, the kit modes,
// the store's videos) reach them.

#include "chat/overlay/ChatLayerDrawing.h"
#include "kits/previews/KitPreview.h"
#include "platforms/chatmessage/ChatMessage.h"
#include "engine/model/LiveBoxes.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace pellavo {

struct AlertItem;
struct ChatLookItem;
struct Moment;
namespace MomentEngine {
class Engine;
}

class KitChatPreview {
 public:
  // --- Moments.
  struct MomentFrame {
    double t = 0;      // seconds on the moment's own clock
    double level = 1;  // 1 or 0.5
    QString caption;
  };
  static std::vector<MomentFrame> momentFrames(const Moment& moment);
  // 1920 × 600: four by two frames of 480 × 270 over caption bands, drawn
  // by `engine` with the texts the user gave its moments, the stand-in's face
  // tracked and the trial settings taken from `previews`.
  static std::optional<QByteArray> momentSheet(const KitPreviews& previews, const Moment& moment,
                                               MomentEngine::Engine& engine);

  // The promotional shot of a moment: it fires 0.4 s into the shot on
  // placeholder camera 1 and 0.4 s of plain camera follow it; a hold moment
  // is held for 3.5 s.
  static std::vector<ClipFrame> momentShot(const KitPreviews& previews, const Moment& moment, int width, int height,
                                           int fps);
  // A moment's strength `m` seconds in: 1 without a hold; with one, eased in
  // over the attack, full for `held` seconds and eased out over the release.
  static double momentLevel(const Moment& moment, double m, double held);
  // How a moment's store clip is timed: the moment's span S, its held time h,
  // its speed k and the clip's length P in seconds.
  struct MomentClipPlan {
    double span = 0, held = 0, speed = 1, length = 0;
  };
  static MomentClipPlan momentClipPlan(const Moment& moment);
  // The store clip of a moment: round(30 P) frames over a camera running
  // forth and back, a long moment played faster to fit.
  static std::vector<QImage> momentClip(const KitPreviews& previews, const Moment& moment, int width, int height);

  // --- Sample chat.
  static constexpr int kTimelineLength = 24;
  static ChatMessage sampleChatMessage(int k);
  // Message k appears at 0.35 + 0.9 k seconds.
  static std::vector<std::pair<double, ChatMessage>> sampleChatTimeline();
  // The messages that have appeared by t, entered at base + their time.
  static QList<ChatLayerEntry> sampleChatFeed(double t, double base);
  static ChatBox previewChatBox(const QString& lookID, bool alignRight = false);

  // --- Chat looks and alerts: six and nine captioned pictures.
  // Over the stand-in camera as `previews` draws it, as are the shots, clips and cost below.
  static std::vector<CaptionedPicture> chatSheet(const KitPreviews& previews, const ChatLookItem& look);
  static std::vector<CaptionedPicture> alertSheet(const KitPreviews& previews, const AlertItem& alert);
  // The promotional shot of a chat look: 5 s (8 s alone) of the column
  // filling from 0.4 s. The frames share one drawing (card motions follow
  // the frames drawn) and are drawn once each, in order.
  static std::vector<ClipFrame> chatShot(const KitPreviews& previews, const ChatLookItem& look, bool several, int width,
                                         int height, int fps);
  // The store clip of a chat look: 138 frames from three messages on, folded
  // to 120; a portrait size draws the portrait column.
  static std::vector<QImage> chatClip(const KitPreviews& previews, const ChatLookItem& look, int width, int height);
  // The promotional shot of an alert: two sample events (three when it is the
  // package's only item) of 2.6 s each, cards from 0.15 s to 2.5 s of each.
  // The frames share one overlay and are drawn once each, in order.
  static std::vector<ClipFrame> alertShot(const KitPreviews& previews, const AlertItem& alert, bool several, int width,
                                          int height, int fps);
  // The store clip of an alert: 108 frames of a subscription card from 0.2 s
  // to 3.4 s over a camera that runs forth and back, so it loops.
  static std::vector<QImage> alertClip(const KitPreviews& previews, const AlertItem& alert, int width, int height);
  // "follow", "subscription", "gift", "superchat", "member", "tip" (or "raid"), "message".
  static QString eventCaptionWord(const ChatMessage& message);

  // --- The drawing cost of a chat look.
  struct Cost {
    double milliseconds = 0.05;  // per frame above the reference work, never below 0.05
    double referenceSeconds = 0;  // the 60 reference frames
  };
  static Cost chatCost(const KitPreviews& previews, const ChatLookItem& look);
};

// The moment, chat look and alert kinds' sheets, shots and clips; they draw
// with `previews` (and moments with `moments`), which must outlive them.
KitPreviewKind momentPreviews(MomentEngine::Engine& moments, const KitPreviews& previews);
KitPreviewKind chatLookPreviews(const KitPreviews& previews);
KitPreviewKind alertPreviews(const KitPreviews& previews);

}  // namespace pellavo
