// Speaker seats of a group shot: the faces of each frame with how open
// their mouths are, gathered over a short's frames into the seats that stay
// put, each with its strip of the picture and how much its person talks.

#include "shorts/finder/ShortAI.h"

#include "audio/avsync/LipReader.h"
#include "platform/picture/PixelBuffer.h"
#include "vision/faces/BlazeFaceDetector.h"

#include <QSet>

#include <algorithm>
#include <map>
#include <mutex>

namespace pellavo::shorts {

namespace {

struct Detector {
  std::mutex lock;
  BlazeFaceDetector net;
  // Process-wide: a loaded vision network shared by every worker that runs it.
  static Detector& shared() {
    static Detector d;
    return d;
  }
};

}  // namespace

std::vector<ShortGroup::Seen> ShortGroup::frameFaces(const PixelBuffer& picture, double t) {
  std::vector<QRectF> boxes;
  {
    Detector& d = Detector::shared();
    std::lock_guard<std::mutex> hold(d.lock);
    if (!d.net.available()) return {};
    Result<std::vector<QRectF>> found = d.net.faces(picture);
    if (!found.ok()) return {};
    boxes = found.value();
  }
  std::vector<Seen> out;
  for (const QRectF& b : boxes) {
    // The detector's origin is the bottom left; seats use the top left.
    const double top = 1 - (b.y() + b.height());
    Seen s{t, b.x() + b.width() / 2, top + b.height() / 2, b.width(), b.height(), 0};
    LipReader::Region around{std::max(0.0, s.x - s.w), std::max(0.0, s.y - s.h), 0, 0};
    around.w = std::min(1.0, s.x + s.w) - around.x;
    around.h = std::min(1.0, s.y + s.h) - around.y;
    if (const std::optional<LipReader::Reading> lips = LipReader::read(picture, around)) s.open = lips->opening;
    out.push_back(s);
  }
  return out;
}

std::optional<std::vector<ShortGroup::Seat>> ShortGroup::findSeats(const std::vector<Seen>& seen, int frames) {
  if (frames < 4 || seen.empty()) return std::nullopt;
  std::vector<Seen> sorted = seen;
  std::sort(sorted.begin(), sorted.end(), [](const Seen& a, const Seen& b) { return a.x < b.x; });
  std::vector<std::vector<Seen>> clusters{{sorted.front()}};
  for (size_t i = 1; i < sorted.size(); ++i) {
    if (sorted[i].x - sorted[i - 1].x > 0.1) clusters.emplace_back();
    clusters.back().push_back(sorted[i]);
  }
  // A seat is someone who stays in the picture, not a face passing by.
  std::vector<std::vector<Seen>> kept;
  for (const std::vector<Seen>& c : clusters) {
    QSet<double> times;
    for (const Seen& s : c) times.insert(s.t);
    if (times.size() >= 0.4 * frames) kept.push_back(c);
  }
  if (kept.size() < 2) return std::nullopt;

  std::vector<Seat> seats;
  for (const std::vector<Seen>& c : kept) {
    std::vector<double> xs, ys, ws, hs, opens;
    for (const Seen& s : c) {
      xs.push_back(s.x);
      ys.push_back(s.y);
      ws.push_back(s.w);
      hs.push_back(s.h);
      opens.push_back(s.open);
    }
    Seat seat;
    seat.x = medianValue(xs);
    seat.y = medianValue(ys);
    seat.w = medianValue(ws);
    seat.h = medianValue(hs);
    const double usual = medianValue(opens);
    std::map<double, double> talk;  // one sample per frame, the widest open mouth
    for (const Seen& s : c) talk[s.t] = std::max(talk.count(s.t) ? talk[s.t] : 0.0, std::max(0.0, s.open - usual));
    for (const auto& [t, v] : talk) seat.talk.push_back({t, v});
    seats.push_back(std::move(seat));
  }
  for (size_t i = 0; i < seats.size(); ++i) {
    const double left = i == 0 ? 0 : (seats[i - 1].x + seats[i].x) / 2;
    const double right = i + 1 == seats.size() ? 1 : (seats[i].x + seats[i + 1].x) / 2;
    seats[i].cell = {left, 0, right, 1};
  }
  return seats;
}

}  // namespace pellavo::shorts
