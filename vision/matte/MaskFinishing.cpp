// Mask finishing: other people removed, held objects kept, the desk band,
// temporal smoothing of platform masks, and the pooled output buffer. The
// instance analysis runs on the service's auxiliary queue and is reused over
// several pictures.
//
// The platform here has no instance networks: person instances are the
// connected parts of the person mask itself, and foreground (object)
// instances are not available, so held objects add nothing.

#include "vision/matte/PersonMatte.h"

#include "platform/MediaClock.h"
#include "platform/SerialQueue.h"
#include "support/LogLine.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace pellavo::matte {

namespace {

// Turns down a result that is absent, empty or left from a mask of another size; the element-wise
// steps need equal sizes.
bool sized(const std::optional<cv::Mat>& m, int W, int H) { return m && m->cols == W && m->rows == H; }

// Square maximum filter of side k with edges extended.
cv::Mat dilated(const cv::Mat& m, int k) {
  cv::Mat out;
  cv::dilate(m, out, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(k, k)), cv::Point(-1, -1), 1,
             cv::BORDER_REPLICATE);
  return out;
}

// The filter needs an odd side to have a centre: 18 becomes 19, and 3 is the least.
int oddSide(int v) { return std::max(3, v | 1); }

}  // namespace

// Raises the mask to 1 below the desk line, with a ramp above it. Desk heights count upwards and
// rows downwards, hence the 1 - …. With 100 rows, the full region and desk 0.2, r is 80 and f is
// 3: row 77 gets 0, row 80 and those below get 1.
void applyDesk(cv::Mat& mask, double desk, const RectF& region) {
  // Written as a negation so that NaN leaves here too.
  if (!(desk > 0.005)) return;
  const int W = mask.cols, H = mask.rows;
  const double r = (1 - (desk - region.minY()) / std::max(region.height(), 0.0001)) * H;
  if (!std::isfinite(r)) return;
  // At least two rows, so that the ramp keeps some width in a small mask.
  const double f = std::max(0.03 * H, 2.0);
  // A desk line above the region gives a negative r and the whole mask is filled; one far enough
  // below gives H and nothing changes.
  const int i0 = static_cast<int>(std::clamp(r - f, 0.0, static_cast<double>(H)));
  if (i0 >= H || W <= 0) return;
  for (int i = i0; i < H; ++i) {
    const float floor = static_cast<float>(std::clamp((i - (r - f)) / f, 0.0, 1.0));
    float* row = mask.ptr<float>(i);
    // Takes the larger value, so the band never weakens the person.
    for (int x = 0; x < W; ++x) row[x] = std::max(row[x], floor);
  }
}

void smoothTemporally(cv::Mat& mask, const cv::Mat& prev) {
  if (prev.size() != mask.size()) return;
  for (int y = 0; y < mask.rows; ++y) {
    float* m = mask.ptr<float>(y);
    const float* p = prev.ptr<float>(y);
    for (int x = 0; x < mask.cols; ++x) {
      const float d = m[x] - p[x];
      const float k = 0.55f + 0.45f * std::clamp((std::fabs(d) - 0.035f) / 0.12f, 0.0f, 1.0f);
      m[x] = p[x] + d * k;
    }
  }
}

// Weighs older object results by how far the person has moved since: the mean difference relative
// to the mask's mean. Up to 0.06 they count fully, then fade out towards 0.20; 0.13 gives 0.5. The
// floor of 0.01 keeps an empty mask from dividing by zero. No value means that the weight is too
// small to be worth adding.
std::optional<double> heldObjectsWeight(const cv::Mat& mask, const cv::Mat& objectsPerson) {
  const double rel = cv::mean(cv::abs(mask - objectsPerson))[0] / std::max(0.01, cv::mean(mask)[0]);
  const double t = (rel - 0.06) / 0.14;
  if (t < 0) return 1.0;
  if (t < 1 && 1 - t > 0.01) return 1 - t;
  return std::nullopt;
}

// Labels the connected parts above 0.5 by size, 1 being the largest and 0 the background. Parts
// that touch at a corner count as one.
cv::Mat personInstances(const cv::Mat& mask) {
  cv::Mat binary = mask > 0.5f;
  cv::Mat labels, stats, centroids;
  const int n = cv::connectedComponentsWithStats(binary, labels, stats, centroids, 8, CV_32S);
  std::vector<int> order;
  for (int i = 1; i < n; ++i) order.push_back(i);
  // Stable, so parts of equal area keep their scan order and the labels do not depend on the sort.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return stats.at<int>(a, cv::CC_STAT_AREA) > stats.at<int>(b, cv::CC_STAT_AREA);
  });
  std::vector<uint8_t> relabel(static_cast<size_t>(std::max(n, 1)), 0);
  // A label has to fit in a byte; parts after the 255th become background.
  for (size_t k = 0; k < order.size() && k < 255; ++k) relabel[static_cast<size_t>(order[k])] = static_cast<uint8_t>(k + 1);
  cv::Mat out(mask.size(), CV_8U);
  for (int y = 0; y < mask.rows; ++y) {
    const int* l = labels.ptr<int>(y);
    uint8_t* o = out.ptr<uint8_t>(y);
    for (int x = 0; x < mask.cols; ++x) o[x] = relabel[static_cast<size_t>(l[x])];
  }
  return out;
}

// Turns labels into a mask of W × H values: every instance with `all`, otherwise every one but the
// largest. Unusable input, or no instance to leave out, gives no result; a single person gives a
// mask of zeros.
std::optional<cv::Mat> instanceValues(const cv::Mat& labels, int W, int H, bool all, const RectF& region) {
  if (labels.empty() || labels.type() != CV_8U || W < 1 || H < 1) return std::nullopt;
  int main = 0;
  if (!all) {
    std::array<int64_t, 256> count{};
    for (int y = 0; y < labels.rows; ++y) {
      const uint8_t* l = labels.ptr<uint8_t>(y);
      for (int x = 0; x < labels.cols; ++x) ++count[l[x]];
    }
    // The strict comparison leaves a tie with the lower label.
    for (int i = 1; i < 256; ++i)
      if (count[static_cast<size_t>(i)] > 0 && (main == 0 || count[static_cast<size_t>(i)] > count[static_cast<size_t>(main)])) main = i;
    if (main == 0) return std::nullopt;
  }
  cv::Mat values(labels.size(), CV_32F);
  for (int y = 0; y < labels.rows; ++y) {
    const uint8_t* l = labels.ptr<uint8_t>(y);
    float* v = values.ptr<float>(y);
    for (int x = 0; x < labels.cols; ++x) v[x] = l[x] != 0 && (all || l[x] != main) ? 1.0f : 0.0f;
  }
  cv::Mat out;
  const int w = labels.cols, h = labels.rows;
  if (region == RectF(0, 0, 1, 1)) {
    if (W == w && H == h) {
      out = values;
    } else {
      // Area averaging suits shrinking, cubic suits enlarging. Cubic can overshoot 0 and 1, which
      // the limit at the end takes back.
      cv::resize(values, out, cv::Size(W, H), 0, 0, W < w ? cv::INTER_AREA : cv::INTER_CUBIC);
    }
  } else {
    out.create(H, W, CV_32F);
    // Bilinear sample in which neighbours outside the labels count as 0, so a region reaching past
    // the picture fades to empty.
    auto sample = [&](double sy, double sx) {
      const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
      const double fx = sx - x0, fy = sy - y0;
      auto at = [&](int yy, int xx) -> double {
        return xx < 0 || yy < 0 || xx >= w || yy >= h ? 0.0 : values.at<float>(yy, xx);
      };
      return (at(y0, x0) * (1 - fx) + at(y0, x0 + 1) * fx) * (1 - fy) +
             (at(y0 + 1, x0) * (1 - fx) + at(y0 + 1, x0 + 1) * fx) * fy;
    };
    for (int i = 0; i < H; ++i) {
      // Maps pixel centres, hence the two halves. The region counts upwards, so the first row lies
      // at 1 - maxY: with 100 rows on both sides and a region from 0.25 to 0.75, row 0 reads
      // 24.75.
      const double sy = (1 - region.maxY()) * h + (i + 0.5) * region.height() * h / H - 0.5;
      for (int j = 0; j < W; ++j) {
        const double sx = region.minX() * w + (j + 0.5) * region.width() * w / W - 0.5;
        out.at<float>(i, j) = static_cast<float>(sample(sy, sx));
      }
    }
  }
  cv::min(cv::max(out, 0.0), 1.0, out);
  return out;
}

// Finishes one mask in a fixed order: other people out, held objects in, desk band, smoothing,
// output. Smoothing comes after the rest so that it also evens out their changes. The analysis
// runs on another queue, so this call uses the latest finished result and does not wait for it.
PixelBufferRef Worker::finishMask(cv::Mat mask, const Options& options, const RectF& region, bool smooth) {
  const int W = mask.cols, H = mask.rows;
  const double now = MediaClock::now();
  if (options.keepObjects || options.mainOnly) {
    std::optional<cv::Mat> o, obj, objPerson;
    double age = 0;
    {
      std::lock_guard<std::mutex> guard(auxLock);
      // One analysis at a time, and the gap between starts grows with its cost: at least 0.12 s,
      // or 0.3 s when an analysis takes 200 ms.
      if (!auxBusy && now - auxStarted > std::max(0.12, 1.5 * auxMs / 1000) && auxQueue) {
        auxBusy = true;
        auxStarted = now;
        // Weak pointers, so a waiting job does not keep the worker or the service alive. The mask
        // is cloned because the steps below may write into its pixels while the job reads them.
        std::weak_ptr<Worker> weakWorker = weak_from_this();
        std::weak_ptr<PersonMatte> weakOwner = owner;
        auxQueue->async([weakWorker, weakOwner, copy = mask.clone(), keep = options.keepObjects,
                         mainOnly = options.mainOnly] {
          auto service = weakOwner.lock();
          auto worker = weakWorker.lock();
          if (!service || !worker) return;
          worker->analyzeInstances(copy, keep, mainOnly);
        });
      }
      // These copies share pixels with the stored matrices. That holds up after the lock because
      // the analysis puts new matrices in place and does not write into old ones.
      if (options.mainOnly) o = others;
      if (options.keepObjects) obj = objects;
      objPerson = objectsPerson;
      age = now - objectsTime;
    }
    if (options.mainOnly && sized(o, W, H)) mask = mask.mul(1.0 - *o);
    if (options.keepObjects && sized(obj, W, H) && sized(objPerson, W, H) && age < 0.6) {
      if (auto weight = heldObjectsWeight(mask, *objPerson)) {
        // Objects count just near the person: a mask 256 wide is widened with a side of 19, so 9
        // pixels each way.
        const cv::Mat add = dilated(mask, oddSide(W / 14)).mul(*obj) * *weight;
        mask = cv::max(mask, add);
      }
    }
  } else {
    std::lock_guard<std::mutex> guard(auxLock);
    // With both options off the results are dropped, so switching one on again does not bring back
    // an old analysis.
    others.reset();
    objects.reset();
    objectsPerson.reset();
  }
  applyDesk(mask, options.desk, region);
  // Must come before `prev` is replaced. The smoothed mask is what gets stored, so each picture
  // builds on the one before; it is stored without smoothing too, ready for a later call that asks
  // for it.
  if (smooth && prev.size() == mask.size()) smoothTemporally(mask, prev);
  prev = mask.clone();
  return makeBuffer(mask);
}

PixelBufferRef Worker::makeBuffer(const cv::Mat& mask) {
  const int W = mask.cols, H = mask.rows;
  // The pool fits one size and is made anew when the mask's size changes. A pool or buffer that
  // cannot be had gives null.
  if (!pool || pool->width() != W || pool->height() != H) {
    pool = PixelBufferPool::create(W, H, PixelFormat::bgra);
    if (!pool) return nullptr;
  }
  PixelBufferRef out = pool->make();
  if (!out) return nullptr;
  for (int y = 0; y < H; ++y) {
    const float* m = mask.ptr<float>(y);
    uint8_t* o = out->row(y);
    for (int x = 0; x < W; ++x) {
      // Adding 0.5 rounds to the nearest level, so 0.5 becomes 128; the limit catches values
      // outside 0 to 1 before the cast.
      const uint8_t v = static_cast<uint8_t>(std::clamp(static_cast<int>(m[x] * 255 + 0.5f), 0, 255));
      o[4 * x] = o[4 * x + 1] = o[4 * x + 2] = v;
      o[4 * x + 3] = 255;
    }
  }
  out->setOpaque(true);
  return out;
}

// Runs on the auxiliary queue and takes the lock just to publish, so finishMask is not held up by
// the labelling.
void Worker::analyzeInstances(const cv::Mat& person, bool keepObjects, bool mainOnly) {
  const double t0 = MediaClock::now();
  std::optional<cv::Mat> o;
  if (mainOnly) o = instanceValues(personInstances(person), person.cols, person.rows, false, RectF(0, 0, 1, 1));
  if (keepObjects) {
    static std::once_flag said;
    std::call_once(said, [] { logLine("[kişi ayırma] nesne ayırma bu sistemde yok"); });
  }
  const double ms = (MediaClock::now() - t0) * 1000;
  std::lock_guard<std::mutex> guard(auxLock);
  // Without a result an empty matrix is stored; finishMask's size check turns it down and the mask
  // stays whole.
  if (mainOnly) others = o ? *o : cv::Mat();
  if (keepObjects) {
    objects.reset();
    objectsPerson.reset();
    // The start time and not the end, so the age includes the analysis itself.
    objectsTime = t0;
  }
  // Running mean of the duration: the first value is taken as it is, later ones count a fifth, so
  // 100 ms followed by 200 ms gives 120.
  auxMs = auxMs == 0 ? ms : 0.2 * ms + 0.8 * auxMs;
  // Cleared under the same lock as the results, so the next analysis cannot start before these are
  // in place.
  auxBusy = false;
}

}  // namespace pellavo::matte
