// What a recording holds on the newcomer's desktop: starts the studio in a
// private home (offscreen) under a private sound server whose default source
// plays speech as a live microphone does, with the first-start scenes and a
// built scene on air (a test pattern, a playing clip, a name tag and, with
// captions, a caption layer whose live captions run Whisper), records the
// program at 1080p30 to MP4 for the given span, and prints the frames in the
// file divided by its duration (read by ffprobe), the captions' p50 latency
// (from the end of the last word a text holds to the moment the recogniser
// handed it over), the studio's CPU and its busiest threads over the take,
// and the load average. Without captions the ffmpeg tool does the same job
// beside it, and ffmpeg's x264 alone is measured on the pictures of both.
//
//   recording_bench [--seconds N] [--settle N] [--rounds N] [--captions on,off]
//                   [--model OWNER/NAME] [--model-folder PATH] [--studio PATH]
//                   [--keep-log FILE]   (the studio's log of the last run, copied)
//                   [--cores 6,7]       (every thread of the studio kept on these cores)
//                   [--caption-prefix off]  (each pass decodes the settled words again)
//
// The model is the test cache's (scripts/fetch-test-model.sh), openai/whisper-base
// unless --model names another. --cores keeps the studio on the cores given
// (two cores: --cores 6,7), also where its affinity is widened again behind
// taskset's back.

#include "bench/BenchDesktop.h"
#include "bench/BenchFigures.h"
#include "bench/BenchTool.h"
#include "speech/captions/testing/CaptionSpeech.h"
#include "support/Defaults.h"
#include "support/SettingKey.h"
#include "support/SettingsKeys.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

using namespace pellavo;
using namespace pellavo::bench;

namespace {

struct Measured {
  int64_t frames = -1;
  double duration = -1;  // of the file's video stream, seconds
  std::vector<double> delays;  // seconds, one per caption text
  double cpuPercent = -1;
  std::vector<std::pair<std::string, double>> threads;
  QString perf;  // the engine's last timing report
  double loadAtEnd = -1;
  std::vector<WorkShare> work;  // the studio's own counts over the take
  QString takeFiles;            // what the take wrote, as the tool is told to write it
  double toolPercent = -1;      // the ffmpeg tool doing the same job
  // ffmpeg's x264 alone on the pictures of the take's program and source
  // files and on the tool's (x264On), % of one core.
  double takeProgramX264 = -1, takeSourceX264 = -1, toolProgramX264 = -1, toolSourceX264 = -1;
  std::vector<std::pair<int64_t, double>> sourceFrames;  // frames and duration of each source file of the take
  // Where each caption's delay went, as the recogniser counted it: the sound
  // after its last word the pass heard, the wait for the pass, the pass's
  // wall, CPU and encoder time, and the wait for the feed that took it.
  std::vector<double> soundAfter, passWait, passTime, passCpu, encoderTime, delivery;
  std::vector<double> passSteps;  // the decoder's steps of one token each
  int idlePasses = 0;
};

struct Setup {
  QString studio;
  QString model;
  QString modelFolder;
  double seconds = 60;
  double settle = 15;
  QString keepLog;  // where the studio's log is copied at the end, if anywhere
  std::vector<int> cores;  // the cores the studio is kept on; none: wherever it may run
  bool captionPrefix = true;  // a pass is given the settled words as the text it begins with
};

// Keeps every thread of `pid` on `cores`. Something on a shared machine may
// widen a process's affinity again (taskset alone then holds for a few
// seconds); looked at every 100 ms, the studio strays for no longer.
void keepOn(qint64 pid, const std::vector<int>& cores) {
  if (cores.empty()) return;
  cpu_set_t want;
  CPU_ZERO(&want);
  for (int c : cores) CPU_SET(c, &want);
  const QString folder = QStringLiteral("/proc/%1/task").arg(pid);
  for (const QString& task : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    cpu_set_t now;
    const pid_t tid = static_cast<pid_t>(task.toInt());
    if (sched_getaffinity(tid, sizeof now, &now) == 0 && CPU_EQUAL(&now, &want)) continue;
    (void)sched_setaffinity(tid, sizeof want, &want);
  }
}

// A stream of a file as ffprobe tells it.
struct Stream {
  QString type;  // "video" or "audio"
  int width = 0, height = 0;
  int64_t bitRate = 0;
};

std::vector<Stream> streamsOf(const QString& path) {
  QProcess ffprobe;
  ffprobe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                            QStringLiteral("stream=codec_type,width,height,bit_rate"), QStringLiteral("-of"),
                                            QStringLiteral("compact=p=0:nk=0"), path});
  std::vector<Stream> out;
  if (!ffprobe.waitForFinished(30000) || ffprobe.exitCode() != 0) return out;
  for (const QByteArray& line : ffprobe.readAllStandardOutput().split('\n')) {
    Stream s;
    for (const QByteArray& field : line.split('|')) {
      const qsizetype eq = field.indexOf('=');
      if (eq < 0) continue;
      const QByteArray key = field.left(eq), value = field.mid(eq + 1).trimmed();
      if (key == "codec_type") s.type = QString::fromLatin1(value);
      if (key == "width") s.width = value.toInt();
      if (key == "height") s.height = value.toInt();
      if (key == "bit_rate") s.bitRate = value.toLongLong();
    }
    if (!s.type.isEmpty()) out.push_back(s);
  }
  return out;
}

// x264 as the studio's recordings use it, at `bitRate` with a peak of `peak` times it.
QStringList x264(int64_t bitRate, double peak) {
  const qint64 kbps = std::max<qint64>(100, bitRate / 1000);
  return {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
          QStringLiteral("-tune"), QStringLiteral("zerolatency"), QStringLiteral("-b:v"), QStringLiteral("%1k").arg(kbps),
          QStringLiteral("-maxrate"), QStringLiteral("%1k").arg(qint64(kbps * peak)), QStringLiteral("-bufsize"),
          QStringLiteral("%1k").arg(kbps * 2), QStringLiteral("-g"), QStringLiteral("60"), QStringLiteral("-pix_fmt"),
          QStringLiteral("yuv420p")};
}

// The ffmpeg tool doing the take's job over the same span: the built
// scene's layout composed and encoded into an MP4 with the microphone's
// AAC, the pattern also recorded on its own as the take's source file, and
// the microphone's own file, at the rates and sizes the studio's take used
// (read from its files in `take`). Its CPU as % of one core.
double toolRecording(const QString& home, const QString& take, const StudioScene& built, const QString& clip,
                     const QString& talk, double settle, double seconds, QString* files) {
  const ToolLayout layout = toolLayout(built);
  if (!makeToolPictures(home, layout)) return -1;
  const std::vector<Stream> program = streamsOf(take + QStringLiteral("/program.mp4"));
  int64_t programRate = 0, programAudio = 160000;
  for (const Stream& s : program) (s.type == QLatin1String("video") ? programRate : programAudio) = s.bitRate;
  QSize source;
  int64_t sourceRate = 0;
  int audioFiles = 0;
  int64_t audioRate = 128000;
  for (QDirIterator it(take, {QStringLiteral("*.mov"), QStringLiteral("*.m4a")}, QDir::Files, QDirIterator::Subdirectories);
       it.hasNext();) {
    const QString path = it.next();
    for (const Stream& s : streamsOf(path)) {
      if (s.type == QLatin1String("video") && source.isEmpty()) {
        source = QSize(s.width, s.height);
        sourceRate = s.bitRate;
      }
      if (s.type == QLatin1String("audio") && path.endsWith(QLatin1String(".m4a"))) {
        audioFiles += 1;
        audioRate = s.bitRate;
      }
    }
  }
  if (programRate <= 0) return -1;
  *files = QStringLiteral("program %1 kb/s").arg(programRate / 1000);
  if (!source.isEmpty()) *files += QStringLiteral(", a source %1×%2 %3 kb/s").arg(source.width()).arg(source.height()).arg(sourceRate / 1000);
  if (audioFiles > 0) *files += QStringLiteral(", %1 sound file(s) %2 kb/s").arg(audioFiles).arg(audioRate / 1000);
  const QString length = QString::number(settle + seconds + 3);
  const QString out = home + QStringLiteral("/tool");
  QDir().mkpath(out);
  QStringList a{QStringLiteral("-re"), QStringLiteral("-stream_loop"), QStringLiteral("-1"), QStringLiteral("-i"), clip,
                QStringLiteral("-re"), QStringLiteral("-stream_loop"), QStringLiteral("-1"), QStringLiteral("-i"), talk,
                QStringLiteral("-filter_complex"), toolGraph(home, layout, 0, source), QStringLiteral("-map"),
                QStringLiteral("[program]"), QStringLiteral("-map"), QStringLiteral("1:a")};
  a += x264(programRate, 1.0);
  a += {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QString::number(programAudio),
        QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-ar"), QStringLiteral("48000"), QStringLiteral("-t"),
        length, out + QStringLiteral("/program.mp4")};
  if (!source.isEmpty()) {
    a += {QStringLiteral("-map"), QStringLiteral("[source]")};
    a += x264(sourceRate, 1.5);
    a += {QStringLiteral("-t"), length, out + QStringLiteral("/source.mov")};
  }
  // Stereo as the take's sound files are, whatever the microphone gives: the
  // speech is mono, and a mono file would cost the tool half the encoding.
  for (int i = 0; i < audioFiles; ++i)
    a += {QStringLiteral("-map"), QStringLiteral("1:a"), QStringLiteral("-c:a"), QStringLiteral("aac"),
          QStringLiteral("-b:a"), QString::number(audioRate), QStringLiteral("-ac"), QStringLiteral("2"),
          QStringLiteral("-ar"), QStringLiteral("48000"), QStringLiteral("-t"), length,
          out + QStringLiteral("/audio-%1.m4a").arg(i + 1)};
  return toolPercent(a, settle, seconds);
}

// Frames and duration of the first video stream of `path`.
std::optional<std::pair<int64_t, double>> probe(const QString& path) {
  QProcess ffprobe;
  ffprobe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                 QStringLiteral("-count_packets"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=nb_read_packets,duration:format=duration"), QStringLiteral("-of"),
                 QStringLiteral("default=noprint_wrappers=1"), path});
  if (!ffprobe.waitForFinished(60000) || ffprobe.exitCode() != 0) return std::nullopt;
  int64_t frames = -1;
  double stream = -1, format = -1;
  for (const QByteArray& line : ffprobe.readAllStandardOutput().split('\n')) {
    bool ok = false;
    if (line.startsWith("nb_read_packets=")) frames = line.mid(16).toLongLong(&ok);
    // The stream's own duration, the format's when a fragmented file leaves it out.
    if (line.startsWith("duration=")) {
      const double d = line.mid(9).toDouble(&ok);
      if (ok) (stream < 0 ? stream : format) = d;
    }
  }
  const double duration = stream > 0 ? stream : format;
  if (frames < 0 || duration <= 0) return std::nullopt;
  return std::pair{frames, duration};
}

// CPU seconds that ffmpeg reports (-benchmark) for `arguments`; -1 when it failed.
double ffmpegCpu(const QStringList& arguments) {
  QProcess ffmpeg;
  ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
  ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"),
                                                    QStringLiteral("-nostats"), QStringLiteral("-benchmark")} +
                                            arguments);
  if (!ffmpeg.waitForFinished(300000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) return -1;
  static const QRegularExpression bench(QStringLiteral("bench: utime=([0-9.]+)s stime=([0-9.]+)s"));
  const QRegularExpressionMatch m = bench.match(QString::fromUtf8(ffmpeg.readAll()));
  return m.hasMatch() ? m.captured(1).toDouble() + m.captured(2).toDouble() : -1;
}

// What ffmpeg's own x264 costs on the pictures of the video file `path`, at
// the settings the tool is given for the take's file of that kind, as % of
// one core over the file's span: encoding the decoded pictures less
// decoding them alone. The encoders' cost depends on what they encode, and
// the tool's pattern is not the studio's: this, on the take's files and on
// the tool's, tells that apart from the work either does.
double x264On(const QString& path, bool program) {
  const auto figures = probe(path);
  if (!figures) return -1;
  int64_t rate = 0;
  for (const Stream& s : streamsOf(path))
    if (s.type == QLatin1String("video")) rate = s.bitRate;
  if (rate <= 0) return -1;
  const QStringList input{QStringLiteral("-i"), path, QStringLiteral("-an"), QStringLiteral("-fps_mode"),
                          QStringLiteral("passthrough")};
  const QStringList null{QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")};
  const double decoding = ffmpegCpu(input + QStringList{QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")} + null);
  const double both = ffmpegCpu(input + x264(rate, program ? 1.0 : 1.5) + null);
  if (decoding < 0 || both < 0) return -1;
  return 100 * std::max(0.0, both - decoding) / figures->second;
}

std::variant<Measured, int> measure(const Setup& setup, bool captions) {
  QTemporaryDir home;
  if (!home.isValid()) {
    std::fprintf(stderr, "recording_bench: no private folder\n");
    return 2;
  }
  const QString benchFolder = home.filePath(QStringLiteral("bench"));
  QDir().mkpath(benchFolder);
  const QString clip = home.filePath(QStringLiteral("clip.mp4"));
  const QString talk = home.filePath(QStringLiteral("talk.wav"));
  if (!makeTalkAndClip(talk, clip)) {
    std::fprintf(stderr, "recording_bench: the speech or the clip could not be made (espeak-ng, ffmpeg)\n");
    return 2;
  }
  StudioScene built = builtScene(clip);
  if (captions)
    built.layers.push_back(Layer::make(QStringLiteral("Altyazı"), LayerKind::Caption{}, {0.12, 0.74, 0.76, 0.22}));
  if (!saveScenes(desktopScenes(built, true), benchFolder + QStringLiteral("/scenes.json"))) {
    std::fprintf(stderr, "recording_bench: the scene file could not be written\n");
    return 2;
  }
  {
    // The captions hear English with the model of the test cache, ready as if downloaded here.
    Defaults defaults(home.filePath(QStringLiteral("config/Pellavo/defaults.json")), {});
    (void)writeSetting(defaults, keys::captions,
                       QJsonObject{{QStringLiteral("enabled"), captions}, {QStringLiteral("language"), QStringLiteral("en_US")}});
    test::markWhisperReady(setup.modelFolder, defaults, home.filePath(QStringLiteral("data/Pellavo/Whisper")),
                           setup.model);
  }
  QString why;
  const std::unique_ptr<DesktopMicrophone> microphone = DesktopMicrophone::start(talk, &why);
  if (!microphone) {
    std::fprintf(stderr, "recording_bench: no private sound server with a microphone: %s\n", qPrintable(why));
    return 2;
  }

  QProcessEnvironment env = bench::studioEnvironment(home.path(), benchFolder);
  env.insert(QStringLiteral("PELLAVO_FPS"), QStringLiteral("30"));
  env.insert(QStringLiteral("PELLAVO_PERF"), QStringLiteral("1"));
  env.insert(QStringLiteral("PELLAVO_KEYCHAIN"), QStringLiteral("off"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  QString options = QStringLiteral("record=%1-%2").arg(setup.settle).arg(setup.settle + setup.seconds);
  if (captions) options += QStringLiteral(";captions;captiondelays");
  if (captions && !setup.captionPrefix) options += QStringLiteral(";nocaptionprefix");
  env.insert(QStringLiteral("PELLAVO_UIDO"), options);

  QProcess proc;
  proc.setProcessEnvironment(env);
  const QString log = home.filePath(QStringLiteral("studio.log"));
  proc.setStandardErrorFile(log);
  proc.setStandardOutputFile(home.filePath(QStringLiteral("studio.out")));
  proc.start(setup.studio, {});
  if (!proc.waitForStarted(10000)) {
    std::fprintf(stderr, "recording_bench: the studio did not start\n");
    return 2;
  }
  const qint64 pid = proc.processId();
  QFile out(log);
  QByteArray said;
  // Every thread's CPU as last seen: the take's own threads end with it,
  // before the reading after it.
  std::map<long, ThreadTime> seen;
  const auto look = [&] {
    for (auto& [tid, t] : threadSeconds(pid)) seen[tid] = t;
  };
  // Reads the log on until `line` is in it, or `seconds` pass, looking at the threads every second.
  const auto waitFor = [&](const QByteArray& line, int seconds) {
    for (int waited = 0; waited < 10 * seconds && proc.state() == QProcess::Running; ++waited) {
      if (out.isOpen() || out.open(QIODevice::ReadOnly)) said.append(out.readAll());
      if (said.contains(line)) return true;
      keepOn(pid, setup.cores);
      if (waited % 10 == 9) look();
      proc.waitForFinished(100);
    }
    return false;
  };
  Measured m;
  int failed = 0;
  QString takeFolder;
  std::map<long, ThreadTime> before;
  double cpu0 = 0;
  WorkSums work0;
  if (!waitFor("[ölçüm] kayıt başladı", int(setup.settle) + 60)) {
    std::fprintf(stderr, "recording_bench: the take did not start\n");
    failed = 1;
  } else {
    before = threadSeconds(pid);
    seen = before;
    cpu0 = cpuSeconds(pid);
    work0 = studioWork(benchFolder);
    const qsizetype startedAt = said.indexOf("[ölçüm] kayıt başladı");
    if (!waitFor("[ölçüm] kayıt durdu", int(setup.seconds) + 30)) {
      std::fprintf(stderr, "recording_bench: the take did not stop\n");
      failed = 1;
    } else {
      look();
      m.cpuPercent = 100 * (cpuSeconds(pid) - cpu0) / setup.seconds;
      m.work = workShares(work0, studioWork(benchFolder));
      // By name: the take's encoders and writers are several threads of one name each.
      std::map<std::string, double> byName;
      double counted = 0;
      for (const auto& [name, share] : threadShares(before, seen, setup.seconds, 0)) {
        byName[name] += share;
        counted += share;
      }
      for (const auto& [name, share] : byName)
        if (share >= 0.3) m.threads.emplace_back(name, share);
      // Threads that began and ended between two looks (a decoding's own thread) leave only the total.
      if (m.cpuPercent - counted >= 0.3) m.threads.emplace_back("(ended unseen)", m.cpuPercent - counted);
      std::sort(m.threads.begin(), m.threads.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
      m.loadAtEnd = loadAverage();
      const qsizetype stoppedAt = said.indexOf("[ölçüm] kayıt durdu");
      const QString take = QString::fromUtf8(said.mid(startedAt, stoppedAt - startedAt));
      static const QRegularExpression delay(QStringLiteral("\\[ölçüm\\] altyazı gecikmesi (-?[0-9.]+)"));
      for (auto it = delay.globalMatch(take); it.hasNext();) m.delays.push_back(it.next().captured(1).toDouble());
      static const QRegularExpression pass(QStringLiteral(
          "\\[ölçüm\\] canlı geçiş [^:]+: son kelimeden sonra (-?[0-9.]+) sn ses, (-?[0-9.]+) sn bekledi[^,]*, "
          "(-?[0-9.]+) sn sürdü \\(işlemci (-?[0-9.]+), kodlayıcı (-?[0-9.]+)[^)]*\\), bağlam [0-9]+, (\\S+),"
          "[^\\n]*?(?:, ([0-9]+) adım)?\\n"));
      for (auto it = pass.globalMatch(take); it.hasNext();) {
        const QRegularExpressionMatch p = it.next();
        m.soundAfter.push_back(p.captured(1).toDouble());
        m.passWait.push_back(p.captured(2).toDouble());
        m.passTime.push_back(p.captured(3).toDouble());
        m.passCpu.push_back(p.captured(4).toDouble());
        m.encoderTime.push_back(p.captured(5).toDouble());
        m.idlePasses += p.captured(6) == QStringLiteral("boşta") ? 1 : 0;
        if (p.hasCaptured(7)) m.passSteps.push_back(p.captured(7).toDouble());
      }
      static const QRegularExpression handed(QStringLiteral("\\[ölçüm\\] canlı sonuç teslimi (-?[0-9.]+)"));
      for (auto it = handed.globalMatch(take); it.hasNext();) m.delivery.push_back(it.next().captured(1).toDouble());
      static const QRegularExpression perf(QStringLiteral("\\[perf\\][^\\n]*"));
      for (auto it = perf.globalMatch(take); it.hasNext();) m.perf = it.next().captured(0);
      if (!waitFor("[kayıt] kaydedildi: ", 60)) {
        std::fprintf(stderr, "recording_bench: the take was not saved\n");
        failed = 1;
      }
    }
  }
  if (!failed) {
    static const QRegularExpression saved(QStringLiteral("\\[kayıt\\] kaydedildi: ([^\\n]+)"));
    const QString name = saved.match(QString::fromUtf8(said)).captured(1).trimmed();
    QString path;
    for (QDirIterator it(home.path(), {name}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) path = it.next();
    const auto figures = path.isEmpty() ? std::nullopt : probe(path);
    if (!figures) {
      std::fprintf(stderr, "recording_bench: the take %s could not be read by ffprobe\n", qPrintable(name));
      failed = 1;
    } else {
      m.frames = figures->first;
      m.duration = figures->second;
    }
    takeFolder = QFileInfo(path).absolutePath();
    // The take's source files: a source's encoder that fell behind drops frames there.
    for (QDirIterator it(takeFolder, {QStringLiteral("*.mov")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
      if (const auto source = probe(it.next())) m.sourceFrames.push_back(*source);
  }
  proc.terminate();
  if (!proc.waitForFinished(20000)) {
    proc.kill();
    proc.waitForFinished(5000);
  }
  // The tool right after the studio, in the same round; not beside captions, which it has no part for.
  if (!failed && !captions)
    m.toolPercent = toolRecording(home.path(), takeFolder, built, clip, talk, setup.settle, setup.seconds, &m.takeFiles);
  if (m.toolPercent > 0) {
    m.takeProgramX264 = x264On(takeFolder + QStringLiteral("/program.mp4"), true);
    for (QDirIterator it(takeFolder, {QStringLiteral("*.mov")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
      if ((m.takeSourceX264 = x264On(it.next(), false)) >= 0) break;
    m.toolProgramX264 = x264On(home.filePath(QStringLiteral("tool/program.mp4")), true);
    m.toolSourceX264 = x264On(home.filePath(QStringLiteral("tool/source.mov")), false);
  }
  if (!setup.keepLog.isEmpty()) {
    QFile::remove(setup.keepLog);
    QFile::copy(log, setup.keepLog);
  }
  if (failed) {
    out.seek(0);
    std::fprintf(stderr, "recording_bench: the studio's log ends with:\n%s\n", out.readAll().right(3000).constData());
    return failed;
  }
  return m;
}

QStringList listArgument(const char* text) { return QString::fromLocal8Bit(text).split(QLatin1Char(','), Qt::SkipEmptyParts); }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Setup setup;
  setup.studio = QCoreApplication::applicationDirPath() + QStringLiteral("/pellavo");
  setup.model = QStringLiteral("openai/whisper-base");
  int rounds = 1;
  QStringList captionRuns{QStringLiteral("on")};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc) setup.seconds = std::max(5.0, std::atof(argv[++i]));
    if (a == "--settle" && i + 1 < argc) setup.settle = std::max(2.0, std::atof(argv[++i]));
    if (a == "--rounds" && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
    if (a == "--captions" && i + 1 < argc) captionRuns = listArgument(argv[++i]);
    if (a == "--model" && i + 1 < argc) setup.model = QString::fromLocal8Bit(argv[++i]);
    if (a == "--model-folder" && i + 1 < argc) setup.modelFolder = QString::fromLocal8Bit(argv[++i]);
    if (a == "--studio" && i + 1 < argc) setup.studio = QString::fromLocal8Bit(argv[++i]);
    if (a == "--keep-log" && i + 1 < argc) setup.keepLog = QString::fromLocal8Bit(argv[++i]);
    if (a == "--caption-prefix" && i + 1 < argc) setup.captionPrefix = std::string(argv[++i]) != "off";
    if (a == "--cores" && i + 1 < argc)
      for (const QString& c : listArgument(argv[++i])) setup.cores.push_back(c.toInt());
  }
  if (setup.modelFolder.isEmpty()) {
    const QByteArray cache = qgetenv("PELLAVO_TEST_MODELS");
    setup.modelFolder = (cache.isEmpty() ? QDir::homePath() + QStringLiteral("/.cache/pellavo/test-models")
                                         : QString::fromLocal8Bit(cache)) +
                        QLatin1Char('/') + setup.model;
  }
  if (!QFile::exists(setup.studio)) {
    std::fprintf(stderr, "recording_bench: no studio at %s\n", qPrintable(setup.studio));
    return 2;
  }
  if (captionRuns.contains(QStringLiteral("on")) && !QFile::exists(setup.modelFolder + QStringLiteral("/config.json"))) {
    std::fprintf(stderr, "recording_bench: no model at %s (scripts/fetch-test-model.sh %s)\n",
                 qPrintable(setup.modelFolder), qPrintable(setup.model));
    return 2;
  }
  std::printf("recording_bench: %s, 1080p30 to MP4 for %.0f s after %.0f s settling, model %s, %d round(s), load "
              "average %.2f\n",
              qPrintable(setup.studio), setup.seconds, setup.settle, qPrintable(setup.model), rounds, loadAverage());
  std::fflush(stdout);
  int failed = 0;
  for (int round = 1; round <= rounds; ++round) {
    for (const QString& run : captionRuns) {
      const bool captions = run == QLatin1String("on");
      const auto result = measure(setup, captions);
      if (const int* code = std::get_if<int>(&result)) {
        failed = *code;
        continue;
      }
      const Measured& m = std::get<Measured>(result);
      std::printf("round %d · captions %-3s: %lld frames in %.2f s = %.2f fps (target 29.5)", round,
                  captions ? "on" : "off", static_cast<long long>(m.frames), m.duration, double(m.frames) / m.duration);
      if (captions)
        std::printf(" · caption latency p50 %.2f s, p90 %.2f s over %zu texts (target p50 2 s)", percentile(m.delays, 0.5),
                    percentile(m.delays, 0.9), m.delays.size());
      for (const auto& [frames, duration] : m.sourceFrames)
        std::printf(" · source file %lld frames in %.2f s = %.2f fps", static_cast<long long>(frames), duration,
                    double(frames) / duration);
      std::printf(" · studio CPU %.0f %% of one core · threads", m.cpuPercent);
      for (const auto& [name, share] : m.threads) std::printf(" %s %.1f %%", name.c_str(), share);
      if (m.toolPercent > 0)
        std::printf(" · the ffmpeg tool doing the same job (%s) %.1f %% · studio/tool %.2f", qPrintable(m.takeFiles),
                    m.toolPercent, m.cpuPercent / m.toolPercent);
      std::printf(" · load %.2f\n", m.loadAtEnd);
      if (m.takeProgramX264 >= 0 || m.toolProgramX264 >= 0)
        std::printf("  ffmpeg's x264 alone at the tool's settings, decoding taken off: on the take's pictures program "
                    "%.1f %%, source %.1f %% · on the tool's program %.1f %%, source %.1f %%\n",
                    m.takeProgramX264, m.takeSourceX264, m.toolProgramX264, m.toolSourceX264);
      if (!m.passTime.empty())
        std::printf("  caption delay, p50 of its parts: sound after the last word %.2f s · wait for the pass %.2f s · "
                    "the pass %.2f s (CPU %.2f s, the encoder %.2f s of the wall) · the feed that took it %.2f s · "
                    "%d of %zu passes at the idle policy · decoder token steps a pass p50 %.0f, p90 %.0f\n",
                    percentile(m.soundAfter, 0.5), percentile(m.passWait, 0.5), percentile(m.passTime, 0.5),
                    percentile(m.passCpu, 0.5), percentile(m.encoderTime, 0.5), percentile(m.delivery, 0.5), m.idlePasses,
                    m.passTime.size(), percentile(m.passSteps, 0.5), percentile(m.passSteps, 0.9));
      printWork(m.work);
      if (!m.perf.isEmpty()) std::printf("  last engine report: %s\n", qPrintable(m.perf));
      std::fflush(stdout);
    }
  }
  return failed;
}
