// Milliseconds on the main thread for a monitor to take a new 1920×1080
// picture from the store and paint it into a 960×540 view (median of repeated
// runs after a warm-up), with plain QPainter draws beside it for comparison.
//
//   monitor_bench [--frames N] [--save DIR]     (runs on the offscreen platform)
//
// --save writes what monitors of the stage's sizes show of a detailed
// picture (fine lines, small text, a soft gradient) to DIR, for looking.

#include "platform/MediaClock.h"
#include "engine/frames/FrameStore.h"
#include "studio/widgets/monitor/FrameView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <QLinearGradient>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

using namespace pellavo;

namespace {

PixelBufferRef camera(int width, int height, int seed) {
  auto buffer = PixelBuffer::make(width, height, PixelFormat::bgra);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = buffer->row(y);
    for (int x = 0; x < width; ++x) {
      row[4 * x] = static_cast<uint8_t>(x * 7 + y + seed);
      row[4 * x + 1] = static_cast<uint8_t>(y * 3);
      row[4 * x + 2] = static_cast<uint8_t>(x ^ y);
      row[4 * x + 3] = 255;
    }
  }
  buffer->setOpaque(true);
  return buffer;
}

// Fine lines, small text and a gradient: what scaling gets wrong first.
PixelBufferRef detailed(int width, int height) {
  auto buffer = PixelBuffer::make(width, height, PixelFormat::bgra);
  QImage image(buffer->plane(0), width, height, buffer->bytesPerRow(0), QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, width, height);
  g.setColorAt(0, QColor(20, 30, 70));
  g.setColorAt(1, QColor(200, 90, 40));
  p.fillRect(image.rect(), g);
  p.setPen(QPen(Qt::white, 1));
  for (int x = 0; x < width / 3; x += 4) p.drawLine(x, 0, x, height / 3);
  for (int i = 0; i < 60; ++i) p.drawLine(width / 2, height / 2, width / 2 + int(800 * std::cos(i * 0.105)),
                                          height / 2 + int(800 * std::sin(i * 0.105)));
  QFont font;
  font.setPixelSize(height / 30);
  p.setFont(font);
  for (int row = 0; row < 6; ++row)
    p.drawText(width / 3 + 20, height - 40 - row * height / 24, QStringLiteral("Konuk: Ayşe Yılmaz · Canlı yayın %1").arg(row));
  p.end();
  buffer->setOpaque(true);
  return buffer;
}

void savePictures(const QString& dir, QApplication& app) {
  FrameStore store;
  store.put(detailed(1920, 1080), QStringLiteral("__program__"));
  for (const QSize size : {QSize(746, 420), QSize(236, 420), QSize(144, 81)}) {
    FrameView view(nullptr, store);
    view.resize(size);
    view.setSourceID(QStringLiteral("__program__"));
    view.show();
    for (int i = 0; i < 5; ++i) app.processEvents();
    const QString file = QStringLiteral("%1/monitor-%2x%3.png").arg(dir).arg(size.width()).arg(size.height());
    std::printf("%s %s\n", view.grab().toImage().save(file) ? "saved" : "could not save", qPrintable(file));
  }
}

double medianMs(int frames, const std::function<void(int)>& work) {
  for (int i = 0; i < 5; ++i) work(i);
  std::vector<double> times;
  for (int i = 0; i < frames; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work(i);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int frames = 200;
  const char* saveDir = nullptr;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--frames") == 0) frames = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--save") == 0) saveDir = argv[i + 1];
  }
  QApplication app(argc, argv);
  if (saveDir) savePictures(QString::fromLocal8Bit(saveDir), app);
  FrameStore store;
  const PixelBufferRef pictures[] = {camera(1920, 1080, 0), camera(1920, 1080, 1)};

  FrameView view(nullptr, store);
  view.resize(960, 540);
  view.setSourceID(QStringLiteral("__program__"));
  view.show();
  // The offscreen window is exposed once its events have run; before that a
  // repaint paints nothing.
  for (int i = 0; i < 10; ++i) app.processEvents();
  const double monitor = medianMs(frames, [&](int i) {
    store.put(pictures[i % 2], view.sourceID());
    view.refresh();
    view.repaint();
  });

  QImage target(960, 540, QImage::Format_RGB32);
  const QImage source(pictures[0]->plane(0), 1920, 1080, pictures[0]->bytesPerRow(0), QImage::Format_RGB32);
  auto draw = [&](bool smooth) {
    return medianMs(frames, [&](int) {
      QPainter painter(&target);
      painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
      painter.drawImage(QRectF(0, 0, 960, 540), source, QRectF(0, 0, 1920, 1080));
    });
  };
  std::printf("monitor 1080p -> 960x540, refresh + paint   %7.3f ms\n", monitor);
  std::printf("QPainter drawImage, smooth                   %7.3f ms\n", draw(true));
  std::printf("QPainter drawImage, nearest                  %7.3f ms\n", draw(false));
  return 0;
}
