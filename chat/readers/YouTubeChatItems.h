#pragma once
// YouTube live-chat items turned into chat messages, deletions and bans.
// Pure apart from the clock and the string table.

#include "platforms/chatmessage/ChatMessage.h"
#include "support/Result.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <optional>

namespace pellavo::youtube {

struct Batch {
  QList<ChatMessage> messages;
  QStringList deleted;  // YouTube message ids
  QStringList banned;   // channel ids
  bool operator==(const Batch&) const = default;
};

Batch parseItems(const QList<QJsonObject>& items, const QDateTime& now = QDateTime::currentDateTimeUtc());
std::optional<ChatMessage> parseItem(const QJsonObject& item, const QDateTime& now = QDateTime::currentDateTimeUtc());
// A money support when prefix + ".amountMicros" is above 0.
std::optional<ChatMessage::Support> moneySupport(const QJsonObject& item, const QString& prefix);
// ISO 8601 with or without fractional seconds.
std::optional<QDateTime> youtubeDate(const QString& text);
// A 403 whose message speaks of the quota.
bool isQuotaError(const Failure& failure);

}  // namespace pellavo::youtube
