/*
 * Checks how a stream of bytes becomes request lines and how those lines are served. LineReader is
 * fed directly through LoopSplit for splitting and the length limit, while serveToolLines runs
 * against a real pipe that LoopFeeder fills from a second thread. Closing the write end is what
 * ends the input, so serving returns and the replies can be compared. A last test covers writeAll
 * when nobody is left to read.
 */
#include "agent/toolserver/ToolServerLoop.h"

#include "agent/toolserver/Server.h"
#include "kits/library/KitLibraryServices.h"
#include "support/Defaults.h"
#include "agent/toolserver/tests/EveryKindTools.h"
#include "kits/testing/KitKindsForTests.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <future>
#include <thread>
#include <unistd.h>

using namespace pellavo;

namespace {

// Gathers what the reader reports: complete lines in order, and a count of lines refused for their
// length.
struct LoopSplit {
  QList<QByteArray> lines;
  int overlong = 0;
  LineReader reader{kMaxRequestLine};

  void feed(QByteArrayView bytes) {
    reader.feed(bytes, [this](const QByteArray& line) { lines << line; }, [this] { ++overlong; });
  }
};

// A JSON-RPC ping exactly `length` bytes long.
QByteArray loopPing(int id, qsizetype length) {
  QByteArray line = QByteArray(R"({"jsonrpc":"2.0","id":)") + QByteArray::number(id) + R"(,"method":"ping","pad":")";
  // The pad fills what the fixed text leaves. With a one-digit id that text takes 47 bytes before
  // the pad and 2 after it, so a length of 100 gets 51 x's.
  line += QByteArray(length - line.size() - 2, 'x') + "\"}";
  return line;
}

// Writes `parts` into a pipe from a thread of its own, then closes it.
struct LoopFeeder {
  int fds[2] = {-1, -1};
  std::thread thread;

  explicit LoopFeeder(std::vector<QByteArray> parts) {
    EXPECT_EQ(::pipe(fds), 0);
    thread = std::thread([this, parts = std::move(parts)] {
      for (const QByteArray& part : parts) writeAll(fds[1], part);
      ::close(fds[1]);
    });
  }
  ~LoopFeeder() {
    // Joined before the read end is closed, so the writer never writes to a pipe without a reader.
    // The input must have been read by then, or the join may wait for ever.
    thread.join();
    ::close(fds[0]);
  }
};

std::vector<QJsonObject> loopReplies(const std::vector<QByteArray>& lines) {
  std::vector<QJsonObject> out;
  for (const QByteArray& line : lines) out.push_back(QJsonDocument::fromJson(line).object());
  return out;
}

}  // namespace

TEST(ToolServerLoop, SplitsLinesAndKeepsTheUnfinishedRest) {
  LoopSplit split;
  // A carriage return before the line feed is dropped, and the empty line and the lone "\r\n" give
  // no line at all. The "d" waits for the next feed, which completes it as "de".
  split.feed("a\r\n\n\r\nbc\nd");
  EXPECT_EQ(split.lines, QList<QByteArray>({"a", "bc"}));
  EXPECT_EQ(split.reader.pending(), "d");
  split.feed("e\n");
  EXPECT_EQ(split.lines.last(), "de");
  EXPECT_TRUE(split.reader.pending().isEmpty());
  split.feed("f\r");
  // The end of input completes a last line that has no line feed, and its carriage return is
  // dropped too.
  split.reader.finish([&](const QByteArray& line) { split.lines << line; });
  EXPECT_EQ(split.lines.last(), "f");
  EXPECT_EQ(split.overlong, 0);
}

TEST(ToolServerLoop, ALineOverTheLimitIsRefusedOnceAndSkippedToItsLineFeed) {
  struct Case {
    const char* what;
    qsizetype length;   // of the long line, line feed not counted
    qsizetype chunk;    // bytes per feed
    bool passed;
  };
  // A chunk of the limit plus 8 takes in "first\n" (6 bytes), the long line and its line feed in
  // one feed: that needs the limit plus 7 at the limit and plus 8 one byte over. The smaller
  // chunks make the reader find the limit across many feeds.
  const Case cases[] = {
      {"at the limit, at once", kMaxRequestLine, kMaxRequestLine + 8, true},
      {"at the limit, in pieces", kMaxRequestLine, 65536, true},
      {"one byte over, at once", kMaxRequestLine + 1, kMaxRequestLine + 8, false},
      {"one byte over, in pieces", kMaxRequestLine + 1, 65536, false},
      {"far over, in pieces", 3 * kMaxRequestLine, 1 << 20, false},
  };
  for (const Case& c : cases) {
    LoopSplit split;
    const QByteArray input = "first\n" + QByteArray(c.length, 'x') + "\nnext\n";
    qsizetype mostKept = 0;  // what an endless line may hold at once
    for (qsizetype at = 0; at < input.size(); at += c.chunk) {
      split.feed(QByteArrayView(input).sliced(at).first(std::min(c.chunk, input.size() - at)));
      mostKept = std::max(mostKept, split.reader.pending().size());
    }
    // An overlong line must not pile up in memory: even at three times the limit, no more than the
    // limit is held between feeds.
    EXPECT_LE(mostKept, kMaxRequestLine) << c.what;
    EXPECT_EQ(split.overlong, c.passed ? 0 : 1) << c.what;
    ASSERT_EQ(split.lines.size(), c.passed ? 3 : 2) << c.what;
    EXPECT_EQ(split.lines.front(), "first") << c.what;
    EXPECT_EQ(split.lines.back(), "next") << c.what;
    if (c.passed) {
      EXPECT_EQ(split.lines[1].size(), c.length) << c.what;
    }
  }
  // Cut off by the end of input: nothing of it is served.
  LoopSplit split;
  split.feed(QByteArray(kMaxRequestLine + 1, 'x'));
  QList<QByteArray> last;
  split.reader.finish([&](const QByteArray& line) { last << line; });
  EXPECT_EQ(split.overlong, 1);
  EXPECT_TRUE(last.isEmpty());
}

TEST(ToolServerLoop, AnOverlongLineIsAnsweredAndTheNextIsServed) {
  std::vector<QByteArray> replies;
  KitPreviews previews;
  const KitLibraryServices checks = test::kitServicesOfAllKinds();
  Server server([&](const QByteArray& bytes) { replies.push_back(bytes); }, previews, checks, Defaults::shared(),
                test::everyKindTools());
  // The first request is exactly as long as allowed, so it must still be answered.
  std::vector<QByteArray> parts{loopPing(1, kMaxRequestLine) + "\n"};
  for (int i = 0; i < 17 * 16; ++i) parts.push_back(QByteArray(65536, ' '));  // 17 MiB, no line feed
  parts.push_back("\n" + loopPing(2, 40) + "\n");
  LoopFeeder feeder(std::move(parts));
  serveToolLines(feeder.fds[0], toolServerHandlers(server));
  // The refused line is never parsed, so its error has no id to repeat and carries null.
  const QJsonValue null(QJsonValue::Null);
  const std::vector<QJsonObject> expected{
      QJsonObject{{"jsonrpc", "2.0"}, {"id", 1}, {"result", QJsonObject()}},
      QJsonObject{{"jsonrpc", "2.0"},
                  {"id", null},
                  {"error", QJsonObject{{"code", -32600},
                                        {"message", "Invalid Request: a line may hold at most 16 MiB"}}}},
      QJsonObject{{"jsonrpc", "2.0"}, {"id", 2}, {"result", QJsonObject()}},
  };
  EXPECT_EQ(loopReplies(replies), expected);
}

// The line handler blocks until the cancel handler has run, so the test passes only if input is
// still read while a request is being worked on.
TEST(ToolServerLoop, ACancellationIsSeenWhileTheRequestRuns) {
  std::vector<QByteArray> replies;
  KitPreviews previews;
  const KitLibraryServices checks = test::kitServicesOfAllKinds();
  Server server([&](const QByteArray& bytes) { replies.push_back(bytes); }, previews, checks, Defaults::shared(),
                test::everyKindTools());
  std::promise<void> cancelled;
  ToolLineHandlers handlers = toolServerHandlers(server);
  // The original handlers are kept as copies, because the replacements call them.
  const auto cancel = handlers.cancel;
  handlers.cancel = [&, cancel](const QJsonValue& id) {
    cancel(id);
    // Signals only after the server knows of the cancellation. A promise can be set once, and id 1
    // is cancelled once.
    if (id == QJsonValue(1)) cancelled.set_value();
  };
  const auto serve = handlers.line;
  handlers.line = [&, serve](const QByteArray& line) {
    // The request is "running" until the cancellation behind it has been read.
    if (line.contains(R"("id":1,)")) {
      ASSERT_EQ(cancelled.get_future().wait_for(std::chrono::minutes(1)), std::future_status::ready)
          << "the cancellation was not read while the request ran";
    }
    serve(line);
  };
  LoopFeeder feeder({R"({"jsonrpc":"2.0","id":1,"method":"ping"})" "\n",
                 R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":1}})" "\n",
                 R"({"jsonrpc":"2.0","id":2,"method":"ping"})" "\n"});
  serveToolLines(feeder.fds[0], handlers);
  // The first ping does run to its end, but its reply is held back, so the only answer is for id
  // 2.
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(QJsonDocument::fromJson(replies.front())["id"], QJsonValue(2));
}

TEST(ToolServerLoop, WriteAllReportsAClosedReader) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  EXPECT_TRUE(writeAll(fds[1], "hello\n"));
  char buffer[16] = {};
  EXPECT_EQ(::read(fds[0], buffer, sizeof buffer), 6);
  ::close(fds[0]);
  // Writing to a pipe without a reader raises SIGPIPE, which would end the test program by
  // default. While it is ignored the write fails instead, and writeAll can return false.
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  EXPECT_FALSE(writeAll(fds[1], "lost\n"));
  std::signal(SIGPIPE, previous);
  ::close(fds[1]);
}
