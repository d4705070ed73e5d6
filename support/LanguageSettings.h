#pragma once
// Where the interface language is read from and kept: the settings an
// executable's entry hands, before its first text (which fixes the running
// language). Apart from Localized.h, which nearly every file includes.

namespace pellavo {

class Defaults;

// The settings the user's language choice is read from and written to. With
// none handed (a tool that needs no choice), the desktop's language, and the
// choice is kept nowhere.
void keepLanguageIn(Defaults& settings);

}  // namespace pellavo
