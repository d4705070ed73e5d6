/*
 * Maps the JSON event object of one notification to the Event variant. parseEvent picks the branch
 * by subscription type; chat messages and chat notices go to their own builders, and the other
 * types are built in place. The field readers treat a value of the wrong type like a missing one,
 * so each branch only decides which members it can't do without and gives an empty list when one
 * is absent. The functions share no state, so notifications can be mapped in any order.
 */
#include "platforms/feeds/TwitchEventMapping.h"

#include "net/api/JsonPath.h"
#include "support/Localized.h"

#include <QJsonArray>

namespace pellavo::twitch {

namespace {

// Follows a path such as "message.text" into nested objects. A number or null at the end of the
// path counts as missing, not as an empty string.
std::optional<QString> text(const QJsonObject& o, const QString& path) {
  auto v = jsonValue(QJsonValue(o), path);
  if (v && v->isString()) return v->toString();
  return std::nullopt;
}

std::optional<QString> nonEmpty(const QJsonObject& o, const QString& path) {
  auto t = text(o, path);
  if (t && !t->isEmpty()) return t;
  return std::nullopt;
}

std::optional<int64_t> number(const QJsonObject& o, const QString& path) {
  return jsonInt(jsonValue(QJsonValue(o), path));
}

// Gives an empty list both for a missing array and for an empty one, and skips items that aren't
// objects. A caller that must tell the two apart has to look at the array itself, as the poll
// branch of parseEvent does.
QList<QJsonObject> objects(const QJsonObject& o, const QString& path) {
  QList<QJsonObject> out;
  auto v = jsonValue(QJsonValue(o), path);
  if (!v || !v->isArray()) return out;
  for (const auto& item : v->toArray())
    if (item.isObject()) out.append(item.toObject());
  return out;
}

ChatMessage base(const QString& id) {
  ChatMessage m;
  m.id = id;
  m.platform = Platform::twitch;
  // The moment of mapping, not a time taken from the event.
  m.time = QDateTime::currentDateTimeUtc();
  return m;
}

// Splitting and dropping the empty parts also trims both ends: "  a   b " becomes "a b". Only the
// space character is collapsed; tabs and line breaks stay.
QString singleSpaced(const QString& s) { return s.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' ')); }

// Builds a plain message or a cheer. The cheermote fragments are left out of a cheer's text
// because the amount is shown by the Tip: fragments "Cheer100" and " hello" with 100 bits give the
// text "hello" and the tip "100 Bits".
QList<Event> chatMessage(const QJsonObject& e) {
  auto id = text(e, QStringLiteral("message_id"));
  if (!id) return {};
  QString body = text(e, QStringLiteral("message.text")).value_or(QString()).trimmed();
  const int64_t bits = number(e, QStringLiteral("cheer.bits")).value_or(0);
  const auto fragments = objects(e, QStringLiteral("message.fragments"));
  const auto isCheermote = [](const QJsonObject& f) { return f.value(QStringLiteral("type")).toString() == QStringLiteral("cheermote"); };
  // Without bits the body stays as sent, even if a fragment is marked as a cheermote.
  if (bits >= 1 && std::any_of(fragments.begin(), fragments.end(), isCheermote)) {
    QString joined;
    for (const auto& f : fragments)
      if (!isCheermote(f)) joined += f.value(QStringLiteral("text")).toString();
    body = singleSpaced(joined);
  }
  // A cheer made of cheermotes alone has an empty body by now but must still be reported, so only
  // messages without bits are dropped for being blank.
  if (bits <= 0 && body.isEmpty()) return {};
  ChatMessage m = base(QStringLiteral("tw-") + *id);
  m.author = displayName(e, QStringLiteral("chatter"));
  m.text = body;
  m.color = chatColor(e);
  const auto chatter = text(e, QStringLiteral("chatter_user_id"));
  const auto broadcaster = text(e, QStringLiteral("broadcaster_user_id"));
  // Both ids must be present: comparing the optionals directly would make two missing ids equal
  // and mark the sender as owner.
  m.owner = chatter && broadcaster && *chatter == *broadcaster;
  m.sender = chatter;
  for (const auto& badge : objects(e, QStringLiteral("badges")))
    if (badge.value(QStringLiteral("set_id")).toString() == QStringLiteral("moderator")) m.mod = true;
  if (bits > 0) {
    m.kind = ChatMessage::Tip{QString::number(bits) + QStringLiteral(" Bits")};
    m.support = ChatMessage::Support{ChatMessage::Support::Unit::bits, static_cast<double>(bits), std::nullopt, 1};
  }
  return {MessageEvent{m}};
}

ChatMessage::Support subscription(double amount, int tierValue) {
  return ChatMessage::Support{ChatMessage::Support::Unit::subscription, amount, std::nullopt, tierValue};
}

// Builds the message for subscriptions, gifts and raids; other notice types give no event. The
// author, text and id set first are shared defaults that the branches override, while color and
// sender are filled in at the end for every kind that gets through.
QList<Event> chatNotification(const QJsonObject& e) {
  auto id = text(e, QStringLiteral("message_id"));
  auto notice = text(e, QStringLiteral("notice_type"));
  if (!id || !notice) return {};
  ChatMessage m = base(QStringLiteral("tw-") + *id);
  const auto anonymous = jsonValue(QJsonValue(e), QStringLiteral("chatter_is_anonymous"));
  m.author = anonymous && anonymous->isBool() && anonymous->toBool() ? localized("Anonim")
                                                                     : displayName(e, QStringLiteral("chatter"));
  m.text = text(e, QStringLiteral("message.text")).value_or(QString()).trimmed();
  if (*notice == QStringLiteral("sub")) {
    m.kind = ChatMessage::Subscription{};
    m.support = subscription(1, tier(e, QStringLiteral("sub.sub_tier")));
  } else if (*notice == QStringLiteral("resub")) {
    const int64_t months = number(e, QStringLiteral("resub.cumulative_months")).value_or(0);
    // The month count is shown from the second month on; 1 or a missing count leaves the label
    // empty.
    m.kind = ChatMessage::Subscription{months >= 2 ? localized("%lld. ay", months) : QString()};
    m.support = subscription(1, tier(e, QStringLiteral("resub.sub_tier")));
  } else if (*notice == QStringLiteral("sub_gift")) {
    // A gift that belongs to a community gift is skipped, because the community_sub_gift notice
    // already carries the total. Reporting both would count five gifted subscriptions as ten.
    if (nonEmpty(e, QStringLiteral("sub_gift.community_gift_id"))) return {};
    const auto recipient = nonEmpty(e, QStringLiteral("sub_gift.recipient_user_name"));
    m.kind = ChatMessage::Gift{recipient ? localized("%@ için abonelik hediye etti", *recipient)
                                         : localized("1 abonelik hediye etti")};
    m.text.clear();
    m.support = subscription(1, tier(e, QStringLiteral("sub_gift.sub_tier")));
  } else if (*notice == QStringLiteral("community_sub_gift")) {
    // A missing total counts as one gift, and the same number goes into the label and the support
    // amount.
    const int64_t total = number(e, QStringLiteral("community_sub_gift.total")).value_or(1);
    m.kind = ChatMessage::Gift{localized("%lld abonelik hediye etti", total)};
    m.text.clear();
    m.support = subscription(static_cast<double>(total), tier(e, QStringLiteral("community_sub_gift.sub_tier")));
  } else if (*notice == QStringLiteral("raid")) {
    const int64_t viewers = number(e, QStringLiteral("raid.viewer_count")).value_or(0);
    // The raiding channel's name replaces the chatter name set above, which stays as the fallback
    // when the raid carries no name.
    if (auto name = nonEmpty(e, QStringLiteral("raid.user_name"))) m.author = *name;
    m.kind = ChatMessage::Tip{viewers >= 1 ? localized("Baskın · %lld izleyici", viewers) : localized("Baskın")};
    m.text.clear();
    if (auto picture = text(e, QStringLiteral("raid.profile_image_url"))) {
      const QUrl url(*picture);
      if (url.isValid()) m.avatar = url;
    }
  } else {
    return {};
  }
  m.color = chatColor(e);
  m.sender = text(e, QStringLiteral("chatter_user_id"));
  return {MessageEvent{m}};
}

QString nameOf(const QJsonObject& e) {
  if (auto name = nonEmpty(e, QStringLiteral("user_name"))) return *name;
  return text(e, QStringLiteral("user_login")).value_or(QStringLiteral("?"));
}

}  // namespace

QString displayName(const QJsonObject& event, const QString& prefix) {
  const auto name = nonEmpty(event, prefix + QStringLiteral("_user_name"));
  const auto login = nonEmpty(event, prefix + QStringLiteral("_user_login"));
  if (!name) return login.value_or(QStringLiteral("?"));
  // Only the display name is lowered, so the login is expected in lower case. "Foo" with login
  // "foo" gives "Foo"; "Bar" with login "foo" gives "Bar (foo)".
  if (login && name->toLower() != *login) return *name + QStringLiteral(" (") + *login + QLatin1Char(')');
  return *name;
}

// Accepts only a "#" followed by six characters and doesn't check that they are hex digits. An
// empty color gives no value.
std::optional<QString> chatColor(const QJsonObject& event) {
  auto c = text(event, QStringLiteral("color"));
  if (c && c->startsWith(QLatin1Char('#')) && c->size() == 7) return c;
  return std::nullopt;
}

// Brings the thousands-based plan number into 1 to 3: 1000 gives 1, 2000 gives 2, and 3000 or more
// gives 3. A missing or smaller value counts as tier 1.
int tier(const QJsonObject& event, const QString& path) {
  const auto value = number(event, path);
  if (!value) return 1;
  if (*value > 2999) return 3;
  if (*value > 999) return static_cast<int>(*value / 1000);
  return 1;
}

QList<Event> parseEvent(const QString& type, const QJsonObject& e) {
  if (type == QStringLiteral("channel.chat.message")) return chatMessage(e);
  if (type == QStringLiteral("channel.chat.notification")) return chatNotification(e);
  if (type == QStringLiteral("channel.follow")) {
    auto user = text(e, QStringLiteral("user_id"));
    if (!user) return {};
    // A follow is keyed by the user, so a second follow by the same person gets the same id. The
    // longer prefix sets these ids apart from those of chat messages.
    ChatMessage m = base(QStringLiteral("tw-follow-") + *user);
    m.author = nameOf(e);
    m.kind = ChatMessage::Follow{};
    return {MessageEvent{m}};
  }
  if (type == QStringLiteral("channel.chat.message_delete")) {
    auto id = text(e, QStringLiteral("message_id"));
    if (!id) return {};
    // The prefix must match the one chatMessage and chatNotification use, or the removal would not
    // find its message.
    return {RemovedEvent{QStringLiteral("tw-") + *id}};
  }
  if (type == QStringLiteral("channel.chat.clear_user_messages")) {
    auto user = text(e, QStringLiteral("target_user_id"));
    if (!user) return {};
    return {RemovedUserEvent{*user}};
  }
  if (type == QStringLiteral("channel.chat.clear")) return {ClearedEvent{}};
  if (type == QStringLiteral("channel.channel_points_custom_reward_redemption.add")) {
    auto user = text(e, QStringLiteral("user_id"));
    if (!user) return {};
    return {RewardEvent{*user, nameOf(e), text(e, QStringLiteral("reward.title")).value_or(QString()),
                        number(e, QStringLiteral("reward.cost")).value_or(0),
                        text(e, QStringLiteral("user_input")).value_or(QString())}};
  }
  if (type == QStringLiteral("channel.poll.begin") || type == QStringLiteral("channel.poll.progress") ||
      type == QStringLiteral("channel.poll.end")) {
    auto id = text(e, QStringLiteral("id"));
    auto choices = jsonValue(QJsonValue(e), QStringLiteral("choices"));
    // A missing choices array rejects the event, while an empty one gives a poll without choices.
    if (!id || !choices || !choices->isArray()) return {};
    PollEvent poll{*id, {}, type == QStringLiteral("channel.poll.end")};
    for (const auto& choice : objects(e, QStringLiteral("choices")))
      poll.choices.append({choice.value(QStringLiteral("title")).toString(),
                           jsonInt(choice.value(QStringLiteral("votes"))).value_or(0)});
    return {poll};
  }
  return {};
}

}  // namespace pellavo::twitch
