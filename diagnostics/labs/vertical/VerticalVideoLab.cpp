// A folder of frames played as a 30 fps camera through the face-following
// crop: a tracking detection every fourth frame reaches the framer one frame
// later, as on air; every frame also gets a reference detection of its own,
// so the CSV and the summary show how well and how calmly the crop follows.

#include "diagnostics/labs/vertical/VerticalLab.h"
#include "chat/hub/ChatFeed.h"

#include "diagnostics/labs/run/HeadlessLab.h"
#include "engine/frames/FrameStore.h"
#include "engine/renderer/SceneRenderer.h"
#include "engine/vertical/BlazeFaceFinder.h"
#include "kits/overlays/chatlooks/ChatLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pellavo::VerticalLab {

namespace {

// Measures how the moving crop behaves on a recorded sequence. Frames are read in name order,
// drawn into a 1920 × 1080 buffer and put in a frame store that the framer and the scene renderer
// share. For each frame drawn, the crop centre and a separate reference face go into a Row, and
// about 24 frames spread over the sequence also become thumbnails. At the end the rows feed the
// spoken summary and the CSV. Within a frame the order matters: store the picture, hand over a
// detection that is due, start a new one, then ask for the crop.
const QString kSource = QStringLiteral("lab-video");
constexpr double kRate = 30;
constexpr double kSourceAspect = 1.7777777777777777;
constexpr double kTargetAspect = 0.5625;
constexpr double kCropWidth = 0.31640625;  // (9/16) ÷ (16/9) of the source width
// Also the smallest crop centre that keeps the crop inside the source; the largest is 1 −
// 0.158203125.
constexpr double kHalfCrop = 0.158203125;
constexpr double kTrackingGroup = 0.2689453125;  // 0.85 of the crop width
constexpr int kColumns = 12;
constexpr int kThumbWidth = 270, kThumbHeight = 480;

// cx is the crop's centre as a fraction of the source width; face is the reference detection,
// empty when none was found. Frames that could not be read get no row, so the index counts drawn
// frames.
struct Row {
  double cx = 0;
  std::optional<AutoFramer::Face> face;
};

// A detection on its way to the framer: due is the first frame index that may deliver it, and time
// is when its picture was shown, not when it is delivered.
struct Pending {
  std::optional<AutoFramer::Face> face;
  int due = 0;
  double time = 0;
};

QString summary(const QString& name, const std::vector<Row>& rows) {
  // The crop fills the 1080 pixels of the tall picture, so a centre shift of 0.001 of the source
  // is 0.001 / 0.3164 × 1080, about 3.4 pixels.
  const auto p = [&](size_t k) { return rows[k].cx / kCropWidth * 1080; };
  // s is the first frame on which the crop moved. Measuring starts after it, so the first jump
  // from the resting position does not count as fast movement; it stays 0 if the crop never moves.
  size_t s = 0;
  for (size_t k = 1; k < rows.size(); ++k)
    if (std::abs(p(k) - p(k - 1)) > 0.000001) {
      s = k;
      break;
    }
  int seen = 0, inside = 0;
  double closest = 1, largestOffset = 0, offsetSum = 0;
  for (size_t k = s + 1; k < rows.size(); ++k) {
    if (!rows[k].face) continue;
    const AutoFramer::Face& f = *rows[k].face;
    const double left = rows[k].cx - kHalfCrop;
    // l and m are the gaps between the face box and the crop's left and right edges, in crop
    // widths; a negative one means the face is cut. A face at 0.5, 0.1 wide, in a crop centred on
    // 0.5 gives about 0.34 for both.
    const double l = (f.x - f.w / 2 - left) / kCropWidth;
    const double m = 1 - (f.x + f.w / 2 - left) / kCropWidth;
    const double offset = std::abs((f.x - left) / kCropWidth - 0.5);
    ++seen;
    if (l >= 0 && m >= 0) ++inside;
    closest = std::min({closest, l, m});
    largestOffset = std::max(largestOffset, offset);
    offsetSum += offset;
  }
  double fastest = 0, path = 0, acceleration = 0;
  int changes = 0, still = 0, direction = 0;
  for (size_t i = s + 2; i < rows.size(); ++i) {
    const double d = p(i) - p(i - 1);
    fastest = std::max(fastest, std::abs(d));
    path += std::abs(d);
    // Compares two steps in a row, so it starts one frame later than speed; otherwise the step out
    // of frame s would slip in.
    if (i >= s + 3) acceleration = std::max(acceleration, std::abs(d - (p(i - 1) - p(i - 2))));
    // Steps of 0.4 pixels or less keep the last direction, so jitter is not counted as a turn: +1,
    // +0.1, −1 makes one change.
    if (std::abs(d) > 0.4) {
      const int sign = d > 0 ? 1 : -1;
      if (direction != 0 && sign != direction) ++changes;
      direction = sign;
    }
    if (std::abs(d) < 0.05) ++still;
  }
  // The number of steps the loop above visits: 12 rows with s = 1 give 9. The sizes become doubles
  // before subtracting, since an unsigned result below zero would wrap.
  const double steps = std::max(1.0, double(rows.size()) - double(s) - 2);
  const double stillShare = rows.size() > s + 2 ? still / steps * 100 : 0;
  return QString::asprintf(
      "%s: %d kare · yüz görülen %d · yüzün tamamı kadrajda %d (%%%.1f), kenara en yakın pay %%%.1f · ortadan sapma "
      "ort %%%.1f en çok %%%.1f · kadraj: en hızlı %.1f px/kare, en büyük ivme %.2f px/kare², yön değişimi %d, "
      "toplam yol %.0f px, durduğu kare %%%.0f",
      qUtf8Printable(name), int(rows.size()), seen, inside, seen ? inside * 100.0 / seen : 0.0, closest * 100,
      seen ? offsetSum / seen * 100 : 0.0, largestOffset * 100, fastest, acceleration, changes, path, stillShare);
}

QByteArray csv(const std::vector<Row>& rows) {
  QStringList lines{QStringLiteral("kare,kadraj,yuz,yuz_en")};
  for (size_t k = 0; k < rows.size(); ++k) {
    // Without a face the lone comma keeps both columns, so a row still has four fields and ends in
    // two commas.
    const QString face = rows[k].face ? QString::asprintf("%.5f,%.5f", rows[k].face->x, rows[k].face->w)
                                      : QStringLiteral(",");
    lines << QString::asprintf("%d,%.5f,", int(k), rows[k].cx) + face;
  }
  return lines.join(QLatin1Char('\n')).toUtf8();
}

QImage contactSheet(const std::vector<QImage>& thumbnails) {
  // Rounds up: 13 thumbnails give (13 + 11) / 12 = 2 rows. An empty list would give a sheet of no
  // height, so the caller checks first.
  const int rows = int((thumbnails.size() + kColumns - 1) / kColumns);
  QImage sheet(kColumns * kThumbWidth, rows * kThumbHeight, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(Qt::black);
  QPainter painter(&sheet);
  for (size_t i = 0; i < thumbnails.size(); ++i)
    painter.drawImage(int(i % kColumns) * kThumbWidth, int(i / kColumns) * kThumbHeight, thumbnails[i]);
  return sheet;
}

}  // namespace

void runVideoLab(const QString& folder, const QString& frames, const Say& say, std::shared_ptr<FaceFinder> finder) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  // cleanPath drops a trailing slash, which would otherwise leave the name empty; the name starts
  // each output file.
  const QString name = QFileInfo(QDir::cleanPath(frames)).fileName();
  const QDir source(QDir::current().absoluteFilePath(frames));
  QStringList names;
  for (const QString& file : source.entryList(QDir::Files))
    if (file.endsWith(QLatin1String(".jpg")) || file.endsWith(QLatin1String(".png"))) names << file;
  // Plain string order, so frame numbers need leading zeros: "10.png" sorts before "2.png".
  std::sort(names.begin(), names.end());
  if (names.size() <= 10) {
    say(QStringLiteral("video: kare yok (") + frames + QLatin1Char(')'));
    return;
  }
  (void)QDir().mkpath(folder);
  const QDir out(folder);
  if (!finder) finder = std::make_shared<BlazeFaceFinder>();
  const PictureRenderer pictures = labPictureRenderer();
  const auto pool = PixelBufferPool::create(1920, 1080, PixelFormat::bgra);
  ChatFeed chat;  // the video's chat layers draw no messages
  const ChatLibrary chatLooks;
  FrameStore store;  // the lab's own, which its renderer and framer read
  SceneRenderer scenes(labRendererServices(chat, chatLooks, store));
  const StudioScene scene = StudioScene::builtInScene(kSource, QStringLiteral("kamera"));
  AutoFramer framer(store);

  // 100 frames give a step of 4, hence 25 thumbnails; fewer than 24 frames are all used.
  const int step = names.size() < 24 ? 1 : int(names.size() / 24);
  std::vector<Row> rows;
  std::vector<QImage> thumbnails;
  std::optional<Pending> pending;
  for (int n = 0; n < names.size(); ++n) {
    const double t = n / kRate;
    const QImage image = QImageReader(source.filePath(names[n])).read();
    // A skipped frame still uses up its index and its time, so the later frames keep their place
    // on the clock.
    if (image.isNull()) continue;
    const PixelBufferRef buffer = pool ? pool->make() : nullptr;
    if (!buffer || !pictures.render(fill(Picture::fromImage(image), 1920, 1080), *buffer)) continue;
    store.put(buffer, kSource);

    // Tests for "at least" because the due frame itself may have been skipped. Delivering before
    // the next line lets a new detection start on the same frame.
    if (pending && n >= pending->due) {
      framer.observe(kSource, pending->face, pending->time);
      pending.reset();
    }
    if (!pending && n % 4 == 0) pending = Pending{AutoFramer::detectFaces(*finder, *buffer, kTrackingGroup), n + 1, t};

    const NRect crop = framer.cropForPicture(kSource, nullptr, kTargetAspect, kSourceAspect, t);
    // The reference goes only into the row, never to the framer, so measuring does not change what
    // is measured.
    rows.push_back({crop.x + crop.w * 0.5, AutoFramer::detectFaces(*finder, *buffer, 0)});

    if (n % step != 0) continue;
    // Hands back the crop computed above, so the thumbnail shows the same crop as the CSV row.
    const StudioScene tall = VerticalLayout::derive(
        scene, VerticalLayout::Style::automatic, [crop](const QString&, double, double) { return crop; }, t);
    const QImage picture = pictures.renderImage(scenes.render(tall, false, 1080, 1920, t), RectF(0, 0, 1080, 1920));
    if (picture.isNull()) continue;
    // Tested before the push, so the seventh and fifteenth thumbnails are also saved at full size.
    if (thumbnails.size() == 6 || thumbnails.size() == 14)
      (void)picture.save(out.filePath(name + QLatin1Char('-') + QString::number(n) + QStringLiteral(".png")), "png");
    thumbnails.push_back(picture.scaled(kThumbWidth, kThumbHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  }
  if (!thumbnails.empty()) (void)contactSheet(thumbnails).save(out.filePath(name + QStringLiteral("-sayfa.png")), "png");
  say(summary(name, rows));
  QSaveFile file(out.filePath(name + QStringLiteral(".csv")));
  if (file.open(QIODevice::WriteOnly)) {
    file.write(csv(rows));
    (void)file.commit();
  }
}

}  // namespace pellavo::VerticalLab
