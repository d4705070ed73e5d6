/*
 * Measures how closely the editor's renderer matches the take's own redraw. Each pair of frames is
 * shrunk to thumbnails of one size and scored by PSNR, and the scores are gathered first and
 * summed up at the end. The take's saved edit is moved aside before the document is opened and
 * must be put back on every way out. The findings go to standard output, with an optional picture
 * of the worst frame.
 */
#include "editor/render/EditorCheckLab.h"

#include "editor/document/EditorDocument.h"
#include "editor/render/EditorRenderer.h"
#include "output/takes/TakeReader.h"
#include "platform/picture/PictureRenderer.h"
#include "studio/recording/TakeRender.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace pellavo {

namespace {

QImage thumbnail(const PixelBufferRef& buffer, const PictureRenderer& ctx) {
  const QImage full = ctx.renderImage(Picture::fromBuffer(buffer), RectF{0, 0, double(buffer->width()),
                                                                          double(buffer->height())});
  return full.scaled(480, 270, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGBA8888);
}

// Copies whole rows including any padding; at 480 RGBA pixels a row is exactly 1920 bytes, so
// there is none to disturb the comparison.
QByteArray bytesOf(const QImage& image) {
  return QByteArray(reinterpret_cast<const char*>(image.constBits()), int(image.sizeInBytes()));
}

// Three panels side by side: first image, second image, and their difference made four times
// stronger. A channel that differs by 20 shows as 80, and from 64 on it is full.
void writeComparison(const QString& path, const QImage& a, const QImage& b) {
  QImage out(a.width() * 3, a.height(), QImage::Format_RGBA8888);
  QImage diff(a.size(), QImage::Format_RGBA8888);
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      diff.setPixelColor(x, y, QColor(std::min(255, 4 * std::abs(p.red() - q.red())),
                                      std::min(255, 4 * std::abs(p.green() - q.green())),
                                      std::min(255, 4 * std::abs(p.blue() - q.blue()))));
    }
  QPainter painter(&out);
  painter.drawImage(0, 0, a);
  painter.drawImage(a.width(), 0, b);
  painter.drawImage(2 * a.width(), 0, diff);
  painter.end();
  (void)out.save(path);
}

}  // namespace

// Alpha is skipped. If every colour byte differs by 5, the mean squared error is 25 and the result
// is about 34.2 dB.
double thumbnailPsnr(const QByteArray& a, const QByteArray& b) {
  if (a.size() < 4 || a.size() != b.size()) return 0;
  double sum = 0;
  int64_t n = 0;
  for (qsizetype i = 0; i + 3 < a.size(); i += 4)
    for (int c = 0; c < 3; ++c) {
      const double d = double(uint8_t(a[i + c])) - double(uint8_t(b[i + c]));
      sum += d * d;
      ++n;
    }
  if (sum == 0) return std::numeric_limits<double>::infinity();
  return 10 * std::log10(65025.0 / (sum / double(n)));
}

std::optional<int> editorCheckFlags(const CommandLine& line) {
  const std::optional<QString> folder = line.value(QStringLiteral("--editorcheck"));
  if (!folder) return std::nullopt;
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const QStringList args = line.arguments();
  const qsizetype at = args.indexOf(QStringLiteral("--editorcheck"));
  std::optional<QString> outFolder;
  // The take folder follows the flag, so the output folder is two places after it; another flag in
  // that place is not taken for a folder.
  if (at + 2 < args.size() && !args[at + 2].startsWith(QLatin1String("--"))) outFolder = args[at + 2];
  if (outFolder) QDir().mkpath(*outFolder);

  const QDir take(*folder);
  const bool setAside = QFile::rename(take.filePath(QStringLiteral("edit.json")),
                                      take.filePath(QStringLiteral("edit.json.kontrol")));
  // Does nothing when the rename above failed, for instance because there was no edit.json. It is
  // called by hand, so a new early return after this point has to call it too.
  auto putBack = [&] {
    if (setAside)
      (void)QFile::rename(take.filePath(QStringLiteral("edit.json.kontrol")), take.filePath(QStringLiteral("edit.json")));
  };
  std::unique_ptr<EditorDocument> document = EditorDocument::open(*folder);
  // A second reader for the take's redraw; the editor's renderer below works from the document's
  // own.
  auto reader = TakeReader::open(*folder, false);
  if (!document || !reader) {
    putBack();
    std::printf("açılamadı\n");
    return 1;
  }
  const std::shared_ptr<const EditorSnapshot> snapshot = document->snapshot();
  int transitions = 0;
  for (const auto& c : snapshot->clips) transitions += c.transition ? 1 : 0;
  std::printf("kayıt %.2f sn · %d klip · %d an · %d geçiş\n", document->length(), int(snapshot->clips.size()),
              int(snapshot->events.size()), transitions);
  const auto& output = (*reader)->manifest().output;
  const int W = output[0] > 0 ? int(output[0]) : 1920, H = output[1] > 0 ? int(output[1]) : 1080;
  EditorRenderer renderer(document->reader(), snapshot, false);
  PictureRenderer ctx(WorkingSpace::srgb);

  std::vector<double> values;
  double worst = std::numeric_limits<double>::infinity();
  size_t worstIndex = 0;
  double worstTime = 0;
  renderTakeFrames(**reader, QSize(W, H), [&](size_t i, const PixelBufferRef& recorded, double t) {
    // From the take clock to the document's time: with a clockStart of 100, t = 102.5 becomes 2.5
    // s.
    const double e = t - document->clockStart();
    const PixelBufferRef mine = renderer.renderFrame(e, W, H);
    // A pair with either picture missing is not scored, nor is it in the printed frame count.
    if (!mine || !recorded) return;
    const QImage a = thumbnail(recorded, ctx), b = thumbnail(mine, ctx);
    const double p = thumbnailPsnr(bytesOf(a), bytesOf(b));
    values.push_back(p);
    // Identical frames score infinity and never get in here, so a perfect match writes no picture.
    // Otherwise each new worst overwrites the last.
    if (p < worst) {
      worst = p;
      worstIndex = i;
      worstTime = e;
      if (outFolder) writeComparison(QDir(*outFolder).filePath(QStringLiteral("en-kotu.png")), a, b);
    }
    // Only every fifth frame index is listed, to keep the output short; the total below 40 dB
    // counts them all.
    if (p < 40 && i % 5 == 0) std::printf("  kare %zu %.2f sn %.1f dB\n", i, e, p);
  });
  int same = 0, below = 0, finite = 0;
  double sum = 0;
  for (double p : values) {
    // One infinite score would make the whole average infinite, so identical frames are counted
    // apart.
    if (!std::isfinite(p)) {
      ++same;
      continue;
    }
    ++finite;
    sum += p;
    below += p < 40 ? 1 : 0;
  }
  // 99.0 is printed where no finite score exists. The exit code stays 0 however low the scores
  // are.
  std::printf(
      "düzenleyici çizimi ↔ kaydın yeniden çizimi: %d kare · aynı %d · PSNR ort %.1f dB · en düşük %.1f dB (kare %zu, "
      "%.2f sn) · 40 dB altı %d kare\n",
      int(values.size()), same, finite ? sum / finite : 99.0, std::isfinite(worst) ? worst : 99.0, worstIndex,
      worstTime, below);
  putBack();
  return 0;
}

}  // namespace pellavo
