/*
 * Builds the dictionary a script reads for one chat message. kitMessageObject takes the kind's
 * wording from kindView, runs author and text through cleaning and then cutting, and gets the name
 * colour from kitNameColor. Colour, event colour, avatar and support keys are left out when there
 * is nothing to put in them, so a script can test for the key itself. The functions keep no state
 * here; the one side effect is the avatar address added to the caller's set.
 */
#include "kits/overlays/message/KitMessage.h"

#include "support/Localized.h"

#include <QTextBoundaryFinder>

#include <cmath>

namespace pellavo {

QString cleanScriptText(const QString& text) {
  QString out;
  out.reserve(text.size());
  // Whole code points are walked, so a surrogate pair such as an emoji is judged and copied as one
  // character.
  for (const uint scalar : text.toUcs4()) {
    // Newline and tab belong to this category too, so "a\nb" becomes "ab". The zero-width joiner
    // is a format character, not a control, and stays, which keeps joined emoji in one piece.
    if (QChar::category(char32_t(scalar)) == QChar::Other_Control) continue;
    if (scalar >= 0x202A && scalar <= 0x202E) continue;
    if (scalar >= 0x2066 && scalar <= 0x2069) continue;
    const char32_t c = scalar;
    out.append(QString::fromUcs4(&c, 1));
  }
  return out;
}

QString kitFirstCharacters(const QString& text, int count) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype end = 0;
  for (int i = 0; i < count; ++i) {
    const qsizetype next = finder.toNextBoundary();
    // The finder answers -1 once it is past the end, so a text shorter than `count` comes back
    // whole.
    if (next < 0) return text;
    end = next;
  }
  return text.left(end);
}

QString kitNameColor(const ChatMessage& message) {
  if (message.color && message.color->size() == 7 && message.color->startsWith(QLatin1Char('#'))) {
    bool ok = false;
    const uint rgb = message.color->mid(1).toUInt(&ok, 16);
    if (ok) {
      double c[3] = {((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0};
      // Dark colours move 45% of the way to white. For #000080 the brightness is about 0.06, so 0
      // becomes 0.45 (0x72) and 0.502 becomes 0.726 (0xB9).
      if (0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2] < 0.5)
        for (double& v : c) v = v + (1 - v) * 0.45;
      return QString::asprintf("#%02X%02X%02X", int(c[0] * 255), int(c[1] * 255), int(c[2] * 255));
    }
  }
  static constexpr uint32_t kPalette[10] = {0xFF8A4C, 0xFFC93C, 0x7EE07A, 0x45D4C8, 0x62B0FF,
                                            0xA88BFF, 0xFF79C6, 0xFF6B6B, 0xB8E05A, 0x5CE1FF};
  int index = 1;
  if (!message.author.isEmpty()) {
    uint32_t hash = 2166136261u;
    for (const char byte : message.author.toUtf8()) {
      // Without the cast, bytes above 0x7F would be sign-extended where char is signed and give
      // another hash.
      hash ^= static_cast<uint8_t>(byte);
      hash *= 16777619u;
    }
    index = static_cast<int>(hash % 10);
  }
  return QString::asprintf("#%06X", kPalette[index]);
}

namespace {

struct KindView {
  QString kind;
  QString detail;
  QString eventColor;  // empty for a plain message
  QString line;
};

KindView kindView(const ChatMessage& m) {
  using M = ChatMessage;
  struct Visit {
    KindView operator()(const M::Message&) const { return {QStringLiteral("message"), {}, {}, {}}; }
    KindView operator()(const M::Follow&) const {
      return {QStringLiteral("follow"), {}, QStringLiteral("#FF5C8F"), localized("takip etti")};
    }
    KindView operator()(const M::SuperChat& k) const {
      return {QStringLiteral("superchat"), k.text, QStringLiteral("#FFB82E"), localized("Süper Sohbet · %@", k.text)};
    }
    KindView operator()(const M::Member& k) const {
      return {QStringLiteral("member"), k.text, QStringLiteral("#AD7AFF"), k.text.isEmpty() ? localized("üye oldu") : k.text};
    }
    KindView operator()(const M::Subscription& k) const {
      return {QStringLiteral("subscription"), k.text, QStringLiteral("#AD7AFF"),
              k.text.isEmpty() ? localized("abone oldu") : localized("abone oldu · %@", k.text)};
    }
    KindView operator()(const M::Gift& k) const { return {QStringLiteral("gift"), k.text, QStringLiteral("#33DBC7"), k.text}; }
    KindView operator()(const M::Tip& k) const {
      // A raid comes in as a Tip and is told apart by the localized word in its text, so the match
      // follows the running language.
      const bool raid = k.text.contains(localized("Baskın"));
      return {raid ? QStringLiteral("raid") : QStringLiteral("tip"), k.text, QStringLiteral("#54FC17"), k.text};
    }
  };
  return std::visit(Visit{}, m.kind);
}

}  // namespace

QVariantMap kitMessageObject(const ChatMessage& message, QSet<QString>& allowed) {
  const KindView view = kindView(message);
  QVariantMap o;
  o.insert(QStringLiteral("id"), message.id);
  o.insert(QStringLiteral("platform"), toString(message.platform));
  // Cleaning comes first so that dropped characters do not use up the 80.
  o.insert(QStringLiteral("author"), kitFirstCharacters(cleanScriptText(message.author), 80));
  o.insert(QStringLiteral("text"), kitFirstCharacters(cleanScriptText(message.text), 600));
  o.insert(QStringLiteral("owner"), message.owner);
  o.insert(QStringLiteral("mod"), message.mod);
  o.insert(QStringLiteral("kind"), view.kind);
  o.insert(QStringLiteral("title"), message.kindLabel().value_or(QString()));
  o.insert(QStringLiteral("detail"), view.detail);
  o.insert(QStringLiteral("nameColor"), kitNameColor(message));
  o.insert(QStringLiteral("line"), view.line);
  // This is the colour as received; nameColor may be a lightened form of it.
  if (message.color) o.insert(QStringLiteral("color"), *message.color);
  if (!view.eventColor.isEmpty()) o.insert(QStringLiteral("eventColor"), view.eventColor);
  if (message.avatar) {
    const QString address = message.avatar->toString();
    if (address.startsWith(QLatin1String("https://"))) {
      o.insert(QStringLiteral("avatar"), address);
      allowed.insert(address);
    }
  }
  if (message.support) {
    o.insert(QStringLiteral("amount"), message.support->amount);
    if (message.support->currency) o.insert(QStringLiteral("currency"), *message.support->currency);
    o.insert(QStringLiteral("tier"), message.support->tier);
  }
  return o;
}

}  // namespace pellavo
