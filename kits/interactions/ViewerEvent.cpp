/*
 * Builds viewer events from chat messages and Twitch reward redemptions and turns them into the
 * map that interaction scripts receive. Conversion settles the kind first, then copies the sender
 * and text and reduces a support amount to points, using a fixed rate table for money. The command
 * is not stored: scriptObject works it out from the text on each call, so it follows later changes
 * to the text. Apart from constant tables and patterns built on first use, the functions share no
 * state.
 */
#include "kits/interactions/ViewerEvent.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QUuid>

#include <cmath>

namespace pellavo::interaction {

namespace {

const QHash<QString, double>& usdRates() {
  static const QHash<QString, double> rates = [] {
    const std::pair<const char*, double> rows[] = {
        {"USD", 1.0},      {"EUR", 1.08},      {"GBP", 1.27},     {"TRY", 0.029},    {"JPY", 0.0066},
        {"KRW", 0.00072},  {"CAD", 0.72},      {"AUD", 0.65},     {"NZD", 0.59},     {"CHF", 1.12},
        {"SEK", 0.094},    {"NOK", 0.092},     {"DKK", 0.145},    {"PLN", 0.25},     {"CZK", 0.043},
        {"HUF", 0.0027},   {"RON", 0.22},      {"BRL", 0.18},     {"MXN", 0.055},    {"ARS", 0.001},
        {"CLP", 0.00105},  {"COP", 0.00025},   {"PEN", 0.27},     {"INR", 0.012},    {"IDR", 0.000062},
        {"PHP", 0.017},    {"THB", 0.029},     {"VND", 0.000039}, {"MYR", 0.22},     {"SGD", 0.75},
        {"HKD", 0.128},    {"TWD", 0.031},     {"CNY", 0.14},     {"AED", 0.27},     {"SAR", 0.27},
        {"QAR", 0.27},     {"ILS", 0.27},      {"EGP", 0.02},     {"ZAR", 0.055},    {"NGN", 0.00065},
        {"KES", 0.0077},   {"UAH", 0.024},     {"KZT", 0.002},    {"RUB", 0.011},    {"AZN", 0.59},
        {"GEL", 0.37},     {"BGN", 0.55},      {"RSD", 0.0092},   {"ISK", 0.0072},
    };
    // Must be changed together with the rows when a currency is added or removed.
    static_assert(std::size(rows) == 49);
    QHash<QString, double> table;
    for (const auto& [code, rate] : rows) table.insert(QLatin1String(code), rate);
    return table;
  }();
  return rates;
}

double tierPoints(int tier) {
  switch (tier) {
    case 1: return 500;
    case 2: return 1000;
    case 3: return 2500;
    default: return 500;
  }
}

}  // namespace

QString turkishLower(const QString& text) {
  QString s = text;
  // Both replacements must come before toLower, which ignores the language and would turn "I" into
  // a dotted "i". "KIRMIZI" becomes "kırmızı".
  s.replace(QChar(u'I'), QChar(u'ı'));
  s.replace(QChar(u'İ'), QChar(u'i'));
  return s.toLower();
}

QString toString(ViewerEvent::Kind kind) {
  switch (kind) {
    case ViewerEvent::Kind::message: return QStringLiteral("message");
    case ViewerEvent::Kind::support: return QStringLiteral("support");
    case ViewerEvent::Kind::follow: return QStringLiteral("follow");
    case ViewerEvent::Kind::reward: return QStringLiteral("reward");
  }
  return QStringLiteral("message");
}

std::optional<ViewerEvent::Kind> viewerEventKindFromString(const QString& text) {
  // A new kind has to be added to this list as well as to toString, or its word is not recognised.
  // The match is exact, case included.
  for (auto k : {ViewerEvent::Kind::message, ViewerEvent::Kind::support, ViewerEvent::Kind::follow,
                 ViewerEvent::Kind::reward})
    if (toString(k) == text) return k;
  return std::nullopt;
}

double ViewerEvent::supportPoints(const ChatMessage::Support& support) {
  using Unit = ChatMessage::Support::Unit;
  switch (support.unit) {
    case Unit::money: {
      // A missing or unknown currency counts as dollars. 5 EUR gives 1.08 * 5 * 100 = 540 points;
      // rounding removes the binary fraction such products can leave.
      const double rate = support.currency ? usdRates().value(support.currency->toUpper(), 1.0) : 1.0;
      return std::round(rate * support.amount * 100);
    }
    case Unit::bits:
    case Unit::kicks: return support.amount;
    // Five tier 3 subscriptions give 5 * 2500 = 12500 points; an unknown tier counts as tier 1.
    case Unit::subscription: return support.amount * tierPoints(support.tier);
    case Unit::membership: return support.amount * 500;
  }
  return 0;
}

std::optional<ViewerEvent> ViewerEvent::from(const ChatMessage& message) {
  ViewerEvent e;
  if (std::holds_alternative<ChatMessage::Message>(message.kind)) {
    e.kind = Kind::message;
  } else if (std::holds_alternative<ChatMessage::Follow>(message.kind)) {
    e.kind = Kind::follow;
  } else {
    // Kinds other than message and follow count as support, and without an amount there would be
    // no points to give.
    if (!message.support) return std::nullopt;
    e.kind = Kind::support;
  }
  e.id = message.id;
  e.platform = toString(message.platform);
  e.time = double(message.time.toMSecsSinceEpoch()) / 1000.0;
  // The platform prefix keeps equal ids on two platforms apart, so e.platform must be set first.
  // Without a sender id the lower-cased author name stands in, and "Ada" and "ada" become one
  // user.
  e.userID = e.platform + QLatin1Char(':') + (message.sender ? *message.sender : message.author.toLower());
  e.name = message.author;
  if (message.avatar && message.avatar->isValid() && !message.avatar->isRelative())
    e.avatar = message.avatar->toString();
  e.mod = message.mod;
  e.owner = message.owner;
  e.text = message.text;
  // Independent of the kind: a plain chat line that carries a support amount stays a message but
  // still gets its points.
  e.points = message.support ? supportPoints(*message.support) : 0;
  if (e.kind != Kind::message) e.label = message.kindLabel();
  return e;
}

ViewerEvent ViewerEvent::twitchReward(const QString& userID, const QString& name, const QString& input,
                                      const QString& title, qint64 cost, double time) {
  ViewerEvent e;
  e.kind = Kind::reward;
  // The random part gives each call its own id, so handing in one redemption twice makes two
  // different events.
  e.id = QStringLiteral("twitch-reward-") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper();
  e.platform = QStringLiteral("twitch");
  e.time = time;
  e.userID = QStringLiteral("twitch:") + userID;
  e.name = name;
  e.text = input;
  // The title is cut by graphemes, so a combined emoji is not split. A cost below 1 becomes 0.
  e.reward = Reward{graphemeLeft(title, 60), cost < 1 ? 0 : cost};
  return e;
}

std::optional<ViewerEvent::Command> ViewerEvent::command() const {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  static const QRegularExpression space(QStringLiteral("\\s+"));
  const QStringList words = trimmed.split(space, Qt::SkipEmptyParts);
  // "!Oy 2 evet" gives the name "oy" and the arguments "2" and "evet". A lone "!" is too short for
  // this branch and drops to the next one, where it is a command named "!".
  if (trimmed.startsWith(QLatin1Char('!')) && !words.isEmpty() && graphemeCount(words.first()) >= 2)
    return Command{turkishLower(words.first().mid(1)), words.mid(1)};
  // A single short word counts as a command without the mark, so viewers can vote with just
  // "Evet". Two or more words without "!" are ordinary chat.
  if (words.size() == 1 && graphemeCount(trimmed) <= 24) return Command{turkishLower(trimmed), {}};
  return std::nullopt;
}

QVariantMap ViewerEvent::scriptObject() const {
  QVariantMap user{{QStringLiteral("id"), userID},
                   {QStringLiteral("name"), name},
                   {QStringLiteral("avatar"), avatar ? QVariant(*avatar) : QVariant()},
                   {QStringLiteral("mod"), mod},
                   {QStringLiteral("owner"), owner}};
  QVariantMap o{{QStringLiteral("type"), toString(kind)}, {QStringLiteral("id"), id},
                {QStringLiteral("platform"), platform}, {QStringLiteral("time"), time},
                {QStringLiteral("text"), text},         {QStringLiteral("points"), points},
                {QStringLiteral("user"), user}};
  if (auto c = command())
    o.insert(QStringLiteral("command"), QVariantMap{{QStringLiteral("name"), c->name},
                                                    {QStringLiteral("args"), QVariant(c->args)}});
  else
    o.insert(QStringLiteral("command"), QVariant());
  // Unlike "command", which is present but null when there is none, the "label" and "reward" keys
  // are left out when unset.
  if (label) o.insert(QStringLiteral("label"), *label);
  if (reward)
    o.insert(QStringLiteral("reward"),
             QVariantMap{{QStringLiteral("title"), reward->title}, {QStringLiteral("cost"), double(reward->cost)}});
  return o;
}

}  // namespace pellavo::interaction
