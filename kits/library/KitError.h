#pragma once
// Kit package operations report their own failures as one sentence (a
// Failure with the code "kit"); file-system failures come as they are. Texts
// for the agent stay English; texts for the user pass through localized()
// before they get here.

#include "support/Result.h"

namespace pellavo {

inline constexpr const char* kKitErrorCode = "kit";

// The detail of an install refused because the package needs a newer studio:
// the same package is refused again until the studio changes.
inline constexpr const char* kNewerStudioDetail = "the package needs a newer studio";

inline Failure kitError(const QString& message) { return makeFailure(message, QString::fromLatin1(kKitErrorCode), message); }

}  // namespace pellavo
