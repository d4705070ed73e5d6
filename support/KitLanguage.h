#pragma once
// The language in which kit documents resolve their two-language texts.

#include <QString>

namespace pellavo {

QString kitLanguage();                   // "tr" until applyAppLanguage() sets it
void setKitLanguage(const QString& code);

}  // namespace pellavo
