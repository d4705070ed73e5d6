/*
 * Keeps the stage's chat list, the highlighted message and the status texts, and signals their
 * changes. Most setters compare first and stay silent when nothing differs. The highlighted
 * message is a copy, so it outlives its line being trimmed from the list.
 */
#include "studio/sidepanel/StageChat.h"

#include "support/Localized.h"

namespace pellavo {

StageChat::StageChat(QObject* parent) : QObject(parent) {}

void StageChat::post(const StageChatLine& message, bool) {
  // The id is recorded even if the line is later trimmed or removed, which is why a repeat stays
  // out.
  if (!seen_.insert(message.id)) return;
  messages_.append(message);
  // The 601st message drops the oldest 101 and leaves 500, so trimming happens once in about a
  // hundred posts.
  if (messages_.size() > kMostMessages) messages_.remove(0, messages_.size() - kKeptMessages);
  emit messagesChanged();
}

void StageChat::remove(const QString& id) {
  const qsizetype removed = messages_.removeIf([&id](const StageChatLine& m) { return m.id == id; });
  if (removed > 0) emit messagesChanged();
  // Checked apart from the list, as the highlighted message may already have been trimmed from it.
  if (highlighted_ && highlighted_->id == id) setHighlighted(std::nullopt);
}

void StageChat::setMessages(const QList<StageChatLine>& messages) {
  if (messages_ == messages) return;
  messages_ = messages;
  emit messagesChanged();
}

void StageChat::replace(const StageChatLine& message) {
  for (StageChatLine& m : messages_) {
    if (m.id != message.id) continue;
    if (m == message) return;
    m = message;
    emit messagesChanged();
    return;
  }
}

void StageChat::setHighlighted(const std::optional<StageChatLine>& message) {
  if (highlighted_ == message) return;
  highlighted_ = message;
  emit highlightedChanged();
}

void StageChat::setStatus(const QMap<QString, QString>& status) {
  if (status_ == status) return;
  status_ = status;
  emit statusChanged();
}

QStringList StageChat::connectionProblems() const {
  QStringList out;
  const QString connected = localized("Bağlı");
  for (const char* platform : {"youtube", "twitch", "kick", "x"}) {
    const QString id = QString::fromLatin1(platform);
    const auto it = status_.find(id);
    if (it == status_.end()) continue;
    // The prefix test lets text follow the word for connected.
    if (it->startsWith(connected) || it->endsWith(QStringLiteral("…"))) continue;
    out << platformDisplayName(id) + QStringLiteral(": ") + *it;
  }
  return out;
}

}  // namespace pellavo
