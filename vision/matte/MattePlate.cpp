/*
 * Averages frames of an empty scene into a background plate per source and keeps it in memory and
 * on disk. learn() marks the source busy, then countdown(), captureStep() and finishCapture()
 * follow one another on queue_, handing a Capture along; finishCapture() writes the files and
 * publishes the plate. plate() and status() answer from the sets and hashes that lock_ guards,
 * with the files read on first request. reportDifference() sets a plate aside without deleting it,
 * and trustAgain() or a new learning brings the source back into use.
 */
#include "vision/matte/MattePlate.h"

#include "platform/MediaClock.h"
#include "platform/SerialQueue.h"
#include "engine/frames/SharedCI.h"
#include "support/HexDigest.h"
#include "support/JsonFile.h"
#include "support/LogLine.h"
#include "support/Paths.h"

#include <opencv2/core.hpp>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonObject>
#include <QSaveFile>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace pellavo::matte {

namespace {

// A capture ends at 36 frames or after six seconds, whichever comes first; with fewer than eight
// frames nothing is learned.
constexpr int kFrames = 36;
constexpr int kLeast = 8;
constexpr double kCaptureSeconds = 6;

// Letters and digits of any script stay, all else becomes an underscore, so "av:a-b" and "av:a_b"
// both give "av_a_b". plateURL() settles such clashes.
QString baseName(const QString& source) {
  QString out = source;
  for (QChar& c : out) {
    if (!c.isLetterOrNumber()) c = QLatin1Char('_');
  }
  return out;
}

// A frame as straight RGB floats 0…1 (rows from the top).
cv::Mat floatsOf(const PixelBufferRef& buffer) {
  // Channels stay in BGRA order, which the luma sums in finishCapture() index by. Other formats
  // are rendered to BGRA first; an empty Mat means that rendering failed.
  PixelBufferRef bgra = buffer;
  if (buffer->format() != PixelFormat::bgra) {
    bgra = SharedCI::shared().context(SharedCI::Space::srgb)->renderBuffer(
        Picture::fromBuffer(buffer), RectF(0, 0, buffer->width(), buffer->height()));
    if (!bgra) return {};
  }
  // This header only borrows the buffer's memory; convertTo then allocates its own, so the result
  // outlives the buffer.
  const cv::Mat src(bgra->height(), bgra->width(), CV_8UC4, bgra->plane(0), static_cast<size_t>(bgra->bytesPerRow(0)));
  cv::Mat out;
  src.convertTo(out, CV_32FC4, 1.0 / 255);
  return out;
}

}  // namespace

// State of one running capture, passed from step to step on the queue and therefore used without
// lock_.
struct MattePlate::Capture {
  QString source;
  double start = 0;
  int n = 0;
  cv::Mat mean;  // float BGRA, running mean
  cv::Mat last;
  std::optional<double> lastTime;
};

std::shared_ptr<MattePlate> MattePlate::shared() {
  static const std::shared_ptr<MattePlate> instance = std::make_shared<MattePlate>();
  return instance;
}

MattePlate::MattePlate(QString folder, Frames frames)
    : folder_(folder.isEmpty() ? Paths::supportDir() + QStringLiteral("/Plates") : std::move(folder)),
      frames_(std::move(frames)),
      queue_(std::make_unique<SerialQueue>("matte-plate", QueuePriority::userInitiated)) {}

void MattePlate::setFrames(Frames frames) { frames_.set(std::move(frames)); }

// Queued steps hold the object weakly, so one that comes up now finds no owner and does nothing.
MattePlate::~MattePlate() { queue_.reset(); }

void MattePlate::drain() { queue_->sync([] {}); }

// For normally distributed noise the mean absolute difference is about 0.8 of the standard
// deviation, hence the division. 0.008 gives 0.01; 0.1 would give 0.125 and is held at 0.08, and
// 0.001 is raised to 0.002.
float MattePlate::noiseFromDifference(double m) {
  return static_cast<float>(std::max(std::min(m / 0.8, 0.08), 0.002));
}

QString MattePlate::plateURL(const QString& source) const {
  const QString plain = folder_ + QLatin1Char('/') + baseName(source);
  // Two sources can share a plain name ("av:a-b", "av:a_b"): the plain name
  // stays with whoever holds it, the other gets a digest of its own.
  QFile file(plain + QStringLiteral(".json"));
  if (!file.exists()) return plain;
  if (file.open(QIODevice::ReadOnly)) {
    const auto json = decodeJson(file.readAll());
    // A JSON that cannot be parsed or names no source counts as unowned, so the plain name may be
    // taken over.
    if (!json || !json->isObject()) return plain;
    const QJsonValue owner = json->toObject().value(QStringLiteral("source"));
    if (!owner.isString() || owner.toString() == source) return plain;
  }
  return plain + QLatin1Char('-') + sha256Hex(source).left(8);
}

std::optional<Plate> MattePlate::load(const QString& source) const {
  const QString base = plateURL(source);
  QFile file(base + QStringLiteral(".json"));
  // Both files are needed: a missing or unreadable JSON or PNG means no plate. Single missing
  // numbers fall back instead, the size to the image's own and the noise to 0.01.
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const auto json = decodeJson(file.readAll());
  if (!json || !json->isObject()) return std::nullopt;
  QImageReader reader(base + QStringLiteral(".png"));
  const QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  const QJsonObject o = json->toObject();
  Plate p;
  p.image = Picture::fromImage(image);
  p.width = o.value(QStringLiteral("width")).isDouble() ? o.value(QStringLiteral("width")).toInt() : image.width();
  p.height = o.value(QStringLiteral("height")).isDouble() ? o.value(QStringLiteral("height")).toInt() : image.height();
  p.noise = o.value(QStringLiteral("noise")).isDouble() ? static_cast<float>(o.value(QStringLiteral("noise")).toDouble())
                                                        : 0.01f;
  // The file holds seconds with a fraction; rounding to whole milliseconds undoes the division in
  // finishCapture().
  p.date = QDateTime::fromMSecsSinceEpoch(
      static_cast<qint64>(std::llround(o.value(QStringLiteral("date")).toDouble(0) * 1000)), Qt::UTC);
  return p;
}

std::optional<Plate> MattePlate::plate(const QString& source) {
  std::lock_guard<std::mutex> guard(lock_);
  // The mark is set before loading and stays when loading fails, so the disk is tried once per
  // source and not on every call.
  if (!checked_.contains(source)) {
    checked_.insert(source);
    if (auto p = load(source)) plates_.insert(source, *p);
  }
  // A moved plate stays in plates_, where status() still finds its date and trustAgain() can
  // release it without reading files.
  if (moved_.contains(source)) return std::nullopt;
  if (auto it = plates_.constFind(source); it != plates_.constEnd()) return *it;
  return std::nullopt;
}

PlateStatus MattePlate::status(const QString& source) {
  // Called for its loading alone, and before the lock is taken, because plate() locks the same
  // non-recursive mutex.
  plate(source);
  std::lock_guard<std::mutex> guard(lock_);
  // A running learning takes precedence over an older plate, ready or moved.
  if (auto b = busy_.constFind(source); b != busy_.constEnd()) return *b;
  if (auto p = plates_.constFind(source); p != plates_.constEnd()) {
    PlateStatus s;
    s.kind = moved_.contains(source) ? PlateStatus::Kind::moved : PlateStatus::Kind::ready;
    s.date = p->date;
    return s;
  }
  return {};
}

// Goes up when a plate is learned or forgotten, marked moved or trusted again, so a caller can
// compare numbers to notice a change. The first load from disk does not count.
int64_t MattePlate::generation() {
  std::lock_guard<std::mutex> guard(lock_);
  return generation_;
}

void MattePlate::learn(const QString& source) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Test and mark share one lock, so a second call during a learning returns here and starts no
    // second countdown.
    if (busy_.contains(source)) return;
    busy_.insert(source, PlateStatus{PlateStatus::Kind::countdown, 3, 0, {}});
  }
  std::weak_ptr<MattePlate> weak = weak_from_this();
  queue_->async([weak, source] {
    if (auto self = weak.lock()) self->countdown(source, 3);
  });
}

// Three seconds for the user to leave the picture, one status a second.
void MattePlate::countdown(const QString& source, int left) {
  std::weak_ptr<MattePlate> weak = weak_from_this();
  // learn() starts at 3 and each call waits a second before the next, so 0 is reached after about
  // three seconds and the capture begins.
  if (left == 0) {
    auto c = std::make_shared<Capture>();
    c->source = source;
    c->start = MediaClock::now();
    captureStep(c);
    return;
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    busy_.insert(source, PlateStatus{PlateStatus::Kind::countdown, left, 0, {}});
  }
  queue_->after(1, [weak, source, left] {
    if (auto self = weak.lock()) self->countdown(source, left - 1);
  });
}

void MattePlate::captureStep(const std::shared_ptr<Capture>& c) {
  // The time limit ends a capture whose source delivers few frames or none; without it the polling
  // would go on forever.
  if (MediaClock::now() - c->start >= kCaptureSeconds || c->n >= kFrames) {
    finishCapture(c);
    return;
  }
  // Polling every 25 ms can meet the same frame twice at 30 frames a second; comparing times keeps
  // it from being counted again.
  if (auto frame = frames_.newest(c->source); frame && frame->buffer && (!c->lastTime || *c->lastTime != frame->time)) {
    cv::Mat picture = floatsOf(frame->buffer);
    if (!picture.empty()) {
      if (c->mean.empty()) {
        c->mean = picture.clone();
      } else if (picture.size() == c->mean.size()) {
        const double n = c->n;
        // Running mean, so no frames need storing: the second frame weighs 1/2 against 1/2, the
        // third 1/3 against 2/3.
        c->mean = c->mean * (n / (n + 1)) + picture * (1 / (n + 1));
      }
    }
    c->n += 1;
    {
      std::lock_guard<std::mutex> guard(lock_);
      busy_.insert(c->source, PlateStatus{PlateStatus::Kind::capturing, 0, static_cast<double>(c->n) / kFrames, {}});
    }
    c->lastTime = frame->time;
    c->last = picture;
  }
  if (c->n >= kFrames) {
    finishCapture(c);
    return;
  }
  std::weak_ptr<MattePlate> weak = weak_from_this();
  queue_->after(0.025, [weak, c] {
    if (auto self = weak.lock()) self->captureStep(c);
  });
}

void MattePlate::finishCapture(const std::shared_ptr<Capture>& c) {
  const QString& source = c->source;
  if (c->mean.empty() || c->n < kLeast || c->last.empty()) {
    logLine("[kişi ayırma] arka plan öğrenilemedi: kameradan görüntü gelmiyor");
    std::lock_guard<std::mutex> guard(lock_);
    // Clearing the busy mark makes status() fall back to whatever plate was there before, which a
    // failed learning leaves untouched.
    busy_.remove(source);
    return;
  }
  // Noise: the mean absolute luma difference of the last frame from the mean.
  float noise = 0.01f;
  // With a last frame of another size the pixels cannot be paired, and the default noise stays.
  if (c->last.size() == c->mean.size()) {
    double sum = 0;
    for (int y = 0; y < c->mean.rows; ++y) {
      const float* a = c->last.ptr<float>(y);
      const float* m = c->mean.ptr<float>(y);
      for (int x = 0; x < c->mean.cols; ++x) {
        const float la = 0.299f * a[4 * x + 2] + 0.587f * a[4 * x + 1] + 0.114f * a[4 * x];
        const float lm = 0.299f * m[4 * x + 2] + 0.587f * m[4 * x + 1] + 0.114f * m[4 * x];
        sum += std::fabs(la - lm);
      }
    }
    noise = noiseFromDifference(sum / std::max<double>(1, c->mean.total()));
  }
  const int W = c->mean.cols, H = c->mean.rows;
  QImage image(W, H, QImage::Format_ARGB32);
  if (image.isNull()) {
    std::lock_guard<std::mutex> guard(lock_);
    busy_.remove(source);
    return;
  }
  for (int y = 0; y < H; ++y) {
    const float* m = c->mean.ptr<float>(y);
    uchar* o = image.scanLine(y);
    // Adding 0.5 rounds to the nearest level: 0.5 becomes 128. The bytes go over in the mean's
    // BGRA order, which is how ARGB32 lies in memory on a little-endian machine; the next loop
    // makes the plate opaque.
    for (int x = 0; x < 4 * W; ++x) o[x] = static_cast<uchar>(std::clamp(static_cast<int>(m[x] * 255 + 0.5f), 0, 255));
    for (int x = 0; x < W; ++x) o[4 * x + 3] = 255;
  }
  Plate p;
  p.image = Picture::fromImage(image);
  p.noise = noise;
  p.width = W;
  p.height = H;
  p.date = QDateTime::currentDateTimeUtc();

  QDir().mkpath(folder_);
  // Asked before anything is written, since the answer depends on whose JSON holds the plain name.
  const QString base = plateURL(source);
  QImageWriter writer(base + QStringLiteral(".png"), "png");
  writer.write(image.convertToFormat(QImage::Format_RGBA8888));
  const QJsonObject json{{QStringLiteral("noise"), static_cast<double>(noise)},
                         {QStringLiteral("date"), p.date.toMSecsSinceEpoch() / 1000.0},
                         {QStringLiteral("width"), W},
                         {QStringLiteral("height"), H},
                         {QStringLiteral("source"), source}};
  // The JSON follows the PNG, and load() opens the JSON first, so a first learning cut short
  // between the two is not taken for a plate.
  if (auto bytes = encodeJson(json, false)) {
    QSaveFile file(base + QStringLiteral(".json"));
    if (file.open(QIODevice::WriteOnly)) {
      file.write(*bytes);
      file.commit();
    }
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    // One lock for all of it, so readers see the new plate, the lifted moved mark and the end of
    // the learning together. The checked mark keeps plate() from reading the files back.
    plates_.insert(source, p);
    checked_.insert(source);
    moved_.remove(source);
    busy_.remove(source);
    ++generation_;
  }
  logLine(QStringLiteral("[kişi ayırma] %1: arka plan öğrenildi (%2 kare, gürültü %3/255)")
              .arg(source)
              .arg(c->n)
              .arg(noise * 255, 0, 'f', 1));
}

void MattePlate::forget(const QString& source) {
  QString base;
  {
    std::lock_guard<std::mutex> guard(lock_);
    plates_.remove(source);
    moved_.remove(source);
    ++generation_;
    // Worked out once, before removal: with the JSON gone, plateURL() could no longer tell that
    // the plain name belongs to another source.
    base = plateURL(source);
  }
  QFile::remove(base + QStringLiteral(".png"));
  QFile::remove(base + QStringLiteral(".json"));
}

void MattePlate::trustAgain(const QString& source) {
  std::lock_guard<std::mutex> guard(lock_);
  moved_.remove(source);
  ++generation_;
}

void MattePlate::reportDifference(const QString& source, double fraction) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Written as a negation so that NaN is turned away too; exactly 0.3 does not count. A source
    // already marked returns here, which keeps repeated reports from logging and raising the
    // generation again.
    if (!(fraction > 0.3) || moved_.contains(source)) return;
    moved_.insert(source);
    ++generation_;
  }
  logLine(QStringLiteral("[kişi ayırma] %1: arka planın %%2'i referanstan farklı, kamera oynamış; referans devre dışı")
              .arg(source)
              .arg(fraction * 100, 0, 'f', 0));
}

}  // namespace pellavo::matte
