/*
 * Turns one publication of the chat socket into a list of outputs without keeping state between
 * calls. translate takes the short event name and the payload, then picks a branch by that name;
 * the helpers read single fields and give none when one is missing. Ids and sender numbers are
 * built in the same form for messages and removals, so that a removal can be matched to the lines
 * it concerns. A name without a branch, or an event lacking a field it needs, gives an empty list.
 */
#include "chat/readers/KickChatEvents.h"

#include "platforms/webapi/PlatformRequest.h"
#include "net/api/JsonPath.h"
#include "support/Localized.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

namespace pellavo::kick {

namespace {

std::optional<QString> text(const QJsonObject& payload, const QString& path) {
  return jsonText(QJsonValue(payload), path);
}

std::optional<int64_t> integer(const QJsonObject& payload, const QString& path) {
  return jsonInt(jsonValue(QJsonValue(payload), path));
}

// The payload may be an object or a string that itself holds JSON. Anything else becomes an empty
// object, so later lookups miss instead of needing a check of their own.
QJsonObject payloadOf(const QJsonObject& publication) {
  const QJsonValue data = publication.value(QLatin1String("data"));
  if (data.isString()) {
    const QJsonDocument doc = QJsonDocument::fromJson(data.toString().toUtf8());
    return doc.isObject() ? doc.object() : QJsonObject();
  }
  return data.isObject() ? data.toObject() : QJsonObject();
}

// Takes a string id as it is and writes an integer id in decimal. With neither, the id is random,
// so translating the same publication twice gives two different ids.
QString eventID(const QJsonObject& payload) {
  const QJsonValue id = payload.value(QLatin1String("id"));
  if (id.isString()) return id.toString();
  if (const auto n = jsonInt(id)) return QString::number(*n);
  return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// The shortest decimal that reads back to the same double.
QString timeText(const QDateTime& now) {
  // Milliseconds survive as the fraction: 1700000000123 ms becomes 1700000000.123 s.
  return QString::number(double(now.toMSecsSinceEpoch()) / 1000.0, 'g', QLocale::FloatingPointShortest);
}

ChatMessage base(const QDateTime& now) {
  ChatMessage m;
  m.platform = Platform::kick;
  m.time = now;
  return m;
}

std::optional<QString> decimalSender(const QJsonObject& payload) {
  if (const auto id = integer(payload, QStringLiteral("sender.id"))) return QString::number(*id);
  return std::nullopt;
}

// Only the user name and a string content are required; empty content still makes a line. Colour,
// sender number and badges may be missing.
std::optional<ChatMessage> chatLine(const QJsonObject& p, const QString& id, const QString& slug,
                                    const QDateTime& now) {
  const auto author = text(p, QStringLiteral("sender.username"));
  const QJsonValue content = p.value(QLatin1String("content"));
  if (!author || !content.isString()) return std::nullopt;
  ChatMessage m = base(now);
  m.id = QStringLiteral("kick-") + id;
  m.author = *author;
  m.text = stripEmotes(content.toString());
  m.color = text(p, QStringLiteral("sender.identity.color"));
  // Only the author is lower-cased, so "Ada" matches the slug "ada"; the slug has to arrive in
  // lower case.
  m.owner = author->toLower() == slug;
  m.sender = decimalSender(p);
  const auto badges = jsonValue(QJsonValue(p), QStringLiteral("sender.identity.badges"));
  if (badges && badges->isArray()) {
    for (const QJsonValue& b : badges->toArray())
      if (b.isObject() && b.toObject().value(QLatin1String("type")) == QLatin1String("moderator")) m.mod = true;
  }
  return m;
}

}  // namespace

// Copies the text between tokens and replaces each token: "[emote:12:wave] hi" becomes "wave hi".
QString stripEmotes(const QString& text) {
  static const QString open = QStringLiteral("[emote:");
  if (!text.contains(open)) return text;
  QString out;
  qsizetype at = 0;
  while (true) {
    const qsizetype start = text.indexOf(open, at);
    if (start < 0) {
      out += text.mid(at);
      return out;
    }
    out += text.mid(at, start - at);
    const qsizetype inner = start + open.size();
    const qsizetype close = text.indexOf(QLatin1Char(']'), inner);
    // A token without its closing bracket is no token: the rest is kept exactly as written,
    // "[emote:" included.
    if (close < 0) {
      out += text.mid(start);
      return out;
    }
    // Empty parts are dropped, so "[emote:12:]" yields "12" and "[emote:]" yields nothing.
    const QStringList parts = text.mid(inner, close - inner).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (!parts.isEmpty()) out += parts.last();
    at = close + 1;
  }
}

QList<Output> translate(const QJsonObject& publication, const QString& slug, const QDateTime& now) {
  const QJsonValue event = publication.value(QLatin1String("event"));
  if (!event.isString()) return {};
  // Keeps what follows the last backslash, so "A\B\ChatMessageEvent" is handled as
  // "ChatMessageEvent". A name made only of backslashes is used whole.
  const QStringList pieces = event.toString().split(QLatin1Char('\\'), Qt::SkipEmptyParts);
  const QString name = pieces.isEmpty() ? event.toString() : pieces.last();
  const QJsonObject p = payloadOf(publication);
  const QString id = eventID(p);

  if (name == QLatin1String("ChatMessageEvent")) {
    if (auto m = chatLine(p, id, slug, now)) return {*m};
    return {};
  }
  if (name == QLatin1String("MessageDeletedEvent")) {
    // The prefix must stay the same as in chatLine, or the removal would not match the message's
    // id.
    if (const auto mid = text(p, QStringLiteral("message.id")))
      return {Removed{Removed::Kind::message, QStringLiteral("kick-") + *mid}};
    return {};
  }
  if (name == QLatin1String("UserBannedEvent")) {
    // Written in decimal like ChatMessage::sender, which is what a ban can be compared with.
    if (const auto user = integer(p, QStringLiteral("user.id")))
      return {Removed{Removed::Kind::user, QString::number(*user)}};
    return {};
  }
  if (name == QLatin1String("ChatroomClearEvent")) return {Removed{Removed::Kind::cleared, {}}};
  if (name == QLatin1String("SubscriptionEvent")) {
    ChatMessage m = base(now);
    m.author = text(p, QStringLiteral("username")).value_or(QStringLiteral("?"));
    // Built from author and time rather than the payload's id, so two subscriptions of one user
    // differ as long as their times do.
    m.id = QStringLiteral("kick-sub-") + m.author + QLatin1Char('-') + timeText(now);
    const auto months = integer(p, QStringLiteral("months"));
    // The month text appears from the second month on; a missing count or 1 leaves it empty.
    m.kind = ChatMessage::Subscription{months && *months >= 2 ? localized("%lld. ay", *months) : QString()};
    m.support = ChatMessage::Support{ChatMessage::Support::Unit::subscription, 1, std::nullopt, 1};
    return {m};
  }
  if (name == QLatin1String("GiftedSubscriptionsEvent")) {
    const QJsonValue gifted = p.value(QLatin1String("gifted_usernames"));
    // Counts the listed names, so an empty list gives 0. When the field is no array, one gift is
    // assumed.
    const int64_t count = gifted.isArray() ? gifted.toArray().size() : 1;
    ChatMessage m = base(now);
    m.author = text(p, QStringLiteral("gifter_username")).value_or(localized("Anonim"));
    m.id = QStringLiteral("kick-gift-") + m.author + QLatin1Char('-') + timeText(now);
    m.kind = ChatMessage::Gift{localized("%lld abonelik hediye etti", count)};
    m.support = ChatMessage::Support{ChatMessage::Support::Unit::subscription, double(count), std::nullopt, 1};
    return {m};
  }
  if (name == QLatin1String("FollowersUpdated")) {
    QList<Output> out;
    if (const auto count = integer(p, QStringLiteral("followersCount"))) out << Followers{*count};
    const auto user = text(p, QStringLiteral("username"));
    // Needs a real JSON true, not the string "true", and a user name. The count above is
    // independent of it, so the list can hold either output, both or none.
    if (p.value(QLatin1String("followed")) == QJsonValue(true) && user) {
      ChatMessage m = base(now);
      // Carries no time, so a repeated follow by the same user has the same id.
      m.id = QStringLiteral("kick-follow-") + *user;
      m.author = *user;
      m.kind = ChatMessage::Follow{};
      out << m;
    }
    return out;
  }
  if (name == QLatin1String("KicksGifted")) {
    const int64_t amount = integer(p, QStringLiteral("gift.amount")).value_or(0);
    ChatMessage m = base(now);
    m.id = QStringLiteral("kick-kicks-") + id;
    m.author = text(p, QStringLiteral("sender.username")).value_or(QStringLiteral("?"));
    m.text = text(p, QStringLiteral("gift.message")).value_or(QString());
    m.kind = ChatMessage::Tip{QString::number(amount) + QStringLiteral(" KICKs")};
    m.sender = decimalSender(p);
    // A missing or zero amount still gives a chat line reading "0 KICKs", but no support entry.
    if (amount > 0) m.support = ChatMessage::Support{ChatMessage::Support::Unit::kicks, double(amount), std::nullopt, 1};
    return {m};
  }
  return {};
}

}  // namespace pellavo::kick
