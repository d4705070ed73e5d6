// A take as the studio records one, made without a studio: a camera showing
// a test pattern, a shared window, a name tag and a caption layer over the
// live captions the take logged, with a talk as its microphone. Its program
// recording is drawn by the editor from those sources, so the captions are
// burnt into it as they are on air.

#include "diagnostics/labs/shorts/ShortRun.h"
#include "editor/document/EditorLibraries.h"

#include "editor/document/EditorDocument.h"
#include "engine/model/SceneJson.h"
#include "engine/model/values/CaptionSnapshot.h"
#include "engine/sceneedits/NewLayers.h"
#include "output/takes/TakeFormat.h"
#include "support/JsonFile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>

#include <cmath>

namespace pellavo::shorts::lab {

namespace {

constexpr double kClock = 1000;  // the take's clock at its start
constexpr int kRate = 30;
constexpr int64_t kTicks = 90000;

bool ffmpeg(const QStringList& arguments) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + arguments);
  return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A text editor's window, as a shared screen shows it.
QImage windowPicture() {
  QImage picture(1280, 800, QImage::Format_RGB32);
  picture.fill(QColor(246, 246, 248));
  QPainter p(&picture);
  p.fillRect(QRect(0, 0, 1280, 56), QColor(222, 224, 230));
  for (int i = 0; i < 3; ++i) {
    p.setBrush(QColor(i == 0 ? 0xFF5F57 : i == 1 ? 0xFEBC2E : 0x28C840));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(32 + 28 * i, 28), 9, 9);
  }
  p.fillRect(QRect(0, 56, 260, 744), QColor(234, 235, 240));
  for (int line = 0; line < 24; ++line) {
    const int y = 96 + line * 28;
    p.fillRect(QRect(300, y, 40 + (line * 97) % 520, 12), line % 5 == 0 ? QColor(60, 90, 200) : QColor(60, 62, 70));
    if (line < 16) p.fillRect(QRect(28, y, 150 + (line * 37) % 60, 10), QColor(120, 124, 134));
  }
  return picture;
}

StudioScene takeScene() {
  StudioScene scene;
  scene.id = QUuid::createUuid();
  scene.name = QStringLiteral("Ekran ve kamera");
  scene.background.kind = Background::Kind::color;
  scene.background.color = RGBA{0, 0, 0, 1};
  Layer screen = Layer::make(QStringLiteral("Pencere"), LayerKind::Source{kLabScreen}, NRect{0.345, 0.05, 0.62, 0.689});
  screen.fit = Layer::Fit::fit;
  Layer camera = Layer::make(QStringLiteral("Kamera"), LayerKind::Source{kLabCamera}, NRect{0.03, 0.06, 0.28, 0.28});
  scene.layers = {screen, camera};
  const newlayers::NameTag tag = newlayers::nameTag(QStringLiteral("Evening Bread"), QStringLiteral("Show"));
  scene.layers.insert(scene.layers.end(), tag.layers.begin(), tag.layers.end());
  scene.groups.push_back(tag.group);
  scene.layers.push_back(newlayers::caption(scene.layers));
  return scene;
}

QByteArray line(const TakeFormat::Line& l) { return TakeFormat::encodeLine(l).value_or(QByteArray()) + "\n"; }

}  // namespace

std::optional<QString> makeCaptionedTake(const QString& folder, const QString& wave, double seconds,
                                         const EditorLibraries& libraries, Defaults& settings) {
  QDir(folder).removeRecursively();
  const QDir take(folder);
  if (!QDir().mkpath(take.filePath(QStringLiteral("sources")))) return QStringLiteral("klasör kurulamadı");
  const QString window = take.filePath(QStringLiteral("pencere.png"));
  const QString length = QString::number(seconds, 'f', 2);
  const QString gop = QString::number(kRate);
  if (!windowPicture().save(window) ||
      !ffmpeg({"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=640x360:rate=%1").arg(kRate), "-t", length, "-pix_fmt",
               "yuv420p", "-c:v", "libx264", "-preset", "veryfast", "-g", gop,
               take.filePath(QStringLiteral("sources/kamera.mp4"))}) ||
      // The window is read and converted once and its frame repeated (see
      // makeTalkVideo); at the encoder's default preset these two sources
      // took a third of the lab's time, for pictures nothing judges finely.
      !ffmpeg({"-framerate", gop, "-i", window, "-t", length, "-vf", "format=yuv420p,loop=loop=-1:size=1", "-pix_fmt",
               "yuv420p", "-c:v", "libx264", "-preset", "veryfast", "-tune", "stillimage", "-g", gop,
               take.filePath(QStringLiteral("sources/pencere.mp4"))}) ||
      !ffmpeg({"-i", wave, "-t", length, "-ac", "1", "-ar", "48000", "-c:a", "pcm_s16le", take.filePath(QStringLiteral("mic.wav"))}))
    return QStringLiteral("ffmpeg kaynakları yazamadı");

  TakeFormat::Manifest m;
  m.app = QStringLiteral("Pellavo lab");
  m.title = QStringLiteral("Altyazılı kayıt");
  m.created = m.wallStart = QDateTime::currentDateTimeUtc();
  m.clockStart = kClock;
  m.clockEnd = kClock + seconds;
  const auto segment = [&](const QString& file, int w, int h) {
    TakeFormat::Manifest::Segment s;
    s.file = file;
    s.width = w;
    s.height = h;
    s.frames = int64_t(seconds * kRate);
    return s;
  };
  m.sources.push_back({kLabCamera, QStringLiteral("Test deseni"), QStringLiteral("camera"), {segment(QStringLiteral("sources/kamera.mp4"), 640, 360)}});
  m.sources.push_back({kLabScreen, QStringLiteral("Pencere"), QStringLiteral("screen"), {segment(QStringLiteral("sources/pencere.mp4"), 1280, 800)}});
  m.audio.push_back({QStringLiteral("mic"), QStringLiteral("Mikrofon"), QStringLiteral("mic"), QStringLiteral("mic.wav"), kClock});

  QFile log(take.filePath(QStringLiteral("log.jsonl")));
  if (!log.open(QIODevice::WriteOnly)) return QStringLiteral("log.jsonl yazılamadı");
  TakeFormat::State state;
  state.program = toJson(takeScene());
  TakeFormat::Line first;
  first.k = QStringLiteral("state");
  first.i = 0;
  first.t = kClock;
  first.state = state;
  log.write(line(first));
  // The live captions as the feed logged them: a new phrase every 2.5 s.
  int64_t block = 0;
  for (int i = 0; i < int(seconds * kRate); ++i) {
    const double t = kClock + double(i) / kRate;
    if (i % (kRate * 5 / 2) == 0) {
      CaptionSnapshot s;
      s.block = ++block;
      s.started = s.updated = t;
      s.segments = {QStringLiteral("canlı altyazı %1 burada yazıyor").arg(block)};
      s.segWords = 4;
      TakeFormat::Line cap;
      cap.k = QStringLiteral("cap");
      cap.t = t;
      cap.cap = captionSnapshotJson(s);
      log.write(line(cap));
    }
    TakeFormat::Line frame;
    frame.k = QStringLiteral("frame");
    frame.t = t;
    frame.s = 0;
    const int64_t pts = int64_t(i) * kTicks / kRate;
    frame.src = std::map<QString, std::array<int64_t, 2>>{{kLabCamera, {0, pts}}, {kLabScreen, {0, pts}}};
    log.write(line(frame));
  }
  log.close();
  if (!writeJsonFile(take.filePath(QStringLiteral("take.json")), m.toJson()).ok()) return QStringLiteral("take.json yazılamadı");

  // The program: the take drawn as recorded, 16:9, its captions burnt in.
  // The shorts are drawn again from the sources; the program only feeds the
  // find run's picture track and the preview's fallback, and at 640 × 360 it
  // costs a quarter of what 1280 × 720 did.
  const QString program = take.filePath(QStringLiteral("program.mp4"));
  if (const auto failed = exportShort(folder, program, libraries, settings, {}, nullptr, QSize(640, 360))) return QStringLiteral("program: ") + *failed;
  m.program = TakeFormat::Manifest::Program{QStringLiteral("program.mp4"), kClock, 0.0};
  if (!writeJsonFile(take.filePath(QStringLiteral("take.json")), m.toJson()).ok()) return QStringLiteral("take.json yazılamadı");
  return std::nullopt;
}

}  // namespace pellavo::shorts::lab
