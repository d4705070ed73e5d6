/*
 * Copies the hub's chat state into the plain lines and strings the stage can show. After each
 * change signal a lambda rereads that part of the hub in full and hands over a fresh copy, so
 * nothing is patched in place. The stage's choice travels back as an id that the hub resolves to
 * its own message.
 */
#include "chat/hub/StageChatBridge.h"

#include "chat/hub/ChatHub.h"
#include "studio/sidepanel/StageChat.h"

namespace pellavo {

StageChatLine stageChatLine(const ChatMessage& m) {
  using K = StageChatLine::Kind;
  // One overload per message kind, so std::visit will not compile if a kind is left without one.
  // Plain messages and follows carry no extra text.
  struct Kinds {
    std::pair<K, QString> operator()(const ChatMessage::Message&) const { return {K::message, {}}; }
    std::pair<K, QString> operator()(const ChatMessage::Follow&) const { return {K::follow, {}}; }
    std::pair<K, QString> operator()(const ChatMessage::SuperChat& k) const { return {K::superChat, k.text}; }
    std::pair<K, QString> operator()(const ChatMessage::Member& k) const { return {K::member, k.text}; }
    std::pair<K, QString> operator()(const ChatMessage::Subscription& k) const { return {K::subscription, k.text}; }
    std::pair<K, QString> operator()(const ChatMessage::Gift& k) const { return {K::gift, k.text}; }
    std::pair<K, QString> operator()(const ChatMessage::Tip& k) const { return {K::tip, k.text}; }
  };
  StageChatLine line;
  line.id = m.id;
  line.platform = toString(m.platform);
  line.author = m.author;
  line.text = m.text;
  line.color = m.color;
  std::tie(line.kind, line.kindText) = std::visit(Kinds{}, m.kind);
  line.time = m.time;
  line.owner = m.owner;
  line.mod = m.mod;
  return line;
}

void connectStageChat(ChatHub& hub, StageChat& stage) {
  auto messages = [&hub, &stage] {
    QList<StageChatLine> lines;
    lines.reserve(hub.messages().size());
    for (const ChatMessage& m : hub.messages()) lines << stageChatLine(m);
    stage.setMessages(lines);
  };
  auto highlighted = [&hub, &stage] {
    const auto& on = hub.highlighted();
    stage.setHighlighted(on ? std::optional<StageChatLine>(stageChatLine(*on)) : std::nullopt);
  };
  auto status = [&hub, &stage] {
    QMap<QString, QString> texts;
    for (auto it = hub.status().cbegin(); it != hub.status().cend(); ++it) texts.insert(toString(it.key()), *it);
    stage.setStatus(texts);
  };
  QObject::connect(&hub, &ChatHub::messagesChanged, &stage, messages);
  QObject::connect(&hub, &ChatHub::highlightedChanged, &stage, highlighted);
  QObject::connect(&hub, &ChatHub::statusChanged, &stage, status);
  // The stage's on-air button chooses among the hub's messages.
  QObject::connect(&stage, &StageChat::highlightedChanged, &hub, [&hub, &stage] {
    const auto& on = stage.highlighted();
    // The stage holds only display lines, so the id leads back to the full message. An empty
    // choice clears the hub's.
    hub.setHighlighted(on ? hub.message(on->id) : std::nullopt);
  });
  // Signals report only later changes, so the state the hub already has is copied once here.
  messages();
  highlighted();
  status();
}

}  // namespace pellavo
