#pragma once
// The secret guard stands between every captured screen picture and the
// FrameStore: sources hand their frames to `submit`, and the guard stores,
// under the same identifier, the frame unchanged (guard off) or a copy on
// which recognised secrets, password-manager windows or, in blur-all mode,
// the whole picture are hidden.
//
// One lock guards the guard's fields and every source's; it is held only to
// read and write fields, never across recognition, detection, rendering,
// the keychain, the settings or the frame store. Each source is analysed on
// its own serial queue "secret-guard", newest frame first: frames that arrive
// during a pass collapse into the newest one. A pass rests as long as it ran
// (up to `kLongestRest`) before the next begins, so that a screen that never
// stops changing costs at most about half a core per source.
//
// Meanwhile the screen keeps moving: every frame that arrives while a pass
// runs or rests is drawn, on the source's second queue, with the masks of the
// last pass following the picture. A mask whose pixels changed since that
// pass stays, widened over the changed tiles around it, until the next pass
// reads the region again; the password-manager windows are looked for as in
// a pass. Blur-all and a recogniser not yet warm blur these frames whole, and
// a frame of another size or settings generation than the last pass waits
// for the pass that reads it (the stored picture is held fresh meanwhile).
// A pass's own picture is stored only when no newer frame was shown first.

#include "support/UnsetNames.h"
#include "platform/picture/PixelBuffer.h"
#include "sources/screen/guard/FrameProbes.h"
#include "sources/screen/guard/GuardRules.h"
#include "sources/screen/scanner/SecretScanner.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo {

class Defaults;
class FrameStore;
class PixelBufferPool;
class SerialQueue;

class SecretGuard : public QObject {
  Q_OBJECT
 public:
  // What the guard uses of the rest of the studio; tests hand in their own.
  struct Services {
    Defaults* defaults = nullptr;
    FrameStore* store = nullptr;
    std::function<std::optional<QString>(const QString& account)> keychain;
    std::function<std::vector<SecretScanner::Line>(const PixelBufferRef&, std::optional<RectF>)> recognize;
    std::function<bool()> recognizerAvailable;
    std::shared_ptr<WindowList> windows;
    // Keychain accounts whose values are always hidden (the platforms'
    // stream keys, client secrets and bearer tokens).
    QStringList secretAccounts;
    // The members still empty, for the start-up wiring check.
    QStringList unset() const {
      return unsetNames({{"defaults", bool(defaults)},
                         {"store", bool(store)},
                         {"keychain", bool(keychain)},
                         {"recognize", bool(recognize)},
                         {"recognizerAvailable", bool(recognizerAvailable)},
                         {"windows", bool(windows)},
                         {"secretAccounts", !secretAccounts.isEmpty()}});
    }
  };

  static constexpr double kLongestRest = 2.0;

  struct Source {
    Source();
    ~Source();
    std::unique_ptr<SerialQueue> queue;  // made on the first drain
    PixelBufferRef pending;
    bool busy = false;     // a pass runs or waits for the end of a rest
    double restUntil = 0;  // media-clock time before which no pass begins
    int width = 0;
    int height = 0;
    std::vector<uint64_t> hashes;
    std::vector<SecretScanner::Line> lines;
    std::vector<GuardMask> masks;
    std::vector<RectF> windows;
    double windowsAt = -10.0;
    std::shared_ptr<PixelBufferPool> pool;
    GuardContext context;
    int64_t generation = 0;
    double ms = 0;
    PixelBufferRef last;
    // Whether the picture on air is one the guard drew: only that one is kept
    // fresh while the next is read; a picture from before the guard was on
    // goes stale as before rather than stay on air unread.
    bool guardedOnAir = false;
    int64_t logged = -1;
    // Frames are numbered as they come; a picture older than the one stored
    // is never stored over it.
    int64_t submitted = 0;
    int64_t pendingNumber = 0;
    int64_t storedNumber = 0;
    int64_t storedPass = 0;  // the pass whose masks the stored picture has
    // What the last pass showed, for the frames drawn between passes.
    struct Shown {
      int width = 0;
      int height = 0;
      int64_t generation = -1;
      int64_t pass = 0;  // counts the passes of the source
      bool whole = false;  // blurred whole (not warm, blur-all, no recogniser)
      std::vector<uint64_t> hashes;
      std::vector<GuardMask> masks;
      // What each of `masks` has grown over since the pass, once its pixels
      // changed: it stays grown, even when they change back, until the next
      // pass reads the region (and keeps one patch meanwhile).
      std::vector<std::optional<RectF>> grown;
    };
    std::optional<Shown> shown;
    // The masks last drawn, by rectangle and signature, with what they looked
    // like. A pass and the pictures between passes draw at the same time, each
    // with its own masks: what the one drew last is kept one drawing more, so
    // that the other does not throw it away just before it is needed.
    struct Patch {
      RectF rect;
      RectF area;  // the part of it drawn
      uint64_t signature = 0;
      PixelBufferRef picture;
      bool kept = false;  // carried over from the drawing before
    };
    std::vector<Patch> patches;
    std::unique_ptr<SerialQueue> followQueue;  // made on the first frame between passes
    PixelBufferRef followPending;
    int64_t followNumber = 0;
    bool following = false;
  };

  // The studio's: the settings, the frame store, the keychain and the text recogniser, with the
  // keychain accounts always hidden and the desktop's window list (null: none offered).
  static Services studioServices(Defaults& defaults, QStringList secretAccounts, std::shared_ptr<WindowList> windows,
                                 FrameStore& store);
  const Services& services() const { return services_; }

  explicit SecretGuard(Services services);
  ~SecretGuard() override;
  // Ends the guard's queues and waits for the passes they are running. A
  // recogniser belongs to the thread that made it and goes with it, so after
  // this none is left for the recognition library's globals to outlive at
  // exit. Frames submitted later are dropped, neither scanned nor shown.
  void close();

  // Fields, read and written under `lock`.
  mutable std::mutex lock;
  bool warm = false;
  bool warming = false;
  std::map<QString, std::unique_ptr<Source>> sources;
  bool on = true;
  bool hard = true;
  QStringList list;
  bool all = false;
  QStringList known;
  int64_t generation = 0;
  QSet<QString> managers;

  void submit(const QString& id, PixelBufferRef frame);
  void attach(const QString& id, const GuardContext& context);
  // The caller holds `lock`.
  Source& sourceFor(const QString& id);
  // Removes a source that the secret lab made (the caller holds `lock`).
  void removeSource(const QString& id);

  void setEnabled(bool value);
  void setStrict(bool value);
  void setWords(const QStringList& words);
  void setBlurAll(bool value);
  void refreshKnown();
  void warmUp();
  void rescanAll();

  // The caller holds `lock`: hidden areas of all sources, and the longest pass.
  std::pair<int, std::optional<double>> status() const;
  std::vector<double> analysisTimes() const;

  // One analysing pass over a frame of `source` on the calling thread; the
  // picture to store, or none when no output picture could be had. With `log`
  // unset (the secret lab) it neither waits for nor starts the warm-up and
  // writes no log line.
  PixelBufferRef process(Source& source, const PixelBufferRef& frame, bool log);
  // A mask between passes grown over the changed tiles around it (`from`).
  struct WidenedMask {
    RectF rect;
    RectF from;
  };
  PixelBufferRef render(const PixelBufferRef& frame, const std::vector<GuardMask>& masks,
                        const std::vector<RectF>& windows, Source& source,
                        const std::vector<WidenedMask>& widened = {});
  // The picture of a frame that came between passes: the last pass's masks
  // following it (see above), with the number of that pass; no picture when
  // it must wait for a pass.
  std::pair<PixelBufferRef, int64_t> follow(Source& source, const PixelBufferRef& frame);

 signals:
  // Posted on the main thread after each rescan that a settings change started.
  void changed();

 private:
  void drain(const QString& id, Source& source);
  void showBetweenPasses(const QString& id, Source& source, PixelBufferRef frame, int64_t number);
  void drainFollow(const QString& id, Source& source);
  // Stores `picture`, frame `number` of the source drawn with the masks of
  // its pass `pass`, unless a newer frame, or the same one with newer masks,
  // was stored.
  void store(const QString& id, Source& source, PixelBufferRef picture, int64_t number, int64_t pass);
  void keepFresh(const QString& id, Source& source);
  // The password-manager windows, looked for at most twice a second.
  std::vector<RectF> currentWindows(Source& source, double now, int width, int height);
  void runWarmUp();
  PixelBufferRef blurAllPicture(Source& source, const PixelBufferRef& frame);
  std::vector<SecretScanner::Line> recognizeBand(const PixelBufferRef& frame, std::optional<RectF> region);

  Services services_;
  std::unique_ptr<SerialQueue> warmQueue_;
  bool noRecognizerLogged_ = false;
  bool closing_ = false;  // under `lock`: no queue is made any more
  std::mutex closeLock_;  // held by close() throughout
};

}  // namespace pellavo
