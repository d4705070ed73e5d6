// Microseconds per LiveSnapshot::fill call on one core, as the renderer makes
// them on every frame: a three-token template against 10,000 published
// values, and a template without tokens (which takes no lock).
//
//   livedata_bench [--calls N]

#include "engine/livedata/LiveSnapshot.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>

using namespace pellavo;

namespace {

// main publishes one large set of values into a LiveSnapshot and hands it to microsPerCall, which
// times a whole run of fill calls and divides by their number, so that reading the clock hardly
// weighs on calls this short. A shorter run whose result is dropped comes first.
double microsPerCall(const LiveSnapshot& live, const QString& text, int calls) {
  size_t sink = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) sink += size_t(live.fill(text).size());
  const auto end = std::chrono::steady_clock::now();
  // Using the sum keeps the optimizer from dropping the calls whose results nobody else reads.
  if (sink == 0) std::printf(" ");
  return std::chrono::duration<double, std::micro>(end - start).count() / calls;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int calls = 200000;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--calls") == 0) calls = std::atoi(argv[i + 1]);
  DataValues values;
  for (int i = 0; i < 10000; ++i) {
    const QString key = QStringLiteral("kaynak.items.%1").arg(i);
    // Every third item has a name and the others a number. Item 4 leaves a remainder of 1, so the
    // template's kaynak.items.4.fiyat finds 50.
    if (i % 3 == 0) values.insert(key + QStringLiteral(".ad"), QStringLiteral("Ürün %1").arg(i));
    else values.insert(key + QStringLiteral(".fiyat"), 12.5 * i);
  }
  values.insert(QStringLiteral("yayin.izleyici.toplam"), 12500.0);
  values.insert(QStringLiteral("yayin.baslik"), QStringLiteral("Akşam yayını"));
  LiveSnapshot live;
  live.publish(values, {});
  const QString tokens = QStringLiteral("{{yayin.baslik}} · {{yayin.izleyici.toplam|kisa}} izleyici · {{kaynak.items.4.fiyat}}");
  const QString plain = QStringLiteral("Bir yazı katmanının düz metni");
  (void)microsPerCall(live, tokens, calls / 10);  // formatters made, caches warm
  const double withTokens = microsPerCall(live, tokens, calls);
  // Ten times the calls, because each one is expected to be far shorter.
  const double without = microsPerCall(live, plain, calls * 10);
  std::printf("three tokens, 10,000 values: %.3f us per call (target under 5)\n", withTokens);
  std::printf("no tokens: %.4f us per call (target under 0.1)\n", without);
  // The exit code tells a script whether both targets were met.
  return withTokens < 5 && without < 0.1 ? 0 : 1;
}
