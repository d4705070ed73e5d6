#pragma once
// Puts the chat on air: chat layers read the chat feed (and the sample chat
// where they have nothing), the hub's live events queue on-air alerts, its
// featured message becomes the on-air chat card, which the program pass
// draws through liveOverlayLayer (the engine's wiring hands it over). The
// drawing that reads them (ChatLayerDrawing as the renderers' makeChat) is
// the studio's wiring's to install. Main thread, at start-up, before the
// engine and any renderer are made.

#include "chat/editor/ChatLayerEditor.h"
#include "chat/overlay/ChatLayerDrawing.h"
#include "engine/compositor/ProgramPass.h"
#include "output/takes/Take.h"
#include "output/takes/TakeFormat.h"

#include <functional>
#include <memory>
#include <optional>

namespace pellavo {

class ChatFeed;
class ChatDemo;
class ChatHub;
class ChatLibrary;
class LiveOverlay;
struct RendererServices;
class Switcher;
class Take;
struct ChatMessage;

// Chat layer sources over the feed: its entries, copied again only when the
// feed's version changed, the sample chat's stand-ins and the looks of `looks`.
ChatLayerSources chatFeedSources(ChatFeed& feed, const ChatLibrary& looks);

// The hub's highlighted message on air as the overlay's chat card.
void installChatOnAir(ChatHub& hub, LiveOverlay& overlay);
// The program pass's layer that draws `overlay`'s cards over the picture.
ProgramPass::Layer liveOverlayLayer(LiveOverlay& overlay);
// The renderers' chat layers, drawn over the feed in the looks of `looks`.
void installChatLayers(RendererServices& services, ChatFeed& feed, const ChatLibrary& looks);

// The feed as a take logs it: every entry in feed order, with the time its
// card enters the picture, under the feed's version.
TakeFeeds::ChatState chatTakeState(const ChatFeed& feed);

// An on-air card or alert as a take's show line: the platform, author and
// text, and the kind ("chat" for a plain message, else the event's kind)
// with the event's text as its detail. Without a message only `op`.
TakeFormat::Show showOfMessage(const QString& op, const std::optional<ChatMessage>& message);

// The live overlay's card and alert changes go into `take`'s log until the
// returned detach runs.
std::function<void()> recordOverlayInto(LiveOverlay& overlay, const std::shared_ptr<Take>& take);

// The chat layer's settings panel with the sample chat `demo` behind it:
// samples flow while it is shown, and its test button sends the next sample.
ChatLayerEditor* makeChatLayerEditor(ChatLayerEditor::Binding binding, ChatDemo& demo, const ChatLibrary& looks,
                                     Switcher* sw, QWidget* parent = nullptr, std::function<void()> openStore = {});

}  // namespace pellavo
