// The guard's pass on drawn 2560×1600 screens: a whole page read from
// scratch, one changed band of a terminal, and an unchanged frame with three
// masks. Targets: 2.5 s, 0.5 s and 25 ms.
//
//   secret_guard_bench [--rounds N]     (runs on the offscreen platform)

#include "bench/BenchFigures.h"
#include "sources/screen/guard/SecretGuard.h"
#include "sources/screen/lab/SecretLab.h"
#include "engine/frames/FrameStore.h"
#include "support/Defaults.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstring>

using namespace pellavo;

namespace {

// Wall time of one call in milliseconds, so waiting inside the work counts as well as computing.
double timed(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // At least one round runs, even for 0 or text that is not a number, so each list of times has an
  // entry when it is printed.
  int rounds = 5;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
  // The settings file lies in a new temporary directory, so the guard starts without stored
  // settings and the directory is removed at the end.
  QTemporaryDir dir;
  Defaults defaults(dir.filePath(QStringLiteral("defaults.json")), {});
  FrameStore store;
  SecretGuard::Services services;
  // The guard receives plain pointers to defaults and store. Both are declared before it and so
  // outlive it; keep that order.
  services.defaults = &defaults;
  services.store = &store;
  services.recognize = [](const PixelBufferRef& frame, std::optional<RectF> region) {
    return SecretScanner::recognize(frame, region, true);
  };
  services.recognizerAvailable = [] { return SecretScanner::recognizerAvailable(); };
  SecretGuard guard(std::move(services));
  const auto pool = PixelBufferPool::create(2560, 1600, PixelFormat::bgra);
  const std::vector<SecretLab::Row> rows = SecretLab::screenRows(7);
  const std::vector<SecretLab::Row> page(rows.begin(), rows.begin() + 36);
  std::vector<SecretLab::Row> terminal = SecretLab::decoyLines();
  // Exactly 14 rows, so index 13 used below is the last one. The recognition that follows is not
  // timed, which keeps first-use costs out of the first round.
  terminal.resize(14);
  (void)SecretScanner::recognize(SecretLab::render(terminal, true, pool, 13, 0)->buffer, RectF(0, 0.9, 1, 0.1));

  std::vector<double> full, band, still, hashes, detect, drawing;
  for (int r = 0; r < rounds; ++r) {
    const auto screen = SecretLab::render(page, true, pool, 13, 0);
    // A new Source in each round carries nothing over from earlier frames, so the page has to be
    // read whole every time.
    SecretGuard::Source fresh;
    full.push_back(timed([&] { (void)guard.process(fresh, screen->buffer, false); }));

    // The first pass over the terminal fills term and is not timed. Only the second pass, with the
    // same Source, is measured, so its time is that of reacting to the change.
    SecretGuard::Source term;
    const auto before = SecretLab::render(terminal, true, pool, 13, 0);
    (void)guard.process(term, before->buffer, false);
    std::vector<SecretLab::Row> typed = terminal;
    // Only the last row grows; the others are drawn with the same settings, so the two pictures
    // differ in one band.
    typed[13].text += QStringLiteral(" --watch");
    const auto after = SecretLab::render(typed, true, pool, 13, 0);
    band.push_back(timed([&] { (void)guard.process(term, after->buffer, false); }));

    // Three secrets on an otherwise plain terminal, analysed once, then the same frame again.
    std::vector<SecretLab::Row> three = terminal;
    // Declared inside the loop, so every round starts from 11 and gets its fixtures from the same
    // state.
    uint64_t state = 11;
    const std::vector<SecretLab::Row> fixtures = SecretLab::fixtureRows(state);
    // Rows 2, 6 and 10 leave three plain rows between the secrets, so each stands apart from the
    // next.
    three[2] = fixtures[0];
    three[6] = fixtures[2];
    three[10] = fixtures[7];
    const auto masked = SecretLab::render(three, true, pool, 13, 0);
    SecretGuard::Source kept;
    (void)guard.process(kept, masked->buffer, false);
    // The figures for three masks describe that case only if this prints 3.
    std::printf("masks on the unchanged frame: %zu\n", kept.masks.size());
    still.push_back(timed([&] { (void)guard.process(kept, masked->buffer, false); }));
    // The three parts are timed as separate calls after the whole pass, using the lines and masks
    // it left in kept. Their times need not add up to the unchanged-frame figure.
    hashes.push_back(timed([&] { (void)tileHashes(masked->buffer, 40, 25); }));
    detect.push_back(timed([&] { (void)detectSecrets(kept.lines, true, {}); }));
    drawing.push_back(timed([&] { (void)guard.render(masked->buffer, kept.masks, {}, kept); }));
  }
  // Each list holds one time per round, five by default.
  printFigures("full page 2560x1600 (dark, 13 pt, 36 rows)", full);
  printFigures("one changed band of a terminal", band);
  printFigures("unchanged frame with three masks", still);
  printFigures("  of which tile hashes", hashes);
  printFigures("  of which detection over the kept lines", detect);
  printFigures("  of which drawing", drawing);
  return 0;
}
