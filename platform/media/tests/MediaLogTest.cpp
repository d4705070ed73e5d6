/*
 * Checks that FFmpeg's log messages reach standard error as tagged lines with stream keys masked.
 * A log test first calls routeMediaLog, then holds a StandardError, which points the standard
 * error descriptor at a temporary file. It logs through av_log and reads the file back with
 * text(). Some lines are logged in two pieces, so the joining of text up to its newline is covered
 * too, with one thread and with eight.
 */
#include "platform/media/Encoder.h"
#include "platform/media/MediaLog.h"

extern "C" {
#include <libavutil/log.h>
}

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <unistd.h>

#include <cstdio>
#include <thread>
#include <vector>

using namespace pellavo;

namespace {

// What this process writes to standard error while it lives: the terminal's
// share of the log.
class StandardError {
 public:
  StandardError() {
    // Text still buffered belongs to the old target, so it is flushed before the descriptor
    // changes.
    std::fflush(stderr);
    file_ = std::tmpfile();
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(::fileno(file_), STDERR_FILENO);
  }
  ~StandardError() {
    // The flush comes before the switch back, or captured text would land on the real standard
    // error.
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    std::fclose(file_);
  }
  QByteArray text() const {
    std::fflush(stderr);
    // The duplicated descriptor shares this file's offset, so seeking to the end leaves later
    // writes appending; pread then reads from 0 without moving it.
    const long end = ::lseek(::fileno(file_), 0, SEEK_END);
    QByteArray out(end > 0 ? end : 0, '\0');
    if (end > 0) (void)::pread(::fileno(file_), out.data(), static_cast<size_t>(end), 0);
    return out;
  }

 private:
  std::FILE* file_ = nullptr;
  int saved_ = -1;
};

}  // namespace

TEST(MediaLog, MasksStreamKeys) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Opening 'rtmp://a.example/live/abc123' for writing", "Opening 'rtmp://a.example/live/***' for writing"},
      {"rtmps://u:p@h.example:443/app/key?x=1 failed", "rtmps://***@h.example:443/app/*** failed"},
      {"RTMP://H/app?key=gizli", "RTMP://H/app?***"},
      {"rtmp://h/app and rtmp://h2/app/k2", "rtmp://h/app and rtmp://h2/app/***"},
      {"rtmp://h", "rtmp://h"},
      {"no address here: /live/key", "no address here: /live/key"},
      {"http://h/live/key", "http://h/live/key"},
  };
  for (const auto& c : cases) EXPECT_EQ(maskStreamKeys(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(MediaLog, WarningsAndErrorsBecomeLogLinesAndTheRestIsDropped) {
  routeMediaLog();
  StandardError terminal;
  av_log(nullptr, AV_LOG_INFO, "Qavg: nan\n");
  av_log(nullptr, AV_LOG_VERBOSE, "chatter\n");
  av_log(nullptr, AV_LOG_WARNING, "first half, ");
  av_log(nullptr, AV_LOG_WARNING, "second half of rtmp://h/live/gizli\n");
  av_log(nullptr, AV_LOG_ERROR, "broken %d\n", 7);
  // The sound encoder's statistics when it closes.
  {
    auto aac = AudioEncoder::create({QStringLiteral("aac"), 48000, 2, 128});
    ASSERT_TRUE(aac);
  }
  const QString text = QString::fromUtf8(terminal.text());
  EXPECT_FALSE(text.contains("Qavg")) << text.toStdString();
  EXPECT_FALSE(text.contains("chatter"));
  EXPECT_TRUE(text.contains("[ortam] first half, second half of rtmp://h/live/***\n")) << text.toStdString();
  EXPECT_FALSE(text.contains("gizli"));
  EXPECT_TRUE(text.contains("[ortam] broken 7\n"));
  // One newline from the joined halves and one from the error: a line from the closing encoder
  // would make it three.
  EXPECT_EQ(text.count('\n'), 2) << text.toStdString();
}

// The library logs from its own threads (the encoders' among them): every
// message arrives whole, on a line of its own.
TEST(MediaLog, LinesFromManyThreadsStayWhole) {
  routeMediaLog();
  StandardError terminal;
  constexpr int kThreads = 8;
  constexpr int kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) {
        // Two calls per line let other threads log between the halves, so pieces must be joined
        // per thread.
        av_log(nullptr, AV_LOG_WARNING, "thread %d ", t);
        av_log(nullptr, AV_LOG_WARNING, "line %d end\n", i);
      }
    });
  }
  for (auto& th : threads) th.join();
  const QStringList lines = QString::fromUtf8(terminal.text()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), kThreads * kLines);
  std::vector<int> seen(kThreads * kLines, 0);
  for (const QString& line : lines) {
    const qsizetype at = line.indexOf("[ortam] thread ");
    ASSERT_GE(at, 0) << line.toStdString();
    // Cutting from the tag gives [ortam], thread, t, line, i, end: six words, with the numbers at
    // 2 and 4.
    const QStringList words = line.mid(at).split(' ');
    ASSERT_EQ(words.size(), 6) << line.toStdString();
    ASSERT_EQ(words[5], "end");
    ++seen[words[2].toInt() * kLines + words[4].toInt()];
  }
  for (int n : seen) EXPECT_EQ(n, 1);
}
