/*
 * Keeps the shared chat list, the highlighted message and a status text per platform, and signals
 * when one of them changes. post() and remove() update this state first and then pass the event on
 * to the optional neighbour callbacks.
 */
#include "studio/sidepanel/ChatHub.h"

#include "support/Localized.h"

#include <QCoreApplication>

namespace pellavo {

// Parented to the application object, so the first call must come after that object exists.
ChatHub& ChatHub::shared() {
  static ChatHub* hub = new ChatHub(QCoreApplication::instance());
  return *hub;
}

ChatHub::ChatHub(QObject* parent) : QObject(parent) {}

void ChatHub::post(const ChatMessage& message, bool live) {
  // remove() and trimming leave ids in seen_, so a message dropped from the list is ignored if
  // posted again.
  if (seen_.contains(message.id)) return;
  seen_.insert(message.id);
  messages_.append(message);
  if (messages_.size() > kMostMessages) messages_.remove(0, messages_.size() - kKeptMessages);
  emit messagesChanged();
  if (neighbours_.posted) neighbours_.posted(message, live);
}

void ChatHub::remove(const QString& id) {
  const qsizetype removed = messages_.removeIf([&id](const ChatMessage& m) { return m.id == id; });
  if (removed > 0) emit messagesChanged();
  // Checked apart from the list, as trimming may already have dropped the message.
  if (highlighted_ && highlighted_->id == id) setHighlighted(std::nullopt);
  if (neighbours_.removed) neighbours_.removed(id);
}

void ChatHub::replace(const ChatMessage& message) {
  for (ChatMessage& m : messages_) {
    if (m.id != message.id) continue;
    if (m == message) return;
    m = message;
    emit messagesChanged();
    return;
  }
}

void ChatHub::setHighlighted(const std::optional<ChatMessage>& message) {
  if (highlighted_ == message) return;
  highlighted_ = message;
  emit highlightedChanged();
}

void ChatHub::setStatus(const QMap<QString, QString>& status) {
  if (status_ == status) return;
  status_ = status;
  emit statusChanged();
}

QStringList ChatHub::connectionProblems() const {
  QStringList out;
  const QString connected = localized("Bağlı");
  for (const char* platform : {"youtube", "twitch", "kick", "x"}) {
    const QString id = QString::fromLatin1(platform);
    const auto it = status_.find(id);
    if (it == status_.end()) continue;
    // Compares display text: a status starting with the localized word for connected, or ending in
    // an ellipsis, is no problem.
    if (it->startsWith(connected) || it->endsWith(QStringLiteral("…"))) continue;
    out << platformDisplayName(id) + QStringLiteral(": ") + *it;
  }
  return out;
}

}  // namespace pellavo
