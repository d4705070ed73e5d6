#pragma once
// Stand-ins for the captions' tests: a scheduler whose time moves only when
// told, a recogniser whose model and results a test chooses, and mixer
// channels without a sound server.

#include "audio/devices/AudioInput.h"
#include "audio/engine/AudioChannel.h"
#include "speech/captions/CaptionTasks.h"
#include "speech/captions/Captions.h"
#include "speech/engine/SpeechRecognizer.h"
#include "test/support/WaitUntil.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace pellavo::test {

class FakeScheduler {
 public:
  CaptionScheduler get() {
    return [this](double s, std::function<void()> fire) {
      requested.push_back(s);
      timers_.emplace(now_ + s, std::move(fire));
    };
  }
  // Moves time on, firing what falls due, and lets the woken coroutines run.
  void advance(double seconds) {
    const double end = now_ + seconds;
    while (!timers_.empty() && timers_.begin()->first <= end + 1e-9) {
      auto it = timers_.begin();
      now_ = it->first;
      auto fire = std::move(it->second);
      timers_.erase(it);
      fire();
      settle();
    }
    now_ = end;
    settle();
  }
  static void settle() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  }
  std::vector<double> requested;

 private:
  double now_ = 0;
  std::multimap<double, std::function<void()>> timers_;
};

class FakeRecognizer final : public SpeechRecognizer {
 public:
  bool model = true;
  QStringList locales = {QStringLiteral("en_US")};  // the languages it has a model for
  int opened = 0;
  // Sessions not yet closed: a session ends with the feeder thread that feeds it.
  std::shared_ptr<std::atomic<int>> live = std::make_shared<std::atomic<int>>(0);
  bool hasModel(const QString& locale) const override { return model && locales.contains(locale); }
  Result<std::unique_ptr<Session>> open(const QString&) const override {
    ++const_cast<FakeRecognizer*>(this)->opened;
    struct Quiet final : Session {
      explicit Quiet(std::shared_ptr<std::atomic<int>> l) : live(std::move(l)) { ++*live; }
      ~Quiet() override { --*live; }
      std::shared_ptr<std::atomic<int>> live;
      Result<void> feed(const float*, size_t, std::vector<RecognitionResult>&) override { return {}; }
      Result<void> finish(std::vector<RecognitionResult>&) override { return {}; }
    };
    return std::unique_ptr<Session>(std::make_unique<Quiet>(live));
  }
};

// A mixer channel over an input that never starts.
std::unique_ptr<AudioChannel> fakeChannel(const QString& id, const QString& name, bool on, bool running,
                                          bool available = true);

// Whether the input's captured blocks reach the controller's ring.
inline bool hooked(AudioInput& input, Captions& c) {
  c.ring().empty();
  const float frames[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  input.notifyListeners(frames, 2);
  return c.ring().count() == 2;
}

}  // namespace pellavo::test
