// The secret lab's checks: the full check over themes, sizes and pages, the
// frame sequences, the band test and the single-image check.

#include "sources/screen/lab/SecretLab.h"

#include "engine/frames/FrameStore.h"
#include "platform/MediaClock.h"
#include "sources/screen/guard/SecretGuard.h"
#include "support/CommandLine.h"
#include "support/Defaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <numeric>

namespace pellavo::SecretLab {

namespace {

// Fixed, so that each run checks the same screens: both the fixtures and the rows of the full
// check start from it.
constexpr uint64_t kSeed = 0x5EC2E7'1AB0'2026ull;

// Qt strings hold UTF-16; the lab writes UTF-8, as its messages are full of Turkish letters and
// signs such as "…" and "·".
void print(const QString& line) {
  std::fputs(line.toUtf8().constData(), stdout);
  std::fputc('\n', stdout);
}

// The environment is read once, at the first call. The variable only has to exist: an empty value
// turns the extra output on too.
bool debugEnabled() {
  static const bool on = std::getenv("PELLAVO_SECRETDBG") != nullptr;
  return on;
}

QString rectText(const RectF& r) {
  return QStringLiteral("%1…%2 y %3…%4")
      .arg(static_cast<int>(r.minX()))
      .arg(static_cast<int>(r.maxX()))
      .arg(static_cast<int>(r.minY()))
      .arg(static_cast<int>(r.maxY()));
}

// Sharing an edge is not meeting: 0…10 and 10…20 do not overlap, and a rectangle must overlap the
// other on both axes.
bool meets(const RectF& a, const RectF& b) {
  return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

RectF grownY(const RectF& r, double dy) { return RectF::fromEdges(r.minX(), r.minY() - dy, r.maxX(), r.maxY() + dy); }

// The QImage borrows the buffer's first plane without copying it, which is enough because the
// picture is saved before the function returns. On a little-endian machine this image format has
// the byte order of a bgra buffer. Without a buffer no file is written.
void writePng(const PixelBufferRef& buffer, const QString& folder, const QString& name) {
  if (!buffer) return;
  const QImage image(buffer->plane(0), buffer->width(), buffer->height(), buffer->bytesPerRow(0),
                     QImage::Format_ARGB32_Premultiplied);
  (void)image.save(QDir(folder).filePath(name), "PNG");
}

double elapsedMs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// Explains one miss or false mask: the masks near `target`, then what a fresh recognition and
// detection find there. `target` and `masks` are in pixels.
void dumpMiss(const QString& label, const std::vector<RectF>& masks, const PixelBufferRef& buffer, const RectF& target) {
  static int dumps = 0;
  // The limit of 40 counts all calls of the process, since each dump recognises the whole picture
  // once more.
  if (!debugEnabled() || dumps >= 40) return;
  ++dumps;
  QStringList near;
  for (const RectF& m : masks)
    if (meets(grownY(m, 30), target)) near << rectText(m);
  print(QStringLiteral("  ? ") + label + QStringLiteral(": yer x ") + rectText(target) + QStringLiteral(" · maskeler ") +
        (near.isEmpty() ? QStringLiteral("yok") : near.join(QStringLiteral(", "))));
  std::vector<SecretScanner::Line> lines;
  for (SecretScanner::Line& l : SecretScanner::recognize(buffer, std::nullopt, true)) {
    // The recogniser gives boxes as fractions of the picture; the factors are the size of the
    // lab's canvas, so this suits only screens drawn on the 2560 × 1600 pool.
    const RectF px(l.box.minX() * 2560, l.box.minY() * 1600, l.box.width() * 2560, l.box.height() * 1600);
    if (!meets(px, target)) continue;
    // Both ends of the text go in with one arg() call, so a "%" and digit inside the recognised
    // text is not taken for a place marker. Below 100 letters the two pieces overlap.
    print(QStringLiteral("      okunan [x %1] (%2 harf): %3…%4")
              .arg(rectText(px))
              .arg(l.text.size())
              .arg(l.text.left(60), l.text.right(40)));
    lines.push_back(std::move(l));
  }
  // Detection sees only the lines that meet the target, so a finding that needs text from
  // elsewhere on the screen does not show up here, even if the pass had it.
  for (const SecretScanner::Hit& h : detectSecrets(lines, true, {})) {
    const RectF px(h.box.minX() * 2560, h.box.minY() * 1600, h.box.width() * 2560, h.box.height() * 1600);
    if (!meets(grownY(px, 20), target)) continue;
    print(QStringLiteral("      bulgu %1 x %2…%3 açık sol %4 sağ %5")
              .arg(h.kind)
              .arg(static_cast<int>(px.minX()))
              .arg(static_cast<int>(px.maxX()))
              .arg(h.openLeft ? QStringLiteral("true") : QStringLiteral("false"),
                   h.openRight ? QStringLiteral("true") : QStringLiteral("false")));
  }
}

// One pass of the guard over a screen for the lab source `key`; its masks.
struct PassResult {
  PixelBufferRef output;
  std::vector<RectF> masks;
  double ms = 0;
};

// A key used again finds the state its last pass left, so the next frame is analysed as a change
// of the screen; a new key starts from nothing.
PassResult guardPass(SecretGuard& guard, const QString& key, const PixelBufferRef& buffer) {
  const auto start = std::chrono::steady_clock::now();
  SecretGuard::Source* source = nullptr;
  {
    // The lock is held only to look the source up. `process` takes it itself and the mutex is not
    // recursive, so holding it across the pass would deadlock. The pointer stays good afterwards,
    // as the map owns its sources through unique_ptr, until removeSource() drops the key.
    std::lock_guard hold(guard.lock);
    source = &guard.sourceFor(key);
  }
  PassResult result;
  result.output = guard.process(*source, buffer, false);
  {
    std::lock_guard hold(guard.lock);
    for (const GuardMask& m : source->masks) result.masks.push_back(m.rect);
    // Masked windows hide text just as masks do, so they count towards coverage.
    for (const RectF& w : source->windows) result.masks.push_back(w);
  }
  result.ms = elapsedMs(start);
  return result;
}

void removeSource(SecretGuard& guard, const QString& key) {
  std::lock_guard hold(guard.lock);
  guard.removeSource(key);
}

// The base terminal: decoy lines 0 … 13.
std::vector<Row> baseTerminal() {
  const std::vector<Row> decoys = decoyLines();
  return {decoys.begin(), decoys.begin() + 14};
}

// Frames are drawn one at a time (a sequence of whole screens would hold
// hundreds of megabytes); a frame that cannot be drawn is left out.
void runSequence(const QString& name, int count, const std::function<std::optional<Screen>(int)>& draw,
                 SecretGuard& guard, const QString& folder) {
  // One key for all frames, so that each pass builds on the one before, as with a live screen.
  const QString key = QStringLiteral("lab-seq-") + name;
  int examined = 0, leaks = 0;
  double lowest = 1;
  std::vector<double> times;
  // Counts drawn frames, while `planned` counts requested ones; file names and the sample picture
  // go by `i`.
  size_t i = 0;
  for (int planned = 0; planned < count; ++planned) {
    const std::optional<Screen> drawn = draw(planned);
    if (!drawn) continue;
    const Screen& frame = *drawn;
    const PassResult pass = guardPass(guard, key, frame.buffer);
    times.push_back(pass.ms);
    for (const auto& [rect, kind] : frame.secrets) {
      ++examined;
      const double c = coverage(rect, pass.masks);
      lowest = std::min(lowest, c);
      // A secret counts as hidden from 90 % coverage on. Each frame is judged by itself, so a
      // secret left open in five frames makes five leaks; only the first three of a sequence are
      // saved and explained.
      if (c < 0.9) {
        ++leaks;
        if (leaks <= 3) {
          writePng(pass.output, folder, QStringLiteral("sizinti-%1-%2.png").arg(name).arg(i));
          dumpMiss(QStringLiteral("%1 kare %2 %3").arg(name).arg(i).arg(kind), pass.masks, frame.buffer, rect);
        }
      }
    }
    // One sample from the middle: with 24 frames planned it is the thirteenth drawn, `i` = 12.
    if (i == static_cast<size_t>(count / 2)) writePng(pass.output, folder, QStringLiteral("hat-%1.png").arg(name));
    ++i;
  }
  removeSource(guard, key);
  // The mean, the percentile and back() below need at least one time.
  if (times.empty()) {
    print(QStringLiteral("hat · %1: kare çizilemedi").arg(name));
    return;
  }
  std::sort(times.begin(), times.end());
  const double mean = std::accumulate(times.begin(), times.end(), 0.0) / static_cast<double>(times.size());
  // Taken from the sorted times by index: of 24 times it is number 21 counted from 0, of 45 it is
  // number 40.
  const double p90 = times[std::min(times.size() * 9 / 10, times.size() - 1)];
  // The last four values go in with one call because the share follows a bare "%": a share of 3
  // would otherwise read as the marker %3 to the next arg(). "%90" gets no value, as the eight
  // lower markers use them up, and stays as text.
  print(QStringLiteral("hat · %1: %2 kare · denetlenen gizli bilgi %3 · sızan %4 · en düşük örtü %%5 · çözümleme ort "
                       "%6 ms, %90 %7 ms, en çok %8 ms")
            .arg(name)
            .arg(times.size())
            .arg(examined)
            .arg(leaks)
            .arg(QString::number(lowest * 100, 'f', 0), QString::number(mean, 'f', 0), QString::number(p90, 'f', 0),
                 QString::number(times.back(), 'f', 0)));
}

void runSequences(SecretGuard& guard, const std::shared_ptr<PixelBufferPool>& pool, const QString& folder,
                  const std::vector<Row>& fixtures) {
  const std::vector<Row> decoys = decoyLines();
  const std::vector<Row> base = baseTerminal();
  auto draw = [&](const std::vector<Row>& rows, double offset) { return render(rows, true, pool, 13, offset); };
  // Six frames without a secret, then a fixture pasted in as row 5, and from frame 12 on a command
  // growing by one letter a frame below it ("n", "np" …). The mask has to hold while other parts
  // of the screen change.
  runSequence(QStringLiteral("yapistirma"), 24, [&](int i) {
    std::vector<Row> rows = base;
    if (i >= 6) rows.insert(rows.begin() + 5, fixtures[0]);
    if (i >= 12) rows.push_back({QStringLiteral("npm run dev").left(i - 11), std::nullopt, QString()});
    return draw(rows, 0);
  }, guard, folder);
  // This fixture must have a secret that occurs in its text: both are used unchecked to split off
  // what stands before it.
  const Row& stripe = fixtures[7];
  const QString prefix = stripe.text.left(stripe.text.indexOf(*stripe.secret));
  // One frame for each length from nothing to the whole secret, hence the + 1. Frame 0 shows only
  // the prefix and declares no secret; from frame 1 on the part typed so far is declared as the
  // secret.
  runSequence(QStringLiteral("yazma"), static_cast<int>(stripe.secret->size()) + 1, [&](int k) {
    std::vector<Row> rows = base;
    const QString part = stripe.secret->left(k);
    rows.insert(rows.begin() + 5,
                Row{prefix + part, k > 0 ? std::optional<QString>(part) : std::nullopt, QStringLiteral("yazma")});
    return draw(rows, 0);
  }, guard, folder);
  // Seventy rows, in which rows 3, 9 … 69 take fixtures 0 … 11 and the others go through the
  // decoys, so decoyLines() must give at least 31.
  std::vector<Row> list;
  for (int r = 0; r < 70; ++r)
    list.push_back(r % 6 == 3 ? fixtures[static_cast<size_t>((r / 6) % 18)] : decoys[static_cast<size_t>(r % 31)]);
  // Scrolls by 22 a frame, up to 968. That is no multiple of the 39-pixel row run() reckons with
  // at 13 pt, so rows come to lie at ever new heights.
  runSequence(QStringLiteral("kaydirma"), 45, [&](int f) { return draw(list, 22.0 * f); }, guard, folder);
  // The band test: one line inserted moves every line below it.
  const std::optional<Screen> before = render(base, true, pool, 13, 0);
  // Without the first screen the second pass would have no earlier one to differ from.
  if (!before) return;
  (void)guardPass(guard, QStringLiteral("lab-band"), before->buffer);
  std::vector<Row> rows = base;
  // Rows 8 … 13 of the base move down by one, so the change reaches from the new line to the end
  // of the text.
  rows.insert(rows.begin() + 8, fixtures[2]);
  if (const std::optional<Screen> after = render(rows, true, pool, 13, 0)) {
    // The same key as the pass before, whose own result is not needed: it only leaves the state
    // this frame is compared with.
    const PassResult pass = guardPass(guard, QStringLiteral("lab-band"), after->buffer);
    bool covered = true;
    for (const auto& [rect, kind] : after->secrets)
      if (coverage(rect, pass.masks) < 0.9) {
        covered = false;
        break;
      }
    print(QStringLiteral("bant: araya giren tek satır %1 · %2 ms (alttaki satırlar da kaydığı için değişen alanın "
                         "tamamı okunur)")
              .arg(covered ? QStringLiteral("örtüldü") : QStringLiteral("ÖRTÜLMEDİ"), QString::number(pass.ms, 'f', 0)));
  }
  removeSource(guard, QStringLiteral("lab-band"));
}

}  // namespace

// Looks for pieces of eight characters, starting at every second one: a secret of 12 gives those
// at 0, 2 and 4. A run of nine characters of the secret therefore always counts as readable. A
// secret shorter than eight has no piece and gives false, so callers leave such secrets out.
bool stillReadable(const QString& read, const QString& secret) {
  for (qsizetype w = 0; w + 8 <= secret.size(); w += 2)
    if (read.contains(secret.mid(w, 8))) return true;
  return false;
}

void run(const QString& folder, Defaults& defaults) {
  // Unbuffered, so that each result appears as soon as it is known during a long run.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  (void)QDir().mkpath(folder);
  // A guard of its own, with the studio's recogniser and settings and a store of its own; the keychain's values
  // are no fixture.
  FrameStore store;
  // The guard keeps a pointer to the store, which is therefore declared first and destroyed last.
  SecretGuard guard(SecretGuard::studioServices(defaults, {}, nullptr, store));
  const std::shared_ptr<PixelBufferPool> pool = PixelBufferPool::create(2560, 1600, PixelFormat::bgra);
  uint64_t state = kSeed;
  const std::vector<Row> fixtures = fixtureRows(state);
  const std::vector<Row> rows = screenRows(kSeed);
  int secretsAll = 0, coveredAll = 0, plainAll = 0;
  std::map<QString, int> missed;
  std::map<QString, int> falselyMasked;
  for (bool dark : {true, false}) {
    const QString theme = dark ? QStringLiteral("koyu") : QStringLiteral("açık");
    for (double size : {11.0, 13.0, 16.0}) {
      // A row is taken as three times the point size in pixels, and 1440 of the 1600 pixels are
      // filled: 43 rows at 11 pt (33 each), 36 at 13 pt (39) and 30 at 16 pt (48).
      const int perPage = static_cast<int>(1440 / std::round(2 * size * 1.5));
      int secrets = 0, covered = 0, wrong = 0, page = 0;
      double slowest = 0;
      for (int s = 0; s < static_cast<int>(rows.size()); s += perPage) {
        const std::vector<Row> pageRows(rows.begin() + s, rows.begin() + std::min<size_t>(s + perPage, rows.size()));
        const std::optional<Screen> screen = render(pageRows, dark, pool, size, 0);
        // `page` is not advanced here, so the numbers of the saved pictures have no gaps.
        if (!screen) continue;
        // Each page gets a source of its own, so it is read in full and not as a change of the
        // page before; the time measured is that of a whole screen.
        const QString key = QStringLiteral("lab-%1-%2-%3")
                                .arg(dark ? QStringLiteral("true") : QStringLiteral("false"))
                                .arg(QString::number(size, 'f', 1))
                                .arg(page);
        const PassResult pass = guardPass(guard, key, screen->buffer);
        slowest = std::max(slowest, pass.ms);
        const QString where = QStringLiteral("%1 %2 pt").arg(theme).arg(static_cast<int>(size));
        for (const auto& [rect, kind] : screen->secrets) {
          ++secrets;
          ++secretsAll;
          if (coverage(rect, pass.masks) >= 0.9) {
            ++covered;
            ++coveredAll;
          } else {
            ++missed[QStringLiteral("%1 (%2)").arg(kind, where)];
            dumpMiss(kind + QLatin1Char(' ') + where, pass.masks, screen->buffer, rect);
          }
        }
        for (const auto& [rect, text] : screen->plain) {
          ++plainAll;
          // Plain text may be touched by a neighbouring mask: up to 8 % of its area is let pass,
          // more counts as falsely masked.
          if (coverage(rect, pass.masks) > 0.08) {
            ++wrong;
            // Counted by text alone, so the same line masked in several themes or sizes adds up
            // under one entry.
            ++falselyMasked[text];
            dumpMiss(QStringLiteral("YANLIŞ ") + where, pass.masks, screen->buffer, rect);
          }
        }
        if (dark && size == 13) writePng(pass.output, folder, QStringLiteral("ekran-%1.png").arg(page));
        // A source holds on to pictures and masks, so it goes as soon as its page has been judged.
        removeSource(guard, key);
        ++page;
      }
      print(QStringLiteral("%1 tema · %2 pt: yakalanan %3 / %4 · yanlış maskelenen %5 · tam ekran çözümleme en çok %6 ms")
                .arg(theme)
                .arg(QString::number(size, 'f', 0).rightJustified(2))
                .arg(covered)
                .arg(secrets)
                .arg(wrong)
                .arg(QString::number(slowest, 'f', 0)));
    }
  }
  int wrongAll = 0;
  for (const auto& [text, count] : falselyMasked) wrongAll += count;
  // The sign goes in with the number: a share below 4 written after a bare
  // "%" would read as a place marker to the next arg().
  print(QStringLiteral("TOPLAM: gizli bilgi %1 / %2 (%3) · yanlış maskeleme %4 / %5")
            .arg(coveredAll)
            .arg(secretsAll)
            .arg(QLatin1Char('%') +
                 QString::number(coveredAll / static_cast<double>(std::max(secretsAll, 1)) * 100, 'f', 1))
            .arg(wrongAll)
            .arg(plainAll));
  // Only the names are listed, in the order of the map: one for each kind, theme and size with a
  // miss, however often it was missed.
  if (!missed.empty()) {
    QStringList names;
    for (const auto& [name, count] : missed) names << name;
    print(QStringLiteral("kaçanlar: ") + names.join(QStringLiteral(" | ")));
  }
  if (!falselyMasked.empty()) {
    QStringList items;
    for (const auto& [text, count] : falselyMasked) items << QStringLiteral("%1 ×%2").arg(text).arg(count);
    print(QStringLiteral("yanlış maskelenenler: ") + items.join(QStringLiteral(" | ")));
  }
  runSequences(guard, pool, folder, fixtures);
}

// Checks one picture by reading it before and after masking. The expectations file has one secret
// a line, as label, tab, secret.
void runImage(const QString& folder, const QString& imagePath, const QString& expectationsPath, Defaults& defaults) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  (void)QDir().mkpath(folder);
  const QImage loaded(imagePath);
  QFile file(expectationsPath);
  if (loaded.isNull() || !file.open(QIODevice::ReadOnly)) {
    print(QStringLiteral("okunamadı"));
    return;
  }
  const QString expectations = QString::fromUtf8(file.readAll());
  // Brings the picture to four bytes a pixel in the layout of the bgra buffer, so its rows can be
  // copied as they are.
  const QImage image = loaded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int W = image.width(), H = image.height();
  const std::shared_ptr<PixelBufferPool> pool = PixelBufferPool::create(W, H, PixelFormat::bgra);
  PixelBufferRef buffer = pool ? pool->make() : nullptr;
  if (!buffer) return;
  // Row by row, because the buffer's rows may be padded to another length than the image's.
  for (int y = 0; y < H; ++y) std::memcpy(buffer->row(y), image.constScanLine(y), static_cast<size_t>(W) * 4);
  const QString name = QFileInfo(imagePath).completeBaseName();
  // A guard of its own, with the studio's recogniser and settings and a store of its own; the keychain's values
  // are no fixture.
  FrameStore store;
  SecretGuard guard(SecretGuard::studioServices(defaults, {}, nullptr, store));
  const PassResult pass = guardPass(guard, QStringLiteral("lab-image"), buffer);
  // Fetched from the source again, since PassResult keeps only rectangles and the summary needs
  // each mask's kind.
  std::vector<GuardMask> masks;
  {
    std::lock_guard hold(guard.lock);
    masks = guard.sourceFor(QStringLiteral("lab-image")).masks;
  }
  writePng(pass.output, folder, name + QStringLiteral("-maskeli.png"));
  if (debugEnabled()) {
    std::vector<SecretScanner::Line> rows = SecretScanner::joinRows(SecretScanner::recognize(buffer, std::nullopt, true));
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.box.midY() > b.box.midY(); });
    for (const SecretScanner::Line& l : rows)
      print(QString::asprintf("  satır x %4.0f…%4.0f y %4.0f: ", l.box.minX() * W, l.box.maxX() * W, l.box.midY() * H) +
            l.text.left(90));
    for (const GuardMask& m : masks)
      print(QStringLiteral("  maske ") + m.kind +
            QString::asprintf(" x %4.0f…%4.0f y %4.0f…%4.0f", m.rect.minX(), m.rect.maxX(), m.rect.minY(), m.rect.maxY()));
  }
  // Text from the picture and the expected secrets go through the same normalising, as they are
  // compared character by character.
  auto readText = [](const PixelBufferRef& b) {
    QStringList texts;
    for (const SecretScanner::Line& l : SecretScanner::recognize(b, std::nullopt, true)) texts << l.text;
    return SecretScanner::normalize(texts.join(QLatin1Char('\n')));
  };
  const QString before = readText(buffer);
  const QString after = readText(pass.output);
  QStringList stillRead, unreadable;
  int hidden = 0;
  for (const QString& line : expectations.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    // The search starts at 1, so a label has at least one character. Only this first tab
    // separates; later ones belong to the secret. Lines without a tab or with nothing after it are
    // skipped.
    const qsizetype tab = line.indexOf(QLatin1Char('\t'), 1);
    if (tab <= 0 || tab + 1 >= line.size()) continue;
    const QString label = line.left(tab);
    const QString s = SecretScanner::normalize(line.mid(tab + 1));
    if (s.size() < 8) continue;
    // A secret the recogniser cannot read even without masks proves nothing about them. It still
    // counts as hidden below when it stays unread, so its label is reported separately.
    if (!stillReadable(before, s)) unreadable << label;
    if (stillReadable(after, s)) stillRead << label;
    else ++hidden;
  }
  QStringList summary = kindSummary(groupByKind(masks));
  summary.sort();
  QString out = QStringLiteral("%1: %2×%3 · %4 ms · maske %5 (%6) · gizlenen %7 · hâlâ okunan %8")
                    .arg(name)
                    .arg(W)
                    .arg(H)
                    .arg(QString::number(pass.ms, 'f', 0))
                    .arg(masks.size())
                    .arg(summary.join(QStringLiteral(", ")))
                    .arg(hidden)
                    .arg(stillRead.size());
  if (!stillRead.isEmpty()) out += QStringLiteral(" [") + stillRead.join(QStringLiteral(", ")) + QLatin1Char(']');
  if (!unreadable.isEmpty()) out += QStringLiteral(" · maskesizken de okunamayan: ") + unreadable.join(QStringLiteral(", "));
  print(out);
  removeSource(guard, QStringLiteral("lab-image"));
}

}  // namespace pellavo::SecretLab

namespace pellavo {

// Gives no value when the flag or its folder is absent, so that the caller can go on. The 0 says
// that the lab ran, not that nothing leaked: the findings are only in the printed lines.
std::optional<int> secretLabFlags(const CommandLine& line, Defaults& defaults) {
  const QStringList& args = line.arguments();
  const qsizetype at = args.indexOf(QStringLiteral("--secretlab"));
  if (at < 0 || at + 1 >= args.size()) return std::nullopt;
  const QString folder = QFileInfo(args[at + 1]).absoluteFilePath();
  // The single-image check needs both the picture and the expectations after the folder; with only
  // one of them the full check runs.
  if (at + 3 < args.size()) SecretLab::runImage(folder, args[at + 2], args[at + 3], defaults);
  else SecretLab::run(folder, defaults);
  return 0;
}

}  // namespace pellavo
