#include "speech/engine/SpeechRecognizer.h"

#include "support/Localized.h"

#include <QLocale>

namespace pellavo {

QString spokenLanguageName(const QString& locale) {
  const QString code = locale.left(2).toLower();
  if (code == QLatin1String("tr")) return localized("Türkçe");
  if (code == QLatin1String("en")) return localized("İngilizce");
  const QLocale known(code);
  if (code.size() == 2 && known.language() != QLocale::C) return QLocale::languageToString(known.language());
  return locale;
}

}  // namespace pellavo
