#pragma once
// Qt's own texts (the stock dialogs' buttons and labels: "Save", "Cancel",
// "File name" …) in the running language.

namespace pellavo {

// Installs Qt's Turkish translation into the application when the running
// language is Turkish and takes it out otherwise; does nothing before an
// application object exists. False when Turkish is wanted but Qt's
// translation files are not installed (the stock dialogs then stay English).
bool followRunningLanguageInToolkit();

}  // namespace pellavo
