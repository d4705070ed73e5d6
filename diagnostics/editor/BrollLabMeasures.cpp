// The routines every group of checks of `--brolllab` shares: the wait, the
// check pictures and their region measures, the tone file, frame grabs,
// drawings of a document and window pictures.

#include "diagnostics/editor/BrollLab.h"

#include "diagnostics/editor/EditorLab.h"
#include "diagnostics/measures/FrameMeasures.h"
#include "diagnostics/replay/Capture.h"
#include "editor/document/EditorDocument.h"
#include "editor/render/EditorRenderer.h"
#include "platform/MediaClock.h"
#include "platform/gfx/WindowPng.h"
#include "platform/media/Demuxer.h"
#include "platform/media/PictureScaler.h"
#include "support/InputFile.h"

#include <QImageWriter>
#include <QPainter>
#include <QTransform>

#include <cmath>
#include <cstring>

namespace pellavo::BrollLab {

double labNow() { return MediaClock::now(); }

void labWait(double seconds) { ReplayLab::runLoopFor(seconds); }

void labWritePNG(const QImage& picture, const QString& name, const QDir& folder) {
  if (picture.isNull()) return;
  (void)QImageWriter(folder.filePath(name), "png").write(picture.convertToFormat(QImage::Format_RGBA8888));
}

// The region is given in fractions of the picture, so the same four numbers address the same area
// in pictures of different sizes. The result is 320 pixels wide, four premultiplied bytes a pixel,
// with no gaps between rows. A null picture or an unusable region gives an empty array.
QByteArray labRegionPixels(const QImage& picture, double x, double y, double w, double h) {
  if (picture.isNull()) return {};
  const QRectF region(picture.width() * x, picture.height() * y, picture.width() * w, picture.height() * h);
  // Written as negated comparisons so that a NaN size is turned away along with zero and negative
  // ones.
  if (!(region.width() > 0) || !(region.height() > 0)) return {};
  constexpr int kWidth = 320;
  // The row count keeps the region's shape: a whole 640×360 picture becomes 360 * 320 / 640 = 180
  // rows, its left half 360 rows.
  const double rows = std::round(region.height() * kWidth / region.width());
  if (!(rows >= 1) || rows > 1 << 16) return {};
  QImage out(kWidth, int(rows), QImage::Format_RGBA8888_Premultiplied);
  // A new QImage holds undefined memory, and the painter blends onto what is there, so the canvas
  // has to be cleared first.
  out.fill(Qt::transparent);
  {
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, kWidth, rows), picture, region);
  }
  QByteArray bytes(qsizetype(out.height()) * kWidth * 4, '\0');
  for (int r = 0; r < out.height(); ++r)
    std::memcpy(bytes.data() + qsizetype(r) * kWidth * 4, out.constScanLine(r), size_t(kWidth) * 4);
  return bytes;
}

// Averages red, green and blue together and leaves alpha out, rounding down: a single pixel of 30,
// 60, 90 gives 180 / 3 = 60.
int meanBrightness(const QByteArray& rgba) {
  const qsizetype pixels = rgba.size() / 4;
  int64_t sum = 0;
  const auto* p = reinterpret_cast<const uint8_t*>(rgba.constData());
  for (qsizetype i = 0; i < pixels; ++i) sum += int64_t(p[i * 4]) + p[i * 4 + 1] + p[i * 4 + 2];
  // The lower bound of 1 keeps an empty buffer from dividing by zero; such a buffer measures 0.
  return int(sum / std::max<int64_t>(1, int64_t(pixels) * 3));
}

// A missing picture gives -1, which no real brightness can be, so callers can tell it from a black
// region's 0.
int regionMean(const std::optional<QImage>& picture, double x, double y, double w, double h) {
  if (!picture || picture->isNull()) return -1;
  return meanBrightness(labRegionPixels(*picture, x, y, w, h));
}

QString labToneFile(const QDir& folder, double seconds) {
  const QString path = folder.filePath(QStringLiteral("ton-%1.caf").arg(qint64(std::trunc(seconds))));
  // The tone is written only when no reusable file of that name exists. The name carries whole
  // seconds, so 12.0 gives ton-12.caf.
  if (!reusableLabFile(path)) (void)EditorLab::writeTone(path, seconds, 330, 0.3);
  return path;
}

std::optional<QImage> labFrameAt(const QString& file, double seconds) {
  // A box past any video's size keeps the frame at its own size.
  auto frames = EditorLab::framesAt(file, {seconds}, 1 << 15);
  if (frames.empty()) return std::nullopt;
  // Upright as the file's display matrix wants it, the way the editor shows it.
  int rotation = 0;
  // When the file can't be opened here or has no video stream, rotation stays 0 and the frame is
  // returned as decoded.
  if (auto demuxer = Demuxer::open(file)) {
    const int stream = (*demuxer)->bestStream(MediaKind::video);
    if (stream >= 0) rotation = (*demuxer)->streams()[size_t(stream)].rotation;
  }
  QImage& frame = frames.front().second;
  // The transformed picture takes the size of the turned frame: 1920×1080 at 90 degrees comes back
  // as 1080×1920.
  if (rotation != 0) return frame.transformed(QTransform().rotate(rotation));
  // The name is a reference into the local list, so the move hands the picture over where a plain
  // return would copy it.
  return std::move(frame);
}

namespace {

// A BGRA buffer is wrapped directly. Any other format is first converted into a BGRA buffer, after
// which the function calls itself once more and takes the direct way.
std::optional<QImage> imageOf(const PixelBuffer& buffer) {
  // This QImage constructor only points at the buffer's memory. The copy gives the picture its own
  // pixels, so it can outlive the buffer.
  if (buffer.format() == PixelFormat::bgra)
    return QImage(buffer.row(0), buffer.width(), buffer.height(), buffer.bytesPerRow(0),
                  QImage::Format_ARGB32_Premultiplied)
        .copy();
  // The target has the source's own size, so the stretch fit changes the pixel format and not the
  // shape.
  PixelBufferRef bgra = PixelBuffer::make(buffer.width(), buffer.height(), PixelFormat::bgra);
  PictureScaler scaler;
  if (!bgra || !scaler.scale(buffer, *bgra, PictureScaler::Fit::stretch)) return std::nullopt;
  return imageOf(*bgra);
}

}  // namespace

// The caller owns the renderer, so one renderer can draw several times, and two can be kept side
// by side as transitionChecks does.
std::optional<QImage> renderFrameWith(EditorRenderer& renderer, double t, int width, int height) {
  const PixelBufferRef frame = renderer.renderFrame(t, width, height);
  if (!frame) return std::nullopt;
  return imageOf(*frame);
}

std::optional<QImage> renderEditFrame(const EditorDocument* document, double t, int width, int height) {
  if (!document) return std::nullopt;
  // Each call builds a renderer from the current snapshot, so the frame shows the edits made up to
  // this call.
  EditorRenderer renderer(document->reader(), document->snapshot(), false);
  return renderFrameWith(renderer, t, width, height);
}

// Steps back until the edit equals the saved one, so callers needn't count their operations. If
// the saved edit is never met, the loop ends only when the history has nothing left to undo.
void undoBack(EditorDocument& document, const EditorEdit& saved) {
  while (document.edit() != saved && document.history().canUndo()) document.history().undo();
}

// Keeps one entry per requested time, in the same order. A frame that fails stays as an empty
// entry, so indexes still match in labPairPSNR.
std::vector<std::optional<QImage>> labRenderTimes(const EditorDocument& document, const std::vector<double>& times) {
  std::vector<std::optional<QImage>> frames;
  frames.reserve(times.size());
  for (const double t : times) frames.push_back(renderEditFrame(&document, t, 640, 360));
  return frames;
}

std::optional<double> labRegionPSNR(const std::optional<QImage>& a, const QImage& b, double x, double y, double w,
                                    double h) {
  if (!a) return std::nullopt;
  // Both pictures pass through the 320 pixel wide measure first, so frames of different size but
  // equal shape can be compared.
  return ReplayLab::psnr(labRegionPixels(b, x, y, w, h), labRegionPixels(*a, x, y, w, h));
}

// Pairs frames by index up to the shorter list. A pair with a missing side is marked -1.0 and
// keeps its place.
std::vector<double> labPairPSNR(const std::vector<std::optional<QImage>>& a, const std::vector<std::optional<QImage>>& b) {
  std::vector<double> values;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    values.push_back(a[i] && b[i] ? ReplayLab::psnr(labRegionPixels(*a[i], 0, 0, 1, 1), labRegionPixels(*b[i], 0, 0, 1, 1))
                                   : -1.0);
  return values;
}

std::vector<std::pair<double, QString>> labSnapTimes(const std::vector<std::pair<double, QString>>& times,
                                                    const EditorDocument& document) {
  const double fps = document.fps();
  std::vector<std::pair<double, QString>> snapped;
  // Rounds down to the start of the frame that holds the time: at 30 fps, 1.05 s is frame 31.5, so
  // it becomes 31 / 30 = 1.033 s. Without a frame rate the time passes through unchanged.
  for (const auto& [t, name] : times) snapped.emplace_back(fps > 0 ? std::floor(t * fps) / fps : t, name);
  return snapped;
}

// The end is left out: 0 to 1 in steps of 0.25 gives 0, 0.25, 0.5 and 0.75.
std::vector<double> labTimeSteps(double start, double end, double step) {
  std::vector<double> times;
  // A zero or negative step would never reach the end, so it gives an empty list, as does NaN.
  if (!(step > 0)) return times;
  for (int64_t i = 0;; ++i) {
    // Multiplying the index instead of adding the step again and again keeps rounding errors from
    // piling up.
    const double t = start + double(i) * step;
    if (!(t < end)) break;
    times.push_back(t);
  }
  return times;
}

QString numberTexts(const std::vector<double>& values, const QString& separator) {
  QStringList texts;
  for (const double v : values) texts << QString::asprintf("%.1f", v);
  return texts.join(separator);
}

void windowShot(const Run& run, const QString& name, QWidget* window) {
  if (!window) return;
  // Language and look are part of the name, so pictures from runs that differ in either don't
  // overwrite each other.
  const QString file = QStringLiteral("pencere-") + name + QLatin1Char('-') + run.languageLabel + QLatin1Char('-') +
                       run.lookLabel + QStringLiteral(".png");
  (void)gfx::writeWidgetPng(window, run.work.filePath(file));
}

}  // namespace pellavo::BrollLab
