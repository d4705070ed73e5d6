#include "support/Localized.h"

#include "support/Defaults.h"
#include "support/JsonFile.h"
#include "support/LanguageSettings.h"
#include "support/KitLanguage.h"
#include "support/LogLine.h"
#include "support/Paths.h"
#include "support/SettingsKeys.h"
#include "support/ToolkitTexts.h"
#include "support/TurkishSuffix.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QHash>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>

namespace pellavo {
namespace {

const QString kEnglish = QStringLiteral("en");
const QString kTurkish = QStringLiteral("tr");

struct LanguageState {
  std::mutex lock;
  std::optional<QString> running;
  std::optional<QString> tablePath;
  std::optional<QHash<QString, QString>> table;
  // Counted texts: the English form for a count of one, where it differs
  // (the table holds the form for every other count).
  QHash<QString, QString> ones;
  // With PELLAVO_STRINGS_CHECK=1 every text the English table lacks is
  // logged once, whatever the running language: texts chosen at run time
  // escape the source scan, so the views are rendered with this on.
  std::optional<bool> checking;
  QSet<QString> withoutEnglish;
  // With PELLAVO_LOOK_CHECK=1 every text handed out is kept: the look check
  // tells a studio text drawn cut short from a name a view chose to shorten.
  std::optional<bool> keepingShown;
  QSet<QString> shown;
  // The settings the entry handed; apart from the lock, which the first
  // lookup holds while it reads the choice from them.
  std::atomic<Defaults*> settings{nullptr};
};

// Never destroyed: settings are written at exit, after static destructors
// have run, and a failed write asks for its message here.
// Process-wide: the interface language and string table of the process, read after static destructors.
LanguageState& state() {
  static LanguageState* s = new LanguageState;
  return *s;
}

// Set while this thread holds the lock to work out the language or to read the
// English table. Both read files, and a failed read asks for a localized
// message: that nested lookup gets the source text instead of waiting forever
// on the lock its own thread holds.
// Process-wide: the running thread's own context, which no other thread reads.
thread_local bool tInsideLookup = false;

QString runningLanguageLocked(LanguageState& s) {
  if (!s.running) s.running = appLanguage();
  return *s.running;
}

// The English string table: JSON objects from the Turkish key to its English
// text, one file per area in the English folder, read together. A counted
// text has an object instead, {"one": …, "other": …}, chosen by its first
// whole-number value.
const QHash<QString, QString>& englishTableLocked(LanguageState& s) {
  if (!s.table) {
    QHash<QString, QString> table;
    QStringList files;
    if (s.tablePath) {
      files << *s.tablePath;
    } else {
      const QString dir = Paths::resourcesDir();
      const QDir english(dir + QStringLiteral("/en.lproj"));
      for (const QString& name : english.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        files << english.filePath(name);
      if (files.isEmpty()) files << dir + QStringLiteral("/strings.json");  // the main bundle
    }
    for (const QString& path : files) {
      if (auto doc = readJsonFile(path); doc && doc->isObject()) {
        const QJsonObject o = doc->toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
          if (it.value().isString()) {
            table.insert(it.key(), it.value().toString());
          } else if (it.value().isObject()) {
            const QJsonObject forms = it.value().toObject();
            if (!forms.value(QStringLiteral("other")).isString()) continue;
            table.insert(it.key(), forms.value(QStringLiteral("other")).toString());
            if (forms.value(QStringLiteral("one")).isString())
              s.ones.insert(it.key(), forms.value(QStringLiteral("one")).toString());
          }
        }
      }
    }
    s.table = std::move(table);
  }
  return *s.table;
}

QString formatInteger(int64_t v) { return QString::number(v); }

QString formatWithSpec(const QByteArray& spec, char conv, const LocArg& arg, const QLocale& locale) {
  const auto& v = arg.value();
  if (conv == '@' || conv == 's') {
    if (const auto* s = std::get_if<QString>(&v)) return *s;
    if (const auto* i = std::get_if<int64_t>(&v)) return formatInteger(*i);
    return locale.toString(std::get<double>(v));
  }
  char buf[128];
  if (conv == 'f' || conv == 'F' || conv == 'e' || conv == 'E' || conv == 'g' || conv == 'G') {
    double d = 0;
    if (const auto* x = std::get_if<double>(&v)) d = *x;
    else if (const auto* i = std::get_if<int64_t>(&v)) d = static_cast<double>(*i);
    else d = std::get<QString>(v).toDouble();
    QByteArray fmt = spec;
    fmt.replace("ll", "").replace('l', "").replace('q', "");
    std::snprintf(buf, sizeof buf, fmt.constData(), d);
    QString out = QString::fromLatin1(buf);
    if (locale.decimalPoint() != QLatin1String(".")) out.replace(QLatin1Char('.'), locale.decimalPoint());
    return out;
  }
  long long i = 0;
  if (const auto* x = std::get_if<int64_t>(&v)) i = *x;
  else if (const auto* d = std::get_if<double>(&v)) i = static_cast<long long>(*d);
  else i = std::get<QString>(v).toLongLong();
  QByteArray fmt = spec;
  // Normalise every length modifier to "ll" so that any whole number fits.
  QByteArray body = fmt.left(fmt.size() - 1);
  while (!body.isEmpty() && QByteArray("hlqzjtL").contains(body.back())) body.chop(1);
  fmt = body + "ll" + conv;
  if (conv == 'c') return QString(QChar(static_cast<char16_t>(i)));
  std::snprintf(buf, sizeof buf, fmt.constData(), i);
  return QString::fromLatin1(buf);
}

// The first whole number among the values: what a counted text counts.
std::optional<int64_t> countOf(std::initializer_list<LocArg> args) {
  for (const LocArg& arg : args)
    if (const auto* i = std::get_if<int64_t>(&arg.value())) return *i;
  return std::nullopt;
}

}  // namespace

TextLookupPause::TextLookupPause() : was_(tInsideLookup) { tInsideLookup = true; }
TextLookupPause::~TextLookupPause() { tInsideLookup = was_; }

QString desktopLanguage(const QProcessEnvironment& environment) {
  QString locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    locale = environment.value(QString::fromLatin1(name));
    if (!locale.isEmpty()) break;
  }
  // "tr_TR.UTF-8", "tr_CY@euro", "tr": the language is what comes before the first of "_.@".
  const auto language = [](const QString& name) {
    const qsizetype end = name.indexOf(QRegularExpression(QStringLiteral("[_.@]")));
    return (end < 0 ? name : name.left(end)).toLower();
  };
  const QString messages = language(locale);
  if (messages.isEmpty() || messages == QLatin1String("c") || messages == QLatin1String("posix")) return kEnglish;
  for (const QString& wanted : environment.value(QStringLiteral("LANGUAGE")).split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
    const QString code = language(wanted);
    if (code == kEnglish || code == kTurkish) return code;
  }
  return messages == kTurkish ? kTurkish : kEnglish;
}

void keepLanguageIn(Defaults& settings) { state().settings.store(&settings); }

QString appLanguage() {
  if (Defaults* settings = state().settings.load()) {
    const auto code = findSetting(*settings, keys::appLanguage);
    if (code && (*code == kEnglish || *code == kTurkish)) return *code;
  }
  return desktopLanguage(QProcessEnvironment::systemEnvironment());
}

QString interfaceLanguageName(const QString& code) {
  const QString base = code.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
  static const QRegularExpression letters(QStringLiteral("^[a-z]{2,3}$"));
  if (!letters.match(base).hasMatch()) return code;
  icu::UnicodeString name;
  icu::Locale(base.toLatin1().constData()).getDisplayLanguage(icu::Locale(runningLanguage().toLatin1().constData()), name);
  const QString shown = QString(reinterpret_cast<const QChar*>(name.getBuffer()), name.length());
  // ICU hands an unknown code back as its name.
  if (shown.isEmpty() || shown.compare(base, Qt::CaseInsensitive) == 0) return code;
  return appLocale().toUpper(shown.left(1)) + shown.mid(1);
}

void setAppLanguage(const QString& code) {
  if (code != kEnglish && code != kTurkish) return;
  Defaults* settings = state().settings.load();
  if (!settings) return;
  (void)writeSetting(*settings, keys::appLanguage, code);
  (void)writeSetting(*settings, keys::appleLanguages, QStringList{code});
}

QString runningLanguage() {
  auto& s = state();
  std::lock_guard guard(s.lock);
  TextLookupPause pause;
  return runningLanguageLocked(s);
}

const QLocale& appLocale() {
  // Follows the running language rather than its value at first use: a
  // process that switches it (the views' English check, tests) formats
  // numbers and dates in the language it shows.
  static const QLocale turkish(QStringLiteral("tr_TR")), english(QStringLiteral("en_US"));
  return runningLanguage() == kTurkish ? turkish : english;
}

QString localizedNumber(double value, int decimals) {
  if (!std::isfinite(value)) return QStringLiteral("—");
  const double scale = std::pow(10.0, std::clamp(decimals, 0, 6));
  const double rounded = std::round(value * scale) / scale;
  int shown = 0;
  while (shown < decimals && std::fabs(rounded * std::pow(10.0, shown) - std::round(rounded * std::pow(10.0, shown))) > 1e-9)
    ++shown;
  // No "-0" for a value that rounds to nothing.
  return appLocale().toString(rounded == 0 ? 0.0 : rounded, 'f', shown);
}

void applyAppLanguage() {
  const QString running = runningLanguage();
  if (Defaults* settings = state().settings.load()) {
    const auto list = findSetting(*settings, keys::appleLanguages);
    if (!list || list->isEmpty() || list->first() != running)
      (void)writeSetting(*settings, keys::appleLanguages, QStringList{running});
  }
  setKitLanguage(running);
  (void)followRunningLanguageInToolkit();
}

Result<void> relaunchApp() {
  QStringList args = QCoreApplication::arguments();
  if (args.isEmpty()) return makeFailure(localized("Uygulama yeniden başlatılamadı"), QStringLiteral("relaunch"));
  const QString program = QCoreApplication::applicationFilePath();
  args.removeFirst();
  // The successor waits for this process to end before it takes the studio's socket.
  qputenv("PELLAVO_RELAUNCH_OF", QByteArray::number(QCoreApplication::applicationPid()));
  const bool started = QProcess::startDetached(program, args);
  qunsetenv("PELLAVO_RELAUNCH_OF");
  if (!started)
    return makeFailure(localized("Uygulama yeniden başlatılamadı"), QStringLiteral("relaunch"), program);
  // Only a started successor may replace us; otherwise the user would be left with nothing running.
  QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
  return success();
}

namespace {

// A Turkish text writes a case ending after an inserted name as if for one
// name ("%@'da"); the ending is made again for the name inserted, so that
// "Twitch'te" and "YouTube'da" both come out right.
QString formatText(const QString& format, std::initializer_list<LocArg> args, const QLocale& locale,
                   bool turkishEndings) {
  const LocArg* values = args.begin();
  const int count = static_cast<int>(args.size());
  QString out;
  out.reserve(format.size() + 16);
  int next = 0;
  const qsizetype n = format.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = format[i];
    if (c != QLatin1Char('%') || i + 1 >= n) {
      out += c;
      continue;
    }
    if (format[i + 1] == QLatin1Char('%')) {
      out += QLatin1Char('%');
      ++i;
      continue;
    }
    // %[N$][flags][width][.precision][length]conversion
    qsizetype j = i + 1;
    int position = -1;
    qsizetype digitsEnd = j;
    while (digitsEnd < n && format[digitsEnd].isDigit()) ++digitsEnd;
    if (digitsEnd > j && digitsEnd < n && format[digitsEnd] == QLatin1Char('$')) {
      position = format.mid(j, digitsEnd - j).toInt() - 1;
      j = digitsEnd + 1;
    }
    QByteArray spec = "%";
    while (j < n && QByteArray("-+ 0#'").contains(format[j].toLatin1())) spec += format[j++].toLatin1();
    while (j < n && (format[j].isDigit() || format[j] == QLatin1Char('.'))) spec += format[j++].toLatin1();
    while (j < n && QByteArray("hlqzjtL").contains(format[j].toLatin1())) spec += format[j++].toLatin1();
    if (j >= n || !QByteArray("@sdiuxXofFeEgGc").contains(format[j].toLatin1())) {
      out += c;  // not a specifier: keep the text as it stands
      continue;
    }
    const char conv = format[j].toLatin1();
    spec += conv;
    const int index = position >= 0 ? position : next++;
    if (index < 0 || index >= count) {
      i = j;
      continue;
    }
    out += formatWithSpec(spec, conv, values[index], locale);
    i = j;
    const auto* name = std::get_if<QString>(&values[index].value());
    if (!turkishEndings || !name || i + 2 >= n || (format[i + 1] != u'\'' && format[i + 1] != QChar(0x2019))) continue;
    qsizetype end = i + 2;
    while (end < n && format[end].isLower()) ++end;
    if (const auto ending = turkishEndingFor(*name, format.mid(i + 2, end - i - 2))) {
      out += format[i + 1] + *ending;
      i = end - 1;
    }
  }
  return out;
}

}  // namespace

QString formatSourceText(const QString& format, std::initializer_list<LocArg> args, const QLocale& locale) {
  return formatText(format, args, locale, locale.language() == QLocale::Turkish);
}

// Where one Turkish word has two English ones (the View menu and a look are
// both "Görünüm"), the key ends in "@@" and a word naming its use
// ("Görünüm@@tür"): the whole key is looked up, the Turkish text stops
// before the "@@".
QString localizedWith(const char* key, std::initializer_list<LocArg> args) {
  const QString source = QString::fromUtf8(key);
  const QString turkishText = source.left(source.indexOf(QStringLiteral("@@")));
  static const QLocale turkish(QStringLiteral("tr_TR"));
  if (tInsideLookup) return args.size() == 0 ? turkishText : formatSourceText(turkishText, args, turkish);
  auto& s = state();
  QString text = turkishText;
  bool english = false;
  bool fromTable = false;
  bool report = false;
  {
    std::lock_guard guard(s.lock);
    TextLookupPause pause;
    english = runningLanguageLocked(s) == kEnglish;
    if (!s.checking) s.checking = qEnvironmentVariable("PELLAVO_STRINGS_CHECK") == QLatin1String("1");
    if (english || *s.checking) {
      const auto& table = englishTableLocked(s);
      const auto it = table.constFind(source);
      fromTable = english && it != table.constEnd();
      if (fromTable) text = it.value();
      if (auto one = s.ones.constFind(source); english && one != s.ones.constEnd() && countOf(args) == 1)
        text = one.value();
      if (*s.checking && it == table.constEnd() && !s.withoutEnglish.contains(source)) {
        s.withoutEnglish.insert(source);
        report = true;
      }
    }
  }
  // Logged outside the lock: writing the log may itself look texts up.
  if (report) logLine(QStringLiteral("[metin] İngilizcesi yok: ") + source);
  // Numbers are written the way the interface language writes them.
  static const QLocale englishNumbers(QStringLiteral("en_US"));
  if (args.size() != 0) text = formatText(text, args, english ? englishNumbers : turkish, !fromTable);
  std::lock_guard guard(s.lock);
  if (!s.keepingShown) s.keepingShown = qEnvironmentVariable("PELLAVO_LOOK_CHECK") == QLatin1String("1");
  if (*s.keepingShown) s.shown.insert(text);
  return text;
}

QString englishText(const char* key) {
  const QString source = QString::fromUtf8(key);
  auto& s = state();
  std::lock_guard guard(s.lock);
  TextLookupPause pause;
  const auto& table = englishTableLocked(s);
  if (const auto it = table.constFind(source); it != table.constEnd()) return it.value();
  return source.left(source.indexOf(QStringLiteral("@@")));
}

QString localizedFolder(const char* key, const QString& parent) {
  const QDir dir(parent);
  const QString named = dir.filePath(localized(key));
  if (QFileInfo::exists(named)) return named;
  const QString source = QString::fromUtf8(key);
  QStringList others{source.left(source.indexOf(QStringLiteral("@@")))};
  {
    auto& s = state();
    std::lock_guard guard(s.lock);
    TextLookupPause pause;
    const auto& table = englishTableLocked(s);
    if (const auto it = table.constFind(source); it != table.constEnd()) others << it.value();
  }
  for (const QString& name : std::as_const(others))
    if (QFileInfo(dir.filePath(name)).isDir()) return dir.filePath(name);
  return named;
}

bool cutsShownText(const QString& drawn) {
  static const QChar ellipsis(0x2026);
  if (!drawn.endsWith(ellipsis)) return false;
  const QString head = drawn.chopped(1).trimmed();
  if (head.isEmpty()) return false;
  auto& s = state();
  std::lock_guard guard(s.lock);
  if (s.shown.contains(drawn)) return false;
  for (const QString& text : std::as_const(s.shown))
    if (text.size() > head.size() && text.startsWith(head) && text != drawn) return true;
  return false;
}

namespace forTesting {

void setRunningLanguage(const QString& code) {
  {
    auto& s = state();
    std::lock_guard guard(s.lock);
    s.running = code;
  }
  (void)followRunningLanguageInToolkit();
}

void setStringsCheck(bool on) {
  auto& s = state();
  std::lock_guard guard(s.lock);
  s.checking = on;
  s.withoutEnglish.clear();
}

QStringList textsWithoutEnglish() {
  auto& s = state();
  std::lock_guard guard(s.lock);
  QStringList out(s.withoutEnglish.begin(), s.withoutEnglish.end());
  out.sort();
  return out;
}

void setEnglishTablePath(const QString& path) {
  auto& s = state();
  std::lock_guard guard(s.lock);
  s.tablePath = path.isEmpty() ? std::nullopt : std::optional(path);
  s.table.reset();
  s.ones.clear();
}

}  // namespace forTesting
}  // namespace pellavo
