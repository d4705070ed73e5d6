// The scan of a recording: sampled pictures at 640 px for faces, saliency,
// hands, people and screen-likeness, and at 1600 px for text on screen-like
// moments. Long files are cut into stretches scanned on queues of their own;
// within a stretch, several threads analyse its moments.
#include "vision/visualtrack/VisualTrack.h"
#include "vision/visualtrack/VisualTrackText.h"

#include "platform/HeapPolicy.h"
#include "platform/SerialQueue.h"
#include "platform/media/Demuxer.h"
#include "platform/media/FrameReader.h"
#include "platform/vision/HandLandmarks.h"
#include "platform/vision/PersonSegmenter.h"
#include "platform/vision/VisionNet.h"
#include "support/LogLine.h"
#include "vision/faces/BlazeFaceDetector.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/saliency.hpp>

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace pellavo {

namespace {

constexpr double kCutDistance = 0.6;
constexpr double kTextEvery = 6.0;

struct ScanCounter {
  std::mutex lock;
  int done = 0;
  int last = -1;
  int total = 1;
};

void countOne(ScanCounter& counter, const std::function<void(double)>& progress) {
  double fraction = -1;
  {
    std::lock_guard guard(counter.lock);
    ++counter.done;
    const int p = static_cast<int>(std::floor(100.0 * counter.done / counter.total));
    if (p != counter.last) {
      counter.last = p;
      fraction = std::min(static_cast<double>(counter.done) / counter.total, 1.0);
    }
  }
  if (fraction >= 0 && progress) progress(fraction);
}

VisualTrack::Box box(double x, double y, double w, double h) {
  return {roundTo(x, 3), roundTo(y, 3), roundTo(w, 3), roundTo(h, 3)};
}

// 16 × 16 grey, mean removed and scaled to unit length: a cut to another
// scene lands far away (unrelated prints are about 1.4 apart). The blur of
// about one cell first keeps a pan of less than a cell per step (about 0.7
// apart unblurred, as sharp edges jump between cells) close.
std::vector<float> featurePrint(const cv::Mat& grey) {
  cv::Mat soft, small;
  cv::GaussianBlur(grey, soft, cv::Size(0, 0), std::max(1.0, grey.cols / 24.0));
  cv::resize(soft, small, cv::Size(16, 16), 0, 0, cv::INTER_AREA);
  small.convertTo(small, CV_32F);
  const cv::Scalar mean = cv::mean(small);
  small -= mean[0];
  const double norm = cv::norm(small);
  std::vector<float> print(small.begin<float>(), small.end<float>());
  if (norm < 1e-3) return print;  // a flat picture: all zeros
  for (float& v : print) v = static_cast<float>(v / norm);
  return print;
}

double distance(const std::vector<float>& a, const std::vector<float>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  return std::sqrt(sum);
}

// Share of 16 × 16 pixel tiles that are flat or hold a sharp horizontal edge
// (a text line's top or bottom): pages and screens are mostly such tiles,
// camera pictures mostly soft texture.
double screenShare(const cv::Mat& grey) {
  int tiles = 0, screenLike = 0;
  for (int y = 0; y + 16 <= grey.rows; y += 16) {
    for (int x = 0; x + 16 <= grey.cols; x += 16) {
      const cv::Mat tile = grey(cv::Rect(x, y, 16, 16));
      ++tiles;
      cv::Scalar mean, dev;
      cv::meanStdDev(tile, mean, dev);
      if (dev[0] < 3.0) {
        ++screenLike;
        continue;
      }
      int sharp = 0;
      for (int r = 0; r + 1 < 16; ++r) {
        const uint8_t* a = tile.ptr<uint8_t>(r);
        const uint8_t* b = tile.ptr<uint8_t>(r + 1);
        for (int c = 0; c < 16; ++c)
          if (std::abs(a[c] - b[c]) >= 90) ++sharp;
      }
      if (sharp >= 6) ++screenLike;
    }
  }
  return tiles == 0 ? 0.0 : static_cast<double>(screenLike) / tiles;
}

std::vector<VisualTrack::Box> salientObjects(const cv::Mat& grey) {
  cv::Ptr<cv::saliency::StaticSaliencySpectralResidual> saliency =
      cv::saliency::StaticSaliencySpectralResidual::create();
  cv::Mat map;
  if (!saliency->computeSaliency(grey, map) || map.empty()) return {};
  cv::Mat map8, binary;
  map.convertTo(map8, CV_8U, 255);
  cv::threshold(map8, binary, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
  cv::morphologyEx(binary, binary, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(9, 9)));
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(binary, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  std::vector<cv::Rect> rects;
  for (const auto& c : contours) rects.push_back(cv::boundingRect(c));
  std::sort(rects.begin(), rects.end(), [](const cv::Rect& a, const cv::Rect& b) { return a.area() > b.area(); });
  std::vector<VisualTrack::Box> boxes;
  const double w = grey.cols, h = grey.rows;
  for (const cv::Rect& r : rects) {
    if (boxes.size() == 3) break;
    if (r.area() < 0.002 * w * h) break;  // specks of the residual, not objects
    boxes.push_back(box(r.x / w, r.y / h, r.width / w, r.height / h));
  }
  return boxes;
}

// One analysing thread's detectors and reader: the networks keep state, so
// no two threads share them; its moments come in rising order, so the reader
// decodes on instead of seeking back for each. The readers of one scan share
// the file's index, which on a long file outweighs the networks.
struct Analysers {
  explicit Analysers(const std::shared_ptr<FrameReader::File>& file) : frames(file, 1) {}
  FrameReader frames;
  BlazeFaceDetector faces;
  HandLandmarks hands;
  PersonSegmenter people{PersonSegmenter::Shape::landscape};
};

// The cores this process may run on: a studio pinned to some cores (or a
// container given a few) would otherwise start stretches that only contend.
int usableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

struct Stretch {
  double start = 0, end = 0, step = 1;
};

// What one moment's picture shows on its own; the change against the moment
// before is worked out afterwards, in order.
struct Moment {
  bool seen = false;  // false: no picture at this moment
  VisualTrack::Frame frame;
  std::vector<float> print;
};

Moment analyseMomentOrThrow(double t, Analysers& an);

// OpenCV throws on a picture or a network it cannot take; on an analysing
// thread that would end the process, so the moment counts as unseen instead.
Moment analyseMoment(double t, Analysers& an) {
  try {
    return analyseMomentOrThrow(t, an);
  } catch (const std::exception& e) {
    logLine(QStringLiteral("[görsel iz] %1 sn okunamadı: %2").arg(t, 0, 'f', 1).arg(QString::fromUtf8(e.what()).simplified()));
    return {};
  }
}

Moment analyseMomentOrThrow(double t, Analysers& an) {
  Moment m;
  // One decoding thread: the moments are read side by side already.
  auto picture = an.frames.at(t, 640);
  if (!picture.ok() || !picture.value()) return m;
  m.seen = true;
  const PixelBuffer& buffer = *picture.value();
  const cv::Mat rgb = rgbFromBuffer(buffer);
  cv::Mat grey;
  cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);

  VisualTrack::Frame& f = m.frame;
  f.t = t;
  if (an.faces.available()) {
    auto found = an.faces.faces(buffer);
    if (found.ok()) {
      std::vector<QRectF> rects = found.value();
      std::stable_sort(rects.begin(), rects.end(), [](const QRectF& a, const QRectF& b) { return a.width() > b.width(); });
      for (const QRectF& r : rects) {
        if (f.faces.size() == 3) break;
        f.faces.push_back(box(r.x(), r.y(), r.width(), r.height()));
      }
    }
  }
  f.objects = salientObjects(grey);
  if (an.hands.available()) {
    an.hands.reset();  // sampled moments are too far apart to track between
    for (const HandJoints& hand : an.hands.track(rgb, 2)) {
      if (hand.presence <= 0.3f) continue;
      double sx = 0, sy = 0;
      int n = 0;
      for (const cv::Point2f& j : hand.joints) {
        if (j.x < 0 || j.x > 1 || j.y < 0 || j.y > 1) continue;
        sx += j.x;
        sy += j.y;
        ++n;
      }
      if (n < 6) continue;
      f.hands.push_back({roundTo(sx / n, 3), roundTo(sy / n, 3)});
      if (f.hands.size() == 2) break;
    }
  }
  if (an.people.available()) {
    const cv::Mat mask = an.people.mask(rgb);
    if (!mask.empty()) {
      const double share = static_cast<double>(cv::countNonZero(mask > 127)) / static_cast<double>(mask.total());
      f.people = roundTo(std::min(4.0 * share, 1.0), 2);
    }
  }
  f.screen = roundTo(screenShare(grey), 2);
  m.print = featurePrint(grey);
  return m;
}

// The moments of a stretch analysed by `threads` threads, each with its own
// detectors, taking the next moment not yet taken. The caller takes them in
// order with `take`, which waits for a moment still being analysed.
class MomentQueue {
 public:
  MomentQueue(const std::shared_ptr<FrameReader::File>& file, const Stretch& s, int count, int threads,
              const std::atomic<bool>* cancelled)
      : file_(file), stretch_(s), moments_(static_cast<size_t>(count)), ready_(static_cast<size_t>(count), false),
        cancelled_(cancelled) {
    for (int k = 0; k < std::min(threads, count); ++k) threads_.emplace_back([this] { work(); });
  }
  ~MomentQueue() {
    stop_.store(true);
    for (std::thread& t : threads_) t.join();
  }
  MomentQueue(const MomentQueue&) = delete;
  MomentQueue& operator=(const MomentQueue&) = delete;

  // None when the scan was cancelled before moment `i` was analysed.
  std::optional<Moment> take(size_t i) {
    std::unique_lock hold(lock_);
    changed_.wait(hold, [&] { return ready_[i] || quit_; });
    if (!ready_[i]) return std::nullopt;
    return std::move(moments_[i]);
  }

 private:
  bool stopping() const { return stop_.load() || (cancelled_ && cancelled_->load()); }

  void work() {
    // Detectors that cannot be made leave this thread's moments unseen; the
    // caller still gets each one, so nobody waits for a moment never analysed.
    std::optional<Analysers> an;
    try {
      an.emplace(file_);
    } catch (const std::exception& e) {
      logLine(QStringLiteral("[görsel iz] çözümleyiciler kurulamadı: ") + QString::fromUtf8(e.what()).simplified());
    }
    for (size_t i; !stopping() && (i = next_.fetch_add(1)) < moments_.size();) {
      Moment m = an ? analyseMoment(stretch_.start + static_cast<double>(i) * stretch_.step, *an) : Moment{};
      std::lock_guard hold(lock_);
      moments_[i] = std::move(m);
      ready_[i] = true;
      changed_.notify_all();
    }
    // A cancelled scan leaves moments unanalysed: nobody may wait for them.
    std::lock_guard hold(lock_);
    if (stopping()) quit_ = true;
    changed_.notify_all();
  }

  const std::shared_ptr<FrameReader::File> file_;
  const Stretch stretch_;
  std::vector<Moment> moments_;
  std::vector<bool> ready_;
  const std::atomic<bool>* cancelled_;
  std::atomic<size_t> next_{0};
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::condition_variable changed_;
  bool quit_ = false;
  std::vector<std::thread> threads_;
};

std::optional<VisualTrack> scanStretch(const std::shared_ptr<FrameReader::File>& file, const Stretch& s, int threads, ScanCounter& counter,
                                       const std::function<void(double)>& progress,
                                       const std::atomic<bool>* cancelled) {
  VisualTrack track;
  if (!(s.end > s.start)) return track;
  int count = 0;
  while (s.start + count * s.step < s.end) ++count;
  // The moments' own findings come from the analysing threads; the change
  // between moments, the cuts and the text readings depend on the moments
  // before and are made here, in order, as one thread would.
  MomentQueue moments(file, s, count, std::max(1, threads), cancelled);
  // Made at the stretch's first screen-like moment: its two languages'
  // tables are some 27 MB, and a stretch of a camera or a talk never reads a line.
  std::optional<TextReader> text;
  FrameReader pages(file, 1);
  std::optional<std::vector<float>> previous;
  double lastText = -std::numeric_limits<double>::infinity();
  QStringList lastLines;
  for (int i = 0; i < count; ++i) {
    const double t = s.start + i * s.step;
    if (cancelled && cancelled->load()) return std::nullopt;
    std::optional<Moment> m = moments.take(static_cast<size_t>(i));
    if (!m) return std::nullopt;
    if (!m->seen) continue;
    VisualTrack::Frame f = std::move(m->frame);
    bool cut = false;
    if (previous) {
      const double d = distance(*previous, m->print);
      f.change = roundTo(d, 2);
      cut = d > kCutDistance;
    }
    previous = std::move(m->print);
    const bool screenLike = f.layout() == VisualTrack::Layout::screen;
    track.frames.push_back(std::move(f));
    if (cut) track.cuts.push_back(t);

    const bool readText = screenLike && (cut || t - lastText >= kTextEvery);
    if (readText && !text) text.emplace();
    if (readText && text->available()) {
      if (cancelled && cancelled->load()) return std::nullopt;
      auto page = pages.at(t, 1600);
      if (page.ok() && page.value()) {
        lastText = t;
        const QStringList lines = text->lines(*page.value());
        if (!lines.isEmpty() && lines != lastLines) {
          track.texts.push_back({t, lines});
          lastLines = lines;
        }
      }
    }
    countOne(counter, progress);
  }
  return track;
}

}  // namespace

std::optional<VisualTrack> VisualTrack::scan(const QString& path, std::optional<double> step,
                                             std::function<void(double)> progress, const std::atomic<bool>* cancelled,
                                             int threads) {
  double duration = -1;
  {
    auto demuxer = Demuxer::open(path);
    if (!demuxer.ok()) return std::nullopt;
    const int video = demuxer.value()->bestStream(MediaKind::video);
    if (video < 0) return std::nullopt;
    duration = demuxer.value()->duration();
    if (duration <= 0)
      for (const StreamInfo& s : demuxer.value()->streams())
        if (s.index == video) duration = s.duration;
  }
  if (!(duration > 0)) return std::nullopt;
  const double every = step && *step > 0 ? *step : (duration <= 3600 ? 1.0 : 2.0);
  // Every analysing thread holds networks of its own, some 30 MB of them, and
  // the speech analysis runs beside the scan on the same cores: the threads
  // are bounded by that memory, not by the cores, which the speech keeps busy.
  constexpr int kMostAnalysers = 4;
  const int cores = std::min(usableCores(), kMostAnalysers);
  const int workers = duration < 300 ? 1 : cores;
  // A stretch to each thread on a long file, so that each reader decodes only
  // its own part; a short one is one stretch whose moments the threads share.
  const int perStretch = threads > 0 ? threads : std::max(1, cores / workers);
  ScanCounter counter;
  counter.total = std::max(1, static_cast<int>(duration / every));
  const double length = every * std::ceil(duration / workers / every);

  const std::shared_ptr<FrameReader::File> file = FrameReader::share(path);
  std::vector<std::unique_ptr<SerialQueue>> queues;
  std::vector<std::future<std::optional<VisualTrack>>> answers;
  for (int k = 0; k < workers; ++k) {
    const Stretch s{k * length, std::min((k + 1) * length, duration), every};
    if (!(s.end > s.start)) continue;
    auto queue = std::make_unique<SerialQueue>("visualtrack-" + std::to_string(k));
    auto promise = std::make_shared<std::promise<std::optional<VisualTrack>>>();
    answers.push_back(promise->get_future());
    queue->async([promise, file, s, perStretch, &counter, progress, cancelled] {
      promise->set_value(scanStretch(file, s, perStretch, counter, progress, cancelled));
    });
    queues.push_back(std::move(queue));
  }
  VisualTrack joined;
  for (auto& answer : answers) {
    std::optional<VisualTrack> part = answer.get();
    if (!part) continue;
    joined.frames.insert(joined.frames.end(), part->frames.begin(), part->frames.end());
    joined.cuts.insert(joined.cuts.end(), part->cuts.begin(), part->cuts.end());
    joined.texts.insert(joined.texts.end(), part->texts.begin(), part->texts.end());
  }
  queues.clear();
  // The analysers' networks and readers are freed: their pages go back now.
  returnFreedMemory();
  if (cancelled && cancelled->load()) return std::nullopt;
  joined.v = 2;
  return joined;
}

}  // namespace pellavo
