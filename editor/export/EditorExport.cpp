#include "editor/export/EditorExport.h"

#include "engine/frames/FrameStore.h"
#include "editor/document/EditorDocument.h"
#include "editor/playback/EditorComposition.h"
#include "editor/playback/CompositionReader.h"
#include "editor/playback/EditorMixdown.h"
#include "editor/playback/EditorRenderEngine.h"
#include "editor/render/EditorRenderer.h"
#include "output/takes/TakeReader.h"
#include "platform/media/Encoder.h"
#include "platform/media/Muxer.h"
#include "platform/picture/BandWorkers.h"
#include "platform/picture/PixelConversion.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QUuid>

#include <cmath>
#include <cstdio>
#include <deque>
#include <future>

namespace pellavo {

QString ExportJob::codecName(Codec codec) { return codec == Codec::hevc ? QStringLiteral("HEVC") : QStringLiteral("H.264"); }

ExportJob::ExportJob(const TakeReader* reader_, std::shared_ptr<const EditorSnapshot> snap_, QString path_, QSize size_,
                     Codec codec_, double fps_)
    : reader(reader_), snap(std::move(snap_)), path(std::move(path_)), size(size_), codec(codec_), fps(fps_) {}

void ExportJob::cancel() {
  std::lock_guard guard(lock_);
  cancelled_ = true;
}

bool ExportJob::isCancelled() {
  std::lock_guard guard(lock_);
  return cancelled_;
}

int64_t EditorExport::bitRate(ExportJob::Codec codec, QSize size, double fps) {
  const double perPixel = codec == ExportJob::Codec::hevc ? 0.12 : 0.25;
  return int64_t(double(size.width()) * double(size.height()) * fps * perPixel);
}

namespace {

// The partly written file goes on every way out except success.
struct PartFile {
  QString path;
  bool keep = false;
  ~PartFile() {
    if (!keep && !path.isEmpty()) QFile::remove(path);
  }
};

QString partPrefix(const QFileInfo& target) { return QStringLiteral(".") + target.fileName() + QLatin1Char('.'); }

// Part files of this output that an export killed on the way left behind.
// Only our own kind of name and plain files: anything else is not ours.
void removeStaleParts(const QFileInfo& target) {
  const QString prefix = partPrefix(target);
  const QString suffix = QStringLiteral(".part");
  const QDir folder = target.absoluteDir();
  for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
    const QString name = entry.fileName();
    if (!name.startsWith(prefix) || !name.endsWith(suffix) || entry.isSymLink() || !entry.isFile()) continue;
    const QString id = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
    static const QRegularExpression kId(QStringLiteral("^[0-9a-f]{8}$"));
    if (!kId.match(id).hasMatch()) continue;
    if (QFile::remove(entry.absoluteFilePath()))
      logLine(QStringLiteral("[dışa aktarma] yarım kalmış dosya silindi: ") + name);
  }
}

}  // namespace

void EditorExport::run(ExportJob& job, const Completion& completion) {
  auto fail = [&](const QString& message) { completion(false, message); };
  const EditorSnapshot& snap = *job.snap;
  const int w = job.size.width() & ~1, h = job.size.height() & ~1;
  if (w <= 0 || h <= 0 || !(job.fps > 0) || !std::isfinite(job.fps)) return fail(localized("Dosya oluşturulamadı."));

  const QFileInfo target(job.path);
  removeStaleParts(target);
  PartFile part{target.absoluteDir().filePath(partPrefix(target) +
                                              QUuid::createUuid().toString(QUuid::WithoutBraces).left(8) +
                                              QStringLiteral(".part"))};
  Muxer::Options options;
  options.format = QStringLiteral("mp4");
  options.faststart = true;
  auto muxer = Muxer::create(part.path, options);
  if (!muxer) {
    part.path.clear();  // nothing was made
    return fail(localized("Dosya oluşturulamadı."));
  }

  const int64_t rate = bitRate(job.codec, QSize(w, h), job.fps);
  const bool hevc = job.codec == ExportJob::Codec::hevc;
  VideoEncoderConfig config;
  config.codec = hevc ? QStringLiteral("libx265") : QStringLiteral("libx264");
  config.width = w;
  config.height = h;
  config.fps = std::max(1, int(job.fps));
  config.kbps = std::max<int>(1, int(rate / 1000));
  config.maxKbps = config.kbps * 3 / 2;
  config.bufferKbits = config.kbps * 2;
  config.keyframeInterval = std::max(1, int(std::lround(job.fps * 2)));
  config.preset = QStringLiteral("veryfast");
  config.tune.clear();
  config.profile = hevc ? QStringLiteral("main") : QStringLiteral("high");
  // A file, not a live stream: B-frames as the preset likes them buy quality at the same rate.
  config.bFrames = -1;
  config.timeBase = {1, 90000};
  config.globalHeader = true;
  auto video = VideoEncoder::create(config);
  if (!video) {
    (*muxer)->abandon();
    return fail(localized("Bu bilgisayar bu biçimde video yazamıyor; H.264 ile dene."));
  }
  MuxerVideoTrack vt;
  if (hevc) {
    vt.codec = QStringLiteral("hevc");
    // The tag other players expect of HEVC in MP4 (parameter sets only in the header).
    vt.tag = QByteArrayLiteral("hvc1");
  }
  vt.width = w;
  vt.height = h;
  vt.fps = config.fps;
  vt.extradata = (*video)->extradata();
  vt.timeBase = config.timeBase;
  vt.colors = config.colors;
  const int videoIndex = (*muxer)->addVideoTrack(vt);

  // Sound, when the edit has any; a sound that cannot be encoded leaves a silent file.
  const EditorPlayback::Built built = EditorPlayback::build(snap);
  std::unique_ptr<EditorMixdown> mixdown;
  std::unique_ptr<AudioEncoder> audio;
  int audioIndex = -1;
  if (!built.comp.audioTracks().empty()) {
    AudioEncoderConfig ac;
    ac.kbps = 192;
    if (auto made = AudioEncoder::create(ac)) {
      audio = std::move(*made);
      mixdown = std::make_unique<EditorMixdown>(built.comp, built.mix);
      MuxerAudioTrack at;
      at.bitRate = 192000;
      at.extradata = audio->extradata();
      at.initialPadding = audio->initialPadding();
      audioIndex = (*muxer)->addAudioTrack(at);
    } else {
      logLine(QStringLiteral("[dışa aktarma] ses okunamadı: ") + made.failure().message);
    }
  }
  if (videoIndex < 0 || !(*muxer)->start()) {
    (*muxer)->abandon();
    return fail(localized("Yazılamadı."));
  }

  std::vector<EncodedPacket> packets;
  std::optional<QString> problem;
  auto write = [&](int index) {
    for (const EncodedPacket& p : packets) {
      if (auto written = (*muxer)->write(index, p); !written) {
        problem = written.failure().message.isEmpty() ? localized("Yazılamadı.") : written.failure().message;
        break;
      }
    }
    packets.clear();
    return !problem;
  };
  const int64_t soundEnd = std::llround(std::max(0.0, snap.duration) * EditorMixdown::kRate);
  std::vector<float> block;
  auto pumpAudio = [&](int64_t upTo, bool last) {
    if (!audio) return true;
    const int size = audio->frameSize() > 0 ? audio->frameSize() : 1024;
    block.resize(size_t(size) * 2);
    while (mixdown->position() < upTo) {
      const int n = int(std::min<int64_t>(size, upTo - mixdown->position()));
      if (n < size && !last) break;
      const int64_t at = mixdown->position();
      mixdown->read(block.data(), n);
      if (auto encoded = audio->encode(block.data(), n, at, packets); !encoded) {
        problem = encoded.failure().message;
        return false;
      }
      if (!write(audioIndex)) return false;
    }
    return true;
  };

  // The same road as playback: the composition read frame by frame, each
  // frame composed on the engine's queue from its span's media frames.
  // An export asks its engine for no stills: their store is its own, ended after the engine.
  FrameStore stills;
  auto engine =
      std::make_shared<EditorRenderEngine>(std::make_unique<EditorRenderer>(job.reader, job.snap, false), stills);
  // The encoder's threads keep the cores busy: the source is decoded by a
  // few threads at most, one frame ahead, so that it holds fewer pictures.
  CompositionReader reader(built, engine, QSize(w, h), job.fps,
                           TrackDecoder::Options{.threads = std::max(1, BandWorkers::availableCores() / 4), .ahead = 1});
  // A frame that is one clip's picture and nothing else (a short's upright
  // crop of it, its captions) goes to the encoder drawn in the file's own
  // planes: turned to BGRA and back it would only come out a little softer,
  // at the cost of two conversions, a composition and its frame-sized buffers.
  if (config.colors.matrix == ColorMatrix::bt709 && !config.fullRange)
    reader.passWholePictures(
        [snap = job.snap, size = QSize(w, h)](double t) { return EditorRenderer::wholePicture(*snap, t, size); });
  const int64_t total = std::max<int64_t>(1, int64_t(std::floor(job.fps * snap.duration + 1e-9)));
  // The next frame is composed ahead, so that the engine draws it while this
  // thread encodes the current one. More buy nothing: the encoder keeps its
  // own frames, and each one more held here is a frame-sized buffer or two.
  constexpr int64_t kAhead = 1;
  std::deque<std::future<Result<PixelBufferRef>>> ahead;
  std::shared_ptr<PixelBufferPool> nv12Pool;
  int64_t asked = 0;
  for (int64_t n = 0; n < total; ++n) {
    if (job.isCancelled()) {
      (*muxer)->abandon();
      return fail(localized("Dışa aktarma iptal edildi."));
    }
    while (asked < total && asked <= n + kAhead) ahead.push_back(reader.request(asked++));
    auto composed = ahead.front().get();
    ahead.pop_front();
    if (!composed || !*composed) {
      // A frame the composition could not give ends the export: a file cut short is no success.
      const QString text = composed ? QString() : composed.failure().message;
      logLine(QStringLiteral("[dışa aktarma] görüntü okunamadı: ") + text);
      (*muxer)->abandon();
      return fail(text.isEmpty() ? localized("Kompozisyon okunamadı.") : text);
    }
    // Composed frames are converted here in row bands over every core the
    // process may use: the encoder's own conversion runs on this thread
    // alone, and the encoder waits for it on each frame.
    PixelBufferRef frame = *composed;
    if (frame->format() == PixelFormat::bgra && frame->width() == w && frame->height() == h) {
      if (!nv12Pool) nv12Pool = PixelBufferPool::create(w, h, PixelFormat::nv12Video, config.colors);
      PixelBufferRef nv12 = nv12Pool ? nv12Pool->make() : nullptr;
      if (nv12 && convertBgraToNv12(*frame, *nv12, BandWorkers::shared())) frame = std::move(nv12);
    } else if (nv12Pool) {
      nv12Pool->trim();
    }
    const int64_t pts = std::llround(double(n) * 90000.0 / job.fps);
    if (auto encoded = (*video)->encode(frame, pts, false, packets); !encoded) {
      logLine(QStringLiteral("[dışa aktarma] kare yazılamadı (%1): %2").arg(n).arg(encoded.failure().message));
      (*muxer)->abandon();
      return fail(encoded.failure().message.isEmpty() ? localized("Yazılamadı.") : encoded.failure().message);
    }
    if (!write(videoIndex) || !pumpAudio(std::min<int64_t>(soundEnd, std::llround(double(n + 1) / job.fps * EditorMixdown::kRate)), false)) {
      logLine(QStringLiteral("[dışa aktarma] kare yazılamadı (%1): %2").arg(n).arg(problem.value_or(QString())));
      (*muxer)->abandon();
      return fail(problem.value_or(localized("Yazılamadı.")));
    }
    if ((n + 1) % 15 == 0 && job.onProgress) job.onProgress(double(n + 1) / double(total));
  }
  bool ok = (*video)->flush(packets).ok() && write(videoIndex) && pumpAudio(soundEnd, true);
  if (ok && audio) ok = audio->flush(packets).ok() && write(audioIndex);
  if (ok) {
    if (auto finished = (*muxer)->finish(); !finished) {
      problem = finished.failure().message;
      ok = false;
    }
  }
  if (!ok) {
    (*muxer)->abandon();
    return fail(problem && !problem->isEmpty() ? *problem : localized("Yazılamadı."));
  }
  muxer->reset();
  if (job.isCancelled()) return fail(localized("Dışa aktarma iptal edildi."));
  // In place in one step: the earlier file stays whole until the new one replaces it.
  if (std::rename(QFile::encodeName(part.path).constData(), QFile::encodeName(job.path).constData()) != 0)
    return fail(localized("Dosya oluşturulamadı."));
  part.keep = true;
  completion(true, std::nullopt);
}

EditorExport::EditorExport(QObject* parent) : QObject(parent) {}

EditorExport::~EditorExport() {
  if (job_) job_->cancel();
  if (worker_.joinable()) worker_.join();
}

void EditorExport::start(EditorDocument& document, const QString& path, ExportJob::Codec codec, QSize size) {
  if (running_) return;
  if (worker_.joinable()) worker_.join();
  running_ = true;
  progress_ = 0;
  finished_.reset();
  failure_.reset();
  auto snap = document.snapshot();
  // The job reads the take through a reader of its own, so the document may
  // close or change while the export runs.
  reader_.reset();
  if (!snap->takeFolder.isEmpty()) {
    if (auto opened = TakeReader::open(snap->takeFolder, false)) reader_ = std::move(*opened);
  }
  job_ = std::make_shared<ExportJob>(reader_.get(), snap, path, size, codec, document.fps());
  QPointer<EditorExport> self(this);
  job_->onProgress = [self](double value) {
    QMetaObject::invokeMethod(
        self.data(),
        [self, value] {
          if (!self || !self->running_) return;
          self->progress_ = value;
          emit self->changed();
        },
        Qt::QueuedConnection);
  };
  logLine(QStringLiteral("[dışa aktarma] başladı: %1 · %2×%3 %4 · %5 sn")
              .arg(QFileInfo(path).fileName())
              .arg(size.width())
              .arg(size.height())
              .arg(ExportJob::codecName(codec))
              .arg(QString::asprintf("%.1f", snap->duration)));
  emit changed();
  std::shared_ptr<ExportJob> job = job_;
  worker_ = std::thread([self, job] {
    run(*job, [self, path = job->path](bool ok, const std::optional<QString>& message) {
      QMetaObject::invokeMethod(
          self.data(),
          [self, ok, message, path] {
            if (self) self->end(ok, message, path);
          },
          Qt::QueuedConnection);
    });
  });
}

void EditorExport::cancel() {
  if (job_) job_->cancel();
}

void EditorExport::end(bool ok, const std::optional<QString>& message, const QString& path) {
  running_ = false;
  job_.reset();
  if (ok) {
    finished_ = path;
    progress_ = 1;
    logLine(QStringLiteral("[dışa aktarma] bitti: ") + QFileInfo(path).fileName());
  } else {
    failure_ = message.value_or(QString());
    logLine(QStringLiteral("[dışa aktarma] olmadı: ") + *failure_);
  }
  emit changed();
}

}  // namespace pellavo
