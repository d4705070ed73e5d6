#include "diagnostics/runtake/RunTakeTiming.h"
#include "editor/document/EditorLibraries.h"

#include "diagnostics/editor/EditorLab.h"
#include "diagnostics/editor/EditorWindowLab.h"
#include "diagnostics/replay/Capture.h"
#include "diagnostics/measures/FrameMeasures.h"
#include "diagnostics/runtake/RunTakeLab.h"
#include "editor/document/EditorDocument.h"
#include "editor/render/EditorRenderer.h"
#include "editor/render/EditorRuns.h"
#include "output/settings/OutputSettings.h"
#include "output/takes/TakeReader.h"
#include "platform/MediaClock.h"
#include "platform/picture/PixelBuffer.h"

#include <QDir>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace pellavo::RunTakeLab {

namespace {

using ReplayLab::print;

constexpr int kWidth = 1920, kHeight = 1080;
// Below this the editor's drawing and the live program show different
// things where the interaction is placed (an encoded frame against its
// redraw is well above it; a missing poll far below).
constexpr double kAlikeDecibels = 32;

// When the preview renderer's runs said they were ready; they say it from their own threads.
struct Ready {
  std::mutex lock;
  std::vector<double> at;
};
// When the export first reported progress, from its thread.
struct First {
  std::mutex lock;
  std::optional<double> at;
};

double now() { return MediaClock::now(); }

void sleepFor(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

QImage imageOf(const PixelBuffer& buffer) {
  return QImage(buffer.row(0), buffer.width(), buffer.height(), int(buffer.bytesPerRow(0)),
                QImage::Format_ARGB32_Premultiplied)
      .copy();
}

void writeSideBySide(const QImage& a, const QImage& b, double s, const QString& path) {
  (void)sideBySide(a, b, s).save(path, "jpg");
}

// Milliseconds that `draw` took.
template <class Draw>
double timed(Draw&& draw) {
  const double start = now();
  draw();
  return (now() - start) * 1000;
}

QString figures(const char* format, const std::vector<double>& ms) {
  const EditorWindowLab::GapFigures f = EditorWindowLab::gapFigures(ms);
  return QString::asprintf(format, int(ms.size()), f.mean, f.p95, f.longest);
}

const QImage* frameAt(const std::vector<std::pair<double, QImage>>& frames, double t) {
  for (const auto& [at, image] : frames)
    if (at == t) return &image;
  return nullptr;
}

}  // namespace

QString timeText(double t) { return QString::asprintf("%04.1f", t); }

QString runSummary(const std::vector<std::pair<double, TakeFormat::Run>>& runs) {
  std::map<QString, int> counts;
  for (const auto& [time, run] : runs) ++counts[run.op];
  QStringList groups;
  for (const auto& [op, count] : counts) groups << op + QLatin1Char(' ') + QString::number(count);
  groups.sort();
  return groups.join(QStringLiteral(", "));
}

double scrubTime(double length, int i) { return (length - 5) * (std::sin(i / 12.0) * 0.5 + 0.5) + 3.0; }

double boxPSNR(const QImage& a, const QImage& b, const QRect& box) {
  if (box.isEmpty() || !a.rect().contains(box) || !b.rect().contains(box)) return 0;
  const auto bytes = [&box](const QImage& image) {
    const QImage part = image.copy(box).convertToFormat(QImage::Format_RGBA8888);
    QByteArray out;
    for (int y = 0; y < part.height(); ++y)
      out.append(reinterpret_cast<const char*>(part.constScanLine(y)), qsizetype(part.width()) * 4);
    return out;
  };
  return ReplayLab::psnr(bytes(a), bytes(b));
}

QImage sideBySide(const QImage& a, const QImage& b, double s) {
  QImage out(kWidth, kHeight / 2, QImage::Format_RGB32);
  out.fill(Qt::black);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (!b.isNull()) painter.drawImage(QRectF(kWidth / 2.0, 0, b.width() * s, b.height() * s), b);
  if (!a.isNull()) painter.drawImage(QRectF(0, 0, a.width() * s, a.height() * s), a);
  painter.end();
  return out;
}

int timeInEditor(const QString& outPath, double seconds, const QRect& interactionBox,
                 const EditorLibraries& libraries) {
  const QDir out(outPath);
  const QString folder = out.filePath(kTakeFolder);
  auto opened = TakeReader::open(folder, false);
  std::unique_ptr<EditorDocument> document = opened ? EditorDocument::open(folder, libraries) : nullptr;
  if (!opened || !document) {
    print(QStringLiteral("kayıt açılamadı"));
    return 1;
  }
  const std::unique_ptr<TakeReader> reader = std::move(*opened);
  print(QString::asprintf("kayıt: %d sohbet mesajı, %d altyazı hali, %d etkileşim/3D satırı (", int(reader->chats().size()),
                          int(reader->captions().size()), int(reader->runs().size())) +
        runSummary(reader->runs()) + QLatin1Char(')'));

  const double length = document->length();
  const std::vector<double> times{4.6, 9.0, seconds - 2.6};
  const QString program = QDir(folder).filePath(QStringLiteral("program.mp4"));
  std::map<double, double> starts;
  const auto live = EditorLab::framesAt(program, times, kWidth, &starts);
  // The program file starts at its first picture, the edit at the take's
  // first logged frame: on a busy machine the encoder may get that picture
  // some frames later, and a time in the file is that much later in the edit.
  const auto& encoded = reader->manifest().program;
  const double fileInEdit =
      encoded ? encoded->encoderClockStart + encoded->firstPTS.value_or(0) - document->snapshot()->clockStart : 0;
  EditorRenderer exact(document->reader(), document->snapshot(), false);
  QStringList whole, inBox;
  bool alike = true;
  for (const double t : times) {
    // The editor draws the moment the live picture shown at t was made: on a
    // busy machine the program makes a picture every 200 ms, not every 33.
    // The encoder puts each picture on its own frame grid, which stands up to
    // half a frame off the program's: the moment is taken back to the
    // program's grid, on which the take's first frame is the edit's start.
    const auto start = starts.find(t);
    const double inFile = (start != starts.end() ? start->second : t) + fileInEdit;
    const double made = std::round(inFile * OutputRate::fps()) / OutputRate::fps();
    const PixelBufferRef drawn = exact.renderFrame(made, kWidth, kHeight);
    const QImage* shown = frameAt(live, t);
    QImage black(kWidth, kHeight, QImage::Format_RGB32);
    black.fill(Qt::black);
    const QImage editor = drawn ? imageOf(*drawn) : black;
    writeSideBySide(shown ? *shown : black, editor,
                    0.5, out.filePath(QStringLiteral("karsilastir-") + timeText(t) + QStringLiteral(".jpg")));
    // The whole frame is said, not judged: the 3D layer's replay may stand
    // at another angle than it did live.
    const double all = shown ? boxPSNR(*shown, editor, QRect(0, 0, kWidth, kHeight)) : 0;
    const double box = shown ? boxPSNR(*shown, editor, interactionBox) : 0;
    // A time past the take's end has no live frame to hold to.
    if (t >= seconds) continue;
    alike = alike && drawn && box >= kAlikeDecibels;
    whole << QString::asprintf("%.1f sn %.1f dB", t, all);
    inBox << QString::asprintf("%.1f dB", box);
  }
  print(QStringLiteral("karşılaştırma resimleri yazıldı (sol: canlıdaki program, sağ: düzenleyicinin çizimi)"));
  print((alike ? QStringLiteral("  ✓ ") : QStringLiteral("  ✗ ")) +
        QStringLiteral("düzenleyici etkileşimi canlıdaki gibi çiziyor: ") + inBox.join(QStringLiteral(", ")) +
        QStringLiteral(" (bütün kare ") + whole.join(QStringLiteral(", ")) + QLatin1Char(')'));

  // Playback as the viewer asks for it: thirty frames a second of wall time.
  EditorRenderer preview(document->reader(), document->snapshot(), true);
  const std::shared_ptr<PixelBufferPool> pool = PixelBufferPool::create(1280, 720, PixelFormat::bgra);
  const auto buffer = [&pool] { return pool ? pool->make() : nullptr; };
  std::vector<double> playback;
  const double p0 = now();
  for (int i = 0; now() - p0 < length - 0.2; ++i) {
    const double f = now();
    if (const PixelBufferRef b = buffer()) playback.push_back(timed([&] { (void)preview.drawFrame(*b, {}, f - p0); }));
    sleepFor(p0 + (i + 1) / 30.0 - now());
  }
  playback.erase(playback.begin(), playback.begin() + std::min<std::ptrdiff_t>(5, std::ptrdiff_t(playback.size())));
  if (!playback.empty())
    print(figures("önizleme oynatma: %d kare, kare başına ortalama %.1f ms, %%95 %.1f ms, en çok %.1f ms", playback));

  // Seeks: the drawing never waits; the runs tell when they have caught up.
  auto ready = std::make_shared<Ready>();
  EditorRuns* runs = preview.runs();
  const bool reporting = runs && runs->hasLives();
  if (reporting)
    runs->onReady = [ready] {
      std::lock_guard guard(ready->lock);
      ready->at.push_back(now());
    };
  const auto reports = [&ready] {
    std::lock_guard guard(ready->lock);
    return ready->at;
  };
  for (const double t : {2.0, length - 3.0, 5.0, 9.0}) {
    const PixelBufferRef b = buffer();
    if (!b) continue;
    {
      std::lock_guard guard(ready->lock);
      ready->at.clear();
    }
    const double s0 = now();
    const double draw = timed([&] { (void)preview.drawFrame(*b, {}, t); });
    // Runs that never started cannot report: nothing to wait for then.
    while (reporting && reports().empty() && now() - s0 < 3.0) sleepFor(0.002);
    const std::vector<double> first = reports();
    const QString at = first.empty() ? QStringLiteral("—") : QString::asprintf("%.0f", (first.front() - s0) * 1000);
    print(QString::asprintf("sarma → %.1f sn: çizim %.1f ms (beklemez), 3D/etkileşim ", t, draw) + at +
          QStringLiteral(" ms sonra hazır"));
    if (t != 9.0) continue;
    const PixelBufferRef settled = buffer();
    if (!settled) continue;
    size_t count = reports().size();
    for (double quiet = now(); reporting && now() - quiet < 1.5;) {
      sleepFor(0.01);
      if (const size_t c = reports().size(); c != count) {
        count = c;
        quiet = now();
      }
    }
    const std::vector<double> all = reports();
    const double last = all.empty() ? s0 : all.back();
    print(QString::asprintf("  9.0'a sarma: hepsi %.0f ms sonra hazır (%d haber)", (last - s0) * 1000, int(count)));
    (void)preview.drawFrame(*settled, {}, 9.0);
    if (const PixelBufferRef exactly = exact.renderFrame(9.0, 1280, 720))
      writeSideBySide(imageOf(*settled), imageOf(*exactly), 0.75, out.filePath(QStringLiteral("sarma-sonrasi.jpg")));
  }

  std::vector<double> scrub;
  for (int i = 0; i < 120; ++i) {
    if (const PixelBufferRef b = buffer()) {
      const double t = scrubTime(length, i);
      scrub.push_back(timed([&] { (void)preview.drawFrame(*b, {}, t); }));
    }
    sleepFor(1.0 / 60);
  }
  if (!scrub.empty()) print(figures("sürükleme: %d kare, ortalama %.1f ms, %%95 %.1f ms, en çok %.1f ms", scrub));

  auto firstProgress = std::make_shared<First>();
  const QString exported = out.filePath(QStringLiteral("disa-aktarma.mp4"));
  const double e0 = now();
  const EditorLab::ExportOutcome outcome =
      EditorLab::exportAndWait(*document, exported, kWidth, kHeight, 30.0, [firstProgress](double progress) {
        std::lock_guard guard(firstProgress->lock);
        if (progress > 0 && !firstProgress->at) firstProgress->at = now();
      });
  double firstAt = e0;
  {
    std::lock_guard guard(firstProgress->lock);
    firstAt = firstProgress->at.value_or(e0);
  }
  const double frames = now() - firstAt;
  print(QStringLiteral("dışa aktarma: ") + (outcome.ok ? QStringLiteral("bitti,") : QStringLiteral("OLMADI,")) +
        QString::asprintf(" %.1f sn video; kurulum %.1f sn, kareler %.1f sn (gerçek zamanın %.1f katı, kare başına %.0f ms)",
                          length, firstAt - e0, frames, length / std::max(frames, 0.001), frames / (length * 30) * 1000) +
        (outcome.message.isEmpty() ? QString() : QStringLiteral(" — ") + outcome.message));

  // The export's times are the edit's.
  std::vector<double> inEdit;
  for (const double t : times) inEdit.push_back(t + fileInEdit);
  const auto again = EditorLab::framesAt(exported, inEdit, kWidth);
  for (size_t i = 0; i < times.size(); ++i) {
    const double t = times[i];
    const QImage* shown = frameAt(live, t);
    const QImage* made = frameAt(again, inEdit[i]);
    if (shown && made)
      writeSideBySide(*shown, *made, 0.5, out.filePath(QStringLiteral("disa-aktarma-") + timeText(t) + QStringLiteral(".jpg")));
  }
  return alike ? 0 : 1;
}

}  // namespace pellavo::RunTakeLab
