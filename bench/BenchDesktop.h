#pragma once
// The newcomer's desktop as the studio benches set it up: the three
// first-start scenes and a built scene of a test pattern, a playing clip and a
// name tag; a private sound server whose default source plays speech as a live
// microphone does; and the studio's CPU by thread, read from the kernel's tick
// counts of each of its threads.

#include "audio/devices/tests/PulseDaemon.h"
#include "engine/renderer/tools/FixtureSources.h"
#include "engine/sceneedits/NewLayers.h"
#include "engine/scenes/ScenesFile.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace pellavo::bench {

// The speech the microphone plays: sentences of a show, with a tip and a
// story a find can take for a short.
inline constexpr const char* kTalk =
    "Welcome back everyone to the evening show. Tonight we are talking about the best way to cook rice at home. "
    "The secret is simple: rinse the rice three times, then use a little less water than you think. This is the "
    "most important tip of the whole show, so remember it. Now let me tell you a funny story about the first time I "
    "burned the rice. The smoke alarm went off and my neighbour came running with a bucket of water. We laughed for "
    "an hour. That is why you should never leave the kitchen while the pot is on the stove. Thank you for watching "
    "and see you next week.";

inline double loadAverage() {
  std::ifstream in("/proc/loadavg");
  double one = -1;
  in >> one;
  return one;
}

// User plus system seconds from the text of a /proc stat file.
inline double statSeconds(const std::string& text) {
  const auto close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// CPU seconds of a process (or, with `thread`, of its main thread).
inline double cpuSeconds(qint64 pid, bool thread = false) {
  std::ifstream stat("/proc/" + std::to_string(pid) + (thread ? "/task/" + std::to_string(pid) : std::string()) +
                     "/stat");
  return statSeconds(std::string((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>()));
}

// CPU seconds of every thread of a process by thread id, with its name
// (the main thread's marked).
struct ThreadTime {
  std::string name;
  double seconds = 0;
};
inline std::map<long, ThreadTime> threadSeconds(qint64 pid) {
  std::map<long, ThreadTime> out;
  const QString folder = QStringLiteral("/proc/%1/task").arg(pid);
  for (const QString& task : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    std::ifstream comm((folder + QLatin1Char('/') + task + QStringLiteral("/comm")).toStdString());
    std::string name;
    std::getline(comm, name);
    std::ifstream stat((folder + QLatin1Char('/') + task + QStringLiteral("/stat")).toStdString());
    const double seconds =
        statSeconds(std::string((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>()));
    if (task.toLongLong() == pid) name += " (main)";
    if (seconds >= 0) out[task.toLong()] = ThreadTime{name, seconds};
  }
  return out;
}

// The busy threads' shares of one core between two readings, busiest first;
// threads under `least` % are left out.
inline std::vector<std::pair<std::string, double>> threadShares(const std::map<long, ThreadTime>& before,
                                                                const std::map<long, ThreadTime>& after,
                                                                double seconds, double least = 0.3) {
  std::vector<std::pair<std::string, double>> out;
  for (const auto& [tid, now] : after) {
    const auto was = before.find(tid);
    const double share = 100 * (now.seconds - (was == before.end() ? 0 : was->second.seconds)) / seconds;
    if (share >= least) out.emplace_back(now.name, share);
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return out;
}

inline long statusKiB(qint64 pid, const char* key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  return -1;
}

// Resident KiB of a process by what its mappings hold: a file by its name,
// "[anon]" for anonymous memory (the heap's large blocks, thread stacks),
// "[heap]" for the main heap; largest first.
inline std::vector<std::pair<std::string, long>> residentByMapping(qint64 pid) {
  std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
  std::map<std::string, long> by;
  std::string line, holder = "[anon]";
  while (std::getline(smaps, line)) {
    if (line.rfind("Rss:", 0) == 0) {
      by[holder] += std::atol(line.c_str() + 4);
      continue;
    }
    // A mapping's header: "start-end perms offset dev inode [path]".
    const auto dash = line.find('-');
    if (dash == std::string::npos || dash == 0 || line.find(':') < dash) continue;
    std::istringstream fields(line);
    std::string range, perms, offset, dev, inode, path;
    fields >> range >> perms >> offset >> dev >> inode;
    std::getline(fields >> std::ws, path);
    holder = path.empty() ? "[anon]" : path.substr(path.rfind('/') + 1);
  }
  std::vector<std::pair<std::string, long>> out(by.begin(), by.end());
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return out;
}

// Makes a file with ffmpeg; false when it could not.
inline bool runFfmpeg(const QStringList& arguments) {
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"),
               QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + arguments);
  return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// The talk spoken by espeak-ng into `wav`, and a 20 s 720p clip into `clip`.
inline bool makeTalkAndClip(const QString& wav, const QString& clip) {
  QProcess speak;
  speak.start(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("en"), QStringLiteral("-s"),
                                           QStringLiteral("150"), QStringLiteral("-w"), wav, QLatin1String(kTalk)});
  return speak.waitForFinished(60000) && speak.exitCode() == 0 &&
         runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("testsrc2=size=1280x720:rate=30"), QStringLiteral("-t"), QStringLiteral("20"),
                    QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                    QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), clip});
}

// The built scene: a test pattern, a playing clip and a name tag.
inline StudioScene builtScene(const QString& clip) {
  StudioScene built = fixtureScene("built", {});
  Layer pattern = newlayers::testPattern();
  pattern.frame = NRect{0.05, 0.08, 0.42, 0.42};
  built.layers.push_back(pattern);
  Layer video = newlayers::picture(QStringLiteral("clip"), clip, QSize(1280, 720), 0.08);
  video.frame = NRect{0.53, 0.08, 0.42, 0.42};
  built.layers.push_back(video);
  // Stacked as the editor's name tag, at sizes fitted beforehand (fitting needs fonts, a GUI application).
  LayerKind::Text name, title;
  name.text = QStringLiteral("Deniz Yılmaz");
  name.style.size = 44;
  title.text = QStringLiteral("Yayıncı");
  title.style.size = 28;
  const newlayers::NameTag tag =
      newlayers::stackNameTag(Layer::make(QStringLiteral("name"), name, NRect{0.061, 0, 0.2, 0.05}),
                              Layer::make(QStringLiteral("title"), title, NRect{0.061, 0, 0.12, 0.04}));
  built.layers.insert(built.layers.end(), tag.layers.begin(), tag.layers.end());
  built.groups.push_back(tag.group);
  return built;
}

// The newcomer's scenes: the three a first start makes and `built`; the
// first of the file is on air: `built` when `builtOnAir`, else the
// first-start "Frame" scene.
inline std::vector<StudioScene> desktopScenes(const StudioScene& built, bool builtOnAir) {
  std::vector<StudioScene> firstStart = defaultScenes();
  // The first-start order is camera, frame, guest; the still run puts the frame first.
  std::vector<StudioScene> scenes;
  if (builtOnAir) scenes.push_back(built);
  scenes.push_back(firstStart[1]);
  scenes.push_back(firstStart[0]);
  scenes.push_back(firstStart[2]);
  if (!builtOnAir) scenes.push_back(built);
  return scenes;
}

// A private sound server whose default source ("mic.monitor") plays `wav`
// over and over at its own pace, as a live microphone does. Stopped by PID
// when it goes out of scope.
class DesktopMicrophone {
 public:
  static std::unique_ptr<DesktopMicrophone> start(const QString& wav, QString* why) {
    std::unique_ptr<DesktopMicrophone> m(new DesktopMicrophone);
    m->sound_ = PulseDaemon::start(why);
    if (!m->sound_ ||
        m->sound_->loadModule(QStringLiteral("module-null-sink"), QStringLiteral("sink_name=mic rate=48000 channels=1")) <
            0 ||
        !m->sound_->run(QStringLiteral("pactl"), {QStringLiteral("set-default-source"), QStringLiteral("mic.monitor")})) {
      if (why && why->isEmpty()) *why = QStringLiteral("the microphone's sink could not be made");
      return nullptr;
    }
    m->speech_.setProcessEnvironment(m->sound_->clientEnvironment());
    m->speech_.setStandardOutputFile(QProcess::nullDevice());
    m->speech_.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-re"), QStringLiteral("-stream_loop"),
                      QStringLiteral("-1"), QStringLiteral("-i"), wav, QStringLiteral("-f"), QStringLiteral("pulse"),
                      QStringLiteral("-device"), QStringLiteral("mic"), QStringLiteral("speech")});
    if (!m->speech_.waitForStarted(10000)) {
      if (why) *why = QStringLiteral("the microphone's speech did not start");
      return nullptr;
    }
    return m;
  }
  ~DesktopMicrophone() {
    if (speech_.state() != QProcess::NotRunning) {
      speech_.terminate();
      if (!speech_.waitForFinished(5000)) speech_.kill();
      speech_.waitForFinished(2000);
    }
    sound_.reset();
  }

 private:
  DesktopMicrophone() = default;
  std::unique_ptr<PulseDaemon> sound_;
  QProcess speech_;
};

// The studio's environment in a private home `home`, its bench files in `bench`:
// nothing of the user's settings is read or changed.
inline QProcessEnvironment studioEnvironment(const QString& home, const QString& bench) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), home);
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home).filePath(QStringLiteral("config")));
  env.insert(QStringLiteral("XDG_DATA_HOME"), QDir(home).filePath(QStringLiteral("data")));
  env.insert(QStringLiteral("XDG_CACHE_HOME"), QDir(home).filePath(QStringLiteral("cache")));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
  env.insert(QStringLiteral("PELLAVO_BENCH"), bench);
  return env;
}

}  // namespace pellavo::bench
