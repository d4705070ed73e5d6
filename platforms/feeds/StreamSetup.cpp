/*
 * Turns the details of one broadcast into a JSON record and back, and reshapes tags, text and
 * language names for each platform. Writing and reading must agree key by key: toJson leaves out
 * unset optionals, and fromJson collects fields through a Reader that remembers the first bad key,
 * then rejects the whole record if there was one. The tag functions share a pattern: rewrite each
 * tag first, then drop empties and duplicates with uniqueTags, then apply the platform's limits,
 * so that tags which become equal through rewriting take up one place.
 */
#include "platforms/feeds/StreamSetup.h"

#include "support/Localized.h"

#include <QJsonArray>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QTextBoundaryFinder>

#include <cmath>

namespace pellavo {

// These numbers are written into saved records, so changing one would make older records read as a
// different audience. They don't follow the order of the cases: off is 1, everyone is 2.
int64_t storedNumber(XChatAudience audience) {
  switch (audience) {
    case XChatAudience::standard: return 0;
    case XChatAudience::everyone: return 2;
    case XChatAudience::verified: return 3;
    case XChatAudience::following: return 4;
    case XChatAudience::subscribers: return 5;
    case XChatAudience::off: return 1;
  }
  return 0;
}

// Inverts storedNumber by trying each entry of kXChatAudiences, so the mapping is written down
// once. An audience left out of that array could be saved but not read back. 3 gives verified; -1
// or 6 gives nothing.
std::optional<XChatAudience> xChatAudienceFromInt(int64_t raw) {
  for (XChatAudience a : kXChatAudiences)
    if (storedNumber(a) == raw) return a;
  return std::nullopt;
}

QString toString(TwitchChatAudience audience) {
  switch (audience) {
    case TwitchChatAudience::unchanged: return QStringLiteral("unchanged");
    case TwitchChatAudience::everyone: return QStringLiteral("everyone");
    case TwitchChatAudience::followers: return QStringLiteral("followers");
    case TwitchChatAudience::subscribers: return QStringLiteral("subscribers");
  }
  return {};
}

std::optional<TwitchChatAudience> twitchChatAudienceFromString(const QString& text) {
  for (TwitchChatAudience a : kTwitchChatAudiences)
    if (toString(a) == text) return a;
  return std::nullopt;
}

// For display only. The saved word comes from toString, which must stay untranslated or a record
// would not be readable under another interface language.
QString label(TwitchChatAudience audience) {
  switch (audience) {
    case TwitchChatAudience::unchanged: return localized("Twitch'teki ayar");
    case TwitchChatAudience::everyone: return localized("Herkes");
    case TwitchChatAudience::followers: return localized("Takipçiler");
    case TwitchChatAudience::subscribers: return localized("Aboneler");
  }
  return {};
}

namespace {

QJsonArray toArray(const QStringList& list) {
  QJsonArray a;
  for (const auto& s : list) a.append(s);
  return a;
}

Failure unreadable(const QString& key) {
  return makeFailure(localized("Yayın ayrıntıları okunamadı"), QStringLiteral("bad-setup"),
                     QStringLiteral("stream setup member \"%1\" missing or of the wrong type").arg(key));
}

// Lets fromJson read field after field without checking each one: a bad field yields a filler
// value and its key goes into missing. The filler is harmless only because fromJson checks missing
// before it returns the setup. The reader holds a reference, so the object must outlive it.
struct Reader {
  const QJsonObject& o;
  std::optional<QString> missing;

  QString text(const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString()) fail(key);
    return v.toString();
  }
  std::optional<QString> optionalText(const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    // Absent and null both mean unset; a value of another type is an error, not an unset field.
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!v.isString()) fail(key);
    return v.toString();
  }
  QStringList texts(const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    QStringList out;
    if (!v.isArray()) {
      fail(key);
      return out;
    }
    for (const auto& item : v.toArray()) {
      if (!item.isString()) fail(key);
      out.append(item.toString());
    }
    return out;
  }
  void fail(const char* key) {
    // Keeps the first key only, so the failure names the earliest problem in reading order.
    if (!missing) missing = QString::fromLatin1(key);
  }
};

// Accepts only numbers without a fraction: 4.0 gives 4, while 4.5 or the string "4" gives nothing.
// The 9.0e18 bound lies just under the int64_t maximum of about 9.22e18.
std::optional<int64_t> wholeNumber(const QJsonValue& v) {
  if (!v.isDouble()) return std::nullopt;
  const double d = v.toDouble();
  // Range first: converting a double beyond 64 bits is undefined.
  if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) >= 9.0e18) return std::nullopt;
  return static_cast<int64_t>(d);
}

}  // namespace

QJsonObject StreamSetup::toJson() const {
  QJsonObject o;
  o.insert(QStringLiteral("title"), title);
  o.insert(QStringLiteral("details"), details);
  o.insert(QStringLiteral("platforms"), toArray(platforms));
  o.insert(QStringLiteral("privacy"), privacy);
  o.insert(QStringLiteral("tags"), toArray(tags));
  // Unset optionals get no key at all, which optionalText reads back as unset. The unconditional
  // keys must always be written, because fromJson fails without them.
  if (language) o.insert(QStringLiteral("language"), *language);
  if (youtubeCategory) o.insert(QStringLiteral("youtubeCategory"), *youtubeCategory);
  if (xCategory) o.insert(QStringLiteral("xCategory"), *xCategory);
  o.insert(QStringLiteral("xChat"), static_cast<double>(storedNumber(xChat)));
  o.insert(QStringLiteral("twitchChat"), toString(twitchChat));
  o.insert(QStringLiteral("twitchCategory"), twitchCategory);
  if (twitchCategoryID) o.insert(QStringLiteral("twitchCategoryID"), *twitchCategoryID);
  o.insert(QStringLiteral("kickCategory"), kickCategory);
  if (kickCategoryID) o.insert(QStringLiteral("kickCategoryID"), static_cast<double>(*kickCategoryID));
  o.insert(QStringLiteral("announceOnX"), announceOnX);
  if (thumbnail) o.insert(QStringLiteral("thumbnail"), *thumbnail);
  o.insert(QStringLiteral("format"), format);
  return o;
}

Result<StreamSetup> StreamSetup::fromJson(const QJsonValue& value) {
  if (!value.isObject()) return unreadable(QStringLiteral("(record)"));
  const QJsonObject o = value.toObject();
  Reader r{o, std::nullopt};
  StreamSetup s;
  s.title = r.text("title");
  s.details = r.text("details");
  s.platforms = r.texts("platforms");
  s.privacy = r.text("privacy");
  s.tags = r.texts("tags");
  s.language = r.optionalText("language");
  s.youtubeCategory = r.optionalText("youtubeCategory");
  s.xCategory = r.optionalText("xCategory");
  // The -1 stands for a missing, fractional or non-numeric value. No audience is stored as -1, so
  // these cases and unknown numbers end in the same failure.
  if (auto x = xChatAudienceFromInt(wholeNumber(o.value(QStringLiteral("xChat"))).value_or(-1))) {
    s.xChat = *x;
  } else {
    r.fail("xChat");
  }
  if (auto t = twitchChatAudienceFromString(r.text("twitchChat"))) {
    s.twitchChat = *t;
  } else {
    r.fail("twitchChat");
  }
  s.twitchCategory = r.text("twitchCategory");
  s.twitchCategoryID = r.optionalText("twitchCategoryID");
  s.kickCategory = r.text("kickCategory");
  const QJsonValue kickID = o.value(QStringLiteral("kickCategoryID"));
  if (!kickID.isUndefined() && !kickID.isNull()) {
    s.kickCategoryID = wholeNumber(kickID);
    // The key was present, so an empty result means a malformed number rather than an unset
    // category.
    if (!s.kickCategoryID) r.fail("kickCategoryID");
  }
  const QJsonValue announce = o.value(QStringLiteral("announceOnX"));
  if (announce.isBool()) {
    s.announceOnX = announce.toBool();
  } else {
    r.fail("announceOnX");
  }
  s.thumbnail = r.optionalText("thumbnail");
  s.format = r.text("format");
  if (r.missing) return unreadable(*r.missing);
  return s;
}

// Example: "  #just   chatting " becomes "just chatting", and a lone "#" becomes an empty string,
// which uniqueTags later drops.
QString tidyTag(const QString& tag) {
  QString t = tag;
  t.remove(QLatin1Char('#'));
  static const QRegularExpression space(QStringLiteral("\\s+"));
  return t.split(space, Qt::SkipEmptyParts).join(QLatin1Char(' '));
}

// Compares in lower case but keeps the first spelling and the order: "Live", "live", "IRL" gives
// "Live", "IRL".
QStringList uniqueTags(const QStringList& tags) {
  QStringList out;
  QSet<QString> seen;
  for (const auto& tag : tags) {
    if (tag.isEmpty()) continue;
    const QString key = tag.toLower();
    if (seen.contains(key)) continue;
    seen.insert(key);
    out.append(tag);
  }
  return out;
}

QStringList cleanTags(const QStringList& tags) {
  QStringList cleaned;
  for (const auto& tag : tags) {
    QString kept;
    // Works on whole code points, so a letter stored as a surrogate pair counts once and is not
    // cut in half.
    const auto codes = tag.toUcs4();
    int count = 0;
    for (char32_t c : codes) {
      if (!QChar::isLetterOrNumber(c)) continue;
      // Tested after the filter, so skipped characters don't use up the 25: "Let's Play!" becomes
      // "LetsPlay" and counts 8.
      if (count == 25) break;
      kept += QString::fromUcs4(&c, 1);
      ++count;
    }
    cleaned.append(kept);
  }
  return uniqueTags(cleaned).mid(0, 10);
}

QStringList kickTags(const QStringList& tags) {
  QStringList tidied;
  for (const auto& tag : tags) tidied.append(tidyTag(tag));
  return uniqueTags(tidied).mid(0, 10);
}

QString youtubeSafeText(const QString& text) {
  QString t = text;
  // Must run before the single "<" is replaced, or no "<3" would be left to find.
  t.replace(QStringLiteral("<3"), QStringLiteral("\u2764\uFE0F"));
  t.replace(QLatin1Char('<'), QChar(0x2039));
  t.replace(QLatin1Char('>'), QChar(0x203A));
  return t;
}

namespace {

int graphemeCount(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  while (finder.toNextBoundary() > 0) ++count;
  return count;
}

}  // namespace

QStringList youtubeTags(const QStringList& tags) {
  QStringList rewritten;
  for (const auto& tag : tags) {
    QString t = youtubeSafeText(tidyTag(tag));
    // A comma inside a tag becomes a space, which can add the two-character surcharge below.
    t.replace(QLatin1Char(','), QLatin1Char(' '));
    rewritten.append(t);
  }
  QStringList kept;
  int total = 0;
  for (const auto& tag : uniqueTags(rewritten)) {
    // Two extra for a tag with a space and one for each tag after the first. "just chatting" costs
    // 13 + 2 = 15, and "live" after it costs 4 + 1 = 5, making 20.
    const int cost = graphemeCount(tag) + (tag.contains(QLatin1Char(' ')) ? 2 : 0) + (kept.isEmpty() ? 0 : 1);
    // Stops at the first tag that doesn't fit instead of trying shorter ones later, so the result
    // is a leading part of the list. Exactly 500 still fits.
    if (total + cost > 500) break;
    total += cost;
    kept.append(tag);
  }
  return kept;
}

QString languageName(const QString& code) {
  const QString name = interfaceLanguageName(code);
  // Getting the code itself back is taken to mean that no name was found.
  if (name != code) return name;
  QStringList words = code.split(QLatin1Char(' '));
  // Upper-cases by the interface locale, since Turkish turns "i" into "İ", not "I". Only spaces
  // separate words, so an unknown "ab-cd ef" becomes "Ab-cd Ef".
  for (auto& w : words)
    if (!w.isEmpty()) w = appLocale().toUpper(w.left(1)) + w.mid(1);
  return words.join(QLatin1Char(' '));
}

}  // namespace pellavo
