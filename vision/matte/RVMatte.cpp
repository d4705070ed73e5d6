/*
 * Turns a picture into a soft alpha with a recurrent network while a 16:9 crop moves along with
 * the person. readyModel() does not wait for a load: it starts load() on its own thread or asks
 * the store, and hands out the model once load() has published it under the lock. run() crops the
 * picture to the state's region, feeds back the memory of the picture before, and lets track()
 * choose the region for the next one. Region and memory belong together, so a large jump of the
 * region drops the memory. RVState has no lock, so one state must not be in two runs at once.
 */
#include "vision/matte/RVMatte.h"

#include "platform/MediaClock.h"
#include "platform/SerialQueue.h"
#include "platform/vision/VisionCompute.h"
#include "platform/vision/VisionNet.h"
#include "support/LogLine.h"

#include <opencv2/imgproc.hpp>

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace pellavo::matte {

namespace {

// The order matches recurrentShapes() and the recurrent outputs that follow pha, so index j means
// the same stream in each of them.
const char* const kInputs[4] = {"r1i", "r2i", "r3i", "r4i"};
const char* const kOutputs[4] = {"r1o", "r2o", "r3o", "r4o"};

bool sameRect(const RectF& a, const RectF& b) {
  return std::fabs(a.minX() - b.minX()) < 1e-9 && std::fabs(a.minY() - b.minY()) < 1e-9 &&
         std::fabs(a.width() - b.width()) < 1e-9 && std::fabs(a.height() - b.height()) < 1e-9;
}

PixelBufferRef alphaBuffer() {
  static const std::shared_ptr<PixelBufferPool> pool = PixelBufferPool::create(kRvmWidth, kRvmHeight, PixelFormat::bgra);
  PixelBufferRef b = pool ? pool->make() : nullptr;
  if (b) b->setOpaque(true);
  return b;
}

}  // namespace

// A recurrent input that is not in the map is fed as zeros, so an empty map starts a new sequence.
// OpenCV exceptions become false with their text.
bool RVModel::predict(const cv::Mat& src, const std::map<std::string, cv::Mat>& recurrent, cv::Mat& pha,
                      std::map<std::string, cv::Mat>& recurrentOut, std::string& error) {
  std::lock_guard<std::mutex> guard(lock_);
  try {
    net_.setInput(src, "src");
    const auto shapes = RVMatte::recurrentShapes();
    for (int j = 0; j < 4; ++j) {
      auto it = recurrent.find(kInputs[j]);
      if (it != recurrent.end()) {
        net_.setInput(it->second, kInputs[j]);
      } else {
        net_.setInput(cv::Mat(4, shapes[static_cast<size_t>(j)].data(), CV_32F, cv::Scalar(0)), kInputs[j]);
      }
    }
    std::vector<cv::Mat> outs;
    const std::vector<std::string> names{"pha", "r1o", "r2o", "r3o", "r4o"};
    net_.forward(outs, names);
    if (outs.size() != names.size() || outs[0].total() != static_cast<size_t>(kRvmWidth) * kRvmHeight) {
      error = "unexpected outputs";
      return false;
    }
    // The 1 × 1 × 720 × 1280 output becomes a plane of 720 rows. The copies matter because the net
    // may reuse its output memory in the next call, which another worker can begin once the lock
    // is free.
    pha = outs[0].reshape(1, kRvmHeight).clone();
    // Output r1o is kept under the name r1i, so the caller can hand the map back unchanged with
    // the next picture.
    for (int j = 0; j < 4; ++j) recurrentOut[kInputs[j]] = outs[static_cast<size_t>(j) + 1].clone();
    return true;
  } catch (const cv::Exception& e) {
    error = e.what();
    return false;
  }
}

RVMatte& RVMatte::shared() {
  static RVMatte instance;
  return instance;
}

RVMatte::RVMatte() { roi_.store(std::getenv("PELLAVO_NOROI") == nullptr); }

ModelRecord RVMatte::record(const ModelStore& models) {
  ModelRecord r;
  r.name = QStringLiteral("rvm_mobilenetv3_1280x720_s0.375_fp16");
  r.sha256 = models.digest(u"RVM");
  r.file = r.sha256.left(16) + QStringLiteral("/rvm.zip");
  r.bytes = 6'878'421;
  return r;
}

// Each level halves the one before and rounds up: 270 rows give 135, 68, 34 and 17, and 480
// columns give 240, 120, 60 and 30.
std::array<std::array<int, 4>, 4> RVMatte::recurrentShapes() {
  // The memory of the network's decoder at downsample ratio 0.375 (480 × 270).
  return {{{1, 16, 135, 240}, {1, 20, 68, 120}, {1, 40, 34, 60}, {1, 64, 17, 30}}};
}

void RVMatte::setModelFileForTests(const QString& file) {
  std::lock_guard<std::mutex> guard(lock_);
  testFile_ = file;
  model_.reset();
  loading_ = false;
  unavailable_ = false;
}

bool RVMatte::unavailable() {
  std::lock_guard<std::mutex> guard(lock_);
  return unavailable_;
}

// Can be called for each picture: loading_ is set under the lock before the thread starts, so a
// second call cannot start a second load. After a failed load unavailable_ ends the attempts until
// setModelFileForTests() clears it.
std::shared_ptr<RVModel> RVMatte::readyModel() {
  std::lock_guard<std::mutex> guard(lock_);
  if (model_) return model_;
  if (loading_ || unavailable_) return nullptr;
  ModelStore& models = ModelStore::shared();
  const ModelRecord r = record(models);
  const bool local = !testFile_.isEmpty() || models.localURL(r).has_value();
  if (local) {
    loading_ = true;
    std::thread([this] { load(); }).detach();
  } else if (!r.sha256.isEmpty()) {
    models.availableModel(r);
  } else {
    // Without a digest the store can never fetch it: say so once and stop asking.
    unavailable_ = true;
    logLine("[kişi ayırma] RVM modeli bu bilgisayarda yok");
  }
  return nullptr;
}

// Holds the lock only to copy the path and to publish the result, so readyModel() and
// unavailable() are not held up while the network is read.
void RVMatte::load() {
  const double t0 = MediaClock::now();
  QString file;
  {
    std::lock_guard<std::mutex> guard(lock_);
    file = testFile_;
  }
  if (file.isEmpty()) {
    const ModelStore& models = ModelStore::shared();
    file = models.localURL(record(models)).value_or(QString());
  }
  std::shared_ptr<RVModel> result;
  if (file.isEmpty() || !QFileInfo::exists(file)) {
    logLine("[kişi ayırma] RVM modeli bu bilgisayarda yok");
  } else {
    try {
      cv::dnn::Net net = cv::dnn::readNet(file.toStdString());
      if (net.empty()) throw cv::Exception(0, "empty network", "load", __FILE__, __LINE__);
      pinVisionCompute(net, "RVMatte", false);
      result = std::make_shared<RVModel>(std::move(net));
    } catch (const cv::Exception& e) {
      logLine(QStringLiteral("[kişi ayırma] RVM modeli açılamadı: ") + QString::fromStdString(e.what()));
    }
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    model_ = result;
    unavailable_ = !result;
    loading_ = false;
  }
  if (result) logLine(QStringLiteral("[kişi ayırma] RVM modeli hazır (%1 ms)").arg((MediaClock::now() - t0) * 1000, 0, 'f', 0));
}

// The smallest 16:9 region around the whole picture, in parts of its size, so it may reach
// outside. For 2560 × 1080, c is 1440 / 1080 = 1.333 and the region runs from −0.167 to 1.167 in
// height. Shapes within 0.01 of 16:9 count as exact.
RectF RVMatte::fullRegion(int width, int height) {
  if (width < 1 || height < 1) return RectF(0, 0, 1, 1);
  const double a = static_cast<double>(width) / height;
  if (std::fabs(a - 16.0 / 9) < 0.01) return RectF(0, 0, 1, 1);
  if (a > 16.0 / 9) {
    const double c = width * 9.0 / 16 / height;
    return RectF(0, (1 - c) / 2, 1, c);
  }
  const double d = height * 16.0 / 9 / width;
  return RectF((1 - d) / 2, 0, d, 1);
}

// Adds margins around the person, widens to 16:9 about the centre and keeps a smallest height. In
// 1920 × 1080 a box of 384 × 540 px has s = 540, grows to 621.6 × 691.2 and then to 1228.8 ×
// 691.2, which is 0.64 of the picture each way.
RectF RVMatte::personRegion(int W, int H, const RectF& box, const RectF& full) {
  double x = box.minX() * W, y = box.minY() * H, w = box.width() * W, h = box.height() * H;
  const double s = std::max(h, 0.75 * w);
  x -= 0.22 * s;
  w += 0.44 * s;
  y -= 0.12 * s;
  h += 0.28 * s;
  double cx = x + w / 2, cy = y + h / 2;
  if (w / h < 16.0 / 9) {
    w = h * 16 / 9;
  } else {
    h = w * 9 / 16;
  }
  const double fullH = full.height() * H;
  const double m = std::min(std::max(0.4 * H, 360.0), fullH);
  if (h < m) {
    w *= m / h;
    h = m;
  }
  if (h >= 0.9 * fullH) return full;
  x = cx - w / 2;
  y = cy - h / 2;
  // A region larger than the picture is centred, because clamp needs its upper bound to be no less
  // than its lower one.
  x = w <= W ? std::clamp(x, 0.0, W - w) : (W - w) / 2;
  y = h <= H ? std::clamp(y, 0.0, H - h) : (H - h) / 2;
  return RectF(x / W, y / H, w / W, h / H);
}

// Finds the person's box on every fourth pixel and row, then jumps, eases or stays. L and K are
// the first and last columns, N and M the top and bottom rows; rows count downward while regions
// count upward, hence the 1 − N / 720.
void RVMatte::track(const cv::Mat& alpha, RVState& state, int W, int H, const RectF& full) {
  int L = INT32_MAX, K = -1, N = -1, M = -1;
  for (int row = 0; row < kRvmHeight; row += 4) {
    const uint8_t* a = alpha.ptr<uint8_t>(row);
    int first = -1, last = -1;
    for (int col = 0; col < kRvmWidth; col += 4) {
      if (a[col] > 60) {
        if (first < 0) first = col;
        last = col;
      }
    }
    if (first < 0) continue;
    L = std::min(L, first);
    K = std::max(K, last);
    if (N < 0) N = row;
    M = row;
  }
  const double now = MediaClock::now();
  const RectF region = state.region;
  // A person missing for up to half a second leaves the region alone; after that the search starts
  // again on the full region with no memory.
  if (K < 0) {
    if (!state.missingSince) state.missingSince = now;
    if (now - *state.missingSince > 0.5 && !sameRect(region, full)) {
      state.region = full;
      state.memory.clear();
    }
    return;
  }
  state.missingSince.reset();
  const double minX = region.minX() + L / 1280.0 * region.width();
  const double maxX = region.minX() + (K + 4) / 1280.0 * region.width();
  const double maxY = region.minY() + (1 - N / 720.0) * region.height();
  const double minY = region.minY() + (1 - (M + 4) / 720.0) * region.height();
  const RectF cand = personRegion(W, H, RectF::fromEdges(minX, minY, maxX, maxY), full);
  RectF next = region;
  // A person touching a side of the crop that is not yet the picture's edge may be cut off, so the
  // region jumps at once instead of easing.
  if ((L <= 25 && region.minX() > 0.001) || (K > 1250 && region.maxX() < 0.999) || (N <= 14 && region.maxY() < 0.999)) {
    next = cand;
  } else if (M >= 702 && region.minY() > 0.001) {
    next = cand;
  } else {
    const RectF inner = region.insetBy(0.015 * region.width(), 0.015 * region.height());
    const RectF core = cand.insetBy(0.08 * cand.width(), 0.08 * cand.height());
    const bool contains = inner.minX() <= core.minX() && inner.minY() <= core.minY() && inner.maxX() >= core.maxX() &&
                          inner.maxY() >= core.maxY();
    if (!contains && region.height() < cand.height()) {
      next = cand;
    } else {
      // The vertical part is scaled by H / W so both parts are measured in picture widths. Drift
      // up to 3 % of the width or 4 % of the height is ignored, which keeps the crop from
      // trembling; beyond it the region moves 6 % of the way per picture.
      const double shift = std::hypot(cand.midX() - region.midX(), (cand.midY() - region.midY()) * H / W);
      const double dh = std::fabs(cand.height() - region.height());
      if (shift / region.width() > 0.03 || dh / region.height() > 0.04) {
        auto ease = [](double a, double b) { return a + (b - a) * 0.06; };
        next = RectF(ease(region.minX(), cand.minX()), ease(region.minY(), cand.minY()),
                     ease(region.width(), cand.width()), ease(region.height(), cand.height()));
      }
    }
  }
  if (sameRect(next, region)) return;
  // Small moves keep the memory, but after a height change above 20 % or a centre shift above 15 %
  // it no longer fits the crop.
  if (std::fabs(next.height() / region.height() - 1) > 0.2 ||
      std::hypot(next.midX() - region.midX(), next.midY() - region.midY()) / std::max(region.width(), region.height()) >
          0.15) {
    state.memory.clear();
    state.resets += 1;
  }
  state.region = next;
}

std::optional<RVOutput> RVMatte::run(const PixelBufferRef& picture, RVState& state, RVModel& model) {
  if (!picture) return std::nullopt;
  const int W = picture->width(), H = picture->height();
  const RectF full = fullRegion(W, H);
  if (W != state.frameWidth || H != state.frameHeight) {
    state.frameWidth = W;
    state.frameHeight = H;
    state.memory.clear();
    state.region = full;
  }
  if (!roiEnabled() && !sameRect(state.region, full)) {
    state.region = full;
    state.memory.clear();
  }
  // Copied before track() changes the state, because the returned alpha belongs to this region and
  // not to the next one.
  const RectF region = state.region;
  PixelBufferRef out = alphaBuffer();
  if (!out) return std::nullopt;

  // The region in top-down pixels, the picture's edge pixels repeated outward.
  const double rx = region.minX() * W, rw = region.width() * W, rh = region.height() * H;
  const double top = (1 - region.maxY()) * H;
  const double sx = kRvmWidth / rw, sy = kRvmHeight / rh;
  cv::Mat rgb;
  if (picture->format() == PixelFormat::bgra) {
    const cv::Mat src(H, W, CV_8UC4, picture->plane(0), static_cast<size_t>(picture->bytesPerRow(0)));
    cv::cvtColor(src, rgb, cv::COLOR_BGRA2RGB);
  } else {
    rgb = rgbFromBuffer(*picture);
  }
  cv::Mat warp = (cv::Mat_<double>(2, 3) << sx, 0, -rx * sx, 0, sy, -top * sy);
  cv::Mat input;
  cv::warpAffine(rgb, input, warp, cv::Size(kRvmWidth, kRvmHeight), sy < 0.7 ? cv::INTER_AREA : cv::INTER_LINEAR,
                 cv::BORDER_REPLICATE);
  const cv::Mat blob = blobFromRgb(input);
  cv::Mat pha;
  std::map<std::string, cv::Mat> next;
  std::string error;
  const bool carried = state.memory.size() == 4;
  // A failed prediction drops the memory, so the next picture starts from zeros.
  if (!model.predict(blob, state.memory, pha, next, error)) {
    logLine(QStringLiteral("[kişi ayırma] RVM: ") + QString::fromStdString(error));
    state.memory.clear();
    return std::nullopt;
  }
  if (carried) state.carried += 1;
  state.memory = std::move(next);
  cv::Mat alpha;
  pha.convertTo(alpha, CV_8U, 255);
  for (int y = 0; y < kRvmHeight; ++y) {
    const uint8_t* a = alpha.ptr<uint8_t>(y);
    uint8_t* o = out->row(y);
    for (int x = 0; x < kRvmWidth; ++x) {
      o[4 * x] = o[4 * x + 1] = o[4 * x + 2] = a[x];
      o[4 * x + 3] = 255;
    }
  }
  if (roiEnabled()) track(alpha, state, W, H, full);
  return RVOutput{out, region};
}

}  // namespace pellavo::matte
