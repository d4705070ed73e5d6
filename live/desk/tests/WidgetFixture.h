/*
 * Wires a LiveCenter to a stage link, a chat hub and a defaults file in a temporary folder, so
 * widget tests can switch destinations on and build statuses and chat messages by hand. The stage
 * link and the audio center use the shared Defaults instead.
 */
#pragma once
// A go-live engine, chat and audio engine of the test's own for the floating
// window, with the engine's state set directly.

#include "audio/engine/AudioCenter.h"
#include "chat/hub/ChatFeed.h"
#include "chat/hub/ChatHub.h"
#include "live/golive/LiveCenter.h"
#include "studio/stage/LiveLink.h"
#include "support/Defaults.h"

#include <QTemporaryDir>

#include <memory>

namespace pellavo::test {

// Member order matters: chat refers to defaults and feed, and center's initialiser takes the
// addresses of defaults, stage and chat, so those are built first and destroyed after it. lc
// refers to the object center holds, so center must not be replaced.
struct WidgetWorld {
  QTemporaryDir dir;
  std::unique_ptr<Defaults> defaults =
      std::make_unique<Defaults>(dir.filePath(QStringLiteral("defaults.json")), QStringList{});
  LiveLink stage{Defaults::shared()};
  ChatFeed feed;
  ChatHub chat{*defaults, feed};
  AudioCenter audio{Defaults::shared()};
  std::unique_ptr<LiveCenter> center = [this] {
    LiveEnvironment e;
    e.defaults = defaults.get();
    LiveServices n;
    n.stage = &stage;
    n.chat = &chat;
    return std::make_unique<LiveCenter>(e, n);
  }();
  LiveCenter& lc = *center;

  static LiveStatus status(const QString& text, bool ok, bool failed, std::optional<int64_t> viewers = {}) {
    LiveStatus s;
    s.text = text;
    s.ok = ok;
    s.failed = failed;
    s.viewers = viewers;
    return s;
  }
  void enable(std::initializer_list<Platform> platforms) {
    for (Platform p : platforms) lc.destinations().account(p).setEnabled(true);
  }
  ChatMessage message(const QString& id, Platform p, const QString& author, const QString& text) const {
    ChatMessage m;
    m.id = id;
    m.platform = p;
    m.author = author;
    m.text = text;
    m.time = QDateTime::currentDateTimeUtc();
    return m;
  }
};

}  // namespace pellavo::test
