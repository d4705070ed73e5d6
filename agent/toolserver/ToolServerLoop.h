#pragma once
// The --mcp mode: keeps the original standard output as the reply channel,
// points standard output at standard error so no stray print can corrupt the
// replies, and feeds every non-empty input line to one Server until the end
// of input.

#include <QByteArray>

#include <functional>

namespace pellavo {

// Runs until end of input on fd 0; the mode's exit status.
int runToolServer();

// Writes every byte to fd, retrying interrupted and short writes; false when
// the channel failed (a closed pipe included, with SIGPIPE ignored).
bool writeAll(int fd, const QByteArray& bytes);

// Splits what has arrived into lines: each complete line (line feed removed,
// then a trailing carriage return) that is not empty goes to `line`; the
// unfinished rest stays in `pending`.
void takeLines(QByteArray& pending, const std::function<void(const QByteArray&)>& line);

}  // namespace pellavo
