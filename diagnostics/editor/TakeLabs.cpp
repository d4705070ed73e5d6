/*
 * Two command-line tools for recorded takes: one checks that the quick scan of a take's frames
 * agrees with the fully decoded log, the other builds a long take by repeating a short one. For
 * the loop, the program video is measured first, which turns the wanted minutes into a number of
 * laps. Packets and log lines are then repeated with the same lap length, so picture and log stay
 * aligned, and the manifest is written last. Errors travel up as results to takeLoop, which prints
 * them and returns 1.
 */
#include "diagnostics/editor/TakeLabs.h"

#include "onair/moments/MomentRecords.h"
#include "kits/library/KitLibrary.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "diagnostics/replay/Capture.h"
#include "output/takes/TakeFormat.h"
#include "output/takes/TakeReader.h"
#include "platform/MediaClock.h"
#include "platform/media/Demuxer.h"
#include "platform/media/Muxer.h"
#include "support/JsonFile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace pellavo::TakeLabs {

using ReplayLab::print;

namespace {

// Inside this namespace the short name hides pellavo::Failure, which is why the shared type is
// written out in full below. A reason of x is printed as Failure(why: "x").
struct Failure {
  QString why;
  QString text() const { return QStringLiteral("Failure(why: \"%1\")").arg(why); }
};

// A C-locale decimal number with nothing before it; none otherwise.
std::optional<double> decimal(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  // strtod would skip leading blanks by itself, so they are refused here. The cast is needed
  // because isspace is undefined for negative values, which bytes beyond ASCII can be.
  if (bytes.isEmpty() || std::isspace(static_cast<unsigned char>(bytes[0]))) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(bytes.constData(), &end);
  // An unmoved end pointer means that no number was read. Text after the number is accepted, so
  // "90x" gives 90.
  if (end == bytes.constData()) return std::nullopt;
  return value;
}

// The mode's own failure as the run's error.
pellavo::Failure own(const QString& why) {
  pellavo::Failure failure;
  failure.message = Failure{why}.text();
  return failure;
}

QString describe(const pellavo::Failure& failure) {
  return failure.detail.isEmpty() ? failure.message : failure.message + QStringLiteral(" (") + failure.detail + ')';
}

// The program's packets lap after lap, each lap shifted by its start; the
// first video picture of the source starts the new file at 0.
Result<double> copyProgram(const QString& from, const QString& to, int laps) {
  auto demuxer = Demuxer::open(from);
  if (!demuxer) return demuxer.failure();
  const int video = (*demuxer)->bestStream(MediaKind::video);
  if (video < 0) return own(QStringLiteral("görüntü izi yok"));
  const int audio = (*demuxer)->bestStream(MediaKind::audio);
  // All packets of both tracks are held in memory so that each lap can replay them without reading
  // the source again; memory use grows with the length of the source, not with the laps.
  std::vector<DemuxedPacket> packets;
  // Starting from the opposite extremes lets the first video packet set both values. Without one,
  // the first stays above the end, which is tested after the loop.
  int64_t firstVideo = std::numeric_limits<int64_t>::max(), endVideo = std::numeric_limits<int64_t>::min();
  for (;;) {
    auto packet = (*demuxer)->read();
    if (!packet) return packet.failure();
    // A read that succeeds but brings no packet marks the end of the source.
    if (!*packet) break;
    if ((*packet)->stream != video && (*packet)->stream != audio) continue;
    if ((*packet)->stream == video) {
      // Packets arrive in decoding order, which can differ from display order, so the smallest and
      // largest times are searched over all of them.
      firstVideo = std::min(firstVideo, (*packet)->packet.pts);
      endVideo = std::max(endVideo, (*packet)->packet.pts + std::max<int64_t>((*packet)->packet.duration, 0));
    }
    packets.push_back(std::move(**packet));
  }
  const StreamInfo& vs = (*demuxer)->streams()[size_t(video)];
  if (firstVideo > endVideo) return own(QStringLiteral("görüntü izi yok"));
  const double seconds = double(endVideo - firstVideo) * vs.timeBase.toDouble();
  // Written as a negation so that a NaN is refused along with zero and negative lengths.
  if (!(seconds > 0)) return own(QStringLiteral("görüntü izi yok"));
  const double start = double(firstVideo) * vs.timeBase.toDouble();

  Muxer::Options options;
  options.replace = true;
  auto muxer = Muxer::create(to, options);
  if (!muxer) return own(QStringLiteral("dışa aktarma kurulamadı"));
  MuxerVideoTrack vt;
  vt.codec = vs.codec;
  vt.width = vs.width;
  vt.height = vs.height;
  // The track takes a whole number of frames per second: 30000/1001 becomes 30, and an unknown
  // rate becomes 0.
  vt.fps = vs.frameRate.num > 0 && vs.frameRate.den > 0 ? int(std::lround(vs.frameRate.toDouble())) : 0;
  vt.extradata = vs.extradata;
  vt.timeBase = vs.timeBase;
  vt.colors = vs.colors;
  const int outVideo = (*muxer)->addVideoTrack(vt);
  int outAudio = -1;
  if (audio >= 0) {
    const StreamInfo& as = (*demuxer)->streams()[size_t(audio)];
    MuxerAudioTrack at;
    at.codec = as.codec;
    at.sampleRate = as.sampleRate;
    at.channels = as.channels;
    at.extradata = as.extradata;
    at.timeBase = as.timeBase;
    outAudio = (*muxer)->addAudioTrack(at);
  }
  if (outVideo < 0 || !(*muxer)->start()) {
    (*muxer)->abandon();
    return own(QStringLiteral("dışa aktarma kurulamadı"));
  }
  for (int lap = 0; lap < laps; ++lap)
    for (const DemuxedPacket& p : packets) {
      // A copy for this lap; the stored packet keeps its source times for the next one.
      EncodedPacket packet = p.packet;
      const double base = packet.timeBase.toDouble();
      // Sound from before the first picture or past the last one would
      // overlap the lap beside it.
      const double at = double(packet.pts) * base - start;
      if (at < 0 || at >= seconds) continue;
      // The shift is in ticks of the packet's own time base. With a start of 0.5 s, a length of 10
      // s and ticks of 1/1000 s, lap 2 gives 19500, so the packet at 500 lands at 20000. It is
      // worked out anew from the lap number, so rounding does not add up over the laps.
      const int64_t shift = std::llround((lap * seconds - start) / base);
      packet.pts += shift;
      packet.dts += shift;
      if (packet.dts < 0) continue;
      if (auto written = (*muxer)->write(p.stream == video ? outVideo : outAudio, packet); !written) {
        (*muxer)->abandon();
        return own(QStringLiteral("program yazılamadı: ") + describe(written.failure()));
      }
    }
  if (auto done = (*muxer)->finish(); !done)
    return own(QStringLiteral("program yazılamadı: ") + describe(done.failure()));
  // The length of one lap, not of the file just written.
  return seconds;
}

// The source's video length without reading every packet twice: the first
// pass of the copy measures it, so the lap count is known before writing.
Result<double> programSeconds(const QString& path) {
  // Measures in the same way as copyProgram, so the lap length used for the log equals the one
  // used for the packets. A change to one has to be made in the other too.
  auto demuxer = Demuxer::open(path);
  if (!demuxer) return demuxer.failure();
  const int video = (*demuxer)->bestStream(MediaKind::video);
  if (video < 0) return own(QStringLiteral("görüntü izi yok"));
  const StreamInfo& vs = (*demuxer)->streams()[size_t(video)];
  int64_t first = std::numeric_limits<int64_t>::max(), end = std::numeric_limits<int64_t>::min();
  for (;;) {
    auto packet = (*demuxer)->read();
    if (!packet) return packet.failure();
    if (!*packet) break;
    if ((*packet)->stream != video) continue;
    first = std::min(first, (*packet)->packet.pts);
    end = std::max(end, (*packet)->packet.pts + std::max<int64_t>((*packet)->packet.duration, 0));
  }
  // Covers both a track without packets, where the extremes are still in place, and one of no
  // length.
  if (first >= end) return own(QStringLiteral("görüntü izi yok"));
  return double(end - first) * vs.timeBase.toDouble();
}

}  // namespace

int lapsFor(double minutes, double seconds) {
  if (!(seconds > 0)) return 1;
  // Rounded up, so the loop is at least as long as asked: 60 minutes of a 95-second source are
  // 37.9 laps, hence 38.
  const double laps = std::ceil(minutes * 60 / seconds);
  // Zero, negative or NaN minutes end up here and give a single lap.
  if (!(laps >= 1)) return 1;
  // The cap keeps the conversion to int defined, even for an infinite value.
  return int(std::min(laps, 1e6));
}

std::optional<int> scanCheckFlags(const CommandLine& line) {
  // Tested first, so it wins when both modes are given.
  if (const auto take = line.value(QStringLiteral("--scancheck"))) {
    // Without buffering, each line shows at once, even when the output goes to a pipe or a file.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    return scanCheck(*take);
  }
  const QStringList& args = line.arguments();
  const qsizetype at = args.indexOf(QStringLiteral("--takeloop"));
  if (at < 0 || at + 3 >= args.size()) return std::nullopt;
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  // Minutes that are not a number become 60.
  return takeLoop(args[at + 1], args[at + 2], decimal(args[at + 3]).value_or(60));
}

int scanCheck(const QString& take) {
  const double t0 = MediaClock::now();
  auto reader = TakeReader::open(take, true);
  if (!reader) {
    print(QStringLiteral("açılamadı"));
    return 1;
  }
  const double t1 = MediaClock::now();
  // Waits for the full decoding, whose lines are the yardstick for the frame times and states
  // fetched below; the two time spans are reported separately.
  const std::vector<TakeFormat::Line>& lines = (*reader)->waitForFrames();
  const double t2 = MediaClock::now();
  const auto& times = (*reader)->frameTimes();
  const auto& states = (*reader)->frameStates();
  // Only the positions both lists have: a difference in length fails the check by itself.
  int mismatched = 0;
  const size_t common = std::min({lines.size(), times.size(), states.size()});
  // The times are compared exactly, with no tolerance. A line that lacks its time or its state
  // index counts as a mismatch.
  for (size_t i = 0; i < common; ++i)
    if (!lines[i].t || *lines[i].t != times[i] || !lines[i].s || *lines[i].s != states[i]) ++mismatched;
  print(QString::asprintf("tarama: %d kare, %.0f ms · tam çözüm +%.0f ms · uyuşmayan %d · durum %d, an %d", int(lines.size()),
                          (t1 - t0) * 1000, (t2 - t1) * 1000, mismatched, int((*reader)->states().size()),
                          int((*reader)->moments().size())));
  // The manifest counts the program file's pictures; a finished take whose
  // log holds fewer lost part of its log (the log holds every frame the
  // file does, and those a busy machine's encoder skipped besides).
  const auto& manifest = (*reader)->manifest();
  // A take that was not finished is excused from the count.
  const bool counted = !manifest.finished || int64_t(lines.size()) >= manifest.frames;
  return mismatched == 0 && lines.size() == times.size() && lines.size() == states.size() && counted ? 0 : 1;
}

int takeLoop(const QString& sourcePath, const QString& outputPath, double minutes) {
  // Prints the reason and yields the exit code, so each error can be returned in one step.
  const auto fail = [](const QString& text) {
    print(QStringLiteral("olmadı: ") + text);
    return 1;
  };
  const QDir source(sourcePath), output(outputPath);
  auto json = readJsonFile(source.filePath(QStringLiteral("take.json")));
  if (!json) return fail(describe(json.failure()));
  auto manifest = TakeFormat::Manifest::fromJson(*json);
  if (!manifest) return fail(describe(manifest.failure()));
  if (!manifest->program) return fail(Failure{QStringLiteral("program dosyası yok")}.text());
  const TakeFormat::Manifest::Program program = *manifest->program;
  const QString programFile = source.filePath(program.file);
  // The file name comes from the manifest and must stay inside the take's folder, so absolute
  // paths and names holding two dots in a row are refused before anything is opened.
  if (program.file.contains(QStringLiteral("..")) || QDir::isAbsolutePath(program.file))
    return fail(Failure{QStringLiteral("program dosyası yok")}.text());
  auto measured = programSeconds(programFile);
  if (!measured) return fail(measured.failure().message);
  const double D = *measured;
  const int laps = lapsFor(minutes, D);
  print(QString::asprintf("kaynak: %.2f sn, %d tur → %.1f dk", D, laps, laps * D / 60));

  // The output folder is emptied first: it must not be, or hold, the source take.
  const QString from = QDir(sourcePath).canonicalPath(), to = QDir(outputPath).canonicalPath();
  if (!to.isEmpty() && (from == to || from.startsWith(to + QLatin1Char('/'))))
    return fail(QStringLiteral("çıktı klasörü kaynağın kendisi ya da onu içeriyor: ") + outputPath);
  if (output.exists()) (void)QDir(outputPath).removeRecursively();
  // Both folders stay empty; the manifest's lists of sources and audio are cleared to match.
  if (!QDir().mkpath(output.filePath(QStringLiteral("sources"))) || !QDir().mkpath(output.filePath(QStringLiteral("audio"))))
    return fail(QStringLiteral("klasör oluşturulamadı: ") + outputPath);

  const double started = MediaClock::now();
  auto copied = copyProgram(programFile, output.filePath(QStringLiteral("program.mp4")), laps);
  if (!copied) return fail(copied.failure().message);
  print(QString::asprintf("program.mp4 yazıldı: %.1f sn", MediaClock::now() - started));

  QFile logFile(source.filePath(QStringLiteral("log.jsonl")));
  if (!logFile.open(QIODevice::ReadOnly)) return fail(logFile.errorString());
  std::vector<TakeFormat::Line> lines;
  for (const QByteArray& piece : logFile.readAll().split('\n')) {
    if (piece.isEmpty()) continue;
    const QJsonDocument doc = QJsonDocument::fromJson(piece);
    if (auto line = TakeFormat::Line::fromJson(doc.object()); doc.isObject() && line) lines.push_back(std::move(*line));
  }
  int64_t stateLines = 0;
  for (const auto& l : lines) stateLines += l.k == QStringLiteral("state") ? 1 : 0;

  std::vector<Moment> pool;
  double spacing = 0;
  // Infinity means that no frame ever reaches the threshold, so no moments are added unless the
  // variable below holds a positive number of seconds.
  double threshold = std::numeric_limits<double>::infinity();
  if (const char* gap = std::getenv("PELLAVO_LOOP_MOMENTS"))
    if (const auto g = decimal(QString::fromUtf8(gap)); g && *g > 0) {
      spacing = *g;
      // Only moments with a clip and a title are taken. The pool may stay empty, which the frame
      // branch tests before it takes a remainder by the pool's size.
      for (const Moment& m : MomentLibrary(KitLibrary::rootURL()).allMoments())
        if (m.clip && !m.title.isEmpty()) pool.push_back(m);
      threshold = manifest->clockStart + spacing;
    }

  QByteArray text;
  int written = 0, fired = 0;
  const auto put = [&](const TakeFormat::Line& line) {
    text += QJsonDocument(line.toJson()).toJson(QJsonDocument::Compact);
    text += '\n';
  };
  for (int lap = 0; lap < laps; ++lap) {
    const double shift = lap * D;
    // State lines are numbered through the log and frames refer to them by number. With 40 states
    // per lap, a frame of lap 2 that pointed to state 5 has to point to 85.
    const int64_t stateShift = lap * stateLines;
    for (TakeFormat::Line line : lines) {
      // This line is kept from the first lap only, so the looped log does not repeat it.
      if (line.k == QStringLiteral("moments") && lap > 0) continue;
      if (line.t) *line.t += shift;
      if (line.k == QStringLiteral("state")) {
        if (line.i) *line.i += stateShift;
        // The start time inside the state moves along with the line, so the distance between the
        // two stays as recorded.
        if (line.state) line.state->takeStarted += shift;
      } else if (line.k == QStringLiteral("frame")) {
        if (line.s) *line.s += stateShift;
        // At most one moment is added per frame line, and it is written before that frame. With a
        // spacing of 30, a frame at 30.02 after the start fires the first one and the next is
        // still due at 60, so the delays do not add up. The pool is used in turn and starts over
        // at its end.
        if (line.t && !pool.empty() && *line.t >= threshold) {
          MomentEngine::Event event;
          event.kind = QStringLiteral("fire");
          event.id = pool[size_t(fired) % pool.size()].id;
          event.time = *line.t;
          TakeFormat::Line moment;
          moment.k = QStringLiteral("moment");
          moment.t = *line.t;
          moment.moment = event.toJson();
          put(moment);
          ++fired;
          threshold += spacing;
        }
      } else if (line.k == QStringLiteral("moment") && line.moment) {
        // A recorded moment carries its time a second time inside the event, which has to move by
        // the same amount as the line.
        if (auto event = MomentEngine::Event::fromJson(*line.moment)) {
          event->time += shift;
          line.moment = event->toJson();
        }
      }
      put(line);
      // Counts the repeated source lines; added moments are counted apart.
      ++written;
    }
  }
  QFile log(output.filePath(QStringLiteral("log.jsonl")));
  // A short write counts as a failure too, since part of the log would be missing.
  if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate) || log.write(text) != text.size())
    return fail(log.errorString());
  log.close();

  TakeFormat::Manifest changed = *manifest;
  changed.title += QStringLiteral(" × %1").arg(laps);
  changed.frames *= laps;
  // The first lap is already in the old end, so only the others are added: an end of 110 with
  // three laps of 10 seconds becomes 130.
  changed.clockEnd = changed.clockEnd.value_or(changed.clockStart) + (laps - 1) * D;
  // The new file starts with its first picture at 0, so the old offset of that picture moves into
  // the clock start: 50.0 with a first picture at 0.4 becomes 50.4 with 0.
  changed.program = TakeFormat::Manifest::Program{QStringLiteral("program.mp4"), program.encoderClockStart + program.firstPTS.value_or(0), 0.0};
  changed.sources.clear();
  changed.audio.clear();
  // Written last into the emptied folder, so a run that failed earlier leaves no manifest behind.
  if (auto saved = writeJsonFile(output.filePath(QStringLiteral("take.json")), changed.toJson()); !saved)
    return fail(describe(saved.failure()));
  print(QStringLiteral("karar listesi: %1 satır, %2 an eklendi · %3").arg(written).arg(fired).arg(outputPath));
  return 0;
}

}  // namespace pellavo::TakeLabs
