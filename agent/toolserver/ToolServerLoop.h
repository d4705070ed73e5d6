#pragma once
// The --mcp mode: keeps the original standard output as the reply channel,
// points standard output at standard error so no stray print can corrupt the
// replies, and feeds every non-empty input line to one Server until the end
// of input.

#include "support/LineReader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>

#include <functional>
#include <vector>

namespace pellavo {

class Defaults;
class Server;
struct KitLibraryServices;
struct KindTools;
struct KitPreviews;

// The longest request line taken. A longer one is answered with an error and
// skipped up to its line feed, so an endless line holds neither memory nor
// the requests behind it.
inline constexpr qsizetype kMaxRequestLine = 16 * 1024 * 1024;

// Runs until end of input on fd 0, drawing with `previews` and checking assets
// with `kitServices`, reading the settings the studio shares on `defaults`, serving the tools of
// `kinds`; the mode's exit status.
int runToolServer(KitPreviews& previews, const KitLibraryServices& kitServices, Defaults& defaults,
                  std::vector<KindTools> kinds);

struct ToolLineHandlers {
  // Each request line, in order, on the serving thread.
  std::function<void(const QByteArray&)> line;
  // A cancellation's request id, on the reading thread as soon as it is read.
  std::function<void(const QJsonValue&)> cancel;
  // A line past kMaxRequestLine, in its place in the order.
  std::function<void()> overlong;
};

// Reads `fd` to its end on a thread of its own, so that a cancellation is
// seen while a tool still runs, and serves what it read on the calling thread.
void serveToolLines(int fd, const ToolLineHandlers& handlers);

// How the --mcp mode serves `server`.
ToolLineHandlers toolServerHandlers(Server& server);

// Writes every byte to fd, retrying interrupted and short writes; false when
// the channel failed (a closed pipe included, with SIGPIPE ignored).
bool writeAll(int fd, const QByteArray& bytes);

}  // namespace pellavo
