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

}  // namespace pellavo
