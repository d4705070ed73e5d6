#include "app/content/InputTiming.h"

#include "app/content/LaunchOptions.h"
#include "audio/devices/AudioDevice.h"
#include "audio/devices/AudioInput.h"
#include "audio/devices/PulseServer.h"
#include "platform/MediaClock.h"

#include <algorithm>
#include <memory>

namespace pellavo {

std::vector<double> InputTimingSamples::sorted() const {
  const int n = std::min(next_.load(std::memory_order_acquire), kSlots);
  std::vector<double> out(slots_.begin(), slots_.begin() + n);
  std::sort(out.begin(), out.end());
  return out;
}

QString inputTimingLine(const QString& label, const std::vector<double>& sorted) {
  const double least = sorted.empty() ? 0 : sorted.front() * 1000;
  const double middle = sorted.empty() ? 0 : sorted[sorted.size() / 2] * 1000;
  const double most = sorted.empty() ? 0 : sorted.back() * 1000;
  return QStringLiteral("[eşleme] deneme: %1 · %2 parça · geliş − yakalama: en az %3 ms, ortanca %4 ms, en çok %5 ms")
      .arg(label)
      .arg(sorted.size())
      .arg(least, 0, 'f', 1)
      .arg(middle, 0, 'f', 1)
      .arg(most, 0, 'f', 1);
}

void runInputTiming(LaunchActions& actions) {
  // The microphone channel of the sync measurement is not part of this build,
  // so the test always opens the default input itself.
  // The engine normally has the control connection up; under the harness the
  // test may run before it did.
  PulseServer::shared().start();
  PulseServer::shared().waitForAnswer(3);
  const auto device = findAudioDevice(defaultInputUID());
  auto input = std::make_shared<AudioInput>();
  if (!device || !input->start(*device)) {
    actions.log(QStringLiteral("[eşleme] deneme: giriş yok"));
    return;
  }
  auto samples = std::make_shared<InputTimingSamples>();
  input->setProbe([samples](const float*, int64_t, double time) { samples->add(MediaClock::now() - time); });
  const QString label = QStringLiteral("varsayılan giriş ") + device->name;
  actions.after(2, [input, samples, label, &actions] {
    input->setProbe(nullptr);
    input->stop();
    actions.log(inputTimingLine(label, samples->sorted()));
  });
}

}  // namespace pellavo
