/*
 * Works out the text a kit item draws and stores the setting as strict JSON. resolvedText() trims,
 * falls back to the scene text, cuts and then capitalises, in that order.
 */
#include "engine/model/values/KitTextValue.h"

#include "engine/model/values/Graphemes.h"
#include "support/KitLanguage.h"

#include <QLocale>

namespace pellavo {

namespace {

bool isLineBreak(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// QString::trimmed() would take line breaks too. Here a break stops the trimming on its side: "
// a\n" becomes "a\n", and " \n a" becomes "\n a".
QString trimmedKeepingBreaks(const QString& text) {
  qsizetype start = 0, end = text.size();
  while (start < end && text[start].isSpace() && !isLineBreak(text[start])) ++start;
  while (end > start && text[end - 1].isSpace() && !isLineBreak(text[end - 1])) --end;
  return text.mid(start, end - start);
}

}  // namespace

QString KitTextValue::resolvedText(const std::optional<QString>& sceneText) const {
  QString out = trimmedKeepingBreaks(text);
  // The scene text loses its outer line breaks as well. A text of just a line break is not empty,
  // so it is not replaced.
  if (out.isEmpty() && sceneWhenEmpty && sceneText) out = sceneText->trimmed();
  out = graphemeLeft(out, 32);
  if (upper) {
    // Turkish rules turn "i" into "İ", English ones into "I".
    static const QLocale turkish(QStringLiteral("tr_TR"));
    static const QLocale english(QStringLiteral("en_US"));
    out = (kitLanguage() == QLatin1String("tr") ? turkish : english).toUpper(out);
  }
  return out;
}

QJsonObject toJson(const KitTextValue& value) {
  return QJsonObject{{QStringLiteral("text"), value.text},
                     {QStringLiteral("font"), value.font},
                     {QStringLiteral("size"), value.size},
                     {QStringLiteral("upper"), value.upper},
                     {QStringLiteral("sceneWhenEmpty"), value.sceneWhenEmpty}};
}

std::optional<KitTextValue> kitTextValueFromJson(const QJsonObject& o) {
  const QJsonValue text = o.value(QStringLiteral("text")), font = o.value(QStringLiteral("font")),
                   size = o.value(QStringLiteral("size")), upper = o.value(QStringLiteral("upper")),
                   empty = o.value(QStringLiteral("sceneWhenEmpty"));
  // There are no defaults: one missing or mistyped key rejects the whole value.
  if (!text.isString() || !font.isString() || !size.isDouble() || !upper.isBool() || !empty.isBool())
    return std::nullopt;
  return KitTextValue{text.toString(), font.toString(), size.toDouble(), upper.toBool(), empty.toBool()};
}

}  // namespace pellavo
