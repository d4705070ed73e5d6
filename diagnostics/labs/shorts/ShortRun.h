#pragma once
// What the shorts modes share: waiting on the event loop, a test talk of
// synthesised English speech over a drawn face, a controller set up for a
// headless run, its find run and making, and the export of a made short.

#include "diagnostics/labs/shorts/ShortLabs.h"
#include "shorts/engine/ShortsCenter.h"

#include <QEventLoop>
#include <QSize>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace pellavo::shorts::lab {

// Runs the event loop until `done` holds, looked at on every signal of
// `source` and a few times a second; false when `limitSeconds` pass first.
template <class Object, class Signal>
bool awaitUntil(Object* source, Signal signal, const std::function<bool()>& done, int limitSeconds) {
  if (done()) return true;
  QEventLoop loop;
  QObject::connect(source, signal, &loop, [&] {
    if (done()) loop.quit();
  });
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(200);
  QTimer::singleShot(limitSeconds * 1000, &loop, &QEventLoop::quit);
  loop.exec();
  return done();
}

// A movie of `seconds` of English talk over a drawn face at `path`
// (1280×720, 30 fps, H.264/AAC); the sentences are cached in `cache`.
// False when the synthesiser or ffmpeg failed.
bool makeTalkVideo(const QString& path, double seconds, const QString& cache);

// A controller for a run without a window: recognition and captions in
// `language` (never saved), no editor window for a made short, and the
// engine in `settings` when its agent is installed, else the device; it
// reads and writes `settings`, as do its agent look-up and speech model.
std::unique_ptr<ShortsCenter> headlessCenter(EditorDocument& document, Defaults& settings, const QString& language,
                                             bool deviceOnly);

// The find run to its end; the failure's text when it did not end done with candidates.
std::optional<QString> findShorts(ShortsCenter& center);
// The candidate's short made; its folder, none when it could not be made.
std::optional<QString> makeShort(ShortsCenter& center, const ShortFinder::Candidate& candidate);

// When an export began and ended on the media clock, and the video's length.
struct ExportTiming {
  double start = 0, end = 0, video = 0;
};
// Opens a made short, prepares it as the editor does on its first opening
// and exports it `size` (1080×1920 for a short) H.264/AAC to `path`; the
// failure's text, none when written. `progress` is the export job's progress
// handler. Any other editor document is exported as it stands.
// `libraries`: what the opened short asks of the kit libraries; `settings`:
// the store its speech model and silence cutter read.
std::optional<QString> exportShort(const QString& folder, const QString& path, const EditorLibraries& libraries,
                                   Defaults& settings, const std::function<void(double)>& progress = {},
                                   ExportTiming* timing = nullptr, QSize size = QSize(1080, 1920));

// The sources of the lab's take: a camera and a shared window.
inline const QString kLabCamera = QStringLiteral("cam");
inline const QString kLabScreen = QStringLiteral("screen:lab");
// A take of `seconds` in `folder` (replaced): a test-pattern camera, a shared
// window, a name tag and a caption layer over logged live captions, the
// speech of `wave` as its microphone, and its program drawn from them with
// the captions burnt in, through the store `settings`. The failure's text,
// none when written.
std::optional<QString> makeCaptionedTake(const QString& folder, const QString& wave, double seconds,
                                         const EditorLibraries& libraries, Defaults& settings);

}  // namespace pellavo::shorts::lab
