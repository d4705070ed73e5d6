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
// stops changing costs at most about half a core per source; meanwhile the
// stored picture, the newest masked one, is held fresh rather than dropped as
// stale. No unread picture ever reaches the store.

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
                         {"windows", bool(windows)}});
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
    int64_t logged = -1;
  };

  // The one guard of the process, over the studio's own services.
  static SecretGuard& shared();
  // Before the first use of `shared()`: the keychain accounts it always hides
  // and the desktop's window list.
  static void configureShared(QStringList secretAccounts, std::shared_ptr<WindowList> windows);
  const Services& services() const { return services_; }

  explicit SecretGuard(Services services);
  ~SecretGuard() override;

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
  PixelBufferRef render(const PixelBufferRef& frame, const std::vector<GuardMask>& masks,
                        const std::vector<RectF>& windows, Source& source);

 signals:
  // Posted on the main thread after each rescan that a settings change started.
  void changed();

 private:
  void drain(const QString& id, Source& source);
  void runWarmUp();
  PixelBufferRef blurAllPicture(Source& source, const PixelBufferRef& frame);
  std::vector<SecretScanner::Line> recognizeBand(const PixelBufferRef& frame, std::optional<RectF> region);

  Services services_;
  std::unique_ptr<SerialQueue> warmQueue_;
  bool noRecognizerLogged_ = false;
};

}  // namespace pellavo
