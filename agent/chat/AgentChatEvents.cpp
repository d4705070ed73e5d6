// Events of a run turned into entries: streamed text into one live entry,
// tool calls into steps, the first problem of a turn into one error entry.

#include "agent/chat/AgentChat.h"


#include <QTimer>

namespace pellavo {

using namespace AgentEvents;

namespace {

// Strips line breaks only and keeps spaces, so the indentation of a first line survives: "\n\n
// a\n" becomes "  a".
QString trimNewlines(const QString& s) {
  qsizetype b = 0, e = s.size();
  while (b < e && (s[b] == u'\n' || s[b] == u'\r')) ++b;
  while (e > b && (s[e - 1] == u'\n' || s[e - 1] == u'\r')) --e;
  return s.mid(b, e - b);
}

bool changesKits(const QString& tool) {
  return tool.startsWith(QLatin1String("save_")) || tool == QLatin1String("create_draft") ||
         tool.startsWith(QLatin1String("add_"));
}

}  // namespace

void AgentChat::appendEntry(Entry::Kind kind, const QString& text) {
  Entry e;
  e.id = QUuid::createUuid();
  e.kind = kind;
  e.text = text;
  entries_.push_back(std::move(e));
}

// Steps are remembered by entry id and not by address, because entries_ may move its elements when
// it grows. For the same reason the returned pointer holds only until the next entry is added.
AgentChat::Entry* AgentChat::stepFor(const QString& callId) {
  const auto it = steps_.find(callId);
  if (it == steps_.end()) return nullptr;
  for (Entry& e : entries_)
    if (e.id == it->second) return &e;
  return nullptr;
}

void AgentChat::apply(const AgentEvent& event, const std::shared_ptr<Run>& run) {
  if (!run_ || run_ != run) {
    ++staleDeliveries_;
    return;
  }
  const auto addStep = [this](const QString& callId, const QString& tool, const std::optional<QString>& arg) {
    Entry step;
    step.id = QUuid::createUuid();
    step.kind = Entry::Kind::step;
    step.tool = tool;
    step.arg = arg;
    step.state = StepState::running;
    steps_[callId] = step.id;
    entries_.push_back(std::move(step));
  };
  std::visit(
      [&](const auto& e) {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, Session>) {
          session_ = e.id;
        } else if constexpr (std::is_same_v<T, Delta>) {
          streamBuffer_ += e.text;
          // Gathers the pieces that arrive within about 50 ms into one update. An event that
          // flushes earlier clears the flag but not the timer, which then finds an empty buffer or
          // flushes newer text a little sooner.
          if (!flushQueued_) {
            flushQueued_ = true;
            QTimer::singleShot(50, this, [this] { flushStream(); });
          }
        } else if constexpr (std::is_same_v<T, Text>) {
          // The buffer must be emptied first: left for the timer, these pieces would come back as
          // a second entry after the full text had replaced them.
          flushStream();
          Entry* live = nullptr;
          for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
            if (it->kind == Entry::Kind::text && it->live) {
              live = &*it;
              break;
            }
          // The complete text replaces what was streamed, so lost or trimmed pieces are put right.
          // Without a live entry nothing was streamed, and the text gets an entry of its own
          // unless it is blank.
          if (live) {
            live->text = e.text;
            live->live = false;
          } else if (!e.text.trimmed().isEmpty()) {
            appendEntry(Entry::Kind::text, e.text);
          }
        } else if constexpr (std::is_same_v<T, ToolStart>) {
          flushStream();
          endLiveText();
          // A repeated start for the same call id adds no second step.
          if (!steps_.count(e.id)) addStep(e.id, e.tool, e.arg);
        } else if constexpr (std::is_same_v<T, ToolEnd>) {
          flushStream();
          endLiveText();
          // An end may arrive without its start; the step is then made here, so the result is
          // still shown, with "?" for a tool without a name. stepFor() comes after this because
          // adding can move the entries.
          if (!steps_.count(e.id)) addStep(e.id, e.tool.value_or(QStringLiteral("?")), std::nullopt);
          if (Entry* step = stepFor(e.id)) {
            step->state = e.ok ? StepState::done : StepState::failed;
            step->text = e.detail;
            QStringList paths;
            for (const QString& name : e.images) paths << imagesFolder() + QLatin1Char('/') + name;
            step->images = paths;
            // A draft the agent just saved shows in the studio at once.
            if (e.ok && step->tool && changesKits(*step->tool) && draftsChanged) draftsChanged();
          }
        } else if constexpr (std::is_same_v<T, Problem>) {
          flushStream();
          endLiveText();
          const QString text = e.text.trimmed();
          if (!text.isEmpty()) {
            turnFailed_ = true;
            appendEntry(Entry::Kind::error, text);
          }
        } else if constexpr (std::is_same_v<T, Done>) {
          flushStream();
          endLiveText();
          // An error already shown for this turn outranks the closing failure. finishRun() tests
          // the same flag, so a bad exit status does not add another entry either.
          if (e.failure && !turnFailed_) {
            turnFailed_ = true;
            appendEntry(Entry::Kind::error, *e.failure);
          }
        }
      },
      event);
  emit changed();
}

void AgentChat::flushStream() {
  flushQueued_ = false;
  if (streamBuffer_.isEmpty()) return;
  // Only a live text entry at the very end is continued; otherwise a new one begins. Pieces
  // "\n\nHel" and "lo\n", flushed separately, first give "Hel" and then "Hello\n", since trimming
  // applies only to the opening piece. A blank buffer with nothing to continue is dropped, so no
  // empty entry appears.
  if (!entries_.empty() && entries_.back().kind == Entry::Kind::text && entries_.back().live) {
    entries_.back().text += streamBuffer_;
  } else if (!streamBuffer_.trimmed().isEmpty()) {
    Entry e;
    e.id = QUuid::createUuid();
    e.kind = Entry::Kind::text;
    e.text = trimNewlines(streamBuffer_);
    e.live = true;
    entries_.push_back(std::move(e));
  }
  streamBuffer_.clear();
  emit changed();
}

void AgentChat::endLiveText() {
  // Looking at the last entry is enough as long as callers end the live text before they add an
  // entry after it. They also flush first, since a later flush would open a new live entry.
  if (!entries_.empty() && entries_.back().live) {
    entries_.back().live = false;
    emit changed();
  }
}

}  // namespace pellavo
