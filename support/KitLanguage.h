#pragma once
// The language in which kit documents resolve their two-language texts.

#include <QString>

namespace pellavo {

// The interface language of this process unless a caller chose another (the
// tool server answers its agents in English): kits read before the language is
// applied at start still speak the interface's language.
QString kitLanguage();
void setKitLanguage(const QString& code);

namespace forTesting {
// Forgets a chosen kit language, so that kits follow the interface language again.
void followInterfaceLanguage();
}  // namespace forTesting

}  // namespace pellavo
