/*
 * Turns a device's format list into a menu, chooses one format from it and writes the short texts
 * for both. The two choosers score each format as a tuple compared from left to right, so the
 * order of its parts is the policy: pick builds it from size, rate and pixel layout, while
 * pickChoice first keeps only the exact size. The rate checks allow one frame a second of slack at
 * either end, so 29.97 serves a wish for 30. Nothing is remembered between calls except constant
 * tables.
 */
#include "sources/cameras/CameraFormat.h"

#include "sources/cameras/CameraBackend.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <tuple>

namespace pellavo::CameraFormat {

QString stageName(Stage stage) {
  switch (stage) {
    case Stage::preferred: return QStringLiteral("tercih");
    case Stage::safe: return QStringLiteral("güvenli");
    case Stage::system: return QStringLiteral("sistem");
  }
  return {};
}

// system follows itself, so stepping on from the last stage is harmless but never signals an end.
Stage nextStage(Stage stage) { return stage == Stage::preferred ? Stage::safe : Stage::system; }

QString optionID(const Option& option) {
  return QStringLiteral("%1x%2@%3").arg(option.width).arg(option.height).arg(option.fps);
}

// A piece that is no int, or overflows one, is not counted, so the total of three fails.
// "1920x1080@30" gives 1920, 1080 and 30; "1920x1080" gives two numbers and no option; a zero or
// negative number gives none either.
std::optional<Option> parseOption(const QString& text) {
  static const QRegularExpression separators(QStringLiteral("[x@]"));
  std::vector<int> numbers;
  for (const QString& piece : text.split(separators, Qt::SkipEmptyParts)) {
    bool ok = false;
    const int value = piece.toInt(&ok);
    if (ok) numbers.push_back(value);
  }
  if (numbers.size() != 3 || std::any_of(numbers.begin(), numbers.end(), [](int n) { return n <= 0; }))
    return std::nullopt;
  return Option{numbers[0], numbers[1], numbers[2]};
}

// Each byte pushes the earlier ones up by eight bits. A text shorter than four bytes leaves zeros
// at the top, and a longer one keeps only its last four.
uint32_t fourCC(const QString& text) {
  uint32_t code = 0;
  for (char byte : text.toUtf8()) code = code << 8 | uint8_t(byte);
  return code;
}

QString fourCCText(uint32_t code) {
  QString text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto c = static_cast<uint8_t>(code >> shift);
    if (c < 0x20 || c > 0x7E) return QString::number(code);
    text += QChar(c);
  }
  return text;
}

// Whole rates print without decimals, so 30.0 is "30" and 59.94 stays "59.94". The bound keeps the
// cast inside int64_t, and infinities and NaN go to the second form.
QString rateText(double rate) {
  if (std::isfinite(rate) && rate == std::round(rate) && std::abs(rate) < 1e15)
    return QString::number(static_cast<int64_t>(std::round(rate)));
  return QString::asprintf("%.2f", rate);
}

QString describe(const Spec& spec) {
  QStringList rates;
  for (auto [lower, upper] : spec.rates)
    rates << (lower == upper ? rateText(lower) : rateText(lower) + '-' + rateText(upper));
  return QStringLiteral("%1×%2 %3 %4").arg(spec.width).arg(spec.height).arg(fourCCText(spec.subtype), rates.join(','));
}

bool isTenBit(uint32_t code) {
  // Apple's names and the Linux ones of the same layouts.
  static const std::set<uint32_t> set = [] {
    std::set<uint32_t> codes;
    for (const char* text : {"x420", "xf20", "x422", "xf22", "v210", "p010", "p210", "P010", "P210", "Y210", "P012"})
      codes.insert(fourCC(QString::fromLatin1(text)));
    return codes;
  }();
  return set.count(code) > 0;
}

// Larger is better. An unlisted layout gets 2, below JPEG at 3 but above ten-bit at 0, so an
// unknown code still beats a ten-bit one. pick and pickChoice consult this only after size and
// rate.
int pixelRank(uint32_t code) {
  static const std::array<std::pair<const char*, int>, 15> ranks{{
      {"420v", 5}, {"420f", 5}, {"NV12", 5}, {"NM12", 5},                              //
      {"2vuy", 4}, {"BGRA", 4}, {"yuvs", 4}, {"yuvf", 4}, {"YUYV", 4}, {"UYVY", 4},  //
      {"BGR4", 4}, {"XR24", 4}, {"AR24", 4},                                         //
      {"dmb1", 3}, {"jpeg", 3},
  }};
  static const std::array<const char*, 4> jpegs{"mjpa", "mjpb", "MJPG", "JPEG"};
  if (isTenBit(code)) return 0;
  for (auto [text, rank] : ranks)
    if (fourCC(QString::fromLatin1(text)) == code) return rank;
  for (const char* text : jpegs)
    if (fourCC(QString::fromLatin1(text)) == code) return 3;
  return 2;
}

// A format that lists no rates counts as fitting. For a wish of 30, a lone 60-60 is fasterOnly and
// a lone 5-25 is slower. When ranges lie on both sides and none fits, slower wins.
RateFit rateFit(const std::vector<Range>& rates, double wanted) {
  if (rates.empty()) return RateFit::fits;
  bool slower = false;
  for (auto [lower, upper] : rates) {
    if (lower - 1 <= wanted && wanted <= upper + 1) return RateFit::fits;
    if (upper < wanted) slower = true;
  }
  return slower ? RateFit::slower : RateFit::fasterOnly;
}

// Orders formats that share the same rateFit result, larger being better. When slower, the highest
// rate counts: for 60, a format reaching 30 beats one reaching 15. When only faster, the lowest
// rate is negated: for 30, -60 beats -120. Values from different fits do not compare, so callers
// put the fit score ahead of this in their tuples.
double rateFallback(const std::vector<Range>& rates, double wanted) {
  if (rateFit(rates, wanted) == RateFit::fits) return 0;
  double highest = -std::numeric_limits<double>::infinity();
  double lowest = std::numeric_limits<double>::infinity();
  bool slower = false;
  for (auto [lower, upper] : rates) {
    slower = slower || upper < wanted;
    highest = std::max(highest, upper);
    lowest = std::min(lowest, lower);
  }
  return slower ? highest : -lowest;
}

// Exact 1080p comes first, then smaller landscape sizes by area, then smaller portrait ones, then
// everything larger, least oversized first. The 2^40 bonus exceeds any area in the smaller group,
// so 640x480 beats 720x960. Larger sizes are negative: 2560x1440 at -3686400 beats 3840x2160 at
// -8294400. 1080x1920 is too tall and falls in that last group.
int64_t sizeKey(int width, int height) {
  const int64_t area = int64_t(width) * height;
  if (width == 1920 && height == 1080) return std::numeric_limits<int64_t>::max();
  if (width <= 1920 && height <= 1080 && area <= 2073600) return area + (width >= height ? (int64_t(1) << 40) : 0);
  return -area;
}

std::vector<Option> options(const std::vector<Spec>& specs) {
  std::vector<Option> out;
  for (const Spec& s : specs) {
    // A ten-bit format is left out only when the same size also comes in a layout not known as
    // ten-bit; otherwise the size would vanish from the menu.
    if (isTenBit(s.subtype) && std::any_of(specs.begin(), specs.end(), [&](const Spec& o) {
          return o.width == s.width && o.height == s.height && !isTenBit(o.subtype);
        }))
      continue;
    // With no rates listed, 30 is taken as the top. Otherwise the highest upper limit is rounded,
    // so 59.94 is offered as 60.
    double highest = 30;
    if (!s.rates.empty()) {
      highest = s.rates.front().second;
      for (auto [lower, upper] : s.rates) highest = std::max(highest, upper);
      highest = std::round(highest);
    }
    // Clamped first, because converting a double outside int's range is undefined.
    const int top = static_cast<int>(std::clamp(highest, -1e9, 1e9));
    // A range of 5-59.94 yields 60 and 30: the top and the fixed 60 coincide, and the search below
    // drops the repeat. It also merges equal entries from formats that differ only in pixel
    // layout.
    for (int rate : {top, 60, 30}) {
      if (rate > top) continue;
      const bool offered = s.rates.empty() || std::any_of(s.rates.begin(), s.rates.end(), [&](const Range& r) {
                             return r.first - 1 <= rate && rate <= r.second + 1;
                           });
      const Option option{s.width, s.height, rate};
      if (offered && std::find(out.begin(), out.end(), option) == out.end()) out.push_back(option);
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const Option& a, const Option& b) {
    const int64_t areaA = int64_t(a.width) * a.height, areaB = int64_t(b.width) * b.height;
    if (areaA != areaB) return areaA > areaB;
    return a.fps > b.fps;
  });
  return out;
}

bool isCaptureCard(const CaptureDeviceInfo& device) {
  // Linux has no Continuity cameras; "external" is whatever is not built in.
  return !device.builtIn && looksLikeCaptureCard(device.name, device.maker, device.model);
}

// Punctuation becomes spaces and the text is padded, so "USB3.0 Video" turns into " usb3 0 video
// ". The leading space in each word ties a match to the start of a word, and a trailing one
// demands the whole word. Exclusions are tested first: a name with both "capture" and "webcam" is
// no capture card.
bool looksLikeCaptureCard(const QString& name, const QString& maker, const QString& model) {
  QString text = (name + ' ' + maker + ' ' + model).toLower();
  for (QChar& c : text)
    if (!c.isLetterOrNumber()) c = ' ';
  text = ' ' + text + ' ';
  static const char* const exclusions[] = {" facecam", " epoccam", " live streamer cam", " pw3", " pw5", " webcam"};
  static const char* const words[] = {
      " capture",   " hdmi",         " sdi ",      " cam link",         " camlink",      " hd60",        " 4k60",
      " 4k x ",     " 4k s ",        " 4k pro",    " game capture",     " live gamer",   " avermedia",   " magewell",
      " ultrastudio", " blackmagic", " atem ",     " streamer x",       " rodecaster video", " røde",    " rode ",
      " ripsaw",    " nzxt signal",  " shadowcast", " ezcap",           " usb video",    " usb3 0 video", " video grabber",
      " mirabox",   " hagibis",      " elgato "};
  auto contains = [&](const char* word) { return text.contains(QString::fromUtf8(word)); };
  if (std::any_of(std::begin(exclusions), std::end(exclusions), contains)) return false;
  return std::any_of(std::begin(words), std::end(words), contains);
}

namespace {

// Goes through `indices` in order and keeps the first of the best by `key`
// (a tuple, larger is better).
template <typename Key>
int best(const std::vector<int>& indices, Key key) {
  // The list must not be empty. Only a strictly larger key replaces the choice, so on a tie the
  // device's earlier format stays.
  int chosen = indices.front();
  auto chosenKey = key(chosen);
  for (int i : indices) {
    auto k = key(i);
    if (k > chosenKey) {
      chosen = i;
      chosenKey = k;
    }
  }
  return chosen;
}

// Larger is better.
int fitScore(RateFit fit) { return -static_cast<int>(fit); }

}  // namespace

std::optional<Pick> pick(const std::vector<Spec>& specs, bool captureCard, int fps, Stage stage) {
  if (stage == Stage::system || specs.empty()) return std::nullopt;
  std::vector<int> candidates;
  for (int i = 0; i < static_cast<int>(specs.size()); ++i)
    if (!isTenBit(specs[i].subtype)) candidates.push_back(i);
  // Ten-bit formats are considered only when the device offers nothing else.
  if (candidates.empty())
    for (int i = 0; i < static_cast<int>(specs.size()); ++i) candidates.push_back(i);

  // Size outranks rate here: 1920x1080 that only runs at 60 beats 1280x720 at 30 even when 30 is
  // wanted.
  auto bySize = [&](double rate) {
    return best(candidates, [&](int i) {
      const Spec& s = specs[i];
      return std::make_tuple(sizeKey(s.width, s.height), fitScore(rateFit(s.rates, rate)), rateFallback(s.rates, rate),
                             pixelRank(s.subtype));
    });
  };
  if (stage == Stage::safe)
    return Pick{bySize(30), 30.0,
                QStringLiteral("güvenli biçim: 1080p'ye en yakın (büyüğü değil), 8 bit, 30 kare/sn (yoksa en yakın hız)")};
  if (captureCard) {
    const int index = bySize(fps);
    QString reason = QStringLiteral(
        "yakalama kartı: kart girişteki sinyalden büyük biçim veremez (büyütmez); 1080p her girişte desteklenir, daha "
        "büyüğü, HDR ve istenenden hızlısı istenmez");
    if (rateFit(specs[index].rates, fps) != RateFit::fits)
      reason += QStringLiteral("; bu boyutta %1 kare/sn yok, en yakın hız").arg(fps);
    // The rate handed back is the one asked for, even when the chosen format cannot reach it.
    return Pick{index, double(fps), reason};
  }

  std::vector<int> within;
  for (int i : candidates)
    if (specs[i].width <= 3840) within.push_back(i);
  // The 3840 width limit is given up when every candidate is wider, so there is always something
  // to choose from.
  if (within.empty()) within = candidates;
  auto notSlower = [&](double rate) {
    std::vector<int> kept;
    for (int i : within)
      if (rateFit(specs[i].rates, rate) != RateFit::slower) kept.push_back(i);
    return kept;
  };
  int r = fps;
  std::vector<int> kept = notSlower(r);
  // One retry at 30 when nothing reaches the wanted rate. If that fails too, the slower formats
  // are allowed back in and r stays at its last value.
  if (kept.empty() && fps > 30) {
    r = 30;
    kept = notSlower(r);
  }
  if (kept.empty()) kept = within;
  // The rate filter has already run, so area may lead. With 3840x2160 at 30 and 1920x1080 at 60, a
  // wish for 60 leaves only the second, while a wish for 30 keeps both and takes the larger.
  // Orientation is the last tie-break, in favour of landscape.
  const int index = best(kept, [&](int i) {
    const Spec& s = specs[i];
    return std::make_tuple(int64_t(s.width) * s.height, fitScore(rateFit(s.rates, r)), rateFallback(s.rates, r),
                           pixelRank(s.subtype), s.width >= s.height ? 1 : 0);
  });
  QString reason = QStringLiteral("kamera: %1 kare/sn taşıyan en yüksek çözünürlük (4K'ya kadar)").arg(r);
  if (r != fps) reason += QStringLiteral("; %1 kare/sn yok").arg(fps);
  return Pick{index, double(r), reason};
}

// Only the size has to match. If it no longer offers the stored rate, the best fit at that size is
// still returned along with the stored rate; a missing size gives none.
std::optional<Pick> pickChoice(const std::vector<Spec>& specs, const Option& option) {
  std::vector<int> sameSize;
  for (int i = 0; i < static_cast<int>(specs.size()); ++i)
    if (specs[i].width == option.width && specs[i].height == option.height) sameSize.push_back(i);
  if (sameSize.empty()) return std::nullopt;
  const int index = best(sameSize, [&](int i) {
    const Spec& s = specs[i];
    return std::make_tuple(fitScore(rateFit(s.rates, option.fps)), isTenBit(s.subtype) ? 0 : 1, pixelRank(s.subtype));
  });
  return Pick{index, double(option.fps),
              QStringLiteral("kullanıcının seçimi: ") + label(option.width, option.height, option.fps)};
}

// Follows the order of rateFit: a range that fits, else the fastest one below, else the one
// starting lowest. For 30, the ranges 5-15 and 60-60 give 5-15. Because of the slack, the rate can
// lie up to one frame outside the returned range. No ranges give none.
std::optional<Range> nearestRange(const std::vector<Range>& ranges, double rate) {
  for (const Range& r : ranges)
    if (r.first - 1 <= rate && rate <= r.second + 1) return r;
  std::optional<Range> slower;
  for (const Range& r : ranges)
    if (r.second < rate && (!slower || r.second > slower->second)) slower = r;
  if (slower) return slower;
  std::optional<Range> lowest;
  for (const Range& r : ranges)
    if (!lowest || r.first < lowest->first) lowest = r;
  return lowest;
}

}  // namespace pellavo::CameraFormat
