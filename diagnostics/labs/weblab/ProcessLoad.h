#pragma once
// What the studio's process and the web engine's child processes cost:
// their processor time from /proc over about three seconds, split into the
// studio itself, the engine's page renderers and its graphics process (a
// child's kind is the "--type=" argument it was started with), and the
// graphics card's busy figure where the kernel offers one. Blocks for the
// sampling time: run it beside the main thread, never on it.

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace pellavo::WebLayerLab {

struct ProcessStat {
  pid_t parent = 0;
  qint64 ticks = 0;  // user and system time, in clock ticks
};

// One /proc/<pid>/stat text. The name in parentheses may hold anything,
// spaces and parentheses too, so the fields are read after the last ")".
std::optional<ProcessStat> readProcessStat(const QByteArray& text);

enum class EngineKind { other, content, gpu, zygote };
// From a /proc/<pid>/cmdline text: arguments separated by NUL bytes, or
// by spaces in a title the process rewrote.
EngineKind engineKind(const QByteArray& commandLine);
// A page process forked from the engine's zygote keeps the zygote's
// arguments: a "zygote" whose parent is a zygote is one.
EngineKind forkedKind(EngineKind own, EngineKind parent);

// "işlemci: uygulama …" with the three sums (100 for one busy core) and the
// graphics figure, or "yok" without a counter.
QString loadLine(double application, double content, double gpu, const std::optional<int>& graphics);

// Samples for `seconds` and gives the line.
QString processLoad(double seconds = 3);

}  // namespace pellavo::WebLayerLab
