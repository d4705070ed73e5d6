#pragma once
// Copies of whole folders.

#include <QString>

namespace pellavo {

// Copies the plain files and folders below `from` into `to` (made when
// missing); a link is not followed, so a copy never reaches outside `from`.
// False at the first entry that could not be copied.
bool copyTree(const QString& from, const QString& to);

}  // namespace pellavo
