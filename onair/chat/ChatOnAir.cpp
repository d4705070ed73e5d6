#include "onair/chat/ChatOnAir.h"

#include "chat/hub/ChatDemo.h"
#include "chat/hub/ChatFeed.h"
#include "chat/hub/ChatHub.h"
#include "chat/overlay/LiveOverlay.h"
#include "kits/overlays/alerts/AlertLibrary.h"
#include "kits/overlays/chatlooks/ChatLibrary.h"
#include "platforms/account/Platform.h"
#include "output/takes/Take.h"
#include "engine/compositor/ProgramPass.h"
#include "engine/renderer/RendererServices.h"

#include <QUrl>

#include <memory>
#include <mutex>

namespace pellavo {

ChatLayerSources chatFeedSources(ChatFeed& feed, const ChatLibrary& looks) {
  // Shared by every renderer's chat layers, each on its own thread.
  struct Copy {
    std::mutex lock;
    int64_t version = -1;
    QList<ChatLayerEntry> entries;
  };
  auto copy = std::make_shared<Copy>();
  ChatLayerSources sources;
  sources.live = [&feed, copy] {
    const int64_t version = feed.version();
    {
      std::lock_guard guard(copy->lock);
      if (version == copy->version) return copy->entries;
    }
    const ChatFeed::Snapshot snapshot = feed.snapshot();
    QList<ChatLayerEntry> entries;
    entries.reserve(snapshot.entries.size());
    for (const auto& e : snapshot.entries) entries.push_back({e.msg, e.at, e.demo});
    std::lock_guard guard(copy->lock);
    copy->version = snapshot.version;
    copy->entries = entries;
    return entries;
  };
  sources.placeholders = [](const ChatBox& box) { return ChatDemo::placeholders(box); };
  sources.looks = &looks;
  return sources;
}

TakeFormat::Show showOfMessage(const QString& op, const std::optional<ChatMessage>& message) {
  TakeFormat::Show show;
  show.op = op;
  if (!message) return show;
  show.platform = toString(message->platform);
  show.author = message->author;
  show.text = message->text;
  std::visit(
      [&](const auto& kind) {
        using K = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<K, ChatMessage::Message>) show.kind = QStringLiteral("chat");
        else if constexpr (std::is_same_v<K, ChatMessage::Follow>) show.kind = QStringLiteral("follow");
        else {
          if constexpr (std::is_same_v<K, ChatMessage::SuperChat>) show.kind = QStringLiteral("superChat");
          else if constexpr (std::is_same_v<K, ChatMessage::Member>) show.kind = QStringLiteral("member");
          else if constexpr (std::is_same_v<K, ChatMessage::Subscription>) show.kind = QStringLiteral("subscription");
          else if constexpr (std::is_same_v<K, ChatMessage::Gift>) show.kind = QStringLiteral("gift");
          else show.kind = QStringLiteral("tip");
          show.detail = kind.text;
        }
      },
      message->kind);
  return show;
}

std::function<void()> recordOverlayInto(LiveOverlay& overlay, const std::shared_ptr<Take>& take) {
  overlay.setOnRecord(
      [weak = std::weak_ptr<Take>(take)](const QString& kind, const std::optional<ChatMessage>& message, double time) {
        if (auto t = weak.lock()) t->recordShow(showOfMessage(kind, message), time);
      });
  return [&overlay] { overlay.setOnRecord(nullptr); };
}

ChatLayerEditor* makeChatLayerEditor(ChatLayerEditor::Binding binding, ChatDemo& demo, const ChatLibrary& looks,
                                     Switcher* sw, QWidget* parent, std::function<void()> openStore) {
  ChatLayerEditor::Services hooks;
  hooks.openStore = std::move(openStore);
  hooks.demoStart = [&demo] { demo.start(); };
  hooks.demoStop = [&demo] { demo.stop(); };
  hooks.sendTestMessage = [&demo] { demo.postSample(true); };
  return new ChatLayerEditor(std::move(binding), std::move(hooks), looks, sw, parent);
}

void installChatLayers(RendererServices& services, ChatFeed& feed, const ChatLibrary& looks) {
  services.makeChat = [sources = chatFeedSources(feed, looks)] { return std::make_unique<ChatLayerDrawing>(sources); };
}

TakeFeeds::ChatState chatTakeState(const ChatFeed& feed) {
  const ChatFeed::Snapshot snapshot = feed.snapshot();
  TakeFeeds::ChatState state;
  state.version = snapshot.version;
  state.entries.reserve(size_t(snapshot.entries.size()));
  for (const ChatFeed::Entry& e : snapshot.entries) {
    const TakeFormat::Show show = showOfMessage(QStringLiteral("chat"), e.msg);
    TakeFormat::Chat c;
    c.id = e.msg.id;
    c.platform = show.platform.value_or(QString());
    c.author = e.msg.author;
    c.text = e.msg.text;
    c.kind = show.kind.value_or(QStringLiteral("chat"));
    c.detail = show.detail;
    c.color = e.msg.color;
    if (e.msg.avatar) c.avatar = e.msg.avatar->toString();
    if (e.msg.owner) c.owner = true;
    if (e.msg.mod) c.mod = true;
    c.handle = e.msg.handle;
    c.at = e.at;
    if (e.demo) c.demo = true;
    state.entries.push_back(std::move(c));
  }
  return state;
}

void installChatOnAir(ChatHub& hub, LiveOverlay& overlay) {
  // Whatever puts a message on air or takes it down (the stage's on-air
  // button, a deletion) goes through the hub's highlighted message.
  QObject::connect(&hub, &ChatHub::highlightedChanged, &hub,
                   [&hub, &overlay] { overlay.pushChat(hub.highlighted()); });
}

ProgramPass::Layer liveOverlayLayer(LiveOverlay& overlay) {
  return [&overlay](const Picture& picture, double time, int width, int height) {
    return overlay.composite(picture, width, height, time);
  };
}

}  // namespace pellavo
