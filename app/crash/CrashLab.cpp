/*
 * Provokes situations that could bring the process down and prints a tick or a cross for each, and
 * can also render the crash prompt into a PNG. The flag handler picks one of these two jobs and
 * returns its exit status, or no value when the program should go on. The lab's steps run one
 * after another and share a single Checks object, whose passed flag decides the final status.
 * Steps that show widgets spin a local event loop, so a QApplication must exist before they are
 * called.
 */
#include "app/crash/CrashLab.h"

#include "app/crash/CrashPrompt.h"
#include "app/crash/CrashReports.h"
#include "diagnostics/measures/FrameMeasures.h"
#include "audio/devices/AudioOutput.h"
#include "output/encoder/LiveEncoder.h"
#include "platform/media/Demuxer.h"
#include "platform/media/LoopVideoView.h"
#include "studio/widgets/Appearance.h"
#include "support/TryCatching.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace pellavo {

namespace {

void printLine(const QString& text) {
  const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

// Lets events run for about the given time. Zero or less makes a single pass over what is already
// pending, without waiting.
void runLoop(int milliseconds) {
  if (milliseconds <= 0) {
    QCoreApplication::processEvents();
    return;
  }
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

struct Checks {
  bool passed = true;
  // With counts false the line is printed but cannot turn passed to false. Once false, passed
  // stays so for the rest of the lab.
  void line(bool ok, const QString& text, bool counts = true) {
    printLine(QString::fromUtf8(ok ? "  \u2713 " : "  \u2717 ") + text);
    if (counts && !ok) passed = false;
  }
};

// A looping video torn down and rebuilt while it plays.
void loopingVideo(Checks& checks, const QStringList& videos) {
  QWidget window;
  window.setWindowTitle(QStringLiteral("crashlab"));
  window.setGeometry(100, 100, 320, 180);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* view = new LoopVideoView(LoopVideoView::Gravity::resizeAspectFill, &window);
  layout->addWidget(view);
  window.show();
  window.raise();
  for (int i = 0; i < 400; ++i) {
    view->play(videos[i % videos.size()]);
    // Round 0 meets both conditions. Later this one stops playback right after it began in rounds
    // 37, 74 and so on, and the next replaces the view in rounds 53, 106 and so on.
    if (i % 37 == 0) view->stop();
    if (i % 53 == 0) {
      view->stop();
      auto* fresh = new LoopVideoView(LoopVideoView::Gravity::resizeAspectFill, &window);
      // The layout must take the new view before the old one is deleted. The new view stays idle
      // until the next round calls play.
      layout->replaceWidget(view, fresh);
      delete view;
      view = fresh;
    }
    // The pauses cycle through 0, 4, 8 and 12 ms, so play meets the previous video at different
    // stages of its start.
    runLoop((i % 4) * 4);
  }
  view->play(videos.front());
  runLoop(500);
  // Getting here is the result, since a crash would have ended the process. That is why the line
  // does not count.
  checks.line(true, QStringLiteral("döngülü video: 400 geçiş, durdurma ve yeniden kurma çökmeden bitti"), false);
  window.close();
}

// Exceptions thrown inside library calls stop at our boundary.
void libraryExceptions(Checks& checks) {
  (void)tryCatching(QStringLiteral("deneme: boş metni sayıya çevirme"), [] { (void)std::stoi(std::string()); });
  // at(3) on an empty vector throws std::out_of_range, so false is the expected answer here. The
  // std::stoi call above throws too, but its answer is dropped.
  const bool finished = tryCatching(QStringLiteral("deneme: boş dizinin 3. öğesi"), [] {
    const std::vector<int> empty;
    (void)empty.at(3);
  });
  checks.line(!finished, QStringLiteral("C++ istisnası yakalandı, uygulama kapanmadı"));
}

// Passes only if an empty plan still yields an encoder whose settings have a width of 1920, so
// changing that default means changing this check.
void emptyEncoderPlan(Checks& checks) {
  const auto encoder = LiveEncoder::create({});
  checks.line(encoder && encoder->settings().width == 1920, QStringLiteral("boş kodlayıcı planı çökmedi"));
}

// A recording stopped before its first key frame still closes.
void recordingWithoutKeyFrame(Checks& checks, const QString& video, const QTemporaryDir& folder) {
  bool closed = false;
  {
    LiveRecorder recorder(folder.filePath(QStringLiteral("kayit.mp4")));
    // A video without such a frame leaves the recorder with nothing written, and finishing it is
    // still checked.
    if (const auto frame = firstNonKeyFrame(video)) recorder.write(*frame);
    // Shared with the callback, so a completion that comes after the three-second wait still finds
    // a live promise.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    // The callback ignores its result: a recording that ends with an error counts as closed as
    // well.
    recorder.finish([done](const Result<void>&) { done->set_value(); });
    closed = finished.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
  }
  checks.line(closed, QStringLiteral("anahtar kareden önce durdurulan kayıt çökmeden kapandı"));
}

// Reading the render closure gives the stored closure itself, every time.
void renderClosureIdentity(Checks& checks) {
  AudioOutput output;
  int calls = 0;
  output.setRender([&calls](float*, int64_t) { ++calls; });
  const RenderSlot& slot = output.renderSlot();
  float buffer[4] = {};  // 16 bytes
  // Kept only to compare addresses. Each block drops its read handle at the end, so the loop
  // between them runs without one held here.
  const RenderFn* first = nullptr;
  {
    const auto read = slot.get();
    first = read.get();
    if (read) (*read)(buffer, 1);
  }
  for (int i = 0; i < 20000; ++i) (void)slot.get();
  const RenderFn* second = nullptr;
  {
    const auto read = slot.get();
    second = read.get();
    if (read) (*read)(buffer, 1);
  }
  // calls is declared after output and so is destroyed first; replacing the closure here keeps
  // output from holding a reference to it.
  output.setRender({});
  checks.line(first != nullptr && first == second && calls == 2,
              QStringLiteral("ses kapanışı 20 000 okumadan sonra da aynı nesne (%1 çağrı)").arg(calls));
}

void unequalPictures(Checks& checks) {
  const double result = ReplayLab::psnr(QByteArray("\x01\x02\x03\x04", 4), QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
  checks.line(result == 0.0, QStringLiteral("farklı boyda resimlerin karşılaştırması 0 döndü"));
}

}  // namespace

// Reads packets in file order until one belongs to the best video stream and is not a key frame.
// Gives nothing when the file cannot be opened, has no video stream, fails while reading or ends
// first.
std::optional<RecordedVideoFrame> firstNonKeyFrame(const QString& path) {
  auto demuxer = Demuxer::open(path);
  if (!demuxer) return std::nullopt;
  const int stream = (*demuxer)->bestStream(MediaKind::video);
  if (stream < 0) return std::nullopt;
  const StreamInfo& info = (*demuxer)->streams()[static_cast<size_t>(stream)];
  for (;;) {
    auto next = (*demuxer)->read();
    if (!next || !*next) return std::nullopt;
    const DemuxedPacket& p = **next;
    if (p.stream != stream || p.packet.keyframe) continue;
    RecordedVideoFrame frame;
    frame.avcC = info.extradata;
    frame.data = p.packet.data;
    // Converts stream time to 90 kHz ticks. With a time base of 1/30 the scale is 3000, so a pts
    // of 2 becomes 6000.
    const double scale = 90000.0 * p.packet.timeBase.toDouble();
    frame.pts = static_cast<int64_t>(static_cast<double>(p.packet.pts) * scale);
    frame.duration = static_cast<int64_t>(static_cast<double>(p.packet.duration) * scale);
    frame.keyframe = false;
    frame.width = info.width;
    frame.height = info.height;
    // Rounds to the nearest whole rate: 30000/1001 is about 29.97 and gives 30. A rate with no
    // positive numerator also falls back to 30.
    frame.fps = info.frameRate.num > 0 ? static_cast<int>(info.frameRate.toDouble() + 0.5) : 30;
    return frame;
  }
}

int crashPromptShot(const QString& path, CrashReports& reports) {
  StudioAppearance::shared().setAppearance(std::getenv("PELLAVO_EDITOR_LIGHT") ? Appearance::light : Appearance::dark);
  reports.check();
  CrashPrompt prompt;
  prompt.show(reports);
  runLoop(1500);
  CrashPromptView* panel = nullptr;
  // The panel is looked up among the application's top-level widgets, and the first visible one is
  // taken.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* view = qobject_cast<CrashPromptView*>(w); view && view->isVisible()) {
      panel = view;
      break;
    }
  if (!panel) {
    printLine(QStringLiteral("panel yok"));
    return 1;
  }
  // Twice the pixels at a ratio of 2: a 400 by 300 panel gives an 800 by 600 picture, while the
  // line printed below still says 400×300.
  QPixmap picture(panel->size() * 2);
  picture.setDevicePixelRatio(2);
  // A new pixmap starts with undefined content, so it is cleared before the panel is drawn over
  // it.
  picture.fill(Qt::transparent);
  panel->render(&picture);
  if (!picture.save(path, "PNG")) {
    printLine(QStringLiteral("yazılamadı: ") + path);
    return 1;
  }
  printLine(QStringLiteral("yazıldı: ") + QFileInfo(path).fileName() + QStringLiteral(" · ") +
        QString::number(panel->width()) + QString::fromUtf8("\u00d7") + QString::number(panel->height()));
  return 0;
}

int crashLab(const QStringList& videos) {
  // Made with mkdtemp, so no one can place or guess it; removed when the lab
  // ends, after the recorder's writer has let go of it.
  const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/crashlab-XXXXXX"));
  Checks checks;
  // Without videos the two steps that need a file are skipped, which does not count as a failure.
  if (!videos.isEmpty()) loopingVideo(checks, videos);
  libraryExceptions(checks);
  emptyEncoderPlan(checks);
  if (!videos.isEmpty()) recordingWithoutKeyFrame(checks, videos.front(), folder);
  renderClosureIdentity(checks);
  unequalPictures(checks);
  if (checks.passed) {
    printLine(QStringLiteral("SONUÇ: hepsi geçti"));
    return 0;
  }
  printLine(QStringLiteral("SONUÇ: başarısız olan var"));
  return 2;
}

// The prompt flag wins when both are given. Without a path after it, it is passed over and the lab
// flag is still looked at.
std::optional<int> crashLabFlags(const CommandLine& line, CrashReports& reports) {
  const QStringList& args = line.arguments();
  if (const qsizetype at = args.indexOf(QStringLiteral("--crashprompt")); at >= 0 && at + 1 < args.size())
    return crashPromptShot(args[at + 1], reports);
  if (const qsizetype at = args.indexOf(QStringLiteral("--crashlab")); at >= 0) {
    // Unbuffered, so the lines printed before a crash are not lost with the process.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QStringList videos;
    // Takes every later argument without a leading dash, even one that follows another flag:
    // "--crashlab a.mp4 --x b.mp4" gives both files.
    for (qsizetype i = at + 1; i < args.size(); ++i)
      if (!args[i].startsWith(QLatin1Char('-'))) videos.append(args[i]);
    return crashLab(videos);
  }
  return std::nullopt;
}

}  // namespace pellavo
