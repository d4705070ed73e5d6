/*
 * Draws recorded frames again and measures them against the digests and thumbnails taken live. One
 * path reads a take from its folder and pairs its frames with the live ones by exact time; the
 * other feeds the records held in memory, events included, through a fresh moment engine and
 * program pass. Both report identical frames, mean and lowest PSNR and frames under 40 dB, and
 * leave a table and comparison pictures in the folder. MovieWriter serves the redrawn film of the
 * first path and the HEVC round trip of camera pictures.
 */
#include "diagnostics/replay/ReplayCompare.h"

#include "onair/moments/engine/MomentEngine.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "diagnostics/measures/FrameMeasures.h"
#include "diagnostics/replay/LabCamera.h"
#include "output/takes/TakeReader.h"
#include "platform/MediaClock.h"
#include "platform/media/Decoder.h"
#include "platform/media/Demuxer.h"
#include "platform/media/Encoder.h"
#include "platform/media/Muxer.h"
#include "platform/picture/BandWorkers.h"
#include "engine/compositor/ProgramPass.h"
#include "engine/compositor/SceneRendererSource.h"
#include "engine/recording/TakeRender.h"
#include "engine/renderer/SceneRenderer.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>
#include <limits>

namespace pellavo::ReplayLab {

namespace {

// The starting value of the lowest PSNR. Identical thumbnails score infinity too, which is not
// below it, so the index of the worst frame stays -1 when no thumbnail differs.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Infinity, the score of identical thumbnails, is written as 99 so that the columns stay numeric.
double shown(double p) { return std::isfinite(p) ? p : 99.0; }

// QSaveFile puts the new table in place at commit, so an attempt that fails before that leaves an
// earlier table untouched.
void writeTable(const QString& path, const QStringList& lines) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(lines.join(QLatin1Char('\n')).toUtf8());
  (void)file.commit();
}

// An H.264 or HEVC file written picture by picture.
class MovieWriter {
 public:
  // The encoder is opened before the track is described, because the track carries the encoder's
  // extradata. When a step fails the muxer is abandoned and the caller gets null.
  static std::unique_ptr<MovieWriter> create(const QString& path, const QString& format, const QString& codec, int width,
                                             int height, int fps, int kbps) {
    QFile::remove(path);
    Muxer::Options options;
    options.format = format;
    options.replace = true;
    auto muxer = Muxer::create(path, options);
    if (!muxer) return nullptr;
    VideoEncoderConfig config;
    config.codec = codec;
    config.width = width;
    config.height = height;
    config.fps = fps;
    config.kbps = kbps;
    config.maxKbps = 0;
    config.bufferKbits = 0;
    // Two seconds between key pictures, counted in frames: 50 at 25 fps.
    config.keyframeInterval = fps * 2;
    config.tune.clear();
    // The camera's round trip is about the coding loss, not the coder's effort.
    if (codec == QStringLiteral("libx265")) config.preset = QStringLiteral("ultrafast");
    config.profile = codec == QStringLiteral("libx265") ? QStringLiteral("main") : QStringLiteral("high");
    // Puts the stream headers into the extradata, where MP4 and MOV files keep them, rather than
    // in front of key pictures.
    config.globalHeader = true;
    auto encoder = VideoEncoder::create(config);
    if (!encoder) {
      (*muxer)->abandon();
      QFile::remove(path);
      return nullptr;
    }
    MuxerVideoTrack track;
    track.codec = codec == QStringLiteral("libx265") ? QStringLiteral("hevc") : QStringLiteral("h264");
    track.width = width;
    track.height = height;
    track.fps = fps;
    track.extradata = (*encoder)->extradata();
    track.colors = config.colors;
    // The constructor is private, which std::make_unique could not reach.
    auto writer = std::unique_ptr<MovieWriter>(new MovieWriter);
    writer->track_ = (*muxer)->addVideoTrack(track);
    if (writer->track_ < 0 || !(*muxer)->start()) {
      (*muxer)->abandon();
      return nullptr;
    }
    writer->muxer_ = std::move(*muxer);
    writer->encoder_ = std::move(*encoder);
    return writer;
  }

  // Times only go forward: a repeated or earlier time takes the next tick.
  bool append(const PixelBufferRef& picture, double seconds) {
    // Ticks of 1/90000 s: 0.04 s becomes 3600, and a second picture at the same time gets 3601.
    // With last_ starting at -1, a first time of 0 is kept as it is.
    int64_t pts = std::llround(seconds * 90000);
    if (pts <= last_) pts = last_ + 1;
    last_ = pts;
    // A failure here is remembered in ok_, which no later append sets back, so finish abandons the
    // file.
    if (!encoder_->encode(picture, pts, false, packets_)) return ok_ = false;
    return write();
  }

  // The error, or none when the file is whole.
  std::optional<QString> finish() {
    // The encoder may still hold pictures back; they have to be written before the muxer closes
    // the file.
    if (ok_ && encoder_->flush(packets_)) ok_ = write();
    else ok_ = false;
    if (ok_) {
      if (auto done = muxer_->finish(); !done) return done.failure().message;
    } else {
      muxer_->abandon();
    }
    // A failure of the encoder has no message, so an empty string still means an error; none alone
    // means success.
    if (!ok_) return problem_.value_or(QString());
    return std::nullopt;
  }

 private:
  MovieWriter() = default;
  bool write() {
    // Stops at the first packet the muxer refuses. The list is emptied on both ways out, so a
    // packet is not written twice.
    for (const EncodedPacket& p : packets_)
      if (auto written = muxer_->write(track_, p); !written) {
        problem_ = written.failure().message;
        packets_.clear();
        return ok_ = false;
      }
    packets_.clear();
    return true;
  }
  std::unique_ptr<Muxer> muxer_;
  std::unique_ptr<VideoEncoder> encoder_;
  std::vector<EncodedPacket> packets_;
  int track_ = -1;
  int64_t last_ = -1;
  bool ok_ = true;
  // Filled by a failed packet write; encoder failures leave it empty.
  std::optional<QString> problem_;
};

}  // namespace

double fileMegabytes(const QString& name, const QString& folder) {
  // A missing file counts as 0.0, so the report line is printed all the same. One megabyte is
  // 1,048,576 bytes here.
  const QFileInfo info(QDir(folder).filePath(name));
  return info.exists() ? double(info.size()) / 1048576.0 : 0.0;
}

// Rendered frames go into the film whether or not they have a live partner; the scores count just
// those that have one. The live list must stay unchanged during the call, since byTime points into
// it.
void replayFromDisk(const RendererServices& scenes, const QString& takeFolder, const std::vector<FrameRec>& live,
                    const QString& folder, double t0) {
  auto opened = TakeReader::open(takeFolder, true);
  if (!opened) {
    print(QStringLiteral("kayıt okunamadı"));
    return;
  }
  const TakeReader& reader = **opened;
  const auto& manifest = reader.manifest();
  const std::vector<TakeFormat::Line>& rows = reader.waitForFrames();
  // A take without a known first time shows -1 in the report.
  const double firstPTS = manifest.program && manifest.program->firstPTS ? *manifest.program->firstPTS : -1.0;
  print(QString::asprintf("diskte: program.mp4 %.1f MB (ilk kare %.3f sn) · karar listesi %.2f MB · %d kare satırı, %d durum, %d tetikleme",
                          fileMegabytes(QStringLiteral("program.mp4"), takeFolder), firstPTS,
                          fileMegabytes(QStringLiteral("log.jsonl"), takeFolder), int(rows.size()),
                          int(reader.states().size()), int(reader.moments().size())));
  for (const auto& source : manifest.sources)
    for (const auto& segment : source.segments) {
      QStringList colours;
      for (const auto& [key, value] : segment.colors) colours << value;
      // Sorted by value, so the printed order does not hang on the container's.
      colours.sort();
      print(QString::asprintf("  kaynak %s (%s): %s %d×%d %s, %d kare, %d atlandı, %.1f MB, renk %s",
                              qPrintable(source.name), qPrintable(source.kind), qPrintable(segment.file),
                              int(segment.width), int(segment.height), qPrintable(segment.codec), int(segment.frames),
                              int(segment.dropped),
                              fileMegabytes(segment.file, takeFolder),
                              colours.isEmpty() ? "etiketsiz" : qPrintable(colours.join(QLatin1Char('/')))));
    }

  // The key is the exact double, so a frame matches when the take gives back the very same time,
  // with no tolerance. Of two live frames with equal times the later one stays.
  std::map<double, const FrameRec*> byTime;
  for (const FrameRec& f : live) byTime[f.time] = &f;
  double lowest = kInf;
  int lowestIndex = -1, matched = 0, identical = 0;
  std::vector<double> values;
  std::map<size_t, QByteArray> replayed;
  QStringList table{QStringLiteral("kare\tsn\tpsnr\tkamera_pts")};

  // A missing or zero output size in the manifest falls back to 1920×1080.
  const int width = manifest.output[0] > 0 ? int(manifest.output[0]) : 1920;
  const int height = manifest.output[1] > 0 ? int(manifest.output[1]) : 1080;
  auto writer = MovieWriter::create(QDir(folder).filePath(QStringLiteral("yeniden-cizim.mp4")), QStringLiteral("mp4"),
                                    QStringLiteral("libx264"), 1920, 1080, int(manifest.fps > 0 ? manifest.fps : 30), 16000);
  // Taken off the frame times so that the film begins at zero.
  const double base = !rows.empty() && rows.front().t ? *rows.front().t : 0.0;
  const double started = MediaClock::now();
  renderTakeFrames(scenes, reader, QSize(width, height), [&](size_t k, const PixelBufferRef& picture, double t) {
    Fingerprint print = fingerprint(*picture);
    if (const auto found = byTime.find(t); found != byTime.end()) {
      const FrameRec& f = *found->second;
      ++matched;
      // The digest covers the full picture, PSNR just the thumbnail, so a frame can fail here and
      // still score infinity below.
      identical += f.sha == print.sha ? 1 : 0;
      const double p = psnr(f.small, print.small);
      values.push_back(p);
      // The strict comparison keeps the first of several equally bad frames.
      if (p < lowest) {
        lowest = p;
        lowestIndex = int(k);
      }
      // The dash stays when the row names no sources or none of them is the lab camera.
      QString camera = QStringLiteral("-");
      if (rows[k].src)
        if (const auto cam = rows[k].src->find(kLabCamera); cam != rows[k].src->end())
          camera = QString::number(cam->second[1]);
      table << QString::asprintf("%d\t%.3f\t%.2f\t", int(k), t - t0, shown(p)) + camera;
      // Moved out last, after psnr has read the thumbnail; it is kept for the labelled pictures
      // further down.
      replayed[k] = std::move(print.small);
    }
    if (writer) writer->append(picture, t - base);
  });
  const double took = MediaClock::now() - started;
  if (writer) (void)writer->finish();
  writeTable(QDir(folder).filePath(QStringLiteral("karsilastirma-disk.tsv")), table);

  // Infinite scores are left out of the mean, or one identical frame would make it infinite: for
  // infinity, 50 and 38 dB the mean is 44 and one frame counts as below 40.
  double sum = 0;
  int finite = 0, below = 0;
  for (double p : values) {
    if (std::isfinite(p)) {
      sum += p;
      ++finite;
    }
    below += p < 40 ? 1 : 0;
  }
  print(QString::asprintf("diskten yeniden çizim: %d kare, canlıyla eşleşen %d · bayt bayt aynı %d · PSNR ort %.1f dB, en düşük %.1f dB (kare %d) · 40 dB altı %d kare · %.1f sn sürdü",
                          int(rows.size()), matched, identical, finite ? sum / finite : 99.0, shown(lowest), lowestIndex,
                          below, took));
  // Names of the pictures to write, with their moments in seconds after t0.
  static const std::pair<const char*, double> labelled[] = {{"disk-1-gecis1", 4.45},
                                                           {"disk-2-konfeti", 10.2},
                                                           {"disk-3-gecis2", 12.5},
                                                           {"disk-4-dondur", 15.2},
                                                           {"disk-5-yagmur", 17.6}};
  for (const auto& [label, at] : labelled) {
    // Takes the first row at or after the moment: with rows at 4.433 and 4.467 s, 4.45 picks the
    // second. If that row lacks a live or a redrawn thumbnail the picture is left out; later rows
    // are not tried.
    for (size_t k = 0; k < rows.size(); ++k) {
      if (rows[k].t.value_or(0) - t0 < at) continue;
      const auto found = rows[k].t ? byTime.find(*rows[k].t) : byTime.end();
      const auto drawn = replayed.find(k);
      if (found != byTime.end() && drawn != replayed.end())
        writeComparisonPNG(found->second->small, drawn->second,
                           QDir(folder).filePath(QString::fromLatin1(label) + QStringLiteral(".png")));
      break;
    }
  }
  print(QStringLiteral("klasör: ") + folder);
}

// Replays the frames in their live order, because the engine carries its state from one frame to
// the next. The result maps positions in `live` to redrawn thumbnails; frames that could not be
// drawn have no entry, and without a buffer pool the map is empty.
std::map<size_t, QByteArray> replayCompare(const RendererServices& scenes, const std::vector<FrameRec>& live,
                                           const std::vector<StateRec>& states,
                                           const std::vector<MomentEngine::Event>& events,
                                           const MomentEngine::Config& liveConfig, const QString& label,
                                           const QString& folder, const TransitionLibrary& transitions,
                                           const MomentLibrary& moments, const FrameSource& frameSource) {
  std::map<size_t, QByteArray> replayed;
  MomentEngine::Engine engine(true, [&moments](const QString& id) { return moments.moment(id); });
  engine.setConfig(liveConfig);
  // The link between the loop and the renderer: the loop sets the frame's camera number, and the
  // callback below reads it while drawing.
  std::optional<int> currentCam;
  auto renderer = std::make_unique<SceneRenderer>(scenes);
  renderer->sourceFrames = [&](const QString& id) -> PixelBufferRef {
    // Other sources, and frames recorded without a camera picture, get no picture.
    if (id != kLabCamera || !currentCam) return nullptr;
    return frameSource(*currentCam);
  };
  SceneRendererSource source(std::move(renderer));
  auto pictures = makeContext();
  ProgramPass::Services neighbours;
  // The pass reaches the replay engine through this callback. It holds a reference, so the engine
  // is declared earlier and outlives the pass.
  neighbours.moments = [&engine](const Picture& picture, const std::optional<QString>& scene, double time, int width,
                                 int height) { return engine.process(picture, false, std::nullopt, scene, width, height, time); };
  ProgramPass pass(source, pictures, neighbours);
  pass.liveOverlays = false;
  pass.liveTracking = false;
  auto pool = PixelBufferPool::create(1920, 1080, PixelFormat::bgra);
  if (!pool) return replayed;
  BandWorkers& workers = BandWorkers::forThreads(0);

  // This label alone lists differing frames one by one, twelve at most; with other labels they
  // still count in the totals and the table.
  int reports = label == QStringLiteral("ham") ? 12 : 0;
  size_t applied = 0;
  int same = 0, below = 0;
  double lowest = kInf, sum = 0;
  int lowestIndex = -1, finite = 0;
  const double first = live.empty() ? 0 : live.front().time;
  QStringList table{QStringLiteral("kare\tsn\tözet\tpsnr")};
  const double started = MediaClock::now();
  for (size_t i = 0; i < live.size(); ++i) {
    const FrameRec& f = live[i];
    // Applies what happened up to and including this frame's time before drawing it: with frames
    // at 1.00 and 1.04 s, an event at 1.02 comes before the second. The index moves just forward,
    // so an event is applied once, and the events must be in time order, since a later one in
    // front would hold back those behind it.
    for (; applied < events.size() && events[applied].time <= f.time; ++applied) {
      const MomentEngine::Event& e = events[applied];
      // The four numbers are x, y, width and height. The face is set anew before the engine call,
      // to none when the event has no usable one, so that a face from an earlier event is not used
      // again.
      engine.replayFace = e.face && e.face->size() == 4
                              ? std::optional<MomentEngine::Face>(MomentEngine::Face{
                                    QPointF((*e.face)[0], (*e.face)[1]), QSizeF((*e.face)[2], (*e.face)[3])})
                              : std::nullopt;
      engine.replayStamp = e.stamp;
      if (e.kind == QStringLiteral("fire"))
        engine.trigger(e.id, e.repeating, e.time, e.cooldown);
      else
        engine.setHeld(e.id, e.on, e.source, e.seconds, e.time);
    }
    // Checked after the events, so the engine keeps up even when the frame's state index is out of
    // range and nothing is drawn.
    if (f.state < 0 || f.state >= int(states.size())) continue;
    // Has to be set before the draw, in which the renderer asks for the camera picture.
    currentCam = f.cam;
    CompositorRenderer::Setup setup;
    setup.wantsPlan = true;
    setup.lowPower = f.lowPower;
    setup.audio = f.audio;
    // Given before the draw, since the engine's process runs within it.
    engine.setAudioLevel(f.audio.level, f.time);
    const PixelBufferRef picture =
        drawProgramFrame(pass, source, *pictures, *pool, workers, states[size_t(f.state)].compositorState(transitions),
                         setup, f.time, 1920, 1080);
    if (!picture) continue;
    Fingerprint print = fingerprint(*picture);
    const double p = psnr(f.small, print.small);
    const bool alike = f.sha == print.sha;
    if (alike) {
      ++same;
    } else if (reports > 0) {
      --reports;
      // Named in full because the local fingerprint `print` hides the function.
      ReplayLab::print(QString::asprintf("  fark kare %d (%.3f sn, PSNR %.2f)", int(i), f.time - first, p));
      // The live status of the frames before and after is printed beside the replayed one, which
      // shows whether a moment runs a frame early or late.
      ReplayLab::print(QStringLiteral("    canlı önce: ") + (i > 0 ? live[i - 1].moments : QString()));
      ReplayLab::print(QStringLiteral("    canlı:      ") + f.moments);
      ReplayLab::print(QStringLiteral("    canlı sonra: ") + (i + 1 < live.size() ? live[i + 1].moments : QString()));
      ReplayLab::print(QStringLiteral("    yeniden:    ") + engine.statusLine());
      writeComparisonPNG(f.small, print.small,
                         QDir(folder).filePath(QStringLiteral("fark-%1-%2.png").arg(label).arg(i)));
    }
    if (std::isfinite(p)) {
      sum += p;
      ++finite;
    }
    below += p < 40 ? 1 : 0;
    if (p < lowest) {
      lowest = p;
      lowestIndex = int(i);
    }
    // A row can read 99.00 and still be marked as different, when the change does not reach the
    // thumbnail.
    table << QString::asprintf("%d\t%.3f\t", int(i), f.time - first) + (alike ? QStringLiteral("aynı") : QStringLiteral("farklı")) +
                 QString::asprintf("\t%.2f", shown(p));
    replayed[i] = std::move(print.small);
  }
  // The lower bound keeps the speed factor below from dividing by zero.
  const double took = std::max(1e-6, MediaClock::now() - started);
  const QString mean = finite ? QString::asprintf("%.1f dB", sum / finite) : QStringLiteral("∞");
  const QString low = std::isfinite(lowest) ? QString::asprintf("%.1f dB", lowest) : QStringLiteral("∞");
  // From the first live frame to the last: 20 s of frames redrawn in 10 s gives a factor of 2.0.
  const double span = live.empty() ? 0 : live.back().time - first;
  // Each arg fills the lowest markers left, so the calls must follow the order of the numbers;
  // those with two arguments fill two markers at once.
  print(QStringLiteral("yeniden çizim (%1): %2/%3 kare bayt bayt aynı · PSNR ort %4 en düşük %5 (kare %6, %7 sn) · 40 dB altı %8 kare · %9 sn sürdü (%10× gerçek zaman)")
            .arg(label)
            .arg(same)
            .arg(live.size())
            .arg(mean, low)
            .arg(lowestIndex)
            .arg(QString::asprintf("%.2f", lowestIndex >= 0 ? live[size_t(lowestIndex)].time - first : 0.0))
            .arg(below)
            .arg(QString::asprintf("%.1f", took), QString::asprintf("%.1f", span / took)));
  writeTable(QDir(folder).filePath(QStringLiteral("karsilastirma-%1.tsv").arg(label)), table);
  // The index is still -1 when nothing was drawn or no thumbnail differed, and then there is no
  // worst frame to show.
  if (lowestIndex >= 0)
    if (const auto found = replayed.find(size_t(lowestIndex)); found != replayed.end())
      writeComparisonPNG(live[size_t(lowestIndex)].small, found->second,
                         QDir(folder).filePath(QStringLiteral("en-farkli-%1.png").arg(label)));
  return replayed;
}

// Writes the pictures to a film and decodes that film again, so the result carries the coding
// loss. An empty list, or a failure in writing, opening or decoding a packet, gives none.
std::optional<std::vector<PixelBufferRef>> hevcReencode(const std::vector<std::pair<double, PixelBufferRef>>& frames,
                                                        const QString& path) {
  if (frames.empty() || !frames.front().second) return std::nullopt;
  // Size and colour tags of the first picture stand for the whole list.
  const PixelBuffer& first = *frames.front().second;
  auto writer = MovieWriter::create(path, QStringLiteral("mov"), QStringLiteral("libx265"), first.width(), first.height(),
                                    25, 10000);
  if (!writer) return std::nullopt;
  // Times count from the first picture, so the film starts at zero.
  for (const auto& [time, picture] : frames) writer->append(picture, time - frames.front().first);
  // The file has to be finished before the demuxer can open it.
  if (const auto problem = writer->finish()) {
    print(QStringLiteral("kodlama: ") + (problem->isEmpty() ? QStringLiteral("?") : *problem));
    return std::nullopt;
  }
  auto demuxer = Demuxer::open(path);
  if (!demuxer) return std::nullopt;
  const int stream = (*demuxer)->bestStream(MediaKind::video);
  if (stream < 0) return std::nullopt;
  auto decoder = Decoder::create((*demuxer)->streams()[size_t(stream)]);
  if (!decoder) return std::nullopt;
  std::vector<PixelBufferRef> pictures;
  DecodedOutput out;
  // Empties the decoder's output after a successful call. The pictures get the original's colour
  // tags, so that both are read in the same colours.
  const auto take = [&] {
    for (VideoFrame& frame : out.video)
      if (frame.picture) {
        frame.picture->setTags(first.tags());
        pictures.push_back(std::move(frame.picture));
      }
    out.clear();
  };
  for (;;) {
    auto packet = (*demuxer)->read();
    if (!packet || !*packet) break;
    // Packets of other streams are passed over; the decoder was made for this one.
    if ((*packet)->stream != stream) continue;
    if (!(*decoder)->decode(&(*packet)->packet, out)) return std::nullopt;
    take();
  }
  // A null packet makes the decoder give out the pictures it still holds; without it the last ones
  // could be missing.
  if ((*decoder)->decode(nullptr, out)) take();
  return pictures;
}

}  // namespace pellavo::ReplayLab
