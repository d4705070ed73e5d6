#pragma once
// Turning a codec library's error numbers into our failures. Private to the
// media layer's sources.

#include "support/Result.h"

#include <QString>

namespace pellavo::media {

// The library's text for an error number.
QString errorText(int code);
// A failure with `message` for the user and the library's text as detail.
Failure failure(QString message, int code);
Failure failure(QString message, const QString& detail);

}  // namespace pellavo::media
