#pragma once
// The log lines of refused connections, at most one per source address in
// ten seconds: anyone who can reach a listening port can make refusals, and
// a line for each would let them fill the log. The line that goes out tells
// how many refusals from that address were left out since the one before.

#include <QHash>
#include <QHostAddress>
#include <QString>

#include <functional>

namespace pellavo::net {

class RefusalLog {
 public:
  static constexpr double kWindowSeconds = 10;

  // `now` gives seconds on a steady clock; the media clock when empty.
  explicit RefusalLog(std::function<double()> now = {});

  // Logs `line` (a whole "[tag] …" line), followed by the source address and
  // what was left out, unless a line for `from` went out less than ten
  // seconds ago; then only counts it.
  void refused(const QHostAddress& from, const QString& line);

 private:
  struct Source {
    double loggedAt = 0;
    int64_t leftOut = 0;
  };
  // A flood from many addresses must not grow the table without bound.
  static constexpr qsizetype kMostSources = 1024;

  double now() const;
  void forgetQuietSources(double now);

  std::function<double()> now_;
  QHash<QString, Source> sources_;
};

}  // namespace pellavo::net
