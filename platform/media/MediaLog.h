#pragma once
// The codec library's own messages into the program's log: warnings and
// errors become "[ortam] …" lines, everything chattier (encoder statistics,
// progress) is dropped, and nothing of the library reaches the terminal by
// itself any more.

#include <QString>

namespace pellavo {

// Installs the routing for the whole process; once is enough, more is harmless.
void routeMediaLog();

// `text` with what follows the application name of every RTMP URL (the stream
// key and any query) and any user name or password replaced by "***".
QString maskStreamKeys(const QString& text);

}  // namespace pellavo
