#pragma once
// Dotted version texts as the account service, the updater and kit packages
// compare them.

#include <QString>

namespace pellavo {

// Whether version `a` is lower than `b`. Both split at "."; empty parts are
// dropped; a part that is not a whole decimal number counts as 0; a missing
// part counts as 0 (so 1.2 equals 1.2.0, and 0.2.10 is above 0.2.9).
bool isVersionLower(const QString& a, const QString& b);

}  // namespace pellavo
