#pragma once
// The merged live chat as the stage reads it: the messages of every platform
// (oldest first), the one message on air and a status text per platform.
// This is the list core; the platform readers, the report count, alerts,
// moments, the on-air feed and interactions reach it through `Neighbours`.
// Main thread only.

#include "studio/sidepanel/ChatMessage.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

namespace pellavo {

class ChatHub : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMostMessages = 600;  // more than this after a post…
  static constexpr int kKeptMessages = 500;  // …trims the list to the newest this many

  // What a post hands on besides the list; each is optional.
  struct Neighbours {
    std::function<void(const ChatMessage&, bool live)> posted;
    std::function<void(const QString& id)> removed;
  };

  static ChatHub& shared();
  explicit ChatHub(QObject* parent = nullptr);

  void setNeighbours(Neighbours neighbours) { neighbours_ = std::move(neighbours); }

  const QList<ChatMessage>& messages() const { return messages_; }
  const std::optional<ChatMessage>& highlighted() const { return highlighted_; }
  // Platform id → connection status text.
  const QMap<QString, QString>& status() const { return status_; }

  // Takes one message; an id seen before is dropped, also after its removal.
  void post(const ChatMessage& message, bool live);
  void remove(const QString& id);
  void setHighlighted(const std::optional<ChatMessage>& message);
  void setStatus(const QMap<QString, QString>& status);
  // Changes one message in place (a moderator flag, for example); an unknown id does nothing.
  void replace(const ChatMessage& message);

  // One line per platform, YouTube, Twitch, Kick and X in that order, whose
  // status is neither connected ("Bağlı…") nor in progress ("…").
  QStringList connectionProblems() const;

 signals:
  void messagesChanged();
  void highlightedChanged();
  void statusChanged();

 private:
  QList<ChatMessage> messages_;
  std::optional<ChatMessage> highlighted_;
  QMap<QString, QString> status_;
  QSet<QString> seen_;
  Neighbours neighbours_;
};

}  // namespace pellavo
