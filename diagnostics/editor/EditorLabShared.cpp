// What the editor's headless modes share: the export wait, the test tone,
// sound levels and exact frames of an exported file.

#include "diagnostics/editor/EditorLab.h"

#include "diagnostics/replay/Capture.h"
#include "editor/document/EditorDocument.h"
#include "editor/export/EditorExport.h"
#include "platform/media/Decoder.h"
#include "platform/media/Demuxer.h"
#include "platform/media/Muxer.h"
#include "platform/media/PictureScaler.h"
#include "support/DefaultsFrozen.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <numbers>
#include <semaphore>
#include <string>
#include <thread>
#include <unistd.h>

namespace pellavo::EditorLab {

namespace {

// What a signal handler needs to put the user's edit back: plain bytes and
// paths, written with calls that are safe inside a handler.
struct HandlerCopy {
  // Encoded to the file system's own bytes ahead of time, since a signal handler may neither
  // allocate memory nor call into Qt's string code.
  std::string edit, aside;
  QByteArray bytes;
  bool had = false;
  // Set last when the copy has been filled and cleared before the normal restore, so a handler
  // finds either a whole copy or nothing to do. A store to this type cannot be seen half done by a
  // handler.
  volatile sig_atomic_t armed = 0;
};
// Process-wide: the lab's copy of the message handler it replaces for its run.
HandlerCopy handlerCopy;

// Runs inside the signal handler, so it keeps to unlink, open, write and close, which POSIX allows
// there. With `had` false the run began without an edit.json, and putting things back means
// deleting the one the run made.
void writeBack(const HandlerCopy& copy) {
  if (!copy.had) {
    (void)::unlink(copy.edit.c_str());
    return;
  }
  const int fd = ::open(copy.edit.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const char* at = copy.bytes.constData();
  // write may take fewer bytes than asked, so the loop goes on from where it stopped: of 10000
  // bytes, a first write of 4096 leaves 5904. An edit of zero bytes skips the loop and stays an
  // empty file.
  for (qsizetype left = copy.bytes.size(); left > 0;) {
    const ssize_t n = ::write(fd, at, size_t(left));
    if (n <= 0) break;
    at += n;
    left -= n;
  }
  (void)::close(fd);
  (void)::unlink(copy.aside.c_str());
}

// Once the edit is back, the default action is installed and the signal raised again, so the
// process still ends by that signal and its parent can tell.
extern "C" void restoreOnSignal(int signal) {
  if (handlerCopy.armed) writeBack(handlerCopy);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// QSaveFile writes to a temporary file and renames it over `path` in commit, so a short write or a
// full disk leaves the old file as it was.
bool writeWhole(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

}  // namespace

EditKeeper::EditKeeper(const QString& folder, const QString& asideName) {
  const QDir dir(folder);
  edit_ = dir.filePath(QStringLiteral("edit.json"));
  aside_ = dir.filePath(asideName);
  // This has to come before edit.json is read below: otherwise the edits left by an interrupted
  // run would be taken for the user's own.
  if (QFile::exists(aside_)) {
    QFile left(aside_);
    if (left.open(QIODevice::ReadOnly) && writeWhole(edit_, left.readAll())) QFile::remove(aside_);
  }
  QFile file(edit_);
  had_ = file.exists() && file.open(QIODevice::ReadOnly);
  if (had_) {
    bytes_ = file.readAll();
    (void)writeWhole(aside_, bytes_);  // without it only this process holds the copy
  }
  handlerCopy.edit = QFile::encodeName(edit_).toStdString();
  handlerCopy.aside = QFile::encodeName(aside_).toStdString();
  handlerCopy.bytes = bytes_;
  handlerCopy.had = had_;
  handlerCopy.armed = 1;
  for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, restoreOnSignal);
}

EditKeeper::~EditKeeper() { restore(); }

void EditKeeper::restore() {
  // The explicit call and the destructor both come here. The second finds `done_` set and returns,
  // so an edit saved after the first restore is not overwritten.
  if (done_) return;
  done_ = true;
  // Disarmed before the file is written, so that the handler and this function do not both write
  // edit.json. A signal from here on just ends the process, and the aside copy is still on disk
  // for the next run.
  handlerCopy.armed = 0;
  for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, SIG_DFL);
  if (!had_) {
    QFile::remove(edit_);
    return;
  }
  // The aside copy goes once the edit is in place; if the write fails it stays, for the next run
  // to put back.
  if (writeWhole(edit_, bytes_)) QFile::remove(aside_);
}

void prepareRun() {
  // Without buffering, lines printed before a crash or a kill have already reached the terminal or
  // pipe.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  defaultsFrozen = true;
}

ExportOutcome exportAndWait(const EditorDocument& document, const QString& path, int width, int height,
                            std::optional<double> fps, std::function<void(double)> onProgress,
                            std::optional<double> limit) {
  // The reader and the snapshot are taken here, on the calling thread, before the worker starts.
  // The worker uses the job, the semaphore and the outcome by reference, so this function must not
  // return before the join.
  auto job = std::make_unique<ExportJob>(document.reader(), document.snapshot(), path, QSize(width, height),
                                         ExportJob::Codec::h264, fps.value_or(document.fps()));
  job->onProgress = std::move(onProgress);
  std::counting_semaphore<1> done(0);
  ExportOutcome outcome;
  const qint64 started = QDateTime::currentMSecsSinceEpoch();
  std::thread worker([&] {
    EditorExport::run(*job, [&](bool ok, const std::optional<QString>& message) {
      // Both fields are filled before the release, so the waiting loop finds them complete once it
      // has acquired the semaphore.
      outcome.ok = ok;
      outcome.message = message.value_or(QString());
      done.release();
    });
  });
  // Work the export hands to the main thread goes on while it runs.
  while (!done.try_acquire_for(std::chrono::milliseconds(50))) {
    ReplayLab::runLoopFor(0.01);
    // cancel does not end the wait: the loop turns until the export's callback has reported, and
    // may call cancel again meanwhile. With a limit of 10 s the first call comes at the first turn
    // after 10 s, a turn taking about 60 ms.
    if (limit && double(QDateTime::currentMSecsSinceEpoch() - started) / 1000 > *limit) job->cancel();
  }
  worker.join();
  outcome.seconds = double(QDateTime::currentMSecsSinceEpoch() - started) / 1000;
  return outcome;
}

bool writeTestTone(const QString& path) { return writeTone(path, 6, 440, 0.5); }

bool writeTone(const QString& path, double seconds, double frequency, double amplitude) {
  constexpr int kRate = 48000;
  // Refused before the cast to an integer, which is undefined for NaN, infinity and values out of
  // range. Zero passes and gives a file without a sound packet.
  if (!std::isfinite(seconds) || seconds < 0 || seconds > 3600) return false;
  const int64_t frames = int64_t(seconds * kRate);
  Muxer::Options options;
  options.format = QStringLiteral("caf");
  auto muxer = Muxer::create(path, options);
  if (!muxer) return false;
  MuxerAudioTrack track;
  track.codec = QStringLiteral("pcm_f32le");
  const int index = (*muxer)->addAudioTrack(track);
  bool ok = index >= 0 && (*muxer)->start().ok();
  constexpr int64_t kBlock = 4800;
  for (int64_t at = 0; ok && at < frames; at += kBlock) {
    // The last block may be short: 0.55 s is 26400 frames, five blocks of 4800 and one of 2400.
    const int64_t n = std::min(kBlock, frames - at);
    std::vector<float> interleaved(size_t(n) * 2);
    for (int64_t i = 0; i < n; ++i) {
      // The angle counts from the start of the tone, not of the block, so the sine runs on across
      // block edges without a jump in phase.
      const float v = float(amplitude * std::sin(2 * std::numbers::pi * frequency * double(at + i) / kRate));
      interleaved[size_t(i) * 2] = interleaved[size_t(i) * 2 + 1] = v;
    }
    EncodedPacket packet;
    packet.data = QByteArray(reinterpret_cast<const char*>(interleaved.data()), qsizetype(interleaved.size() * sizeof(float)));
    // Times are counted in samples through the 1/48000 time base: the second block starts at 4800,
    // which is 0.1 s.
    packet.pts = packet.dts = at;
    packet.duration = n;
    packet.timeBase = {1, kRate};
    packet.keyframe = true;
    ok = (*muxer)->write(index, packet).ok();
  }
  if (ok) ok = (*muxer)->finish().ok();
  if (!ok) (*muxer)->abandon();
  return ok;
}

std::vector<float> monoSamples(const QString& path) {
  std::vector<float> samples;
  auto demuxer = Demuxer::open(path);
  if (!demuxer) return samples;
  const int stream = (*demuxer)->bestStream(MediaKind::audio);
  if (stream < 0) return samples;
  DecoderOptions options;
  options.sampleRate = 48000;
  options.channels = 2;
  auto decoder = Decoder::create((*demuxer)->streams()[size_t(stream)], options);
  if (!decoder) return samples;
  DecodedOutput out;
  // Called after each successful decode and once more after the drain; clearing `out` keeps a
  // block from being counted twice.
  const auto take = [&] {
    for (const AudioBlock& block : out.audio)
      for (int64_t i = 0; i < block.frames(); ++i) {
        const size_t at = size_t(i * block.channels);
        float sum = 0;
        for (int c = 0; c < block.channels; ++c) sum += block.samples[at + size_t(c)];
        samples.push_back(sum / float(block.channels));
      }
    out.clear();
  };
  for (;;) {
    auto packet = (*demuxer)->read();
    // A read error and the end of the file both stop the loop, and what was decoded up to then is
    // kept.
    if (!packet || !*packet) break;
    if ((*packet)->stream != stream) continue;
    if (!(*decoder)->decode(&(*packet)->packet, out)) break;
    take();
  }
  (void)(*decoder)->decode(nullptr, out);
  take();
  return samples;
}

// For t = 1.75 the window is samples 84000 up to, but not including, 96000. Near the end of the
// file it shrinks to what is there, and the mean is taken over that smaller count, so missing
// sound does not lower the level.
double windowRMS(const std::vector<float>& samples, double t) {
  const int64_t from = std::max<int64_t>(0, int64_t(std::floor(48000 * t)));
  const int64_t to = std::min<int64_t>(int64_t(samples.size()), int64_t(std::floor(48000 * (t + 0.25))));
  if (to <= from) return 0;
  double sum = 0;
  for (int64_t i = from; i < to; ++i) {
    const float v = samples[size_t(i)];
    sum += double(v * v);
  }
  return std::sqrt(sum / double(to - from));
}

std::vector<double> levelList(const std::vector<float>& samples) {
  std::vector<double> levels;
  // Gives nine windows: k = 0 is 1.75 and k = 8 is 5.75, whose window ends at 6.0, while k = 9
  // would be 6.25. Windows past the end of the sound count as 0, so the list keeps its length for
  // a short file.
  for (int k = 0;; ++k) {
    const double t = 1.75 + 0.5 * k;
    if (t > 6.0) break;
    levels.push_back(windowRMS(samples, t));
  }
  return levels;
}

namespace {

QImage fitted(const PixelBuffer& picture, int box, PictureScaler& scaler) {
  // The smaller ratio keeps the whole picture inside the box, and capping it at 1 keeps small
  // pictures from being enlarged: 1920 × 1080 in a box of 320 becomes 320 × 180. A very flat
  // picture still gets one pixel in height.
  const double scale = std::min(double(box) / picture.width(), double(box) / picture.height());
  const int w = std::max(1, int(std::lround(picture.width() * std::min(scale, 1.0))));
  const int h = std::max(1, int(std::lround(picture.height() * std::min(scale, 1.0))));
  PixelBufferRef small = PixelBuffer::make(w, h, PixelFormat::bgra);
  if (!small || !scaler.scale(picture, *small, PictureScaler::Fit::stretch)) return {};
  QImage image(small->row(0), w, h, small->bytesPerRow(0), QImage::Format_ARGB32_Premultiplied);
  // The image above merely borrows the pixels of `small`, which is released on return, so a deep
  // copy is handed out.
  return image.copy();
}

}  // namespace

std::vector<std::pair<double, QImage>> framesAt(const QString& path, const std::vector<double>& times, int box,
                                                std::map<double, double>* starts) {
  std::vector<std::pair<double, QImage>> frames;
  auto demuxer = Demuxer::open(path);
  if (!demuxer) return frames;
  const int stream = (*demuxer)->bestStream(MediaKind::video);
  if (stream < 0) return frames;
  const StreamInfo& info = (*demuxer)->streams()[size_t(stream)];
  DecoderOptions options;
  options.pictureFormat = PixelFormat::bgra;
  auto decoder = Decoder::create(info, options);
  if (!decoder) return frames;
  PictureScaler scaler;
  // Each time is sought and decoded on its own, so the times may come in any order or repeat.
  for (const double t : times) {
    // The frame shown at t is the last one that starts at or before it: from
    // the keyframe before t, decode forward until a frame starts past it.
    if (!(*demuxer)->seek(info.start + t, stream)) continue;
    (*decoder)->reset();
    PixelBufferRef shown;
    double shownStart = t;
    bool past = false, ended = false;
    DecodedOutput out;
    while (!past && !ended) {
      auto packet = (*demuxer)->read();
      if (!packet) break;
      // An empty packet is the end of the file: the decoder is drained for the pictures it still
      // holds, and a time past the end gets the last picture.
      if (!*packet) {
        (void)(*decoder)->decode(nullptr, out);
        ended = true;
      } else if ((*packet)->stream == stream) {
        if (!(*decoder)->decode(&(*packet)->packet, out)) break;
      }
      for (const VideoFrame& frame : out.video) {
        // Frame times include the stream's start offset, while `t` does not. With frames 0.04 s
        // apart and t = 0.1, the one at 0.08 is kept and the one at 0.12 ends the search. The
        // microsecond lets a frame at `t` itself count despite rounding.
        if (frame.time - info.start > t + 1e-6) {
          past = true;
          if (!shown) {  // nothing before t: the first picture stands in
            shown = frame.picture;
            shownStart = frame.time - info.start;
          }
          break;
        }
        shown = frame.picture;
        shownStart = frame.time - info.start;
      }
      out.clear();
    }
    if (!shown) continue;
    QImage image = fitted(*shown, box, scaler);
    if (image.isNull()) continue;
    frames.emplace_back(t, std::move(image));
    if (starts) (*starts)[t] = shownStart;
  }
  return frames;
}

double fileSeconds(const QString& path) {
  auto demuxer = Demuxer::open(path);
  if (!demuxer) return 0;
  const int stream = (*demuxer)->bestStream(MediaKind::video);
  // The container's duration can include sound that outlasts the picture, so the video stream's
  // own comes first and the container's is the fallback.
  if (stream >= 0 && (*demuxer)->streams()[size_t(stream)].duration > 0)
    return (*demuxer)->streams()[size_t(stream)].duration;
  return std::max(0.0, (*demuxer)->duration());
}

}  // namespace pellavo::EditorLab
