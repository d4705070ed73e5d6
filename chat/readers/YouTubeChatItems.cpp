/*
 * Maps raw live-chat items to ChatMessage values and collects deletion and ban ids beside them.
 * parseItems runs each item through parseItem, which fills the common fields first and then
 * chooses kind, text and support by the snippet's type. moneySupport and membership build the
 * support part. No state is kept between items, so a caller may pass them in batches of any size.
 */
#include "chat/readers/YouTubeChatItems.h"

#include "chat/readers/ChatImageUrl.h"
#include "platforms/webapi/PlatformRequest.h"
#include "net/api/Api.h"
#include "net/api/JsonPath.h"
#include "support/Localized.h"

namespace pellavo::youtube {

namespace {

std::optional<QString> text(const QJsonObject& item, const QString& path) { return jsonText(QJsonValue(item), path); }
bool flag(const QJsonObject& item, const QString& path) { return jsonBool(QJsonValue(item), path).value_or(false); }

// The amount counts memberships, so a gift of five gives 5, and no currency is set.
ChatMessage::Support membership(double amount) {
  return ChatMessage::Support{ChatMessage::Support::Unit::membership, amount, std::nullopt, 1};
}

}  // namespace

std::optional<QDateTime> youtubeDate(const QString& value) {
  QDateTime t = QDateTime::fromString(value, Qt::ISODateWithMs);
  if (!t.isValid()) t = QDateTime::fromString(value, Qt::ISODate);
  // An internet date-time always names its offset; a bare local time is not one.
  if (!t.isValid() || t.timeSpec() == Qt::LocalTime) return std::nullopt;
  // Times are kept in UTC: 15:00:05.5+03:00 becomes 12:00:05.5.
  return t.toUTC();
}

std::optional<ChatMessage::Support> moneySupport(const QJsonObject& item, const QString& prefix) {
  const auto micros = jsonValue(QJsonValue(item), prefix + QStringLiteral(".amountMicros"));
  double amount = 0;
  // The amount is accepted as text or as a number; a missing or unreadable one stays 0 and gives
  // no support.
  if (micros && micros->isString()) {
    bool ok = false;
    amount = micros->toString().toDouble(&ok);
    if (!ok) amount = 0;
  } else if (micros && micros->isDouble()) {
    amount = micros->toDouble();
  }
  // Written as a negation so that NaN is turned away too; amount <= 0 would let it through.
  if (!(amount > 0)) return std::nullopt;
  // Micros are millionths of the currency unit: "5000000" gives 5. A missing currency leaves that
  // field empty but keeps the support.
  return ChatMessage::Support{ChatMessage::Support::Unit::money, amount / 1'000'000.0,
                              text(item, prefix + QStringLiteral(".currency")), 1};
}

std::optional<ChatMessage> parseItem(const QJsonObject& item, const QDateTime& now) {
  const auto id = text(item, QStringLiteral("id"));
  const auto type = text(item, QStringLiteral("snippet.type"));
  if (!id || !type) return std::nullopt;
  ChatMessage m;
  // Message ids carry the yt- prefix, while Batch::deleted holds YouTube's bare ids, so whoever
  // matches the two has to account for the prefix.
  m.id = QStringLiteral("yt-") + *id;
  m.platform = Platform::youtube;
  m.author = text(item, QStringLiteral("authorDetails.displayName")).value_or(QStringLiteral("?"));
  if (const auto avatar = text(item, QStringLiteral("authorDetails.profileImageUrl")))
    m.avatar = safeChatImageUrl(QUrl(*avatar, QUrl::StrictMode));
  const QString display = text(item, QStringLiteral("snippet.displayMessage")).value_or(QString());
  const auto published = text(item, QStringLiteral("snippet.publishedAt"));
  // A missing or unreadable date falls back to the caller's now, so each message has a time.
  m.time = (published ? youtubeDate(*published) : std::nullopt).value_or(now);
  m.owner = flag(item, QStringLiteral("authorDetails.isChatOwner"));
  m.sender = text(item, QStringLiteral("authorDetails.channelId"));
  m.mod = flag(item, QStringLiteral("authorDetails.isChatModerator"));

  if (*type == QLatin1String("textMessageEvent")) {
    m.text = display;
    m.kind = ChatMessage::Message{};
  } else if (*type == QLatin1String("superChatEvent")) {
    m.text = text(item, QStringLiteral("snippet.superChatDetails.userComment")).value_or(QString());
    m.kind = ChatMessage::SuperChat{
        text(item, QStringLiteral("snippet.superChatDetails.amountDisplayString")).value_or(QString())};
    m.support = moneySupport(item, QStringLiteral("snippet.superChatDetails"));
  } else if (*type == QLatin1String("superStickerEvent")) {
    m.text = localized("Süper Çıkartma");
    m.kind = ChatMessage::SuperChat{
        text(item, QStringLiteral("snippet.superStickerDetails.amountDisplayString")).value_or(QString())};
    m.support = moneySupport(item, QStringLiteral("snippet.superStickerDetails"));
  } else if (*type == QLatin1String("newSponsorEvent")) {
    m.text = display;
    m.kind = ChatMessage::Member{localized("Yeni üye")};
    m.support = membership(1);
  } else if (*type == QLatin1String("memberMilestoneChatEvent")) {
    m.text = text(item, QStringLiteral("snippet.memberMilestoneChatDetails.userComment")).value_or(QString());
    // Without a readable month the label drops the number: 6 gives "Üyelik · 6. ay", none gives
    // "Üyelik".
    const auto month = jsonInt(jsonValue(QJsonValue(item), QStringLiteral("snippet.memberMilestoneChatDetails.memberMonth")));
    m.kind = ChatMessage::Member{month ? localized("Üyelik · %lld. ay", *month) : localized("Üyelik")};
    m.support = membership(1);
  } else if (*type == QLatin1String("membershipGiftingEvent")) {
    // A gift without a readable count is taken as one membership, for both the label and the
    // support.
    const int64_t count =
        jsonInt(jsonValue(QJsonValue(item), QStringLiteral("snippet.membershipGiftingDetails.giftMembershipsCount")))
            .value_or(1);
    m.text.clear();
    m.kind = ChatMessage::Gift{localized("%lld üyelik hediye etti", count)};
    m.support = membership(double(count));
  } else {
    // Types not listed above, deletions and bans among them, give no message; parseItems reads
    // those two separately.
    return std::nullopt;
  }
  return m;
}

Batch parseItems(const QList<QJsonObject>& items, const QDateTime& now) {
  Batch batch;
  for (const QJsonObject& item : items) {
    // The three checks are independent. An item without id or type gives no message yet can still
    // name a deleted message or a banned channel.
    if (auto m = parseItem(item, now)) batch.messages << *m;
    if (const auto id = text(item, QStringLiteral("snippet.messageDeletedDetails.deletedMessageId"))) batch.deleted << *id;
    if (const auto channel = text(item, QStringLiteral("snippet.userBannedDetails.bannedUserDetails.channelId")))
      batch.banned << *channel;
  }
  return batch;
}

// All three conditions must hold: a failure that came from the API, status 403, and "quota" in its
// message in any letter case. Other 403 replies and a 429 are ordinary failures.
bool isQuotaError(const Failure& failure) {
  const auto api = API::Failure::from(failure);
  return api && api->status == 403 && api->message.contains(QLatin1String("quota"), Qt::CaseInsensitive);
}

}  // namespace pellavo::youtube
