/*
 * Paints the edit's clips on one linear time scale, thumbnails above, waveform below and the
 * playhead over both. Painting also drives the loading: a paint asks for pictures and peaks, draws
 * those already there, and the missing ones trigger another repaint on the main thread once they
 * arrive. What was loaded is kept for the life of the widget. The same scale turns pointer
 * positions into times, which go to the player as skims and to the document as a new playhead.
 */
#include "editor/player/EditorStrip.h"

#include "editor/caches/EditorPeaks.h"
#include "editor/caches/EditorThumbs.h"
#include "editor/document/EditorDocument.h"
#include "editor/player/EditorPlayer.h"
#include "platform/MainThread.h"

#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QThreadPool>

#include <cmath>

namespace pellavo {

namespace {
constexpr double kStripPeaksPerSecond = 20;
constexpr int kStripPad = 12;
}  // namespace

EditorStrip::EditorStrip(EditorPlayer& player, QWidget* parent)
    : QWidget(parent), player_(player), thumbsOff_(qEnvironmentVariableIsSet("PELLAVO_NOTHUMBS")) {
  setObjectName(QStringLiteral("editorStrip"));
  // Without tracking, Qt sends move events only while a button is held, so hovering could not
  // skim.
  setMouseTracking(true);
  // 54 + 28 + 12 = 94 pixels: 6 above the thumbnails, 2 between the lanes and 4 below the
  // waveform.
  setFixedHeight(kThumbHeight + kWaveHeight + 12);
  EditorDocument& doc = player_.doc();
  if (!thumbsOff_ && doc.reader()) recording_ = std::make_unique<EditorThumbs>(*doc.reader());
  const auto redraw = [this] { update(); };
  connect(&doc, &EditorDocument::playheadChanged, this, redraw);
  connect(&doc, &EditorDocument::timelineChanged, this, redraw);
  connect(&doc, &EditorDocument::revisionChanged, this, redraw);
}

// Defined here because the unique_ptr member needs the full EditorThumbs type, which the header
// only declares.
EditorStrip::~EditorStrip() = default;

void EditorStrip::setDark(bool dark) {
  dark_ = dark;
  update();
}

// With a width of 824 and a duration of 40 s, 800 pixels carry the scale and x = 412 gives 20 s.
// Points in the side padding clamp to the start or the end.
double EditorStrip::timeAt(double x) const {
  const double duration = player_.doc().duration();
  const double w = std::max(1, width() - 2 * kStripPad);
  return std::clamp((x - kStripPad) / w * duration, 0.0, duration);
}

double EditorStrip::xAt(double t) const {
  // Keeps an edit of zero length from dividing by zero.
  const double duration = std::max(1e-9, player_.doc().duration());
  return kStripPad + t / duration * std::max(1, width() - 2 * kStripPad);
}

EditorThumbs* EditorStrip::thumbsFor(const std::optional<QUuid>& media) {
  if (thumbsOff_) return nullptr;
  if (!media) return recording_.get();
  if (auto it = media_.find(*media); it != media_.end()) return it->get();
  const auto& items = player_.doc().edit().media;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].id == *media) {
      if (!items[i].hasVideo) break;
      const double aspect = items[i].height > 0 ? double(items[i].width) / items[i].height : 0;
      auto made = std::make_shared<EditorThumbs>(items[i].path, int(i) + 1, aspect);
      media_.insert(*media, made);
      return made.get();
    }
  // Media without video, or not in the edit, is stored as null so that later paints do not search
  // the list again.
  media_.insert(*media, nullptr);
  return nullptr;
}

const std::vector<float>* EditorStrip::peaksOf(const QString& file) {
  if (auto it = peaks_.constFind(file); it != peaks_.constEnd()) return &it.value();
  if (peaksAsked_.contains(file)) return nullptr;
  // Marked before the load starts, so repaints in the meantime do not queue the same file twice.
  peaksAsked_.insert(file);
  QPointer<EditorStrip> self(this);
  const QString folder = player_.doc().folder();
  QThreadPool::globalInstance()->start([self, file, folder] {
    auto peaks = EditorPeaks::load(file, folder, kStripPeaksPerSecond);
    onMain([self, file, peaks = std::move(peaks)]() mutable {
      // The widget may be gone by the time the peaks are ready. The hash is touched on the main
      // thread only and needs no lock.
      if (!self) return;
      self->peaks_.insert(file, std::move(peaks));
      self->update();
    });
  });
  return nullptr;
}

void EditorStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor back = dark_ ? QColor(0x16, 0x16, 0x18) : QColor(0xf1, 0xf1, 0xf4);
  const QColor lane = dark_ ? QColor(0x26, 0x26, 0x2a) : QColor(0xdd, 0xdd, 0xe2);
  const QColor wave = dark_ ? QColor(0x5e, 0xb8, 0xff) : QColor(0x1f, 0x7a, 0xd6);
  const QColor ink = dark_ ? QColor(0xf2, 0xf2, 0xf5) : QColor(0x1c, 0x1c, 0x1f);
  p.fillRect(rect(), back);
  EditorDocument& doc = player_.doc();
  const int top = 6, waveTop = top + kThumbHeight + 2;
  const qreal dpr = devicePixelRatioF();
  const QSize pixels(int(std::lround(kThumbWidth * dpr)), int(std::lround(kThumbHeight * dpr)));
  const auto& media = doc.edit().media;
  for (const EditorClip& clip : doc.timeline().clips) {
    const double x0 = xAt(clip.ds), x1 = xAt(clip.de);
    if (x1 - x0 < 1) continue;
    const QRectF box(x0, top, x1 - x0, kThumbHeight);
    p.fillRect(box.adjusted(0.5, 0, -0.5, 0), lane);
    p.save();
    // Tiles have a fixed width: a clip 250 pixels wide gets them at 0, 96 and 192, and this cuts
    // the last one at the clip's edge.
    p.setClipRect(box.adjusted(0.5, 0, -0.5, 0));
    // Story time to source time: with a = 10, ds = 4 and rate = 2, story time 5 shows source time
    // 12.
    const auto sourceAt = [&](double x) { return clip.a + (timeAt(x) - clip.ds) * clip.rate; };
    if (EditorThumbs* thumbs = thumbsFor(clip.media)) {
      thumbs->configure(QStringLiteral("sRGB"), pixels);
      for (double x = x0; x < x1; x += kThumbWidth) {
        QPointer<EditorStrip> self(this);
        const auto picture = thumbs->image(sourceAt(std::min(x1, x + kThumbWidth / 2.0)), [self](int64_t) {
          onMain([self] {
            if (self) self->update();
          });
        });
        if (!picture) continue;
        p.drawImage(QRectF(x, top, kThumbWidth, kThumbHeight), *picture);
        ++thumbsDrawn_;
      }
    }
    p.restore();
    // The clip's sound: its media file's, or the recording's first lane.
    QString file;
    double into = 0;  // seconds of the file at source time 0
    if (clip.media) {
      for (const auto& item : media)
        if (item.id == *clip.media && item.hasAudio) file = item.path;
    } else if (!doc.takeLanes().empty()) {
      const EditorAudioLane& first = doc.takeLanes().front();
      file = QDir(doc.takeFolder()).filePath(first.file);
      // With a clockStart of 100 and a lane clock of 99.5, source time 0 lies 0.5 s into the file.
      into = doc.clockStart() - first.clock;
    }
    const QRectF waveBox(x0, waveTop, x1 - x0, kWaveHeight);
    p.fillRect(waveBox.adjusted(0.5, 0, -0.5, 0), lane);
    if (file.isEmpty()) continue;
    const std::vector<float>* peaks = peaksOf(file);
    if (!peaks || peaks->empty()) continue;
    const double mid = waveTop + kWaveHeight / 2.0;
    for (int x = int(std::ceil(x0)); x < int(x1); ++x) {
      // Nearest peak to the pixel's centre: 3.52 s into the file gives 70.4, so peak 70. Columns
      // outside the file's peaks stay blank.
      const long i = std::lround((sourceAt(x + 0.5) + into) * kStripPeaksPerSecond);
      if (i < 0 || size_t(i) >= peaks->size()) continue;
      // A peak of 1 reaches 13 pixels either way from the middle; silence still leaves a line one
      // pixel high.
      const double h = std::max(0.5, double((*peaks)[size_t(i)]) * (kWaveHeight / 2.0 - 1));
      p.fillRect(QRectF(x, mid - h, 1, 2 * h), wave);
    }
  }
  const double px = xAt(doc.playhead());
  p.fillRect(QRectF(px - 0.75, 2, 1.5, height() - 4), ink);
}

void EditorStrip::mouseMoveEvent(QMouseEvent* event) {
  if (player_.doc().skimming()) player_.skim(timeAt(event->position().x()));
}

void EditorStrip::mousePressEvent(QMouseEvent* event) {
  player_.endSkim();
  player_.doc().setPlayhead(timeAt(event->position().x()));
}

void EditorStrip::leaveEvent(QEvent*) { player_.endSkim(); }

}  // namespace pellavo
