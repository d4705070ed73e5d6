// Main-thread cost of the floating window's chat: 600 messages listed, then
// new ones at 20 a second (one every 50 ms of the hub's life); each sample is
// the post with the list's update, the scroll to the newest line and the
// repaint of the list.

#include "chat/hub/ChatFeed.h"
#include "chat/hub/ChatHub.h"
#include "live/desk/WidgetChatList.h"
#include "support/Defaults.h"
#include "bench/BenchFigures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>

using namespace pellavo;

namespace {

ChatMessage message(int i) {
  static const Platform platforms[] = {Platform::youtube, Platform::twitch, Platform::kick, Platform::x};
  ChatMessage m;
  m.id = QStringLiteral("m%1").arg(i);
  m.platform = platforms[i % 4];
  m.author = QStringLiteral("izleyici_%1").arg(i % 37);
  m.text = i % 5 == 0 ? QStringLiteral("Bu biraz daha uzun bir mesaj: sahne geçişleri çok akıcı, hangi paketi kullanıyorsun?")
                      : QStringLiteral("selam %1").arg(i);
  if (i % 11 == 0) m.kind = ChatMessage::Follow{};
  m.mod = i % 13 == 0;
  m.time = QDateTime::currentDateTimeUtc();
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  Defaults defaults(dir.filePath(QStringLiteral("defaults.json")), {});
  ChatFeed feed;
  ChatHub hub(defaults, feed);
  for (int i = 0; i < ChatHub::kMostMessages; ++i) hub.post(message(i), false);
  WidgetChatList list(hub);
  list.resize(360, 440);
  list.show();
  QApplication::processEvents();

  std::vector<double> insert, scroll;
  QElapsedTimer t;
  for (int i = ChatHub::kMostMessages; i < ChatHub::kMostMessages + 1200; ++i) {
    t.start();
    hub.post(message(i), false);
    QApplication::processEvents();
    const double posted = static_cast<double>(t.nsecsElapsed()) / 1e6;
    t.start();
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    list.viewport()->repaint();
    const double scrolled = static_cast<double>(t.nsecsElapsed()) / 1e6;
    insert.push_back(posted);
    scroll.push_back(scrolled);
  }
  // The hub's own share: the same flow into a hub nobody lists.
  ChatFeed quietFeed;
  ChatHub quiet(defaults, quietFeed);
  for (int i = 0; i < ChatHub::kMostMessages; ++i) quiet.post(message(i), false);
  std::vector<double> hubOnly;
  for (int i = ChatHub::kMostMessages; i < ChatHub::kMostMessages + 1200; ++i) {
    t.start();
    quiet.post(message(i), false);
    QApplication::processEvents();
    hubOnly.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
  }
  std::printf("floating chat, 600 listed, 1200 new (20/s; the hub trims to 500 past 600):\n");
  printFigures("  the hub alone (no list)", hubOnly);
  printFigures("  post + list update", insert);
  printFigures("  scroll + repaint", scroll);
  std::vector<double> both(insert.size());
  for (size_t i = 0; i < both.size(); ++i) both[i] = insert[i] + scroll[i];
  printFigures("  per message, total", both);
  std::printf("  budget at 20/s: %.1f%% of the main thread at p50\n", percentile(both, 0.5) * 20 / 10);
  return 0;
}
