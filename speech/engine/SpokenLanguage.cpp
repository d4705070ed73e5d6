/*
 * Names the language of a locale by its first two letters, in lower case, and gives the locale
 * back unchanged when no name is found.
 */
#include "speech/engine/SpeechRecognizer.h"

#include "support/Localized.h"


namespace pellavo {

QString spokenLanguageName(const QString& locale) {
  const QString code = locale.left(2).toLower();
  if (code == QLatin1String("tr")) return localized("Türkçe");
  if (code == QLatin1String("en")) return localized("İngilizce");
  if (code.size() == 2) {
    const QString name = interfaceLanguageName(code);
    if (name != code) return name;
  }
  return locale;
}

}  // namespace pellavo
