// A newcomer's evening walked as the studio's own program, on a private X
// server with no camera: the first start adds the whole screen and a video
// file to a scene; after a restart (launch film and all) the studio goes live
// to a local nginx. What nginx received must never show the studio's own
// windows, its shared screen must never go blank, the video must play, the
// microphone must be heard, and the master meter must follow the microphone.
//
// The desktop is a flat orange root with a window of changing text on its
// left part and the studio's main window kept on its right part, as a user
// would place it; the capture blacks out the studio's windows, so in the
// received picture the shared screen's left part is orange (or black where a
// small studio window opened) and its right part is black, whatever the
// studio draws there.

#include "audio/devices/tests/PulseDaemon.h"
#include "output/rtmp/testing/Peers.h"
#include "sources/screen/capture/XcbReplies.h"
#include "engine/model/SceneJson.h"
#include "test/support/HarnessEnvironment.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <signal.h>
#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

namespace pellavo {
namespace {

using namespace pellavo::testing;
using screen::xcb::Reply;
using test::waitUntil;

// 16:9 like the program, so the shared screen fills its layer.
constexpr int kScreenW = 2048, kScreenH = 1152;
// Left of this column the desktop shows; right of it the studio's windows sit.
constexpr int kSplit = 1000;
constexpr uint32_t kOrange = 0xFF8000;
// A window of the desktop's own on the left part, changing all the time as a
// playing video or typing does: blue with a green bar that slides along.
constexpr int kTickerX = 100, kTickerY = 100, kTickerW = 400, kTickerH = 200;
// The received pictures are judged at this size.
constexpr int kW = 640, kH = 360;

void dieWithTest(QProcess& p) {
  p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// A private Xvfb with an orange root and no window manager: the test itself
// places the studio's windows.
class XServer {
 public:
  bool start(QString* why) {
    dieWithTest(server_);
    server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                           QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                           QStringLiteral("%1x%2x24").arg(kScreenW).arg(kScreenH)});
    if (!server_.waitForStarted(test::kTestLimitMs)) return fail(why, "Xvfb did not start");
    QByteArray number;
    while (!number.contains('\n') && server_.waitForReadyRead(test::kTestLimitMs)) number += server_.readAllStandardOutput();
    if (!number.contains('\n')) return fail(why, "Xvfb named no display");
    display = ':' + number.trimmed();
    c_ = xcb_connect(display.constData(), nullptr);
    if (xcb_connection_has_error(c_)) return fail(why, "no connection to Xvfb");
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    pid_ = screen::xcb::intern(c_, "_NET_WM_PID");
    const uint32_t background = kOrange;
    xcb_change_window_attributes(c_, screen_->root, XCB_CW_BACK_PIXEL, &background);
    xcb_clear_area(c_, 0, screen_->root, 0, 0, 0, 0);
    // The pointer rests in a corner of the studio's part, away from every probe.
    xcb_warp_pointer(c_, XCB_NONE, screen_->root, 0, 0, 0, 0, kScreenW - 4, kScreenH - 4);
    const xcb_font_t font = xcb_generate_id(c_);
    xcb_open_font(c_, font, 5, "fixed");
    text_ = xcb_generate_id(c_);
    const uint32_t textValues[] = {0xFFFFFF, 0x1030C0, font};
    ticker_ = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, ticker_, screen_->root, kTickerX, kTickerY, kTickerW, kTickerH, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, 0, nullptr);
    xcb_create_gc(c_, text_, ticker_, XCB_GC_FOREGROUND | XCB_GC_BACKGROUND | XCB_GC_FONT, textValues);
    xcb_map_window(c_, ticker_);
    tick();
    return true;
  }

  // Moves the ticker's bar on, ten times a second at most.
  void tick() {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastTick_ < std::chrono::milliseconds(100)) return;
    lastTick_ = now;
    const int at = (ticks_++ * 24) % (kTickerW - 60);
    fill(0x1030C0, {0, 0, kTickerW, kTickerH});
    fill(0x20C040, {int16_t(at), 0, 60, kTickerH});
    // Lines of text that change with it, as in a terminal, for the secret
    // guard to read; clear of the middle row the test follows.
    for (int line = 0; line < 8; ++line) {
      const QByteArray text = QStringLiteral("line %1 of the walk, tick %2").arg(line).arg(ticks_ + line).toLatin1();
      const int y = line < 4 ? 18 + line * 16 : 132 + (line - 4) * 16;
      xcb_image_text_8(c_, uint8_t(text.size()), ticker_, text_, 8, int16_t(y), text.constData());
    }
    xcb_flush(c_);
  }
  ~XServer() {
    if (c_) xcb_disconnect(c_);
    if (server_.state() != QProcess::NotRunning) {
      server_.kill();  // by its PID
      server_.waitForFinished(5000);
    }
  }

  // Keeps the wide windows of `process` (the main window, the launch film)
  // on the part right of the split, as a user would; smaller ones stay where
  // the studio opens them. Also moves the ticker on.
  void placeWindowsOf(qint64 process) {
    tick();
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, xcb_query_tree(c_, screen_->root), nullptr));
    if (!tree) return;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
      const xcb_window_t w = children[i];
      Reply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr));
      if (!a || a->map_state != XCB_MAP_STATE_VIEWABLE) continue;
      const std::vector<uint32_t> owner = screen::xcb::items(screen::xcb::property(c_, w, pid_, XCB_ATOM_CARDINAL, 1).get());
      if (owner.empty() || qint64(owner[0]) != process) continue;
      Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr));
      if (!g || g->width < 900) continue;
      if (g->x == kSplit && g->y == 0 && g->width == kScreenW - kSplit && g->height == kScreenH) continue;
      const uint32_t values[] = {uint32_t(kSplit), 0, uint32_t(kScreenW - kSplit), uint32_t(kScreenH)};
      xcb_configure_window(c_, w,
                           XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                           values);
    }
    xcb_flush(c_);
  }

  QByteArray display;

 private:
  static bool fail(QString* why, const char* text) {
    *why = QString::fromLatin1(text);
    return false;
  }
  void fill(uint32_t rgb, xcb_rectangle_t r) {
    const xcb_gcontext_t gc = xcb_generate_id(c_);
    xcb_create_gc(c_, gc, ticker_, XCB_GC_FOREGROUND, &rgb);
    xcb_poly_fill_rectangle(c_, ticker_, gc, 1, &r);
    xcb_free_gc(c_, gc);
  }

  QProcess server_;
  xcb_connection_t* c_ = nullptr;
  xcb_window_t ticker_ = 0;
  xcb_gcontext_t text_ = 0;
  int ticks_ = 0;
  std::chrono::steady_clock::time_point lastTick_;
  xcb_screen_t* screen_ = nullptr;
  xcb_atom_t pid_ = XCB_ATOM_NONE;
};

// One run of the studio, its log in a file the test reads as it grows.
class Studio {
 public:
  Studio(const QProcessEnvironment& env, const QString& log) : log_(log) {
    dieWithTest(process_);
    process_.setProcessEnvironment(env);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(log);
    process_.start(QStringLiteral(PELLAVO_BINARY), {});
    process_.waitForStarted(10000);
  }
  ~Studio() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(5000);
  }
  qint64 pid() const { return process_.processId(); }
  bool running() const { return process_.state() == QProcess::Running; }
  QString log() const {
    QFile file(log_);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  // Asks the studio to quit as a session's end does and waits for it.
  bool quit(double seconds) {
    ::kill(pid_t(process_.processId()), SIGTERM);
    return process_.waitForFinished(int(seconds * 1000)) && process_.exitStatus() == QProcess::NormalExit;
  }

 private:
  QString log_;
  QProcess process_;
};

// The master meter's readings the studio logged after `from` in its log and
// while it was still live, in dB.
std::vector<double> meterReadings(const QString& log, qsizetype from) {
  static const QRegularExpression line(QStringLiteral("\\[ölçüm\\] yayın sesi (-?[0-9.]+) dB"));
  const qsizetype ended = log.indexOf(QStringLiteral("[ölçüm] yayın durdu"));
  std::vector<double> out;
  for (auto it = line.globalMatch(log, std::max<qsizetype>(from, 0)); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    if (ended >= 0 && m.capturedStart() > ended) break;
    out.push_back(m.captured(1).toDouble());
  }
  return out;
}

struct Pixel {
  int r, g, b;
  bool orange() const { return r > 170 && g > 60 && g < 200 && b < 100; }
  // The ticker's own colours: its ground and its sliding bar.
  bool blue() const { return b > 120 && r < 90; }
  bool green() const { return g > 120 && r < 90 && b < 120; }
  bool black() const { return r < 40 && g < 40 && b < 40; }
  // Text, lines and pictures of a window: what the black-out never has.
  bool lit() const { return std::max({r, g, b}) > 64; }
};

// Plays the received stream through `judge`, one kW × kH picture at a time;
// the number of pictures, or -1 when the tool failed.
template <class F>
int eachPicture(const QString& path, F&& judge) {
  QProcess ffmpeg;
  dieWithTest(ffmpeg);
  ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-an", "-vf", QStringLiteral("scale=%1:%2").arg(kW).arg(kH),
                                          "-pix_fmt", "rgb24", "-f", "rawvideo", "-"});
  if (!ffmpeg.waitForStarted(10000)) return -1;
  const qsizetype size = qsizetype(kW) * kH * 3;
  QByteArray pending;
  int count = 0;
  const auto drain = [&] {
    pending += ffmpeg.readAllStandardOutput();
    while (pending.size() >= size) {
      const auto* rgb = reinterpret_cast<const uint8_t*>(pending.constData());
      judge([rgb](int x, int y) {
        const uint8_t* p = rgb + (std::clamp(y, 0, kH - 1) * kW + std::clamp(x, 0, kW - 1)) * 3;
        return Pixel{p[0], p[1], p[2]};
      });
      ++count;
      pending.remove(0, size);
    }
  };
  while (ffmpeg.state() != QProcess::NotRunning && ffmpeg.waitForReadyRead(60000)) drain();
  ffmpeg.waitForFinished(60000);
  drain();
  return ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0 ? count : -1;
}

// A rectangle in the received picture's pixels.
struct Box {
  double x = 0, y = 0, w = 0, h = 0;
  bool contains(double px, double py, double margin) const {
    return px >= x - margin && px <= x + w + margin && py >= y - margin && py <= y + h + margin;
  }
};

Box pixels(const NRect& r) { return {r.x * kW, r.y * kH, r.w * kW, r.h * kH}; }

// Where the shared screen's picture lands inside its layer (fitted, centred).
Box screenInLayer(const Box& layer) {
  const double s = std::min(layer.w / kScreenW, layer.h / kScreenH);
  const double w = kScreenW * s, h = kScreenH * s;
  return {layer.x + (layer.w - w) / 2, layer.y + (layer.h - h) / 2, w, h};
}

struct Layers {
  std::optional<NRect> screen, video;
};

Layers layersOf(const QString& scenesFile, const QString& videoName) {
  QFile file(scenesFile);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const auto scenes = decodeScenes(file.readAll());
  if (!scenes || scenes->empty()) return {};
  Layers found;
  // The program starts with the first scene: the one the first run edited.
  for (const Layer& layer : scenes->front().layers) {
    if (const auto* source = layer.kind.as<LayerKind::Source>(); source && source->id.startsWith(QLatin1String("screen:")))
      found.screen = layer.frame;
    if (const auto* image = layer.kind.as<LayerKind::Image>(); image && image->path.contains(videoName))
      found.video = layer.frame;
  }
  return found;
}

double volume(const QString& path, const char* what) {
  const ToolResult r = runTool(QStringLiteral("ffmpeg"),
                               {"-v", "info", "-nostats", "-i", path, "-vn", "-af", "volumedetect", "-f", "null", "-"}, 120);
  const qsizetype at = r.err.indexOf(what);
  if (r.exitCode != 0 || at < 0) return -200;
  return r.err.mid(at + qsizetype(strlen(what))).trimmed().split(' ').value(0).toDouble();
}

class NewcomerWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "ffmpeg", "pulseaudio", "paplay"})
      if (!haveProgram(QLatin1String(tool))) GTEST_SKIP() << tool << " missing";
    if (!NginxRtmp::available()) GTEST_SKIP() << "nginx with the RTMP module missing";
    QString why;
    ASSERT_TRUE(x_.start(&why)) << why.toStdString();
    pulse_ = PulseDaemon::start(&why);
    ASSERT_TRUE(pulse_) << why.toStdString();
    ASSERT_TRUE(pulse_->warmUp());
    // The microphone: a sink of its own whose monitor is the default input.
    ASSERT_GE(pulse_->loadModule("module-null-sink", "sink_name=mic rate=48000"), 0);
    ASSERT_TRUE(pulse_->run("pactl", {"set-default-source", "mic.monitor"}));
    nginx_ = NginxRtmp::start({}, &why);
    ASSERT_TRUE(nginx_) << why.toStdString();
    ASSERT_TRUE(dir_.isValid());
    home_ = dir_.filePath("home");
    bench_ = dir_.filePath("bench");
    QDir().mkpath(home_);
    QDir().mkpath(bench_);
  }

  QProcessEnvironment environment(const QString& options) const {
    QProcessEnvironment env = test::harnessEnvironment(home_, bench_, options);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", QString::fromLatin1(x_.display));
    env.insert("PULSE_SERVER", pulse_->server());
    return env;
  }

  QTemporaryDir dir_;
  QString home_, bench_;
  XServer x_;
  std::unique_ptr<PulseDaemon> pulse_;
  std::unique_ptr<NginxRtmp> nginx_;
};

TEST_F(NewcomerWalk, ScreenAndVideoSurviveARestartAndGoLiveWithoutTheStudioAndWithSound) {
  const QString clip = dir_.filePath("clip.mp4");
  ASSERT_EQ(runTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=30:duration=20", "-pix_fmt",
                               "yuv420p", "-c:v", "libx264", "-preset", "ultrafast", clip})
                .exitCode,
            0);
  const QString scenesFile = QDir(bench_).filePath("scenes.json");

  // First start: the first scene gets the whole screen and the video file.
  {
    Studio studio(environment("splash;editor=1;inline;addscreen;addmedia=" + clip), dir_.filePath("first.log"));
    ASSERT_TRUE(waitUntil(
        [&] {
          x_.placeWindowsOf(studio.pid());
          const Layers l = layersOf(scenesFile, "clip");
          return !studio.running() || (l.screen && l.video && studio.log().contains(QStringLiteral("[açılış] film bitti")));
        }))
        << studio.log().toStdString();
    ASSERT_TRUE(studio.running()) << studio.log().toStdString();
    ASSERT_TRUE(studio.quit(30)) << studio.log().toStdString();
  }
  const Layers layers = layersOf(scenesFile, "clip");
  ASSERT_TRUE(layers.screen && layers.video);

  // Second start, silent microphone: the saved scene goes live to nginx.
  const QString key = QStringLiteral("walk");
  const QString options = QStringLiteral("splash;meterlog;stream=2-26;streamto=rtmp://127.0.0.1:%1/live|%2")
                              .arg(nginx_->rtmpPort)
                              .arg(key);
  Studio studio(environment(options), dir_.filePath("second.log"));
  // Every wait keeps the studio's windows where the user put them.
  const auto placing = [&](auto condition) {
    return [&, condition] {
      x_.placeWindowsOf(studio.pid());
      return !studio.running() || condition();
    };
  };
  const auto logHas = [&](const char* text) { return studio.log().contains(QString::fromUtf8(text)); };
  ASSERT_TRUE(waitUntil(placing([&] { return logHas("[ölçüm] yayın başladı"); }))) << studio.log().toStdString();
  ASSERT_FALSE(logHas("yayın başladı (başlamadı)")) << studio.log().toStdString();
  const qsizetype liveAt = studio.log().indexOf(QStringLiteral("[ölçüm] yayın başladı"));

  // The master meter follows the microphone: low while it is silent, up
  // with a tone, down again when the tone stops.
  const auto meterSince = [&](qsizetype from, auto holds) {
    return placing([&studio, from, holds] {
      const std::vector<double> readings = meterReadings(studio.log(), from);
      return std::any_of(readings.begin(), readings.end(), holds);
    });
  };
  ASSERT_TRUE(waitUntil(meterSince(liveAt, [](double db) { return db < -60; }))) << studio.log().toStdString();
  const QString tone = dir_.filePath("tone.wav");
  ASSERT_EQ(runTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=60:sample_rate=48000", "-ac",
                               "2", tone})
                .exitCode,
            0);
  std::unique_ptr<QProcess> playing = pulse_->launch("paplay", {"--device=mic", tone});
  const qsizetype toneAt = studio.log().size();
  EXPECT_TRUE(waitUntil(meterSince(toneAt, [](double db) { return db > -35; }))) << studio.log().toStdString();
  // A few seconds of tone in the stream.
  const qsizetype heardAt = studio.log().size();
  EXPECT_TRUE(waitUntil(placing([&] { return meterReadings(studio.log(), heardAt).size() >= 8; })));
  playing->kill();
  playing->waitForFinished(5000);
  const qsizetype quietAt = studio.log().size();
  EXPECT_TRUE(waitUntil(meterSince(quietAt, [](double db) { return db < -60; }))) << studio.log().toStdString();

  ASSERT_TRUE(waitUntil(placing([&] { return logHas("[ölçüm] yayın durdu"); }))) << studio.log().toStdString();
  ASSERT_TRUE(studio.running()) << studio.log().toStdString();
  EXPECT_TRUE(studio.quit(30));

  // What nginx received.
  const QString received = nginx_->recordPath(key);
  ASSERT_TRUE(QFile::exists(received)) << nginx_->errorLog().toStdString();
  const ToolResult probe = runTool("ffprobe", {"-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", received});
  EXPECT_TRUE(probe.out.contains("audio")) << probe.out.toStdString();
  EXPECT_GT(volume(received, "max_volume:"), -30.0) << "the microphone's tone is not in the stream";

  const Box screen = screenInLayer(pixels(*layers.screen));
  const Box video = pixels(*layers.video);
  // Every pixel of the shared screen's two parts, a few pixels in from each
  // edge there is: the layer's corners and shadow, the video above it, the
  // split itself and the pointer's corner.
  std::vector<std::pair<int, int>> desk, studioSide;
  const double splitX = screen.x + screen.w * kSplit / kScreenW;
  const Box ticker{screen.x + screen.w * kTickerX / kScreenW, screen.y + screen.h * kTickerY / kScreenH,
                   screen.w * kTickerW / kScreenW, screen.h * kTickerH / kScreenH};
  for (int y = int(screen.y + 0.08 * screen.h); y < int(screen.y + 0.92 * screen.h); ++y)
    for (int x = int(screen.x + 6); x < int(screen.x + screen.w - 6); ++x) {
      // The guard's first pass shows the whole screen blurred: the split goes soft.
      if (video.contains(x, y, 6) || ticker.contains(x, y, 6) || std::abs(x - splitX) < 24) continue;
      (x < splitX ? desk : studioSide).emplace_back(x, y);
    }
  ASSERT_GE(desk.size(), 1000u);
  ASSERT_GE(studioSide.size(), 1000u);
  // A grid over the video, to tell that it is there and plays.
  std::vector<std::pair<int, int>> videoRow;
  for (double fy = 0.1; fy < 0.95; fy += 0.05)
    for (double fx = 0.1; fx < 0.95; fx += 0.1) videoRow.emplace_back(int(video.x + fx * video.w), int(video.y + fy * video.h));

  // Across the ticker's left edge, where the desktop's orange meets its colours:
  // sharp in a picture of the screen as it is, soft over many pixels in the
  // guard's blurred first reading, which mixes the desktop's colours wherever
  // they meet (a blacked-out window's edge too) and is judged on the studio's
  // side alone.
  std::vector<std::pair<int, int>> tickerEdge;
  for (int dx = -10; dx <= 10; ++dx) tickerEdge.emplace_back(int(ticker.x) + dx, int(ticker.y + ticker.h / 2));
  // The guard's first reading blurs the shared screen whole for as long as its
  // recogniser takes to warm up, which a loaded machine stretches: the
  // pictures are judged from the first sharp one on. Before its first pass
  // the guard shows nothing of the screen at all; once shown, it stays.
  int firstSharp = -1, blurredAfter = 0;
  bool screenShown = false;
  int blankRun = 0, longestBlank = 0, showingStudio = 0, firstStudio = -1, mostLit = 0;
  int videoShown = 0, videoMoves = 0, index = 0;
  // The ticker's bar, to tell that the shared screen keeps up with the desktop.
  std::vector<std::pair<int, int>> tickerRow;
  for (double f = 0.05; f < 1; f += 0.05) tickerRow.emplace_back(int(ticker.x + f * ticker.w), int(ticker.y + ticker.h / 2));
  std::vector<QByteArray> tickerRows;
  int tickerMoves = 0, stillRun = 0, longestStill = 0;
  std::vector<std::vector<Pixel>> rows;  // the video's grid over the last second
  const int n = eachPicture(received, [&](auto pixel) {
    int mixed = 0;
    for (const auto& [x, y] : tickerEdge) {
      const Pixel p = pixel(x, y);
      mixed += !p.orange() && !p.blue() && !p.green();
    }
    const bool soft = mixed >= 6;
    if (!soft && firstSharp < 0) firstSharp = index;
    blurredAfter += soft && firstSharp >= 0;
    int orange = 0, stray = 0;
    for (const auto& [x, y] : desk) {
      const Pixel p = pixel(x, y);
      orange += p.orange();
      stray += !soft && !p.orange() && !p.black();
    }
    for (const auto& [x, y] : studioSide) stray += pixel(x, y).lit();
    // Beyond coding noise, a window shows where only the desktop or the black-out may.
    const int allowed = int(desk.size() + studioSide.size()) / 200;
    mostLit = std::max(mostLit, stray);
    if (stray > allowed) {
      ++showingStudio;
      if (firstStudio < 0) firstStudio = index;
    }
    const bool blank = orange < int(desk.size()) / 20;
    screenShown = screenShown || !blank;
    blankRun = screenShown && blank ? blankRun + 1 : 0;
    longestBlank = std::max(longestBlank, blankRun);
    std::vector<Pixel> row;
    int coloured = 0;
    for (const auto& [x, y] : videoRow) {
      row.push_back(pixel(x, y));
      coloured += row.back().lit();
    }
    videoShown += coloured >= int(videoRow.size()) / 2;
    if (rows.size() == 30) {
      int changed = 0;
      for (size_t i = 0; i < row.size(); ++i)
        changed += std::abs(row[i].r - rows.front()[i].r) + std::abs(row[i].g - rows.front()[i].g) +
                       std::abs(row[i].b - rows.front()[i].b) >
                   60;
      videoMoves += changed > 0;
      rows.erase(rows.begin());
    }
    rows.push_back(std::move(row));
    QByteArray bar;
    for (const auto& [x, y] : tickerRow) bar += pixel(x, y).g > 120 ? 'g' : '.';
    if (!tickerRows.empty()) {
      stillRun = bar == tickerRows.back() ? stillRun + 1 : 0;
      longestStill = std::max(longestStill, stillRun);
    }
    if (tickerRows.size() == 30) {
      tickerMoves += firstSharp >= 0 && index >= firstSharp + 30 && bar != tickerRows.front();
      tickerRows.erase(tickerRows.begin());
    }
    tickerRows.push_back(bar);
    ++index;
  });
  ASSERT_GE(n, 150) << "less than five seconds of pictures received";
  EXPECT_EQ(showingStudio, 0) << "the studio's own window is on air in " << showingStudio << " of " << n
                              << " pictures, first at " << firstStudio << " (" << mostLit << " stray pixels at most)";
  // Only the guard's first reading is blurred: the shared screen is sharp after it.
  ASSERT_GE(firstSharp, 0) << "all " << n << " pictures blurred";
  const int sharpStretch = n - firstSharp;
  ASSERT_GE(sharpStretch, 60) << "the guard's first reading blurred " << firstSharp << " of " << n << " pictures";
  EXPECT_LT(blurredAfter, sharpStretch / 10) << blurredAfter << " of the " << sharpStretch
                                             << " pictures after the first sharp one blurred";
  EXPECT_LE(longestBlank, 1) << "the shared screen went blank for " << longestBlank << " pictures";
  EXPECT_GT(videoShown, n * 9 / 10) << "the video layer is missing from " << n - videoShown << " of " << n << " pictures";
  EXPECT_GT(videoMoves, (n - 30) / 2) << "the video layer stands still";
  // The guard's first reading holds the first picture a while; after it the
  // shared screen follows the desktop.
  EXPECT_GT(tickerMoves, (sharpStretch - 30) / 2)
      << "the shared screen stands still (for " << longestStill << " pictures at most)";
}

}  // namespace
}  // namespace pellavo
