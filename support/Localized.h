#pragma once
// The user-interface language and the lookup of user-interface text.
// Every text a user sees is written in Turkish in the code and passes through
// localized(); English comes from the string table in the resources.

#include "support/Result.h"

#include <QLocale>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <variant>

namespace pellavo {

// One value inserted into a source text at its printf-style specifier.
class LocArg {
 public:
  LocArg(const QString& s) : v_(s) {}
  LocArg(const char* s) : v_(QString::fromUtf8(s)) {}
  LocArg(double d) : v_(d) {}
  LocArg(float f) : v_(static_cast<double>(f)) {}
  template <class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>, int> = 0>
  LocArg(I i) : v_(static_cast<int64_t>(i)) {}
  LocArg(bool b) : v_(static_cast<int64_t>(b ? 1 : 0)) {}

  const std::variant<QString, int64_t, double>& value() const { return v_; }

 private:
  std::variant<QString, int64_t, double> v_;
};

// The language code a user chose ("en" or "tr"); without a choice, the
// desktop's language where the studio has it, else "en".
QString appLanguage();
// The interface language the desktop asks for, "en" or "tr", from the
// environment's locale variables: the messages' locale (LC_ALL, then
// LC_MESSAGES, then LANG) and, unless that is "C" or "POSIX", the LANGUAGE
// list before it, as gettext reads them. English when none names Turkish.
QString desktopLanguage(const QProcessEnvironment& environment);
// Stores the choice; the running process keeps its language until it restarts.
void setAppLanguage(const QString& code);
// Called once at start: fixes the language of the process and hands it to the kit readers.
void applyAppLanguage();
// The language of this process, fixed at first use.
QString runningLanguage();
// "tr_TR" or "en_US", for upper-casing and date formats.
const QLocale& appLocale();
// A figure as the interface writes it: at most `decimals` decimals, the
// trailing zeros dropped, with the running language's decimal sign ("5,5"
// in Turkish, "5.5" in English).
QString localizedNumber(double value, int decimals = 2);
// The name of the language a code ("de", "pt_BR", "es-419") names, in the
// running language and with a capital first letter ("Almanca" or "German");
// the code as it is when no language has that code.
QString interfaceLanguageName(const QString& code);

// Starts a new instance of the program and, once it has started, quits this one.
Result<void> relaunchApp();

// Looks up the Turkish source text `key` (with printf-style specifiers for the
// inserted values) and returns it in the running language.
QString localizedWith(const char* key, std::initializer_list<LocArg> args);
inline QString localized(const char* key) { return localizedWith(key, {}); }
// The English of `key` whatever language the studio runs in: the table's
// entry, else the Turkish source.
QString englishText(const char* key);
template <class... A>
QString localized(const char* key, const A&... args) {
  return localizedWith(key, {LocArg(args)...});
}

// The path of a folder of the studio's own in `parent`, named by the Turkish
// text `key` in the running language: a folder made before under its name in
// the other language is kept, so changing the language loses nothing in it.
// Nothing is created here.
QString localizedFolder(const char* key, const QString& parent);

// While one exists on a thread, localized() there gives the Turkish source
// text without looking anything up. The settings hold one while they are made:
// the language itself is read from them, so a failure reported while reading
// them must not ask for the language again.
class TextLookupPause {
 public:
  TextLookupPause();
  ~TextLookupPause();
  TextLookupPause(const TextLookupPause&) = delete;
  TextLookupPause& operator=(const TextLookupPause&) = delete;

 private:
  bool was_;
};

// Formats a printf-style text ("%@", "%lld", "%.1f", "%1$@" …) with the values,
// numbers written the way `locale` writes them. Exposed for the table checks.
QString formatSourceText(const QString& format, std::initializer_list<LocArg> args, const QLocale& locale);

// True when `drawn` ends in "…" and begins a longer text handed out by
// `localized` while PELLAVO_LOOK_CHECK=1 (the run that measures the views):
// a studio text drawn cut short, not a name the view chose to shorten.
bool cutsShownText(const QString& drawn);

namespace forTesting {
// Replaces the running language and the English table path for the rest of the
// process (an empty path: the tables of the resources again); only tests call this.
void setRunningLanguage(const QString& code);
void setEnglishTablePath(const QString& path);
// Turns the check for texts without English on or off (as PELLAVO_STRINGS_CHECK=1
// does at start) and forgets what it found; the texts it found so far, sorted.
void setStringsCheck(bool on);
QStringList textsWithoutEnglish();
}  // namespace forTesting

}  // namespace pellavo
