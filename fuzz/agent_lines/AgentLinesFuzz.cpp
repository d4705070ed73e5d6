// What the outside agents write and leave behind is read by the studio: the
// JSON lines of a turn in either agent's format, their models cache, and the
// chat history the studio wrote from them. Chunking must never change the
// events, and whatever the history reader keeps must write and read back the same.

#include "agent/chat/AgentChat.h"
#include "agent/core/AIModels.h"
#include "agent/core/AgentParser.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

namespace {

std::vector<pellavo::AgentEvent> parse(pellavo::AgentKind kind, const QByteArray& input, qsizetype chunk) {
  // Pictures of tool results go nowhere: under /proc nothing can be made.
  pellavo::AgentParser parser(kind, QStringLiteral("/proc/pellavo-fuzz/images"));
  std::vector<pellavo::AgentEvent> events;
  for (qsizetype at = 0; at < input.size(); at += chunk)
    for (auto& e : parser.feed(input.mid(at, chunk))) events.push_back(std::move(e));
  for (auto& e : parser.finish()) events.push_back(std::move(e));
  return events;
}

// Generated identifiers and picture names differ between two parses.
void forgetGenerated(std::vector<pellavo::AgentEvent>& events) {
  for (auto& e : events) {
    if (auto* start = std::get_if<pellavo::AgentEvents::ToolStart>(&e)) start->id.clear();
    if (auto* end = std::get_if<pellavo::AgentEvents::ToolEnd>(&e)) {
      end->id.clear();
      end->images.clear();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QCoreApplication* app = [] {
    static int argc = 1;
    static char name[] = "fuzz_agent_lines";
    static char* argv[] = {name, nullptr};
    // The readers leave the answering model to their caller; were anything to reach the user's settings, it
    // would find none and write none under /proc.
    qputenv("XDG_CONFIG_HOME", "/proc/pellavo-fuzz/config");
    return new QCoreApplication(argc, argv);
  }();
  (void)app;
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  for (pellavo::AgentKind kind : pellavo::kAgentKinds) {
    auto whole = parse(kind, input, std::max<qsizetype>(1, input.size()));
    auto pieces = parse(kind, input, 1 + static_cast<qsizetype>(size % 7));
    forgetGenerated(whole);
    forgetGenerated(pieces);
    if (whole != pieces) std::abort();
  }
  for (const pellavo::AIModels::Model& m : pellavo::AIModels::codexModelsFrom(input))
    if (m.id.isEmpty() && m.efforts.isEmpty()) std::abort();
  if (const auto saved = pellavo::AgentChat::decode(input)) {
    const auto again = pellavo::AgentChat::decode(pellavo::AgentChat::encode(*saved));
    // Only the newest entries are written.
    const size_t kept = std::min<size_t>(saved->entries.size(), pellavo::AgentChat::kHistoryLimit);
    const std::vector<pellavo::AgentChat::Entry> newest(saved->entries.end() - static_cast<ptrdiff_t>(kept), saved->entries.end());
    if (!again || again->entries != newest || again->agent != saved->agent || again->session != saved->session)
      std::abort();
  }
  return 0;
}
