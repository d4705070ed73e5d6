#pragma once
// The merged live chat as the stage reads it: the messages of every platform
// (oldest first), the one message on air and a status text per platform.
// The studio cannot see the chat hub, so the hub fills this list (whole, with
// setMessages) and follows the on-air choice made here; posts straight to it
// serve previews and tests. Main thread only.

#include "studio/sidepanel/StageChatLine.h"
#include "support/RecentIds.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>

#include <optional>

namespace pellavo {

class StageChat : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMostMessages = 600;  // more than this after a post…
  static constexpr int kKeptMessages = 500;  // …trims the list to the newest this many
  static constexpr int kSeenWindow = 20000;  // how many recent ids a repeat is checked against

  // The studio's is one of its models.
  explicit StageChat(QObject* parent = nullptr);

  const QList<StageChatLine>& messages() const { return messages_; }
  const std::optional<StageChatLine>& highlighted() const { return highlighted_; }
  // Platform id → connection status text.
  const QMap<QString, QString>& status() const { return status_; }

  // Takes one message; an id seen before is dropped, also after its removal.
  void post(const StageChatLine& message, bool live);
  void remove(const QString& id);
  void setHighlighted(const std::optional<StageChatLine>& message);
  void setStatus(const QMap<QString, QString>& status);
  // Replaces the whole list (the hub's mirror); emits only on a real change.
  void setMessages(const QList<StageChatLine>& messages);
  // Changes one message in place (a moderator flag, for example); an unknown id does nothing.
  void replace(const StageChatLine& message);

  // One line per platform, YouTube, Twitch, Kick and X in that order, whose
  // status is neither connected ("Bağlı…") nor in progress ("…").
  QStringList connectionProblems() const;

 signals:
  void messagesChanged();
  void highlightedChanged();
  void statusChanged();

 private:
  QList<StageChatLine> messages_;
  std::optional<StageChatLine> highlighted_;
  QMap<QString, QString> status_;
  RecentIds seen_{kSeenWindow};
};

}  // namespace pellavo
