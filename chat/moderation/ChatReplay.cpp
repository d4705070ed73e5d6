/*
 * Turns a saved YouTube live chat, one JSON object per line, into messages sorted by video time.
 * chatFile picks the file for a recording, load reads it whole, and parse splits it into lines
 * whose chat items are mapped by renderer type to a kind, an author and text. Lines and items that
 * do not fit the expected shape are skipped, so a damaged file still gives the rest.
 */
#include "chat/moderation/ChatReplay.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace pellavo::ChatReplay {

namespace {

const QString kSuffix = QStringLiteral(".live_chat.json");

QJsonObject object(const QJsonObject& in, const char* key) { return in.value(QLatin1String(key)).toObject(); }

double offsetSeconds(const QJsonObject& action) {
  const QJsonValue v = action.value(QLatin1String("videoOffsetTimeMsec"));
  if (v.isString()) {
    bool ok = false;
    const double ms = v.toString().toDouble(&ok);
    return ok ? ms / 1000.0 : 0;
  }
  return v.isDouble() ? v.toDouble() / 1000.0 : 0;
}

// The first known renderer in the item decides the kind; an item with none of them gives no
// message.
std::optional<Message> itemMessage(const QJsonObject& item, double t) {
  const auto renderer = [&](const char* key) -> std::optional<QJsonObject> {
    const QJsonValue v = item.value(QLatin1String(key));
    if (v.isObject()) return v.toObject();
    return std::nullopt;
  };
  if (auto r = renderer("liveChatTextMessageRenderer")) {
    Message m{t, plainText(r->value(QLatin1String("authorName"))), runsText(r->value(QLatin1String("message"))),
              QStringLiteral("chat"), {}};
    // A plain message without text has nothing to show, whereas a paid one below is kept even
    // without text because its amount still counts.
    if (m.text.isEmpty()) return std::nullopt;
    return m;
  }
  if (auto r = renderer("liveChatPaidMessageRenderer")) {
    Message m{t, plainText(r->value(QLatin1String("authorName"))), runsText(r->value(QLatin1String("message"))),
              QStringLiteral("superChat"), {}};
    // Joined from the non-empty parts, so an amount of "$5.00" with the text "Selam" gives "$5.00
    // Selam" and an amount alone has no trailing space.
    QStringList parts;
    const QString amount = plainText(r->value(QLatin1String("purchaseAmountText")));
    if (!amount.isEmpty()) parts.append(amount);
    if (!m.text.isEmpty()) parts.append(m.text);
    m.detail = parts.join(QLatin1Char(' '));
    return m;
  }
  if (auto r = renderer("liveChatPaidStickerRenderer"))
    return Message{t, plainText(r->value(QLatin1String("authorName"))), {}, QStringLiteral("superChat"),
                   plainText(r->value(QLatin1String("purchaseAmountText")))};
  if (auto r = renderer("liveChatMembershipItemRenderer"))
    return Message{t, plainText(r->value(QLatin1String("authorName"))), {}, QStringLiteral("member"),
                   runsText(r->value(QLatin1String("headerSubtext")))};
  if (auto r = renderer("liveChatSponsorshipsGiftPurchaseAnnouncementRenderer")) {
    // Gift announcements keep author and text one level deeper, inside the header. A missing level
    // becomes an empty object and so gives empty strings, not a failure.
    const QJsonObject inner = object(object(*r, "header"), "liveChatSponsorshipsHeaderRenderer");
    return Message{t, plainText(inner.value(QLatin1String("authorName"))), {}, QStringLiteral("gift"),
                   runsText(inner.value(QLatin1String("primaryText")))};
  }
  return std::nullopt;
}

void readLine(const QByteArray& line, QList<Message>& out) {
  const QJsonDocument document = QJsonDocument::fromJson(line);
  if (!document.isObject()) return;
  const QJsonValue replay = document.object().value(QLatin1String("replayChatItemAction"));
  if (!replay.isObject()) return;
  const QJsonObject action = replay.toObject();
  const double t = offsetSeconds(action);
  const QJsonValue actions = action.value(QLatin1String("actions"));
  if (!actions.isArray()) return;
  // One line can carry several actions; the items they add share the line's time.
  for (const QJsonValue& a : actions.toArray()) {
    const QJsonValue add = a.toObject().value(QLatin1String("addChatItemAction"));
    if (!add.isObject()) continue;
    const QJsonValue item = add.toObject().value(QLatin1String("item"));
    if (!item.isObject()) continue;
    if (auto m = itemMessage(item.toObject(), t)) out.append(*m);
  }
}

}  // namespace

std::optional<QString> chatFile(const QString& mediaPath) {
  const QFileInfo media(mediaPath);
  const QDir folder = media.dir();
  // Only the last extension is dropped: "show.part1.mp4" looks for "show.part1.live_chat.json".
  const QString own = folder.filePath(media.completeBaseName() + kSuffix);
  if (QFileInfo::exists(own)) return own;
  QStringList found;
  for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
    if (name.endsWith(kSuffix, Qt::CaseSensitive)) found.append(name);
  // With two or more candidates there is no telling which belongs to this recording, so none is
  // taken.
  if (found.size() != 1) return std::nullopt;
  return folder.filePath(found.first());
}

QList<Message> load(const QString& chatPath) {
  QFile file(chatPath);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return parse(file.readAll());
}

QList<Message> parse(const QByteArray& data) {
  QList<Message> out;
  for (const QByteArray& line : data.split('\n'))
    if (!line.isEmpty()) readLine(line, out);
  // Stable, so messages with the same time keep their order in the file.
  std::stable_sort(out.begin(), out.end(), [](const Message& a, const Message& b) { return a.t < b.t; });
  return out;
}

// Text comes either as one simpleText string or as a list of runs; simpleText wins when both are
// present.
QString plainText(const QJsonValue& value) {
  if (!value.isObject()) return {};
  const QJsonValue simple = value.toObject().value(QLatin1String("simpleText"));
  if (simple.isString()) return simple.toString();
  return runsText(value);
}

// Runs are joined without a separator because they carry their own spaces; only the ends of the
// whole are trimmed.
QString runsText(const QJsonValue& value) {
  const QJsonValue runs = value.toObject().value(QLatin1String("runs"));
  if (!runs.isArray()) return {};
  QString out;
  for (const QJsonValue& run : runs.toArray())
    if (run.isObject()) out += runText(run);
  return out.trimmed();
}

QString runText(const QJsonValue& run) {
  const QJsonObject o = run.toObject();
  const QJsonValue text = o.value(QLatin1String("text"));
  if (text.isString()) return text.toString();
  const QJsonValue emoji = o.value(QLatin1String("emoji"));
  if (!emoji.isObject()) return {};
  const QJsonValue id = emoji.toObject().value(QLatin1String("emojiId"));
  // A standard emoji has the character itself as its id, which can be shown directly. A channel's
  // own emoji has an ASCII identifier, so its first shortcut is shown instead.
  if (id.isString() && !containsASCII(id.toString())) return id.toString();
  const QJsonArray shortcuts = emoji.toObject().value(QLatin1String("shortcuts")).toArray();
  if (!shortcuts.isEmpty() && shortcuts.first().isString()) return shortcuts.first().toString();
  return {};
}

// Looks at UTF-16 units. Both halves of a surrogate pair are far above 128, so an emoji outside
// the basic plane does not count as ASCII; empty text gives false.
bool containsASCII(const QString& text) {
  return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 128; });
}

}  // namespace pellavo::ChatReplay
