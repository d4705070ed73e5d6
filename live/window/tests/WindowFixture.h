/*
 * Drives the live window against a real engine and records what the window asks for. The
 * constructor fills links with lambdas that count or store their calls, window() hands those links
 * to a new view along with parts() and plans(), and pass() moves the time on. The lambdas hold the
 * fixture's own address, so it must not be copied or moved and must outlive the views it makes.
 */
#pragma once
// The go-live window over a real engine in private settings, a held chat, a
// fake clock with manual timers, and engine operations that only count their
// calls (and, where a test says so, change the phase as the engine would).

#include "engine/frames/FrameStore.h"
#include "live/window/LiveCenterView.h"
#include "live/window/WindowChat.h"
#include "live/window/tests/EngineFixture.h"
#include "platform/MediaClock.h"
#include "engine/switcher/SwitcherTimers.h"

#include <QCoroTask>

#include <memory>

namespace pellavo::test {

struct WindowFixture : EngineFixture {
  FakeMediaClock clock;
  ManualTimers timers;
  HeldChat chat;
  FrameStore frames;  // where the window's stage reads the program
  LiveWindowServices links;
  int goLives = 0, stops = 0, starting = 0;
  std::vector<Platform> added, removed, stoppedChats;
  int chatConnects = 0;
  std::vector<std::optional<ChatMessage>> pushedChats;
  std::vector<ChatMessage> pushedAlerts;
  std::optional<LivePhase> phaseAfterGoLive;  // none: going live fails
  bool planRequest = false;
  int planClears = 0;
  std::optional<QString> pendingReport;
  int reportClears = 0;

  WindowFixture() {
    links.timers = &timers;
    links.frames = &frames;
    // These coroutines never suspend and QCoro starts a task at once, so the count is already up
    // when the call returns.
    links.goLive = [this]() -> QCoro::Task<> {
      ++goLives;
      if (phaseAfterGoLive) lc->broadcast().setPhase(*phaseAfterGoLive);
      co_return;
    };
    links.stop = [this]() -> QCoro::Task<> {
      ++stops;
      co_return;
    };
    links.addDestination = [this](Platform p) -> QCoro::Task<> {
      added.push_back(p);
      co_return;
    };
    links.removeDestination = [this](Platform p) -> QCoro::Task<> {
      removed.push_back(p);
      co_return;
    };
    links.connectAccountChats = [this] { ++chatConnects; };
    links.stopChat = [this](Platform p) { stoppedChats.push_back(p); };
    links.pushChat = [this](const std::optional<ChatMessage>& m) { pushedChats.push_back(m); };
    links.pushAlert = [this](const ChatMessage& m) { pushedAlerts.push_back(m); };
  }

  PlanWindowServices plans() {
    // By position: the first reads the flag, the second lowers it, the third counts and leaves the
    // flag alone.
    return {[this] { return planRequest; }, [this] { planRequest = false; }, [this] { ++planClears; }};
  }

  LiveCenterView::Parts parts() {
    LiveCenterView::Parts p;
    p.pendingReport = [this] { return pendingReport; };
    // Counts a call even when no report is pending.
    p.clearPendingReport = [this] {
      pendingReport.reset();
      ++reportClears;
    };
    p.demoReport = [](int minutes) { return QStringLiteral("demo-%1").arg(minutes); };
    p.planning = true;
    return p;
  }

  // p is used when withParts is false; with the default it is dropped for a fresh parts(), so a
  // test with its own parts must pass false.
  std::unique_ptr<LiveCenterView> window(QHash<QString, QString> directives = {}, LiveCenterView::Parts p = {},
                                         bool withParts = true) {
    auto view = std::make_unique<LiveCenterView>(*lc, route, chat, links, withParts ? parts() : p, defaults, nullptr,
                                                 plans(), std::move(directives), true);
    view->resize(1280, 760);
    return view;
  }

  void pass(double seconds) {
    // The clock moves first, so the timers run with the new time already in place.
    clock.advance(seconds);
    timers.runDue();
  }
};

inline ChatMessage message(QString id, Platform platform, QString author, QString text,
                           ChatMessage::Kind kind = ChatMessage::Message{}) {
  ChatMessage m;
  m.id = std::move(id);
  m.platform = platform;
  m.author = std::move(author);
  m.text = std::move(text);
  m.kind = kind;
  // A fixed instant, so messages do not depend on when the test runs.
  m.time = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
  return m;
}

}  // namespace pellavo::test
