#pragma once
// The saved live chat of a YouTube broadcast lying next to a recording (the
// video's name + ".live_chat.json", one JSON object per line), read into a
// flat list of timed messages. Keeps no state; any thread.

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace pellavo::ChatReplay {

struct Message {
  double t = 0;  // seconds from the start of the video
  QString author;
  QString text;
  QString kind;    // "chat", "superChat", "member", "gift"
  QString detail;  // amount, membership or gift line; empty for plain messages
  bool operator==(const Message&) const = default;
};

// The chat file of a media file: its own name + ".live_chat.json", else the
// only such file in its folder; none otherwise.
std::optional<QString> chatFile(const QString& mediaPath);

// Never fails: what cannot be read gives fewer messages or none.
QList<Message> load(const QString& chatPath);
// The same from the file's bytes.
QList<Message> parse(const QByteArray& data);

QString plainText(const QJsonValue& value);
QString runsText(const QJsonValue& value);
QString runText(const QJsonValue& run);
bool containsASCII(const QString& text);

}  // namespace pellavo::ChatReplay
