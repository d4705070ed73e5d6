#include "engine/livedata/DataTokenNames.h"

#include "support/Localized.h"

#include <functional>
#include <utility>
#include <vector>

namespace pellavo {

using namespace Qt::StringLiterals;

namespace {

using Names = std::vector<std::pair<QString, QString>>;

// Read afresh on each call: the interface language may change while a field is open.
Names streamNames() {
  Names names{
      {u"yayin.canli"_s, localized("Yayında mı")},
      {u"yayin.sure"_s, localized("Yayın süresi")},
      {u"yayin.izleyici.toplam"_s, localized("İzleyici › Toplam")},
      {u"yayin.izlenme.toplam"_s, localized("İzlenme › Toplam")},
      {u"yayin.abone.toplam"_s, localized("Abone › Toplam")},
      {u"yayin.baslik"_s, localized("Yayın başlığı")},
      {u"yayin.altyazi"_s, localized("Altyazı")},
      {u"yayin.altyazi.ceviri"_s, localized("Altyazı › Çeviri")},
      {u"yayin.sohbet.yazar"_s, localized("Sohbet › Yazar")},
      {u"yayin.sohbet.mesaj"_s, localized("Sohbet › Mesaj")},
      {u"yayin.son.takipci"_s, localized("Son takipçi")},
      {u"yayin.son.abone"_s, localized("Son abone")},
      {u"yayin.konuk.sayi"_s, localized("Konuk › Sayı")},
  };
  const std::pair<const char*, const char*> platforms[]{
      {"youtube", "YouTube"}, {"twitch", "Twitch"}, {"kick", "Kick"}, {"x", "X"}};
  for (const auto& [key, title] : platforms) {
    const QString platform = QString::fromLatin1(key), shown = QString::fromLatin1(title);
    names.emplace_back(u"yayin.izleyici."_s + platform, localized("İzleyici › %@", shown));
    names.emplace_back(u"yayin.izlenme."_s + platform, localized("İzlenme › %@", shown));
    if (platform != u"youtube" && platform != u"x")
      names.emplace_back(u"yayin.takipci."_s + platform, localized("Takipçi › %@", shown));
    if (platform != u"x") names.emplace_back(u"yayin.abone."_s + platform, localized("Abone › %@", shown));
  }
  for (int slot = 1; slot <= 4; ++slot) {
    const QString n = QString::number(slot);
    names.emplace_back(u"yayin.konuk."_s + n + u".ad"_s, localized("Konuk %@ › Ad", n));
    names.emplace_back(u"yayin.konuk."_s + n + u".kullanici"_s, localized("Konuk %@ › Kullanıcı adı", n));
  }
  return names;
}

// Rewrites the path part of every "{{…}}" token (before a "|", blanks around it
// kept) through `swap`; a token without its closing "}}" ends the work.
QString rewriteTokens(const QString& text, const std::function<std::optional<QString>(const QString&)>& swap) {
  QString out;
  out.reserve(text.size());
  qsizetype from = 0;
  while (true) {
    const qsizetype start = text.indexOf(u"{{", from);
    const qsizetype end = start < 0 ? -1 : text.indexOf(u"}}", start + 2);
    if (end < 0) break;
    out += QStringView(text).mid(from, start + 2 - from);
    const QStringView inside = QStringView(text).mid(start + 2, end - start - 2);
    const qsizetype bar = inside.indexOf(u'|');
    const QStringView key = bar < 0 ? inside : inside.left(bar);
    qsizetype a = 0, b = key.size();
    while (a < b && key.at(a).isSpace()) ++a;
    while (b > a && key.at(b - 1).isSpace()) --b;
    if (const auto swapped = swap(key.mid(a, b - a).toString())) {
      out += key.left(a);
      out += *swapped;
      out += key.mid(b);
      out += inside.mid(key.size());
    } else {
      out += inside;
    }
    out += u"}}";
    from = end + 2;
  }
  out += QStringView(text).mid(from);
  return out;
}

// Paths to names (`toNames`) or names back to paths.
QString swapTokens(const QString& text, bool toNames) {
  if (!text.contains(u"{{")) return text;
  const Names names = streamNames();
  return rewriteTokens(text, [&](const QString& key) -> std::optional<QString> {
    for (const auto& [path, name] : names)
      if ((toNames ? path : name) == key) return toNames ? name : path;
    return std::nullopt;
  });
}

}  // namespace

QString tokensShown(const QString& stored) { return swapTokens(stored, true); }

QString tokensStored(const QString& shown) { return swapTokens(shown, false); }

}  // namespace pellavo
