// A take running when the studio is told to go, walked as the studio's own
// program on a private X server: 12 seconds into a recording the studio is
// quit by the menu's key, by its window's close button, by SIGTERM and by
// SIGINT, and each time the take must be finished as its stop button
// finishes it: a program file of 12 seconds that ffprobe reads and a
// manifest that says finished with its frames. A studio killed outright
// leaves its take unfinished; the next start must repair it. A broadcast
// asks before a user's quit ends it, as its end button does (a no keeps it
// on air), while a signal ends it, and its recording, at once. And a studio
// whose guard has scanned its screen leaves no text recogniser behind.

#include "output/rtmp/testing/Peers.h"
#include "sources/screen/capture/XcbReplies.h"
#include "test/support/HarnessEnvironment.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <signal.h>
#include <sys/prctl.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace pellavo {
namespace {

using screen::xcb::Reply;
using test::waitUntil;

constexpr double kTakeSeconds = 12;
constexpr uint32_t kKeysymQ = 0x71;
constexpr uint32_t kKeysymEscape = 0xff1b;

void dieWithTest(QProcess& p) {
  p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// A private Xvfb without a window manager: the test gives the focus and
// sends the window manager's close itself.
class XServer {
 public:
  bool start() {
    dieWithTest(server_);
    server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                           QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                           QStringLiteral("1920x1080x24")});
    if (!server_.waitForStarted(5000)) return false;
    QByteArray number;
    while (!number.contains('\n') && server_.waitForReadyRead(10000)) number += server_.readAllStandardOutput();
    if (!number.contains('\n')) return false;
    display = ':' + number.trimmed();
    c_ = xcb_connect(display.constData(), nullptr);
    if (xcb_connection_has_error(c_)) return false;
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    return true;
  }
  ~XServer() {
    if (c_) xcb_disconnect(c_);
    server_.kill();  // by its PID
    server_.waitForFinished(5000);
  }

  // The largest shown window of the process: the studio's main window.
  xcb_window_t mainWindowOf(qint64 process) {
    const xcb_atom_t pidAtom = screen::xcb::intern(c_, "_NET_WM_PID");
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, xcb_query_tree(c_, screen_->root), nullptr));
    if (!tree) return XCB_WINDOW_NONE;
    xcb_window_t best = XCB_WINDOW_NONE;
    int bestArea = 0;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
      const xcb_window_t w = children[i];
      Reply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr));
      if (!a || a->map_state != XCB_MAP_STATE_VIEWABLE) continue;
      const auto owner = screen::xcb::items(screen::xcb::property(c_, w, pidAtom, XCB_ATOM_CARDINAL, 1).get());
      if (owner.empty() || qint64(owner[0]) != process) continue;
      Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr));
      if (g && g->width * g->height > bestArea) {
        best = w;
        bestArea = g->width * g->height;
      }
    }
    return best;
  }

  // Ctrl+Q pressed in the window, as the keyboard sends it.
  void pressCtrlQ(xcb_window_t w) { press(w, kKeysymQ, XCB_MOD_MASK_CONTROL); }
  void press(xcb_window_t w, uint32_t keysym, uint16_t modifiers = 0) {
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
    for (const uint8_t type : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
      xcb_key_press_event_t e;
      std::memset(&e, 0, sizeof e);
      e.response_type = type;
      e.detail = keycodeOf(keysym);
      e.root = screen_->root;
      e.event = w;
      e.same_screen = 1;
      e.state = modifiers;
      xcb_send_event(c_, 0, w, type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                     reinterpret_cast<const char*>(&e));
    }
    xcb_flush(c_);
  }

  // The window manager's close: WM_DELETE_WINDOW.
  void closeWindow(xcb_window_t w) {
    xcb_client_message_event_t e;
    std::memset(&e, 0, sizeof e);
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = w;
    e.type = screen::xcb::intern(c_, "WM_PROTOCOLS");
    e.data.data32[0] = screen::xcb::intern(c_, "WM_DELETE_WINDOW");
    e.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c_, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
    xcb_flush(c_);
  }

  QByteArray display;

 private:
  uint8_t keycodeOf(uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(c_);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    Reply<xcb_get_keyboard_mapping_reply_t> map(xcb_get_keyboard_mapping_reply(
        c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, uint8_t(count)), nullptr));
    if (!map) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    for (int k = 0; k < count; ++k)
      for (int j = 0; j < map->keysyms_per_keycode; ++j)
        if (syms[k * map->keysyms_per_keycode + j] == keysym) return uint8_t(setup->min_keycode + k);
    return 0;
  }

  QProcess server_;
  xcb_connection_t* c_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
};

// One run of the studio on the X server, with a private home and bench folder.
class Studio {
 public:
  Studio(const QString& home, const QString& bench, const QByteArray& display, const QString& options) {
    dieWithTest(process_);
    QProcessEnvironment env = test::harnessEnvironment(home, bench, options);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", QString::fromLatin1(display));
    env.insert("PULSE_SERVER", "unix:/nonexistent");
    process_.setProcessEnvironment(env);
    QObject::connect(&process_, &QProcess::readyReadStandardError, [this] { err_ += process_.readAllStandardError(); });
    process_.start(QStringLiteral(PELLAVO_BINARY), {});
    process_.waitForStarted(10000);
  }
  ~Studio() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(5000);
  }
  qint64 pid() const { return process_.processId(); }
  bool logged(const char* text) const { return err_.contains(text); }
  const QByteArray& err() const { return err_; }
  // True when the process ended by itself; `code` its status.
  bool waitForEnd(double seconds, int* code) {
    if (!waitUntil([&] { return process_.state() == QProcess::NotRunning; }, seconds)) return false;
    *code = process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    return true;
  }
  void signal(int number) { ::kill(pid_t(process_.processId()), number); }

 private:
  QProcess process_;
  QByteArray err_;
};

struct Probe {
  double video = -1;  // seconds of the video stream, as ffprobe reads it
  bool ok = false;
};

Probe probe(const QString& file) {
  QProcess ffprobe;
  ffprobe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                           QStringLiteral("stream=codec_type,duration"), QStringLiteral("-of"),
                                           QStringLiteral("json"), file});
  Probe p;
  if (!ffprobe.waitForFinished(30000) || ffprobe.exitCode() != 0) return p;
  for (const QJsonValue& s : QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object()[QStringLiteral("streams")].toArray())
    if (s[QStringLiteral("codec_type")].toString() == QLatin1String("video"))
      p.video = s[QStringLiteral("duration")].toString().toDouble();
  p.ok = p.video > 0;
  return p;
}

// The pictures of the file's video stream as ffprobe counts them; 0 when it
// has none or cannot be read.
int64_t pictures(const QString& file) {
  QProcess ffprobe;
  ffprobe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                           QStringLiteral("v:0"), QStringLiteral("-count_packets"), QStringLiteral("-show_entries"),
                                           QStringLiteral("stream=nb_read_packets"), QStringLiteral("-of"),
                                           QStringLiteral("csv=p=0"), file});
  if (!ffprobe.waitForFinished(30000) || ffprobe.exitCode() != 0) return 0;
  return ffprobe.readAllStandardOutput().trimmed().toLongLong();
}

// The one take folder of the bench.
std::optional<QString> takeFolder(const QString& bench) {
  const QDir dir(QDir(bench).filePath(QStringLiteral("Kayıtlar")));
  const QStringList takes = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  if (takes.size() != 1) return std::nullopt;
  return dir.filePath(takes[0]);
}

QJsonObject manifest(const QString& take) {
  QFile file(QDir(take).filePath(QStringLiteral("take.json")));
  return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// The recording Edit Last Recording opens at the next start, from the studio's settings under `home`.
std::optional<QString> lastRecording(const QString& home) {
  QDirIterator files(home, {QStringLiteral("defaults.json")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile file(files.next());
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QJsonValue last = QJsonDocument::fromJson(file.readAll()).object()[QStringLiteral("record.last")];
    if (last.isString()) return last.toString();
  }
  return std::nullopt;
}

int64_t frameLines(const QString& take) {
  QFile file(QDir(take).filePath(QStringLiteral("log.jsonl")));
  if (!file.open(QIODevice::ReadOnly)) return -1;
  int64_t n = 0;
  while (!file.atEnd()) {
    const QByteArray line = file.readLine();
    if (line.endsWith('\n') && line.contains("\"k\":\"frame\"")) ++n;
  }
  return n;
}

enum class Way { menuKey, windowClose, sigterm, sigint };

class QuitTakeRun : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "ffprobe"})
      if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) GTEST_SKIP() << tool << " is not installed";
    ASSERT_TRUE(x_.start());
  }

  // A studio whose take has run for `seconds`.
  std::unique_ptr<Studio> recordFor(const QString& home, const QString& bench, double seconds,
                                    const QString& options = QStringLiteral("record=1-600"),
                                    const char* started = "[ölçüm] kayıt başladı") {
    auto studio = std::make_unique<Studio>(home, bench, x_.display, options);
    EXPECT_TRUE(waitUntil([&] { return studio->logged(started); })) << studio->err().constData();
    hold(seconds);
    return studio;
  }
  // The take's own length, and the time in which a studio that asks must not
  // go: the waits here that are not for an event.
  static void hold(double seconds) {
    QElapsedTimer clock;
    clock.start();
    waitUntil([&] { return clock.elapsed() >= qint64(seconds * 1000); }, seconds + 1);
  }

  // Asks `studio` to quit as a user does, `way` being the menu's key or the
  // window's close, until the studio has heard it.
  bool askToQuit(Studio& studio, Way way) {
    xcb_window_t w = XCB_WINDOW_NONE;
    if (!waitUntil([&] { return (w = x_.mainWindowOf(studio.pid())) != XCB_WINDOW_NONE; }, 10)) return false;
    // A key can reach the window before it has taken the focus: pressed
    // again until the studio has heard it.
    return waitUntil(
        [&] {
          if (way == Way::menuKey) x_.pressCtrlQ(w);
          else x_.closeWindow(w);
          return waitUntil([&] { return studio.logged("[kapanış] çıkış istendi"); }, 0.3);
        },
        10);
  }

  XServer x_;
};

TEST_F(QuitTakeRun, EveryWayOutFinishesTheTakeOfTwelveSeconds) {
  const struct {
    const char* name;
    Way way;
  } cases[] = {{"the menu's Ctrl+Q", Way::menuKey},
               {"the window's close", Way::windowClose},
               {"SIGTERM", Way::sigterm},
               {"SIGINT", Way::sigint}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir home, bench;
    auto studio = recordFor(home.path(), bench.path(), kTakeSeconds);
    switch (c.way) {
      case Way::menuKey:
      case Way::windowClose: ASSERT_TRUE(askToQuit(*studio, c.way)) << studio->err().constData(); break;
      case Way::sigterm: studio->signal(SIGTERM); break;
      case Way::sigint: studio->signal(SIGINT); break;
    }
    int code = -1;
    ASSERT_TRUE(studio->waitForEnd(30, &code)) << studio->err().constData();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(studio->logged("[kayıt] bitti:")) << studio->err().constData();

    const auto take = takeFolder(bench.path());
    ASSERT_TRUE(take);
    const Probe p = probe(QDir(*take).filePath(QStringLiteral("program.mp4")));
    ASSERT_TRUE(p.ok);
    EXPECT_NEAR(p.video, kTakeSeconds, 1.5);
    const QJsonObject m = manifest(*take);
    EXPECT_TRUE(m[QStringLiteral("finished")].toBool());
    EXPECT_FALSE(m.contains(QStringLiteral("repaired")));
    // The pictures of the file; the log may hold a few more still in the encoder at the end.
    EXPECT_EQ(m[QStringLiteral("frames")].toInteger(), pictures(QDir(*take).filePath(QStringLiteral("program.mp4"))));
    EXPECT_LE(m[QStringLiteral("frames")].toInteger(), frameLines(*take));
    // A loaded machine may draw fewer than 30 frames a second; the file's length is the judge.
    EXPECT_GT(m[QStringLiteral("frames")].toInteger(), kTakeSeconds * 30 / 2);
    EXPECT_LE(m[QStringLiteral("frames")].toInteger(), (kTakeSeconds + 2) * 30);
  }
}

TEST_F(QuitTakeRun, ABroadcastAsksBeforeTheMenusQuitAndASignalEndsItWithItsTake) {
  QString why;
  const auto nginx = testing::NginxRtmp::start({}, &why);
  if (!nginx) GTEST_SKIP() << why.toStdString();
  QTemporaryDir home, bench;
  // A take of its own runs beside the broadcast: each has its step.
  const QString options =
      QStringLiteral("record=1-600;stream=2-600;streamto=rtmp://127.0.0.1:%1/live|quit").arg(nginx->rtmpPort);
  auto studio = recordFor(home.path(), bench.path(), kTakeSeconds, options, "[ölçüm] yayın başladı");
  xcb_window_t w = XCB_WINDOW_NONE;
  ASSERT_TRUE(waitUntil([&] { return (w = x_.mainWindowOf(studio->pid())) != XCB_WINDOW_NONE; }));
  ASSERT_TRUE(waitUntil(
      [&] {
        x_.pressCtrlQ(w);
        return waitUntil([&] { return studio->logged("[kapanış] çıkış istendi"); }, 0.3);
      }));
  // The question is open: nothing has ended.
  hold(2);
  EXPECT_FALSE(studio->logged("[kapanış] adımlar bitti"));
  EXPECT_FALSE(studio->logged("[yayın] bitti"));
  int code = -1;
  ASSERT_FALSE(studio->waitForEnd(0, &code));
  // Escape answers the question no: the studio, its broadcast and its take go on.
  ASSERT_TRUE(waitUntil(
      [&] {
        x_.press(w, kKeysymEscape);
        return waitUntil([&] { return studio->logged("[kapanış] vazgeçildi: yayın"); }, 0.3);
      }))
      << studio->err().constData();
  EXPECT_FALSE(studio->waitForEnd(1, &code));
  EXPECT_FALSE(studio->logged("[yayın] bitti"));
  // Asked again on the next quit; this time a signal cuts the question short.
  ASSERT_TRUE(waitUntil(
      [&] {
        x_.pressCtrlQ(w);
        return waitUntil([&] { return studio->err().count("[kapanış] çıkış istendi") == 2; }, 0.3);
      }));

  studio->signal(SIGTERM);
  ASSERT_TRUE(studio->waitForEnd(30, &code)) << studio->err().constData();
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(studio->logged("[yayın] bitti")) << studio->err().constData();
  const auto take = takeFolder(bench.path());
  ASSERT_TRUE(take) << studio->err().constData();
  const QJsonObject m = manifest(*take);
  EXPECT_TRUE(m[QStringLiteral("finished")].toBool());
  const Probe p = probe(QDir(*take).filePath(QStringLiteral("program.mp4")));
  ASSERT_TRUE(p.ok);
  EXPECT_NEAR(p.video, kTakeSeconds + 4, 2.5);
}

// The visual scan of a take runs after it closes; a quit that stops it, or a
// studio that ends first, leaves the take without its track, and the next
// start scans it.
TEST_F(QuitTakeRun, AVisualScanLeftUnfinishedRunsAtTheNextStart) {
  QTemporaryDir home, bench;
  auto studio = recordFor(home.path(), bench.path(), 4);
  studio->signal(SIGTERM);
  int code = -1;
  ASSERT_TRUE(studio->waitForEnd(30, &code)) << studio->err().constData();
  ASSERT_TRUE(studio->logged("[kayıt] bitti:")) << studio->err().constData();
  studio.reset();
  const auto take = takeFolder(bench.path());
  ASSERT_TRUE(take);
  // However far the first scan came, the take is left as a stopped scan leaves it.
  QFile::remove(QDir(*take).filePath(QStringLiteral("visual.json")));

  Studio again(home.path(), bench.path(), x_.display, QString());
  const QByteArray scanned = "[görsel iz] bitti: " + QFileInfo(*take).fileName().toUtf8();
  EXPECT_TRUE(waitUntil([&] { return again.logged(scanned.constData()); })) << again.err().constData();
  again.signal(SIGTERM);
  ASSERT_TRUE(again.waitForEnd(30, &code));
  EXPECT_TRUE(QFile::exists(QDir(*take).filePath(QStringLiteral("visual.json"))));
}

// A studio killed outright leaves its take unfinished; the next start
// repairs it from what reached the disk. Killed before the program's first
// fragment, the file holds no picture and the take is kept as empty; killed
// after it, the manifest counts the pictures of the repaired file, not the
// frames the decision list logged.
TEST_F(QuitTakeRun, ATakeLeftByAKillIsRepairedAtTheNextStartToWhatItsFileHolds) {
  constexpr const char* kFirstFragment = "[kayıt] ilk parça diske yazıldı";
  const struct {
    const char* name;
    double seconds;
    bool fragment;  // killed once the first fragment is on the disk
  } cases[] = {{"before the first fragment", 6, false}, {"after the first fragment", 17, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir home, bench;
    auto killed = std::make_unique<Studio>(home.path(), bench.path(), x_.display, QStringLiteral("record=1-600"));
    ASSERT_TRUE(waitUntil([&] { return killed->logged("[ölçüm] kayıt başladı"); })) << killed->err().constData();
    QElapsedTimer clock;
    clock.start();
    if (c.fragment) ASSERT_TRUE(waitUntil([&] { return killed->logged(kFirstFragment); })) << killed->err().constData();
    hold(std::max(0.0, c.seconds - double(clock.elapsed()) / 1000));
    killed->signal(SIGKILL);
    int code = 0;
    ASSERT_TRUE(killed->waitForEnd(10, &code));
    // Fragments start every ten seconds of the program: six seconds in, none has.
    ASSERT_EQ(killed->logged(kFirstFragment), c.fragment) << killed->err().constData();
    killed.reset();
    const auto take = takeFolder(bench.path());
    ASSERT_TRUE(take);
    ASSERT_FALSE(manifest(*take)[QStringLiteral("finished")].toBool());
    const QString program = QDir(*take).filePath(QStringLiteral("program.mp4"));
    const Probe cut = probe(program);

    Studio again(home.path(), bench.path(), x_.display, QString());
    ASSERT_TRUE(waitUntil([&] { return again.logged("[kayıt] yarım kalan kayıt onarıldı"); })) << again.err().constData();
    // With a picture, the repaired take is the last recording: said on the
    // record notice and kept for Edit Last Recording after a restart.
    if (c.fragment)
      EXPECT_TRUE(waitUntil([&] { return again.logged("[kayıt] son kayıt onarılan kayıt: "); }))
          << again.err().constData();
    again.signal(SIGTERM);
    ASSERT_TRUE(again.waitForEnd(30, &code));
    EXPECT_EQ(lastRecording(home.path()), c.fragment ? std::optional(*take) : std::nullopt);

    const QJsonObject m = manifest(*take);
    EXPECT_TRUE(m[QStringLiteral("finished")].toBool());
    EXPECT_TRUE(m[QStringLiteral("repaired")].toBool());
    EXPECT_GT(frameLines(*take), 3 * 30 / 2);  // the decision list logged every frame drawn
    if (!c.fragment) {
      EXPECT_TRUE(m[QStringLiteral("empty")].toBool());
      EXPECT_EQ(m[QStringLiteral("frames")].toInteger(), 0);
      EXPECT_FALSE(m.contains(QStringLiteral("program")));
      EXPECT_EQ(pictures(program), 0);
      continue;
    }
    EXPECT_FALSE(m.contains(QStringLiteral("empty")));
    EXPECT_TRUE(m.contains(QStringLiteral("program")));
    const Probe p = probe(program);
    ASSERT_TRUE(p.ok);
    EXPECT_GE(p.video, 9);
    if (cut.ok) {
      EXPECT_NEAR(p.video, cut.video, 0.1);  // everything that was written, nothing more
    }
    EXPECT_EQ(m[QStringLiteral("frames")].toInteger(), pictures(program));
    EXPECT_LT(m[QStringLiteral("frames")].toInteger(), frameLines(*take));  // the last seconds never reached the file
    // Once repaired, a take is left alone.
    Studio third(home.path(), bench.path(), x_.display, QString());
    ASSERT_TRUE(waitUntil([&] { return third.logged("[adres] bağlantılar dinleniyor"); }));
    third.signal(SIGTERM);
    ASSERT_TRUE(third.waitForEnd(30, &code));
    EXPECT_FALSE(third.logged("yarım kalan kayıt"));
  }
}

// The screen guard recognises text on threads of its own, each with its own
// recogniser; one still alive when the process exits outlives the
// recognition library's globals, which then warn of a leak on standard error
// (it was two quits in five). Five quits of a studio whose guard has scanned
// the screen, by signal and by the menu, must each end clean.
TEST_F(QuitTakeRun, AStudioGuardingTheScreenQuitsWithNoRecogniserLeft) {
  for (int i = 0; i < 5; ++i) {
    const Way way = i % 2 == 0 ? Way::sigterm : Way::menuKey;
    SCOPED_TRACE(way == Way::sigterm ? "SIGTERM" : "the menu's Ctrl+Q");
    QTemporaryDir home, bench;
    Studio studio(home.path(), bench.path(), x_.display, QStringLiteral("editor=1;inline;addscreen"));
    ASSERT_TRUE(waitUntil([&] { return studio.logged("gizli bilgi maskeleniyor"); })) << studio.err().constData();
    if (way == Way::sigterm) studio.signal(SIGTERM);
    else ASSERT_TRUE(askToQuit(studio, way)) << studio.err().constData();
    int code = -1;
    ASSERT_TRUE(studio.waitForEnd(30, &code)) << studio.err().constData();
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(studio.logged("LEAK")) << studio.err().constData();
  }
}

}  // namespace
}  // namespace pellavo
