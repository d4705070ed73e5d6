/*
 * Checks kit JSON field by field and collects what is wrong in a shared report. A KitObject wraps
 * one JSON object and its path; its readers fetch through value(), which notes the key as used,
 * and then test type, range, length or choice. Nested objects carry the same report and a longer
 * path, so findings from every depth land in one list in the order of reading. Texts and lists in
 * two languages are resolved to the current kit language while they are read.
 * rejectUnknownFields() depends on the keys noted so far and therefore comes last.
 */
#include "kits/validation/KitReport.h"

#include "engine/model/values/Graphemes.h"
#include "support/KitLanguage.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>

namespace pellavo {

namespace {

// Process-wide: a switch of the whole process, set once by the command line or a lab before anything reads it.
std::atomic<bool> gRequireBothLanguages{false};

const QString kTwoLanguageText = QStringLiteral("text in two languages must be exactly {\"tr\": \"…\", \"en\": \"…\"}, both filled");
const QString kTwoLanguageList =
    QStringLiteral("a list in two languages must be {\"tr\": […], \"en\": […]} with the same number of items");

// Any kit language other than "en" selects the "tr" side.
bool isEnglish() { return kitLanguage() == QLatin1String("en"); }

QString tooLong(qsizetype length, qsizetype max) {
  return QStringLiteral("too long (%1 characters, at most %2)").arg(length).arg(max);
}

QString tooMany(qsizetype count, qsizetype max) {
  return QStringLiteral("too many items (%1, at most %2)").arg(count).arg(max);
}

// {"tr": "…", "en": "…"} with both strings; nothing otherwise.
std::optional<std::pair<QString, QString>> twoStrings(const QJsonObject& o) {
  // A third key makes the pair invalid instead of being ignored.
  if (o.size() != 2) return std::nullopt;
  const QJsonValue tr = o.value(QStringLiteral("tr")), en = o.value(QStringLiteral("en"));
  if (!tr.isString() || !en.isString()) return std::nullopt;
  return std::pair{tr.toString(), en.toString()};
}

// All or nothing: one item that is not a string voids the list. An empty array gives an empty
// list, while a missing key, which arrives as an undefined value, gives nullopt.
std::optional<QStringList> stringArray(const QJsonValue& value) {
  if (!value.isArray()) return std::nullopt;
  QStringList out;
  for (const QJsonValue& item : value.toArray()) {
    if (!item.isString()) return std::nullopt;
    out << item.toString();
  }
  return out;
}

}  // namespace

QString toString(KitIssue::Level level) {
  return level == KitIssue::Level::error ? QStringLiteral("error") : QStringLiteral("warning");
}

std::vector<KitIssue> KitReport::errors() const {
  std::vector<KitIssue> out;
  for (const auto& i : issues)
    if (i.level == KitIssue::Level::error) out.push_back(i);
  return out;
}

std::vector<KitIssue> KitReport::warnings() const {
  std::vector<KitIssue> out;
  for (const auto& i : issues)
    if (i.level == KitIssue::Level::warning) out.push_back(i);
  return out;
}

// Warnings do not count, and a report without findings is valid.
bool KitReport::isValid() const { return errors().empty(); }

QString KitReport::summary() const {
  if (issues.empty()) return QStringLiteral("VALID. No errors, no warnings.");
  const auto e = errors().size(), w = warnings().size();
  QStringList lines;
  if (e > 0)
    lines << QStringLiteral("INVALID: %1 error(s), %2 warning(s). Fix the errors and try again.").arg(e).arg(w);
  else
    lines << QStringLiteral("VALID, with %1 warning(s). Warnings are design problems worth fixing.").arg(w);
  // Findings keep the order in which they were recorded, errors and warnings mixed. The
  // three-string arg() fills its places in one pass, so a "%1" inside a path or message is left as
  // it is.
  for (const auto& i : issues)
    lines << QStringLiteral("- [%1] %2: %3")
                 .arg(toString(i.level), i.path.isEmpty() ? QStringLiteral("(document)") : i.path, i.message);
  return lines.join(QLatin1Char('\n'));
}

KitObject::KitObject(QJsonObject dict, QString path, std::shared_ptr<KitReport> report)
    : dict_(std::move(dict)), path_(std::move(path)), report_(std::move(report)) {}

void KitObject::issue(KitReport& report, KitIssue::Level level, const QString& path, const QString& message) {
  report.issues.push_back(KitIssue{level, path, message});
}

void KitObject::error(KitReport& report, const QString& path, const QString& message) {
  issue(report, KitIssue::Level::error, path, message);
}

void KitObject::warning(KitReport& report, const QString& path, const QString& message) {
  issue(report, KitIssue::Level::warning, path, message);
}

// Relaxed order is enough because the flag stands alone and announces no other data.
bool KitObject::requireBothLanguages() { return gRequireBothLanguages.load(std::memory_order_relaxed); }
void KitObject::setRequireBothLanguages(bool on) { gRequireBothLanguages.store(on, std::memory_order_relaxed); }

// text() looks up the bare key, not the path, so "label" is covered at any depth; strings() does
// the same with the list keys.
const std::set<QString>& KitObject::bilingualTextKeys() {
  static const std::set<QString> keys{"name",    "note",   "text",   "title",  "summary", "slider",    "accentName",
                                      "label",   "prefix", "suffix", "phrase", "like",    "subscribe", "comment"};
  return keys;
}

const std::set<QString>& KitObject::bilingualListKeys() {
  static const std::set<QString> keys{"options", "items", "tags"};
  return keys;
}

// Goes on after an error, so one call reports the problems of all four fields and still returns a
// head, possibly with an empty title. The type is read as a choice with a single entry, which also
// rules out the two-language form for it.
KitObject::Head KitObject::readHead(const QString& type, qsizetype nameLength, qsizetype noteLength) {
  // number() tests the range first: 2 gets the version message, while 1000 gets only the range
  // error. The fraction is dropped before the comparison, so 1.5 counts as 1.
  if (const auto kit = number(QStringLiteral("kit"), true, 1, 999); kit && std::trunc(*kit) != kKitFormatVersion)
    fail(QStringLiteral("kit"), QStringLiteral("this app reads kit version %1").arg(kKitFormatVersion));
  (void)text(QStringLiteral("type"), true, QStringList{type}, 500);
  Head head;
  // A plain name is measured without the blanks around it, which are dropped;
  // the two languages of a bilingual one are each measured as written.
  const bool plain = dict_.value(QStringLiteral("name")).isString();
  if (const auto name = text(QStringLiteral("name"), true, std::nullopt,
                             plain ? std::numeric_limits<qsizetype>::max() : nameLength)) {
    head.title = name->trimmed();
    // With a limit of 3, "  Zil " is 6 characters as written but passes as 3. A two-language name
    // has already been held to the limit in text(), so the length error below concerns plain
    // names.
    const qsizetype length = graphemeCount(head.title);
    if (head.title.isEmpty())
      fail(QStringLiteral("name"), QStringLiteral("1 to %1 characters").arg(nameLength));
    else if (length > nameLength)
      fail(QStringLiteral("name"), tooLong(length, nameLength));
  }
  // The title stands in when the note is absent and also when it was refused, for example as too
  // long; the error stays in the report. A blank title gives a blank note.
  head.note = text(QStringLiteral("note"), false, std::nullopt, noteLength).value_or(head.title);
  return head;
}

// At the top level the path is the bare key, such as "name"; inside an object at "style" it
// becomes "style.name".
QString KitObject::childPath(const QString& key) const {
  return path_.isEmpty() ? key : path_ + QLatin1Char('.') + key;
}

std::optional<QJsonValue> KitObject::value(const QString& key) {
  // Noted before the lookup, so an optional field that is absent still shows up in the list of
  // allowed fields given for an unknown one.
  used_.insert(key);
  const QJsonValue v = dict_.value(key);
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  return v;
}

std::optional<double> KitObject::number(const QString& key, bool required, double min, double max) {
  const auto v = value(key);
  if (!v) {
    if (required) fail(key, QStringLiteral("required"));
    return std::nullopt;
  }
  // JSON types are not converted: the string "5" is refused here.
  if (!v->isDouble() || !std::isfinite(v->toDouble())) {
    fail(key, QStringLiteral("must be a number"));
    return std::nullopt;
  }
  const double d = v->toDouble();
  // Both bounds are inclusive. A value outside them is reported and dropped, not clamped to the
  // nearer bound.
  if (d >= min && d <= max) return d;
  fail(key, QStringLiteral("must be between %1 and %2 (is %3)").arg(kitNumberText(min), kitNumberText(max), kitNumberText(d)));
  return std::nullopt;
}

// Takes a plain string or, when there are no choices, an object with both languages. With choices
// an object falls through to "must be a string", because a choice is a fixed word and not text to
// translate.
std::optional<QString> KitObject::text(const QString& key, bool required, const std::optional<QStringList>& choices,
                                       qsizetype maxLength) {
  const auto v = value(key);
  if (!v) {
    if (required) fail(key, QStringLiteral("required"));
    return std::nullopt;
  }
  const QString path = childPath(key);
  if (!choices && v->isObject()) {
    const auto pair = twoStrings(v->toObject());
    if (!pair || pair->first.trimmed().isEmpty() || pair->second.trimmed().isEmpty()) {
      error(*report_, path, kTwoLanguageText);
      return std::nullopt;
    }
    // Both sides are measured although one is returned, so the verdict on a document does not
    // change with the current language. "tr" comes first; if both are too long, only that one is
    // reported.
    const qsizetype trLength = graphemeCount(pair->first), enLength = graphemeCount(pair->second);
    if (trLength > maxLength) {
      error(*report_, path + QStringLiteral(".tr"), tooLong(trLength, maxLength));
      return std::nullopt;
    }
    if (enLength > maxLength) {
      error(*report_, path + QStringLiteral(".en"), tooLong(enLength, maxLength));
      return std::nullopt;
    }
    return isEnglish() ? pair->second : pair->first;
  }
  if (!v->isString()) {
    error(*report_, path, QStringLiteral("must be a string"));
    return std::nullopt;
  }
  const QString text = v->toString();
  if (choices) {
    // The comparison is case-sensitive, so "In" does not match "in".
    if (!choices->contains(text)) {
      QStringList quoted;
      for (const QString& c : *choices) quoted << QLatin1Char('"') + c + QLatin1Char('"');
      error(*report_, path, QStringLiteral("must be one of: ") + quoted.join(QStringLiteral(", ")));
      return std::nullopt;
    }
  } else if (requireBothLanguages() && bilingualTextKeys().count(key) && containsLetter(withoutDataTokens(text))) {
    // Unlike the refusals around it, this error does not end the read: the text is still measured
    // and returned. Data tokens are taken out before the search for letters, so "{{x}} %" needs no
    // second language.
    error(*report_, path,
          QStringLiteral("write it in both languages, so Turkish and English speakers both understand: "
                         "{\"tr\": \"…\", \"en\": \"…\"} (was \"") +
              graphemeLeft(text, 40) + QStringLiteral("\")"));
  }
  const qsizetype length = graphemeCount(text);
  if (length > maxLength) {
    error(*report_, path, tooLong(length, maxLength));
    return std::nullopt;
  }
  return text;
}

std::optional<KitObject> KitObject::object(const QString& key, bool required) {
  const auto v = value(key);
  if (!v) {
    if (required) fail(key, QStringLiteral("required"));
    return std::nullopt;
  }
  if (!v->isObject()) {
    fail(key, QStringLiteral("must be an object"));
    return std::nullopt;
  }
  // The child starts with no used keys, so it needs its own rejectUnknownFields(); closing the
  // parent does not look inside it.
  return KitObject(v->toObject(), childPath(key), report_);
}

std::optional<std::vector<KitObject>> KitObject::objects(const QString& key, bool required, qsizetype maxCount) {
  const auto v = value(key);
  if (!v) {
    if (required) fail(key, QStringLiteral("required"));
    return std::nullopt;
  }
  if (!v->isArray()) {
    fail(key, QStringLiteral("must be an array"));
    return std::nullopt;
  }
  const QJsonArray array = v->toArray();
  // Tested before any item is wrapped, so an overlong array yields one finding and no objects.
  if (array.size() > maxCount) {
    fail(key, tooMany(array.size(), maxCount));
    return std::nullopt;
  }
  std::vector<KitObject> out;
  const QString path = childPath(key);
  // A bad item is reported and left out while the others are kept, so the result can be shorter
  // than the array. Each path holds the index in the JSON: if item 1 of 3 is bad, the second
  // object returned is the one at "[2]".
  for (qsizetype i = 0; i < array.size(); ++i) {
    const QString itemPath = path + QStringLiteral("[%1]").arg(i);
    if (!array[i].isObject()) {
      error(*report_, itemPath, QStringLiteral("must be an object"));
      continue;
    }
    out.emplace_back(array[i].toObject(), itemPath, report_);
  }
  return out;
}

// Takes three shapes: an object with one list per language, an array that mixes strings with
// language pairs, and an array of strings. With choices only the last is accepted. Absence is
// never an error here, and a refusal drops the whole list.
std::optional<QStringList> KitObject::strings(const QString& key, const std::optional<QStringList>& choices,
                                              qsizetype maxCount, qsizetype maxLength) {
  const auto v = value(key);
  if (!v) return std::nullopt;
  const QString path = childPath(key);
  std::optional<QStringList> list;
  if (!choices && v->isObject()) {
    const QJsonObject o = v->toObject();
    const auto tr = stringArray(o.value(QStringLiteral("tr"))), en = stringArray(o.value(QStringLiteral("en")));
    // Equal sizes also make the count limit below give the same verdict in either language.
    if (o.size() != 2 || !tr || !en || tr->size() != en->size()) {
      error(*report_, path, kTwoLanguageList);
      return std::nullopt;
    }
    list = isEnglish() ? en : tr;
  } else if (const QJsonArray array = v->toArray();
             !choices && v->isArray() && std::any_of(array.begin(), array.end(), [](const QJsonValue& e) { return e.isObject(); })) {
    // One object among the items is enough to come here, and a wrong item is then reported with
    // its index. An array such as ["a", 1] holds no object, so it goes to the plain branch and
    // gets one message for the whole list.
    QStringList out;
    for (qsizetype i = 0; i < array.size(); ++i) {
      if (array[i].isString()) {
        out << array[i].toString();
        continue;
      }
      const auto pair = array[i].isObject() ? twoStrings(array[i].toObject()) : std::nullopt;
      if (!pair) {
        error(*report_, path + QStringLiteral("[%1]").arg(i),
              QStringLiteral("must be a string or {\"tr\": \"…\", \"en\": \"…\"}"));
        return std::nullopt;
      }
      out << (isEnglish() ? pair->second : pair->first);
    }
    list = out;
  } else {
    list = stringArray(*v);
    if (!choices && list && requireBothLanguages() && bilingualListKeys().count(key)) {
      for (const QString& item : *list) {
        if (!containsLetter(withoutDataTokens(item))) continue;
        error(*report_, path,
              QStringLiteral("write the list in both languages: {\"tr\": […], \"en\": […]} with the same number of "
                             "items, in the same order"));
        // One finding covers the list. The list itself is kept and goes on to the checks below.
        break;
      }
    }
  }
  // Reached by a value that is no array and by an array without objects in which some item is not
  // a string.
  if (!list) {
    error(*report_, path, QStringLiteral("must be an array of strings"));
    return std::nullopt;
  }
  if (list->size() > maxCount) {
    error(*report_, path, tooMany(list->size(), maxCount));
    return std::nullopt;
  }
  // Stops at the first bad item and keeps nothing, where objects() would skip the item and go on.
  for (qsizetype i = 0; i < list->size(); ++i) {
    const QString itemPath = path + QStringLiteral("[%1]").arg(i);
    if (graphemeCount(list->at(i)) > maxLength) {
      error(*report_, itemPath, QStringLiteral("too long (at most %1 characters)").arg(maxLength));
      return std::nullopt;
    }
    if (choices && !choices->contains(list->at(i))) {
      error(*report_, itemPath, QStringLiteral("must be one of: ") + choices->join(QStringLiteral(", ")));
      return std::nullopt;
    }
  }
  return list;
}

std::optional<RGBA> KitObject::color(const QString& key, bool required) {
  const auto v = value(key);
  if (!v) {
    if (required) fail(key, QStringLiteral("required"));
    return std::nullopt;
  }
  // A value of another type and a malformed string both end at the one message below.
  if (v->isString())
    if (auto c = parseHexColor(v->toString())) return c;
  fail(key, QStringLiteral("must be a hex color like \"#1A2B3C\" or \"#1A2B3CCC\" (with alpha)"));
  return std::nullopt;
}

// An absent field gives nullopt without a finding, so the caller can tell it from false. Numbers
// and strings such as "true" are refused.
std::optional<bool> KitObject::boolean(const QString& key) {
  const auto v = value(key);
  if (!v) return std::nullopt;
  if (!v->isBool()) {
    fail(key, QStringLiteral("must be true or false"));
    return std::nullopt;
  }
  return v->toBool();
}

// Call it after the last read of this object: a key is known only because a reader or markUsed()
// noted it, and a field read later would be reported here as unknown.
void KitObject::rejectUnknownFields() {
  QStringList allowed;
  for (const QString& k : used_) allowed << k;
  const QString list = allowed.join(QStringLiteral(", "));
  QStringList keys = dict_.keys();
  std::sort(keys.begin(), keys.end());
  for (const QString& k : keys)
    if (!used_.count(k)) fail(k, QStringLiteral("unknown field. Fields allowed here: ") + list);
}

QString kitNumberText(double value) {
  // The tests guard the cast, which is undefined for NaN, infinity or values beyond long long. 2.5
  // and 1e9 fail them and come out below as "2.5" and "1e+09".
  if (std::isfinite(value) && value == std::round(value) && std::fabs(value) < 1e9)
    return QString::number(static_cast<long long>(value));
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.3g", value);
  return QString::fromLatin1(buffer);
}

std::optional<RGBA> parseHexColor(const QString& text) {
  if (!text.startsWith(QLatin1Char('#'))) return std::nullopt;
  QString rest = text.mid(1);
  if (rest.size() == 3) {
    const QString short3 = rest;
    rest.clear();
    // Each digit of the short form is doubled: "1AF" becomes "11AAFF".
    for (const QChar c : short3) rest += QString(2, c);
  }
  if (rest.size() != 6 && rest.size() != 8) return std::nullopt;
  // With each character known to be a hex digit, the conversion below can do without toInt()'s
  // success flag.
  for (const QChar c : rest)
    if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && !(c >= QLatin1Char('a') && c <= QLatin1Char('f')) &&
        !(c >= QLatin1Char('A') && c <= QLatin1Char('F')))
      return std::nullopt;
  // Maps two digits to 0 to 1: "80" is 128, and 128 / 255 is about 0.502. Six digits leave alpha
  // at 1.0.
  auto byte = [&](int i) { return rest.mid(i * 2, 2).toInt(nullptr, 16) / 255.0; };
  return RGBA{byte(0), byte(1), byte(2), rest.size() == 8 ? byte(3) : 1.0};
}

bool containsLetter(const QString& text) {
  // toUcs4() joins surrogate pairs, so a letter outside the basic plane is classified as one
  // character; its halves alone would not count as letters.
  for (const char32_t scalar : text.toUcs4()) {
    switch (QChar::category(scalar)) {
      case QChar::Letter_Uppercase:
      case QChar::Letter_Lowercase:
      case QChar::Letter_Titlecase:
      case QChar::Letter_Modifier:
      case QChar::Letter_Other:
      case QChar::Mark_NonSpacing:
      case QChar::Mark_SpacingCombining:
      case QChar::Mark_Enclosing:
        return true;
      default:
        break;
    }
  }
  return false;
}

QString withoutDataTokens(const QString& text) {
  // The class stops at the first closing brace, so "{{a}} and {{b}}" loses two tokens and keeps "
  // and ". An unclosed "{{a" stays in the text, and its letters count.
  static const QRegularExpression token(QStringLiteral("\\{\\{[^}]*\\}\\}"));
  QString out = text;
  out.remove(token);
  return out;
}

const QStringList& kitDataFormats() {
  static const QStringList formats{QString(),           QStringLiteral("tam"),   QStringLiteral("2"),
                                   QStringLiteral("kisa"), QStringLiteral("yuzde"), QStringLiteral("buyuk"),
                                   QStringLiteral("kucuk"), QStringLiteral("tarih"), QStringLiteral("tarihsaat"),
                                   QStringLiteral("once")};
  return formats;
}

const QStringList& kitEaseNames() {
  static const QStringList names{"linear", "in", "out", "inOut", "back", "hold", "expoIn", "expoOut", "sine", "elastic"};
  return names;
}

}  // namespace pellavo
