#pragma once
// What a kit item's text setting currently says, as the compositor draws it
// and edits, takes and replays store it. Kit settings know it as
// KitSetting::TextValue.

#include <QJsonObject>
#include <QString>

#include <optional>

namespace pellavo {

struct KitTextValue {
  QString text;
  QString font;
  double size = 0;
  bool upper = false;
  bool sceneWhenEmpty = false;

  // The text to draw: blanks (not line breaks) trimmed, the trimmed scene
  // text when empty and asked for, at most 32 characters, in capitals with
  // the kit language's rules when asked ("izmir" → "İZMİR" in Turkish).
  QString resolvedText(const std::optional<QString>& sceneText) const;

  bool operator==(const KitTextValue&) const = default;
};

// The stored form: exactly "text", "font", "size", "upper", "sceneWhenEmpty".
QJsonObject toJson(const KitTextValue& value);
// All five keys with their types, else none.
std::optional<KitTextValue> kitTextValueFromJson(const QJsonObject& object);

namespace kit {
// The compositor's spelling of KitTextValue::resolvedText.
inline QString resolvedText(const KitTextValue& value, const std::optional<QString>& sceneText) {
  return value.resolvedText(sceneText);
}
}  // namespace kit

}  // namespace pellavo
