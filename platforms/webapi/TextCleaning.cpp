/*
 * Replaces or removes characters in a text and cuts it to a length limit, counted in
 * user-perceived characters for titles and in UTF-8 bytes for descriptions.
 */
#include "platforms/webapi/TextCleaning.h"
#include "platforms/webapi/PlatformRequest.h"
#include "net/api/WebHelpers.h"

using namespace Qt::Literals::StringLiterals;

namespace pellavo {

QString withoutAngleSigns(const QString& text) {
  QString out = text;
  // The heart must come first; once "<" is replaced, "<3" no longer matches.
  out.replace(u"<3"_s, u"\u2764\uFE0F"_s);
  out.replace(QLatin1Char('<'), QChar(0x2039));
  out.replace(QLatin1Char('>'), QChar(0x203A));
  return out;
}

QString youtubeTitle(const QString& text) { return firstCharacters(withoutAngleSigns(text), 100); }

QString youtubeDescription(const QString& text) {
  constexpr qsizetype kLimit = 5000;
  const QString cleaned = withoutAngleSigns(text);
  // Measured after the replacement, since one "<" of 1 byte becomes a sign of 3 bytes.
  const QByteArray bytes = cleaned.toUtf8();
  if (bytes.size() <= kLimit) return cleaned;
  QString cut = utf8String(bytes.left(kLimit));
  while (cut.endsWith(QChar(0xFFFD))) cut.chop(1);
  return cut;
}

QString removeControlCharacters(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text)
    if (c == QLatin1Char('\n') || c.unicode() >= 0x20) out.append(c);
  return out;
}

}  // namespace pellavo
