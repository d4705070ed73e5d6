#pragma once
// One check of a path given to be read (a mode's word, a file the user
// picked), made before anything opens it: opening a pipe waits for a writer
// and a device may never end, so only a regular file that can be read and
// is not empty passes. The refusal's message is the sentence every caller
// shows.

#include "support/Result.h"

#include <QString>

namespace pellavo {

// Fails with "Dosya bulunamadı.", "Bu bir klasör, dosya değil.", "Bu bir
// dosya değil (kanal, aygıt ya da soket).", "Dosya okunamadı." or "Dosya
// boş."; the code is "missing", "folder", "special", "unreadable" or "empty".
Result<void> checkInputFile(const QString& path);

// The same for a folder given to be read: "Klasör bulunamadı.", "Bu bir
// klasör değil." or "Klasör okunamadı."; codes "missing", "not-folder",
// "unreadable".
Result<void> checkInputFolder(const QString& path);

// A file a lab made in an earlier run and would use again: true when it is
// a regular file that reads and is not empty. Anything else standing there
// that is no folder (a pipe, an empty or unreadable file) is removed, so the
// lab makes it anew instead of waiting on it or reading nothing.
bool reusableLabFile(const QString& path);

// The one line a headless mode ends with when it refuses a word it was given:
// "pellavo --flag: PATH: why". `refuseModeInput` writes it to standard error
// and gives the mode's status, 1.
QString modeInputRefusal(const QString& flag, const QString& word, const QString& why);
int refuseModeInput(const QString& flag, const QString& word, const QString& why);

}  // namespace pellavo
