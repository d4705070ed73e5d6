/*
 * Compares matte engines on one frame sequence and writes a text report and picture sheets.
 * matteLabFlags() checks the command line, gets the sequence from matteLabFolder() or
 * matteLabSynthetic(), and passes it to matteLabCompare(). The synthetic way moves a person cut
 * from a still over a plate made from the same still, so motion and reference alpha are known for
 * each frame. A folder has neither, and flicker is then measured only where the picture itself
 * stands still. The region switch of the shared RVMatte is changed during the work and left on at
 * the end, so other users of it are affected meanwhile.
 */
#include "vision/matte/lab/MatteLab.h"

#include "platform/MediaClock.h"
#include "platform/picture/PictureRenderer.h"
#include "vision/matte/MatteOps.h"
#include "vision/matte/PersonMatte.h"
#include "support/InputFile.h"
#include "support/Localized.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

namespace pellavo::matte {

namespace {

// Alphas, truth and grey pictures are compared at this one size, so the scores do not depend on
// the frame's pixel count. Motion must be scaled to it too: 40 px in a 1920 px wide frame are 10
// here.
constexpr int kPlaneW = 480;
constexpr int kPlaneH = 270;

// The lab renders on the CPU evaluator.
const PictureRenderer& renderer() {
  static const PictureRenderer r(WorkingSpace::srgb);
  return r;
}

void say(const QString& line) {
  std::fputs(line.toUtf8().constData(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// A picture as a 480 × 270 plane of its green channel with respect to `rect`.
cv::Mat planeOf(const Picture& picture, const RectF& rect) {
  // The corner of rect goes to the origin first, since the scale works about the origin and would
  // otherwise move the picture as well.
  const Picture moved = picture.translated(-rect.minX(), -rect.minY())
                            .transformed(AffineTransform::scale(kPlaneW / rect.width(), kPlaneH / rect.height()));
  const auto px = renderer().renderFloats(moved, RectF(0, 0, kPlaneW, kPlaneH));
  cv::Mat plane(kPlaneH, kPlaneW, CV_32F, cv::Scalar(0));
  // A render that returns too few values gives a black plane instead of a read past the end.
  if (px.size() < static_cast<size_t>(kPlaneW) * kPlaneH * 4) return plane;
  for (int y = 0; y < kPlaneH; ++y) {
    float* o = plane.ptr<float>(y);
    for (int x = 0; x < kPlaneW; ++x) o[x] = px[(static_cast<size_t>(y) * kPlaneW + x) * 4 + 1];
  }
  return plane;
}

cv::Mat greyPlane(const PixelBufferRef& frame) {
  const Picture p = Picture::fromBuffer(frame);
  const RectF e = p.extent();
  return planeOf(p.colorControls(0, 0, 1).gaussianBlurred(2).cropped(e), e);
}

PixelBufferRef bufferOf(const Picture& picture, int w, int h) {
  PixelBufferRef b = PixelBuffer::make(w, h, PixelFormat::bgra);
  if (!b || !renderer().render(picture, *b, {0, 0})) return nullptr;
  return b;
}

double mean(const std::vector<double>& v) {
  if (v.empty()) return 0;
  double s = 0;
  for (double x : v) s += x;
  return s / static_cast<double>(v.size());
}

// Average |a − b| over the pixels where `use` is set (or all) and neither is NaN.
double meanDifference(const cv::Mat& a, const cv::Mat& b, const cv::Mat* use) {
  double sum = 0;
  int64_t n = 0;
  for (int y = 0; y < a.rows; ++y) {
    const float* pa = a.ptr<float>(y);
    const float* pb = b.ptr<float>(y);
    const uint8_t* pu = use ? use->ptr<uint8_t>(y) : nullptr;
    for (int x = 0; x < a.cols; ++x) {
      if (pu && !pu[x]) continue;
      if (std::isnan(pa[x]) || std::isnan(pb[x])) continue;
      sum += std::fabs(pa[x] - pb[x]);
      ++n;
    }
  }
  // When no pixel is left to compare the result is 0, the same as for equal planes.
  return n ? sum / static_cast<double>(n) : 0;
}

// The value at (y, x) is the plane's value at (y + dy, x − dx), NaN outside.
cv::Mat shifted(const cv::Mat& plane, int dx, int dy) {
  // Rows count from the top while dy counts upward. With dx = 2 and dy = 1, the pixel at row 10,
  // column 10 reads row 11, column 8. Pixels without a source stay NaN, which meanDifference()
  // leaves out.
  cv::Mat out(plane.size(), CV_32F, cv::Scalar(std::nanf("")));
  for (int y = 0; y < plane.rows; ++y) {
    const int sy = y + dy;
    if (sy < 0 || sy >= plane.rows) continue;
    for (int x = 0; x < plane.cols; ++x) {
      const int sx = x - dx;
      if (sx >= 0 && sx < plane.cols) out.at<float>(y, x) = plane.at<float>(sy, sx);
    }
  }
  return out;
}

void writeSheet(const std::vector<std::vector<Picture>>& rows, const QString& path, int w, int h) {
  size_t columns = 0;
  for (const auto& r : rows) columns = std::max(columns, r.size());
  if (columns == 0) return;
  // Cells are 6 px apart with no gap at the outer edge: four columns of 640 px give 4 × 646 − 6 =
  // 2578 px.
  const int sw = static_cast<int>(columns) * (w + 6) - 6;
  const int sh = static_cast<int>(rows.size()) * (h + 6) - 6;
  Picture sheet = Picture::color({0.1, 0.1, 0.1, 1}).cropped(RectF(0, 0, sw, sh));
  for (size_t r = 0; r < rows.size(); ++r) {
    // The origin is at the bottom, so the first row gets the largest y. With six rows of 360 px
    // the sheet is 2190 px high, row 0 starts at 1830 and row 5 at 0.
    const double y = sh - static_cast<double>(r + 1) * (h + 6) + 6;
    for (size_t c = 0; c < rows[r].size(); ++c)
      sheet = rows[r][c].translated(static_cast<double>(c) * (w + 6), y).compositedOver(sheet);
  }
  const QImage image = renderer().renderImage(sheet.cropped(RectF(0, 0, sw, sh)), RectF(0, 0, sw, sh));
  if (image.isNull()) return;
  QImageWriter(path, "png").write(image.convertToFormat(QImage::Format_RGBA8888));
}

// One line of the comparison. roi sets the RVMatte region switch for the run; plate sends the
// refined alpha through gateWithPlate(), which needs a plate in the sequence.
struct Engine {
  QString name;
  Level level;
  bool roi;
  bool plate;
};

// Polls for up to 20 seconds and returns without a result, so callers must ask readyModel() again.
// Each poll calls readyModel() because that call also starts the load once the store has the file.
void waitForModel() {
  if (RVMatte::shared().readyModel()) return;
  const double deadline = MediaClock::now() + 20;
  while (MediaClock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (RVMatte::shared().readyModel() || RVMatte::shared().unavailable()) return;
  }
}

}  // namespace

// Spreads four samples over the sequence: 100 frames give 20, 40, 60 and 80, and 4 frames give 0
// to 3. The segment starts at 1 because flicker compares a frame with the one before it.
void matteLabFolderShape(MatteLabSequence& s) {
  const int n = static_cast<int>(s.frames.size());
  s.samples.clear();
  if (n >= 4) {
    for (int k = 1; k <= 4; ++k) s.samples.push_back(k * n / 5);
  } else {
    for (int k = 0; k < n; ++k) s.samples.push_back(k);
  }
  s.segments = {{QStringLiteral("tüm dizi"), 1, std::max(n, 1)}};
}

MatteLabSequence matteLabFolder(const QString& folder) {
  MatteLabSequence s;
  QStringList paths;
  for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files)) {
    const QString ext = info.suffix().toLower();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") || ext == QLatin1String("png"))
      paths.push_back(info.absoluteFilePath());
  }
  // The order is plain text order, so numbered frames need leading zeros: frame10 would come
  // before frame2. The cut to 400 follows the sort and therefore keeps the first frames.
  std::sort(paths.begin(), paths.end());
  if (paths.size() > 400) paths = paths.mid(0, 400);
  for (const QString& path : paths) {
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull()) continue;
    if (auto b = bufferOf(Picture::fromImage(image), image.width(), image.height())) s.frames.push_back(b);
  }
  matteLabFolderShape(s);
  return s;
}

namespace {

// The person's offset in frame pixels for frame k (t = k − 50).
std::pair<double, double> syntheticOffset(int k) {
  // Frames 20 to 49 swing 50 px sideways once in 30 frames; frames 50 to 79 swing 100 px every 12
  // frames with a 12 px bob. At frame 53, t is 3, a quarter of the swing, so the offset is 100 px
  // to the right and almost 0 upward. The other frames rest at 0. These ranges must agree with the
  // segments set in matteLabSynthetic().
  const int t = k - 50;
  constexpr double tau = 6.283185307179586;
  if (t >= -30 && t <= -1) return {50 * std::sin(tau * (t + 30) / 30), 0};
  if (t >= 0 && t <= 29) return {100 * std::sin(tau * t / 12), 12 * std::sin(tau * t / 6)};
  return {0, 0};
}

// Our own uniform noise, 0…1, from a xorshift generator per pixel.
float noiseAt(uint32_t x, uint32_t y) {
  // The value depends only on the position, so each run gets the same grain. The unsigned products
  // wrap around by design of the type, and the low 24 bits fit a float exactly.
  uint32_t v = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
  v ^= v << 13;
  v ^= v >> 17;
  v ^= v << 5;
  return static_cast<float>(v & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

// Adds the grain 0.016 × noise − 0.008 to every colour, the field moved by whole pixels.
void addSyntheticGrain(PixelBuffer& b, int dx, int dy) {
  for (int y = 0; y < b.height(); ++y) {
    uint8_t* row = b.row(y);
    for (int x = 0; x < b.width(); ++x) {
      // At full noise this is 0.008 × 255 = 2.04, so a colour changes by at most 2 steps. One
      // value serves the three colours, which keeps the grain grey, and alpha is left alone.
      const float g = (0.016f * noiseAt(static_cast<uint32_t>(x + dx), static_cast<uint32_t>(y + dy)) - 0.008f) * 255;
      for (int c = 0; c < 3; ++c)
        row[4 * x + c] = static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(row[4 * x + c] + g)), 0, 255));
    }
  }
}

}  // namespace

std::optional<MatteLabSequence> matteLabSynthetic(const QString& still, bool wide) {
  QImageReader reader(still);
  const QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  const int W = image.width(), H = image.height();
  const Picture S = Picture::fromImage(image);
  waitForModel();
  auto model = RVMatte::shared().readyModel();
  if (!model) return std::nullopt;
  const PixelBufferRef still8 = bufferOf(S, W, H);
  if (!still8) return std::nullopt;
  // With the region switched off the whole still is matted in one fixed region. The switch is
  // shared by the process, so it goes back on before the early return below.
  RVMatte::shared().setRoiEnabled(false);
  RVState state;
  std::optional<RVOutput> out;
  // The same still is run ten times so the recurrent memory can settle; only the last alpha is
  // used.
  for (int i = 0; i < 10; ++i) out = RVMatte::shared().run(still8, state, *model);
  RVMatte::shared().setRoiEnabled(true);
  if (!out) return std::nullopt;

  const RectF R = out->region;
  // The region in picture pixels. It can reach past the still when that is not 16:9, which is why
  // T is cropped to the still at the end.
  const RectF target(R.minX() * W, R.minY() * H, R.width() * W, R.height() * H);
  const Picture T = Picture::fromBuffer(out->alpha)
                        .transformed(AffineTransform::scale(target.width() / kRvmWidth, target.height() / kRvmHeight)
                                         .then(AffineTransform::translation(target.minX(), target.minY())))
                        .compositedOver(Picture::color({0, 0, 0, 1}))
                        .cropped(RectF(0, 0, W, H));
  const Picture C = cutOut(S, T);
  // The wide scene shows the person at 42 % size, centred and standing on the lower edge. For a
  // still 1920 px wide the person layer is 806.4 px wide and starts at x = 556.8.
  const RectF F = wide ? RectF(0, 0, 1920, 1080) : RectF(0, 0, W, H);
  const AffineTransform P = wide ? AffineTransform::scale(0.42, 0.42).then(AffineTransform::translation((1920 - 0.42 * W) / 2, 0))
                                 : AffineTransform::identity();

  // The plate: a strip of the still's left side, tiled and mirrored every other time.
  const int sw = static_cast<int>(std::lround(0.29 * W));
  const double scale = F.height() / H;
  const double tw = sw * scale;
  const Picture strip = S.cropped(RectF(0, 0, sw, H)).transformed(AffineTransform::scale(scale, scale));
  Picture plate = Picture::color({0, 0, 0, 1}).cropped(F);
  int tile = 0;
  // Mirroring every other tile makes neighbours meet at the same strip edge, so no hard seam
  // shows. A 1920 × 1080 still gives strips of 557 px at 0, 557, 1114 and 1671. The test of tw
  // keeps a strip of zero width from looping forever. Anything in the left 29 % of the still
  // becomes part of the room.
  for (double x = 0; x < F.width() && tw > 0; x += tw, ++tile) {
    const AffineTransform place = tile % 2 == 0 ? AffineTransform::translation(x, 0)
                                                : AffineTransform::scale(-1, 1).then(AffineTransform::translation(x + tw, 0));
    plate = strip.transformed(place).compositedOver(plate);
  }
  plate = plate.cropped(F);

  // The head box from the true alpha at 160 × 90.
  const auto small = renderer().renderFloats(
      T.transformed(AffineTransform::scale(160.0 / W, 90.0 / H)), RectF(0, 0, 160, 90));
  double headX = W / 2.0, headTop = 0.8 * H;
  // The first row from the top with a pixel above 0.5 is taken as the top of the head, and the
  // mean column of up to 12 rows from there as its middle. Row 18 gives a top at 0.8 × H. If no
  // row qualifies, the starting values stay.
  for (int i = 0; i < 90 && small.size() >= 160u * 90 * 4; ++i) {
    bool any = false;
    for (int x = 0; x < 160 && !any; ++x) any = small[(static_cast<size_t>(i) * 160 + x) * 4 + 1] > 0.5f;
    if (!any) continue;
    double sum = 0;
    int n = 0;
    for (int r = i; r < std::min(i + 12, 90); ++r)
      for (int x = 0; x < 160; ++x)
        if (small[(static_cast<size_t>(r) * 160 + x) * 4 + 1] > 0.5f) {
          sum += x;
          ++n;
        }
    headX = W * (sum / std::max(n, 1)) / 160;
    headTop = H * (1 - i / 90.0);
    break;
  }
  // The box reaches 0.04 × W above the top found and 0.16 × W below it. Its 3:2 shape is that of
  // the 720 × 480 cells on the head sheet.
  const RectF head = P.mapRect(RectF(headX - 0.15 * W, headTop - 0.16 * W, 0.3 * W, 0.2 * W));

  MatteLabSequence seq;
  seq.motion.emplace();
  seq.truth.emplace();
  seq.heads.emplace();
  const int fw = static_cast<int>(F.width()), fh = static_cast<int>(F.height());
  for (int k = 0; k < 100; ++k) {
    const auto [ox, oy] = syntheticOffset(k);
    const AffineTransform at = P.then(AffineTransform::translation(ox, oy));
    PixelBufferRef frame = bufferOf(C.transformed(at).compositedOver(plate).cropped(F), fw, fh);
    if (!frame) continue;
    // The grain is added after compositing, so person and plate share it, and its offset changes
    // with each frame so that it does not stand still.
    addSyntheticGrain(*frame, (37 * k) % 500, (91 * k) % 500);
    seq.frames.push_back(frame);
    seq.truth->push_back(T.transformed(at).compositedOver(Picture::color({0, 0, 0, 1})).cropped(F));
    // Motion is the step from the frame before, so the first frame gets zero. matteLabCompare()
    // uses it to line up two alphas before it measures flicker.
    const auto [px, py] = k == 0 ? std::pair{ox, oy} : syntheticOffset(k - 1);
    seq.motion->push_back({ox - px, oy - py});
    seq.heads->push_back(head.offsetBy(ox, oy));
  }
  // One sample at rest, one in the middle of the slow swing, and two at the right and left ends of
  // the fast swing.
  seq.samples = {12, 35, 53, 59};
  seq.segments = {{QStringLiteral("durağan"), 1, 20},
                  {QStringLiteral("yavaş"), 20, 50},
                  {QStringLiteral("hızlı"), 50, 80},
                  {QStringLiteral("durunca"), 80, 100}};
  seq.plate = plate;
  return seq;
}

// Needs at least one frame, as the first one gives the size used for the whole sequence. Runs each
// engine over the frames in order, because the workers carry state from frame to frame, then
// scores the alphas it collected.
QString matteLabCompare(const MatteLabSequence& seq, const QString& outputFolder) {
  waitForModel();
  const int W = seq.frames.front()->width(), H = seq.frames.front()->height();
  const RectF ref(0, 0, W, H);
  const bool withTruth = seq.truth.has_value();
  std::vector<cv::Mat> truthPlanes, bands, greys;
  if (withTruth) {
    for (const Picture& t : *seq.truth) {
      cv::Mat plane = planeOf(t, ref), hi, lo;
      const cv::Mat k = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(7, 7));
      cv::dilate(plane, hi, k, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
      cv::erode(plane, lo, k, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
      // The 7 × 7 window reaches 3 px to each side, so the band covers the pixels within about 3
      // plane pixels of an edge in the true alpha.
      bands.push_back((hi - lo) > 0.1f);
      truthPlanes.push_back(plane);
    }
  } else {
    for (const auto& f : seq.frames) greys.push_back(greyPlane(f));
  }
  QStringList segmentNames;
  for (const auto& s : seq.segments) segmentNames << s.name;
  QString report = QStringLiteral("motor | ms ort/p95 | ") + segmentNames.join(QStringLiteral(" | "));
  if (withTruth) report += QStringLiteral(" | kenar hatası (durağan/hızlı)");
  report += QLatin1Char('\n');

  std::vector<Engine> engines{{QStringLiteral("Vision hızlı"), Level::fast, false, false},
                              {QStringLiteral("Vision dengeli"), Level::balanced, false, false},
                              {QStringLiteral("RVM"), Level::best, false, false},
                              {QStringLiteral("RVM + kırpma"), Level::best, true, false}};
  if (seq.plate) {
    engines.push_back({QStringLiteral("RVM + kırpma + referans"), Level::best, true, true});
    engines.push_back({QStringLiteral("Vision dengeli + referans"), Level::balanced, false, true});
  }
  std::vector<std::vector<Picture>> sampleRows, headRows;
  auto service = PersonMatte::shared();
  for (const Engine& engine : engines) {
    RVMatte::shared().setRoiEnabled(engine.roi);
    std::vector<double> times;
    std::vector<cv::Mat> alphas;
    std::vector<Picture> sampleRow, headRow;
    for (size_t k = 0; k < seq.frames.size(); ++k) {
      const PixelBufferRef& frame = seq.frames[k];
      const double t0 = MediaClock::now();
      std::shared_ptr<Worker> worker;
      {
        std::lock_guard<std::mutex> guard(service->lock);
        const QString key = QStringLiteral("lab-") + engine.name;
        // Each engine has a worker under its own key, so smoothing and memory of one engine do not
        // leak into another. The service lock covers the lookup only and is free again before the
        // slow step.
        worker = service->workers.value(key);
        if (!worker || worker->quality != engine.level) {
          worker = service->makeWorker(engine.level);
          service->workers.insert(key, worker);
        }
      }
      const auto step = worker->step(frame, engine.level, Options{});
      times.push_back((MediaClock::now() - t0) * 1000);
      if (!step) {
        // A black plane stands in for a failed step, so alphas keeps the same index as the frames
        // and the truth.
        alphas.push_back(cv::Mat(kPlaneH, kPlaneW, CV_32F, cv::Scalar(0)));
        continue;
      }
      const Picture framePicture = Picture::fromBuffer(frame);
      Picture alpha = refineMask(step->mask, frame, step->refined, step->region).value_or(Picture());
      if (engine.plate && seq.plate) {
        if (auto g = gateWithPlate(alpha, framePicture, *seq.plate, 0.0046f)) alpha = g->alpha;
      }
      alphas.push_back(planeOf(alpha, ref));
      if (std::find(seq.samples.begin(), seq.samples.end(), static_cast<int>(k)) != seq.samples.end()) {
        const Picture composite =
            cutOut(framePicture, alpha).compositedOver(Picture::color({0.5, 0.5, 0.5, 1})).cropped(ref);
        sampleRow.push_back(composite.transformed(AffineTransform::scale(640.0 / W, 360.0 / H)).cropped(RectF(0, 0, 640, 360)));
        if (seq.heads && k < seq.heads->size()) {
          const RectF box = (*seq.heads)[k];
          headRow.push_back(composite.cropped(box)
                                .translated(-box.minX(), -box.minY())
                                .transformed(AffineTransform::scale(720 / box.width(), 480 / box.height()))
                                .cropped(RectF(0, 0, 720, 480)));
        }
      }
    }
    // Times without the first three frames.
    std::vector<double> rest(times.size() > 3 ? times.begin() + 3 : times.end(), times.end());
    std::sort(rest.begin(), rest.end());
    const double avg = mean(rest);
    // For 100 frames 97 times remain and index 92 is read. With three frames or fewer nothing
    // remains, and both figures are 0.
    const double p95 = rest.empty() ? 0 : rest[std::min(rest.size() - 1, static_cast<size_t>(rest.size() * 0.95))];
    QStringList flickers;
    for (const auto& segment : seq.segments) {
      std::vector<double> values;
      for (int l = segment.from; l < segment.to; ++l) {
        if (l <= 0 || l >= static_cast<int>(alphas.size())) continue;
        if (seq.motion) {
          const auto [mx, my] = (*seq.motion)[static_cast<size_t>(l)];
          const int dx = static_cast<int>(std::lround(mx * kPlaneW / W));
          const int dy = static_cast<int>(std::lround(my * kPlaneH / H));
          values.push_back(meanDifference(alphas[static_cast<size_t>(l)], shifted(alphas[static_cast<size_t>(l) - 1], dx, dy), nullptr));
        } else if (static_cast<size_t>(l) < greys.size()) {
          cv::Mat diff;
          cv::absdiff(greys[static_cast<size_t>(l)], greys[static_cast<size_t>(l) - 1], diff);
          // Without known motion, only pixels whose blurred grey value hardly changed are
          // compared, so real movement is not counted as flicker.
          const cv::Mat still = diff < 0.012f;
          values.push_back(meanDifference(alphas[static_cast<size_t>(l)], alphas[static_cast<size_t>(l) - 1], &still));
        }
      }
      flickers << QString::asprintf("%.2f", mean(values) * 1000);
    }
    QString row = engine.name + QStringLiteral(" | ") + QString::asprintf("%.1f / %.1f", avg, p95) +
                  QStringLiteral(" | ") + flickers.join(QStringLiteral(" | "));
    if (withTruth) {
      // Counts only pixels in the edge band of the true alpha. The ranges passed below are the
      // resting and fast segments of the synthetic sequence and must change with them.
      auto edgeError = [&](int a, int b) {
        std::vector<double> v;
        for (int k = a; k < b && k < static_cast<int>(alphas.size()) && k < static_cast<int>(truthPlanes.size()); ++k)
          v.push_back(meanDifference(alphas[static_cast<size_t>(k)], truthPlanes[static_cast<size_t>(k)], &bands[static_cast<size_t>(k)]));
        return a == b ? 0.0 : mean(v) * 100;
      };
      row += QString::asprintf(" | %.2f / %.2f", edgeError(1, 20), edgeError(50, 80));
    }
    say(row);
    report += row + QLatin1Char('\n');
    sampleRows.push_back(sampleRow);
    headRows.push_back(headRow);
  }
  RVMatte::shared().setRoiEnabled(true);
  QStringList engineNames, sampleNumbers;
  for (const auto& e : engines) engineNames << e.name;
  for (int s : seq.samples) sampleNumbers << QString::number(s);
  report += QStringLiteral("\n(titreme/tutarsızlık: ortalama |Δα| × 1000, düşük iyi · kenar hatası: kenar bandında "
                           "|α − doğru| × 100, düşük iyi)\n");
  report += QStringLiteral("sayfa satırları: ") + engineNames.join(QStringLiteral(", ")) +
            QStringLiteral(" · sütunlar: kare ") + sampleNumbers.join(QStringLiteral(", ")) + QLatin1Char('\n');

  // QSaveFile puts the report in place only on commit, so a broken write leaves an older report as
  // it was. The text is returned in either case.
  QSaveFile file(outputFolder + QStringLiteral("/rapor.txt"));
  if (file.open(QIODevice::WriteOnly)) {
    file.write(report.toUtf8());
    file.commit();
  }
  writeSheet(sampleRows, outputFolder + QStringLiteral("/sayfa.png"), 640, 360);
  if (seq.heads && !headRows.empty() && !headRows.front().empty())
    writeSheet(headRows, outputFolder + QStringLiteral("/bas.png"), 720, 480);
  return report;
}

// Returns none when the flag is absent or has fewer than three values after it, so the caller can
// go on with other modes; otherwise the exit code.
std::optional<int> matteLabFlags(const CommandLine& line) {
  const QStringList& args = line.arguments();
  const auto at = args.indexOf(QStringLiteral("--mattelab"));
  if (at < 0 || args.size() - at - 1 < 3) return std::nullopt;
  const QString mode = args[at + 1];
  const QString input = args[at + 2];
  const QString output = args[at + 3];
  // The input is a still for the synthetic modes and a folder of frames
  // otherwise; either is checked before anything opens it.
  const QString flag = QStringLiteral("--mattelab");
  // Any mode that starts with synth takes a still, but only the exact word synthwide selects the
  // wide scene. Every other mode is read as a folder.
  const bool synthetic = mode.startsWith(QLatin1String("synth"));
  if (synthetic) {
    if (const auto checked = checkInputFile(input); !checked.ok())
      return refuseModeInput(flag, input, checked.failure().message);
    if (QImageReader(input).read().isNull()) return refuseModeInput(flag, input, localized("Resim okunamadı."));
  } else if (const auto checked = checkInputFolder(input); !checked.ok()) {
    return refuseModeInput(flag, input, checked.failure().message);
  }
  std::optional<MatteLabSequence> sequence;
  if (synthetic) {
    sequence = matteLabSynthetic(input, mode == QLatin1String("synthwide"));
  } else {
    sequence = matteLabFolder(input);
    if (sequence->frames.empty()) return refuseModeInput(flag, input, localized("Klasörde okunan bir resim yok."));
  }
  // The folder has to exist before the report and sheets are written, since opening a file does
  // not create its folder.
  QDir().mkpath(output);
  // This also catches a synthetic sequence that could not be built because the matting model was
  // not ready in time.
  if (!sequence || sequence->frames.empty()) {
    say(QStringLiteral("dizi okunamadı"));
    return 1;
  }
  matteLabCompare(*sequence, output);
  return 0;
}

}  // namespace pellavo::matte
