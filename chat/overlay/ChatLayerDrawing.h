#pragma once
// The chat layer on air: the newest chat messages and stream events as a
// stack of cards, drawn by the layer's chat look, entering and leaving as the
// look's motion says, the far end of the stack faded out.
//
// One drawing belongs to one scene renderer and runs on its thread only; it
// has no lock. Every card picture is drawn once per message, look settings,
// width and scale, and reused from `cards` on the following frames, so a
// frame costs compositing only. While nothing moves, settledKey() names the
// picture exactly so the renderer may reuse its own work on it.

#include "kits/overlays/chatlooks/ChatLook.h"
#include "engine/renderer/RendererServices.h"

#include <QHash>
#include <QList>
#include <QSizeF>

#include <functional>
#include <optional>

namespace pellavo {

class ChatLibrary;

// One message of the chat as the layer draws it: `at` is the media-clock time
// at which its card enters; `demo` marks the sample chat's messages.
struct ChatLayerEntry {
  ChatMessage msg;
  double at = 0;
  bool demo = false;
};

// Where chat layers find the live chat, their stand-in messages and the looks
// their boxes name, handed to each drawing by its maker; empty functions give
// no chat and no stand-ins, no library draws only a look given to render().
struct ChatLayerSources {
  std::function<QList<ChatLayerEntry>()> live;
  std::function<QList<ChatMessage>(const ChatBox&)> placeholders;
  const ChatLibrary* looks = nullptr;
};

class ChatLayerDrawing final : public ChatLayerDraw {
 public:
  struct Card {
    Picture image;  // output pixels, the card's own box from the origin
    QSizeF size;    // output pixels
    QString key;
    double used = 0;
    std::optional<double> retry{};
    std::optional<ChatAnim> anim{};
    std::optional<std::pair<double, Picture>> frame{};  // the last animation picture and its age
    // In a look-check run, the words of `image` (or of the animation's last picture), in its pixels.
    std::vector<PictureText> texts{};
  };

  static constexpr double kPad = 14;          // points beside the cards
  static constexpr double kMinRowWidth = 40;  // points
  static constexpr double kBeyond = 200;      // points built past the layer's height
  static constexpr double kDemoLife = 45;     // seconds a sample stays
  static constexpr double kRetry = 0.6;
  static constexpr double kCardAge = 20;
  static constexpr int kCardLimit = 160;
  static constexpr int kMotionLimit = 40;
  static constexpr int kNameLimit = 400;
  static constexpr int kFrameLimit = 12;

  explicit ChatLayerDrawing(ChatLayerSources sources);

  std::optional<Picture> render(const Layer&, const ChatBox& box, bool placeholders,
                                const std::optional<std::vector<TakeFormat::Chat>>& recorded, const RectF& rect,
                                double scale, double time) override;
  std::optional<QString> settledKey() const override { return settled; }

  // entries: none for the live chat; look: none for the box's own look.
  std::optional<Picture> render(const ChatBox& box, bool placeholders, const std::optional<QList<ChatLayerEntry>>& entries,
                                const std::optional<ChatLookItem>& look, const RectF& rect, double scale, double now);

  static bool visibleEntry(const ChatLayerEntry& entry, const ChatBox& box, double life, double exit, double now);
  // Only the cards used less than 20 seconds before `now`.
  static QHash<QString, Card> pruneCards(const QHash<QString, Card>& cards, double now);
  static QString motionKey(const ChatBox& box, const ChatLookItem& look);

  // Caches, open to tests.
  QHash<QString, Card> cards;
  QHash<QString, ChatMotion> motions;
  QHash<QString, Picture> frames;
  struct LiveFrame {
    double t = 0;
    QString key;
    Picture image;
  };
  std::optional<LiveFrame> liveFrame;
  struct EffectsFrame {
    double t = 0;
    Picture image;
  };
  std::optional<EffectsFrame> effectsFrame;
  QHash<QString, QString> kinds;
  QHash<QString, QString> platforms;
  std::optional<QString> settled;
  int64_t rowsDrawn = 0;  // calls of the looks' row()

 private:
  std::optional<Card> cardFor(const ChatMessage& message, const QString& motion, double width,
                              const ChatLookStyle& s, double scale, const ChatLookItem& look, double now);
  // The picture of an animated card at `age`; its still image once the animation ended.
  std::optional<Picture> animatedCard(const QString& key, const ChatLookItem& look, double age, double scale);
  std::optional<Picture> framePicture(const ChatLookItem& look, const ChatLookStyle& s, const QString& settleKey,
                                      double width, double height, double scale, double now, bool live);

  ChatLayerSources sources_;
  // The motion key of the last box, so an unchanged box is not hashed again.
  std::optional<std::pair<ChatBox, QString>> lastBox_;
  QString lastLookID_, lastScriptKey_;
  // The library's item for the last look id, while the library is unchanged.
  struct KnownLook {
    QString id;
    int64_t revision = -1;
    std::optional<ChatLookItem> item;
  };
  KnownLook known_;
};

// A recorded chat line as the layer draws it, entering at its recorded time.
ChatLayerEntry chatLayerEntry(const TakeFormat::Chat& line);

// The kind name a look sees for a message's kind.
QString chatEventKind(const ChatMessage::Kind& kind);

}  // namespace pellavo
