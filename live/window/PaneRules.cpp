/*
 * Turns account, stream and disk state into the texts, lists and flags that the panes show,
 * without touching a widget. The functions keep no state of their own apart from the constant
 * language list. Those that depend on a locale come in two forms: the short one passes the
 * application's locale to the full one, which can therefore be run with any locale. Chat status is
 * judged in one place, markDot, and the health line builds on its answer.
 */
#include "live/window/PaneRules.h"

#include "platforms/feeds/StreamSetup.h"
#include "live/golive/LiveCenter.h"
#include "live/golive/PlatformAccount.h"
#include "live/window/DestinationRules.h"
#include "support/Localized.h"

#include <QCollator>

#include <algorithm>
#include <cmath>

namespace pellavo {

const QStringList& streamLanguages() {
  static const QStringList codes = {
      QStringLiteral("tr"), QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("es"),
      QStringLiteral("pt"), QStringLiteral("it"), QStringLiteral("nl"), QStringLiteral("pl"), QStringLiteral("ru"),
      QStringLiteral("uk"), QStringLiteral("ar"), QStringLiteral("az"), QStringLiteral("ja"), QStringLiteral("ko"),
      QStringLiteral("zh"), QStringLiteral("hi"), QStringLiteral("id"), QStringLiteral("el"), QStringLiteral("ro"),
      QStringLiteral("bg"), QStringLiteral("hu"), QStringLiteral("cs"), QStringLiteral("sv"), QStringLiteral("da"),
      QStringLiteral("fi"), QStringLiteral("no"), QStringLiteral("vi"), QStringLiteral("th")};
  return codes;
}

QStringList languageOrder() { return languageOrder(appLocale(), [](const QString& code) { return languageName(code); }); }

// Looks up each name once and sorts name and code pairs, so the comparison does not call `name`
// again. The sort is stable: codes with equal names keep their order from streamLanguages().
QStringList languageOrder(const QLocale& locale, const std::function<QString(const QString&)>& name) {
  QCollator collator(locale);
  QList<std::pair<QString, QString>> named;
  for (const QString& code : streamLanguages()) named.append({name(code), code});
  std::stable_sort(named.begin(), named.end(),
                   [&](const auto& a, const auto& b) { return collator.compare(a.first, b.first) < 0; });
  QStringList codes;
  for (const auto& entry : named) codes.append(entry.second);
  return codes;
}

QStringList tagHints(const LiveCenter& lc) {
  QStringList hints;
  if (lc.tags().isEmpty()) return hints;
  // A platform counts only when its destination is on and publishes through the account.
  const auto connected = [&](Platform p) {
    const PlatformAccount& a = lc.destinations().account(p);
    return a.enabled() && a.useAccount();
  };
  // The note appears only if cleaning would change the list, so tags that already fit raise no
  // message.
  if (connected(Platform::twitch) && cleanTags(lc.tags()) != lc.tags())
    hints.append(localized("Twitch'e boşluksuz, en çok 25 karakterli ilk 10 etiket gider."));
  if (connected(Platform::kick) && lc.tags().size() > 10) hints.append(localized("Kick'e ilk 10 etiket gider."));
  // Starts true if X is enabled and is cleared by any other enabled destination, so the note shows
  // only when X is the sole one.
  bool onlyX = lc.destinations().account(Platform::x).enabled();
  for (const PlatformAccount* a : lc.destinations().accounts())
    if (a->enabled() && a->platform() != Platform::x) onlyX = false;
  if (onlyX) hints.append(localized("X yayınlarında etiket yok."));
  return hints;
}

// A stored id missing from the catalogue, for instance while the catalogue is empty, gets an entry
// with the id as its name, so the current choice still has a row in the menu.
QList<CategoryEntry> categoryEntries(const QList<CategoryItem>& catalog, const std::optional<QString>& stored) {
  QList<CategoryEntry> entries{{std::nullopt, localized("Seçilmedi")}};
  bool known = false;
  for (const CategoryItem& item : catalog) {
    entries.append({item.id, item.name});
    if (stored && item.id == *stored) known = true;
  }
  if (stored && !known) entries.append({*stored, *stored});
  return entries;
}

std::optional<int64_t> kickCategoryID(const std::optional<QString>& id) {
  if (!id || id->isEmpty()) return std::nullopt;
  // The digit check comes first because toLongLong alone also accepts a sign and surrounding
  // spaces, as in "+5" or " 5 ". What remains for `ok` to catch is overflow: 9223372036854775808
  // gives none, while "007" gives 7.
  for (const QChar c : *id)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
  bool ok = false;
  const qlonglong value = id->toLongLong(&ok, 10);
  if (!ok) return std::nullopt;
  return int64_t(value);
}

QString healthTitle(Platform platform) { return cardName(platform); }

QString healthStatusText(const LiveStatus& status) {
  // The main text is marked as the horizontal one only when a vertical text exists beside it.
  return status.verticalText ? localized("Yatay · %@", status.text) : status.text;
}

// The order matters: a status that begins with "Bağlı" counts as connected even if it ends in "…".
// Text matching neither test, an empty one included, is a problem. Both sides must be in the same
// interface language, since the prefix is localized.
MarkDot markDot(const QString& status) {
  if (status.startsWith(localized("Bağlı"))) return MarkDot::connected;
  if (status.endsWith(QStringLiteral("…"))) return MarkDot::connecting;
  return MarkDot::problem;
}

std::optional<QString> healthChatLine(const std::optional<QString>& chatStatus) {
  if (!chatStatus || markDot(*chatStatus) != MarkDot::problem) return std::nullopt;
  return localized("Sohbet: %@", *chatStatus);
}

QString compactCount(int64_t count) { return compactCount(count, appLocale()); }

QString compactCount(int64_t count, const QLocale& locale) {
  const double v = double(count);
  // Expects a value already rounded to one decimal, shows that decimal only below 10, and drops it
  // when zero. In English 1250 becomes 1.3 and "1.3K", 1000 becomes "1K", and 9960 rounds to 10
  // and gives "10K".
  const auto shortForm = [&](double scaled, const QString& unit) {
    QString digits = locale.toString(scaled, 'f', scaled < 10 ? 1 : 0);
    // Formatting 0.0 and cutting its first digit yields the locale's own separator and zero, so
    // the ending is matched without assuming a point or a comma.
    const QString zero = locale.toString(0.0, 'f', 1).mid(1);  // ",0" or ".0"
    if (digits.endsWith(zero)) digits.chop(zero.size());
    return digits + unit;
  };
  const bool turkish = locale.language() == QLocale::Turkish;
  if (std::abs(v) >= 1e9) return shortForm(std::round(v / 1e8) / 10, turkish ? QStringLiteral(" Mr") : QStringLiteral("B"));
  if (std::abs(v) >= 1e6) return shortForm(std::round(v / 1e5) / 10, turkish ? QStringLiteral(" Mn") : QStringLiteral("M"));
  if (std::abs(v) >= 1e3) return shortForm(std::round(v / 1e2) / 10, turkish ? QStringLiteral(" B") : QStringLiteral("K"));
  return locale.toString(qlonglong(count));
}

QList<QualityRow> qualityRows(const RenditionPlan& plan) {
  QList<QualityRow> rows;
  for (const PlannedRendition& entry : plan) {
    QString label;
    // A single rendition serves every destination, so it gets a general label; with two or more,
    // the platform names tell the rows apart.
    if (plan.size() < 2) {
      label = localized("Kalite");
    } else {
      QStringList names;
      for (Platform p : entry.platforms) names.append(displayName(p));
      label = names.join(QStringLiteral(", "));
    }
    const LiveEncoderSettings& s = entry.settings;
    // Portrait pictures show both sides, as in 1080 × 1920, while the others use the height alone,
    // as in "1080p".
    const QString resolution = s.width < s.height ? localized("Dikey %lld × %lld", s.width, s.height)
                                                  : QString::number(s.height) + QLatin1Char('p');
    rows.append({label, localized("%@ · %lld Mbit/sn · %lld kare/sn", resolution, s.videoKbps / 1000, s.fps)});
  }
  return rows;
}

QString freeSpaceText(const RecordingSpace& space) { return freeSpaceText(space, appLocale()); }

QString freeSpaceText(const RecordingSpace& space, const QLocale& locale) {
  const auto oneDecimal = [&](double v) {
    QString text = locale.toString(std::floor(v * 10 + 0.5) / 10, 'f', 1);
    const QString zero = locale.toString(0.0, 'f', 1).mid(1);
    if (text.endsWith(zero)) text.chop(zero.size());
    return text;
  };
  // Sizes are decimal, with 1 GB as 1e9 bytes. Below 100 GB one decimal is kept, 42.37 giving
  // 42.4; from there whole gigabytes are shown, and from 1000 GB on terabytes, 1500 giving 1.5.
  const double gb = double(space.freeBytes) / 1e9;
  QString size;
  if (gb >= 1000) size = oneDecimal(gb / 1000) + QStringLiteral(" TB");
  else if (gb < 100) size = oneDecimal(gb) + QStringLiteral(" GB");
  else size = locale.toString(qlonglong(std::llround(gb))) + QStringLiteral(" GB");
  // Without an estimate of the hours only the size is shown.
  if (!space.hours) return localized("%@ boş", size);
  const double h = *space.hours;
  QString time;
  // From 10 hours on the fraction is cut, so 183.7 gives 183. Under an hour the text uses whole
  // minutes and never falls below 1: 0.5 gives 30, and 0.01 gives 1 rather than 0.
  if (h >= 1) {
    time = localized("%@ saat", h < 10 ? oneDecimal(h) : locale.toString(qlonglong(std::floor(h))));
  } else {
    time = localized("%lld dakika", std::max<int64_t>(1, int64_t(std::floor(h * 60))));
  }
  return localized("%@ boş · yaklaşık %@", size, time);
}

// An unknown recording time does not count as short, nor does exactly 2 hours.
bool freeSpaceIsShort(const RecordingSpace& space) { return space.hours && *space.hours < 2; }

}  // namespace pellavo
