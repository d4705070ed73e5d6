/*
 * Measures how far a mouth is open in single camera pictures. feed admits a picture when no
 * analysis is running and queues it with the current search region; analyze calls read, stores the
 * region for the next picture and reports the opening. read keeps no reader state: it finds a
 * face, runs the mesh on a square crop and converts the points back. lock_ guards the counters,
 * region_ and busy_, while a second mutex serialises the networks across readers.
 */
#include "audio/avsync/LipReader.h"

#include "platform/SerialQueue.h"
#include "platform/vision/BlazeFace.h"
#include "platform/vision/FaceMeshNet.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>

namespace pellavo {

namespace {

constexpr std::array<int, 20> kInnerLips{78, 95, 88, 178, 87, 14, 317, 402, 318, 324,
                                          308, 191, 80, 81, 82, 13, 312, 311, 310, 415};
constexpr std::array<int, 20> kOuterLips{61, 146, 91, 181, 84, 17, 314, 405, 321, 375,
                                          291, 185, 40, 39, 37, 0, 267, 269, 270, 409};

// The networks, loaded once and used only on the readers' queues (one
// analysis at a time per reader; the mutex covers several readers).
struct LipNets {
  std::mutex lock;
  BlazeFace detector;
  FaceMeshNet mesh;
  // Process-wide: a loaded vision network shared by every worker that runs it.
  static LipNets& shared() {
    static LipNets* nets = new LipNets;  // queues may use it until exit
    return *nets;
  }
};

}  // namespace

LipReader::LipReader() : q_(std::make_unique<SerialQueue>("avsync-lips")) {}
// Queued work holds a plain this, so the queue has to go while lock_ and the counters still exist.
LipReader::~LipReader() { q_.reset(); }

int LipReader::seen() const {
  std::lock_guard guard(lock_);
  return seen_;
}
int LipReader::found() const {
  std::lock_guard guard(lock_);
  return found_;
}
std::optional<LipReader::Region> LipReader::region() const {
  std::lock_guard guard(lock_);
  return region_;
}
double LipReader::faceRate() const {
  std::lock_guard guard(lock_);
  return seen_ > 0 ? double(found_) / double(seen_) : 0.0;
}

void LipReader::feed(PixelBufferRef picture, double t, Result result) {
  if (!picture) return;
  std::optional<Region> region;
  {
    std::lock_guard guard(lock_);
    // A dropped picture leaves before seen_ rises, so faceRate is a share of the analysed
    // pictures, not of all that were fed.
    if (busy_) return;
    busy_ = true;
    ++seen_;
    region = region_;
  }
  q_->async([this, picture = std::move(picture), region, t, result = std::move(result)] {
    analyze(picture, region, t, result);
  });
}

std::optional<LipReader::Reading> LipReader::read(const PixelBuffer& picture, const std::optional<Region>& region) {
  LipNets& nets = LipNets::shared();
  std::lock_guard guard(nets.lock);
  if (!nets.detector.available() || !nets.mesh.available()) return std::nullopt;
  const cv::Mat rgb = rgbFromBuffer(picture);
  if (rgb.empty()) return std::nullopt;
  const Region r = region.value_or(Region{});
  const cv::Rect area(int(r.x * rgb.cols), int(r.y * rgb.rows), std::max(1, int(r.w * rgb.cols)),
                      std::max(1, int(r.h * rgb.rows)));
  // The region is cut to the picture before it is used as a view, since a cv::Mat rectangle must
  // lie inside its matrix.
  const cv::Rect inside = area & cv::Rect(0, 0, rgb.cols, rgb.rows);
  if (inside.width < 16 || inside.height < 16) return std::nullopt;
  const cv::Mat part = rgb(inside);
  const std::vector<FaceBox> faces = nets.detector.detect(part);
  const FaceBox* widest = nullptr;
  for (const FaceBox& f : faces)
    if (!widest || f.box.width > widest->box.width) widest = &f;
  if (!widest) return std::nullopt;
  // The face box in picture pixels.
  const double fx = inside.x + widest->box.x * inside.width, fy = inside.y + widest->box.y * inside.height;
  const double fw = widest->box.width * inside.width, fh = widest->box.height * inside.height;
  // Written as a negated comparison so that NaN sizes are refused as well.
  if (!(fw > 4 && fh > 4)) return std::nullopt;
  // The mesh wants the face with some margin, square.
  const double side = std::max(fw, fh) * 1.5, cx = fx + fw / 2, cy = fy + fh / 2;
  // Picture pixels per crop pixel. A face of 200 × 160 pixels gives a square of 300 around its
  // centre.
  const double s = side / FaceMeshNet::kSide;
  const cv::Matx23d toPicture(s, 0, cx - side / 2, 0, s, cy - side / 2);
  cv::Mat crop;
  // WARP_INVERSE_MAP makes OpenCV read toPicture as crop to picture, the same mapping relX and
  // relY apply to the mesh points. Parts of the square beyond the picture are black.
  cv::warpAffine(rgb, crop, toPicture, cv::Size(FaceMeshNet::kSide, FaceMeshNet::kSide),
                 cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0));
  const auto out = nets.mesh.run(crop);
  if (!out || out->points.size() < size_t(FaceMeshNet::kPoints) || !(out->presence > 0.5f)) return std::nullopt;
  // Lip points relative to the face box.
  const auto relX = [&](const cv::Point3f& q) { return (cx - side / 2 + q.x * s - fx) / fw; };
  const auto relY = [&](const cv::Point3f& q) { return (cy - side / 2 + q.y * s - fy) / fh; };
  double iyMin = 1e9, iyMax = -1e9, oxMin = 1e9, oxMax = -1e9;
  for (int i : kInnerLips) {
    const double y = relY(out->points[size_t(i)]);
    iyMin = std::min(iyMin, y);
    iyMax = std::max(iyMax, y);
  }
  for (int i : kOuterLips) {
    const double x = relX(out->points[size_t(i)]);
    oxMin = std::min(oxMin, x);
    oxMax = std::max(oxMax, x);
  }
  const double width = oxMax - oxMin;
  if (width <= 0.01) return std::nullopt;
  Reading reading;
  // Inner lips spanning 0.06 of the face box's height and outer lips spanning 0.4 of its width
  // give 0.15.
  reading.opening = float((iyMax - iyMin) / width);
  reading.face = {fx / rgb.cols, fy / rgb.rows, fw / rgb.cols, fh / rgb.rows};
  return reading;
}

void LipReader::analyze(const PixelBufferRef& picture, std::optional<Region> region, double t, const Result& result) {
  const std::optional<Reading> reading = read(*picture, region);
  if (reading) {
    const Region& f = reading->face;
    // Twice the face box around its centre, cut to the picture.
    const double x0 = std::max(0.0, f.x - f.w / 2), y0 = std::max(0.0, f.y - f.h / 2);
    // With f.x 0.4 and f.w 0.2 the region runs from 0.3 to 0.7. At a picture edge it comes out
    // narrower.
    const double x1 = std::min(1.0, f.x + f.w * 1.5), y1 = std::min(1.0, f.y + f.h * 1.5);
    {
      std::lock_guard guard(lock_);
      region_ = Region{x0, y0, x1 - x0, y1 - y0};
      ++found_;
    }
    // Runs without lock_, so the callback may use the reader's getters. busy_ is still set, so a
    // picture fed from inside it is dropped.
    if (result) result(t, reading->opening);
  } else {
    std::lock_guard guard(lock_);
    // Without a region the next picture is searched whole, which picks up a face that has left the
    // old region.
    region_ = std::nullopt;
  }
  std::lock_guard guard(lock_);
  busy_ = false;
}

}  // namespace pellavo
