#pragma once

#include <QString>

namespace pellavo {

// A title as lower-case ASCII words joined by "-", at most 40 characters; "paket" when empty.
// Kit ids, look file names and official look ids all meet through it.
QString kitSlug(const QString& text);

}  // namespace pellavo
