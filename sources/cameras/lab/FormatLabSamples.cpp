// The format lab's fixed samples and the rules it measures the chooser against.

#include "sources/cameras/lab/FormatLab.h"

#include <QStringList>

#include <algorithm>
#include <map>

namespace pellavo::FormatLab {

using CameraFormat::Spec;

namespace {

// The code is four Latin-1 characters such as "420v", turned into the numeric subtype that the
// formats are compared by.
Spec spec(int width, int height, const char* code, std::vector<CameraFormat::Range> rates) {
  return {width, height, CameraFormat::fourCC(QString::fromLatin1(code)), std::move(rates)};
}

// A fixed rate is a range whose two ends are equal, so at(60) is {60, 60} and a rate clamped into
// it can only come out as 60.
CameraFormat::Range at(double rate) { return {rate, rate}; }

}  // namespace

std::vector<Spec> sampleList(char name) {
  // Built on the first call and kept. The order inside a list matters, because picks are indexes
  // into it and legacyPick settles ties in favour of the earlier entry.
  static const std::map<char, std::vector<Spec>> lists{
      {'A',
       {spec(1920, 1080, "420v", {at(60)}), spec(1920, 1080, "yuvs", {at(60)}), spec(1920, 1080, "420v", {at(120)}),
        spec(1920, 1080, "x420", {at(60)}), spec(2560, 1440, "420v", {at(60)}), spec(2560, 1440, "yuvs", {at(60)}),
        spec(3840, 2160, "420v", {at(30)}), spec(3840, 2160, "dmb1", {at(30)})}},
      {'B',
       {spec(1280, 720, "yuvs", {at(30), at(60)}), spec(1920, 1080, "yuvs", {at(30), at(60), at(120)}),
        spec(2560, 1440, "yuvs", {at(30), at(60)}), spec(3840, 2160, "yuvs", {at(30)})}},
      {'C',
       {spec(1920, 1080, "420v", {at(120)}), spec(1920, 1080, "420v", {at(60)}), spec(2560, 1440, "420v", {at(60)}),
        spec(3840, 2160, "420v", {at(30)})}},
      {'D',
       {spec(3840, 2160, "420v", {at(30)}), spec(2560, 1440, "420v", {at(60)}), spec(1920, 1080, "420v", {at(60)}),
        spec(1920, 1080, "x420", {at(60)}), spec(1280, 720, "420v", {at(60)})}},
      {'E',
       {spec(3840, 2160, "dmb1", {at(30)}), spec(2560, 1440, "dmb1", {at(30)}), spec(1920, 1080, "dmb1", {at(60)}),
        spec(1920, 1080, "yuvs", {{5, 30}}), spec(1280, 720, "yuvs", {{5, 60}})}},
      {'F',
       {spec(4096, 2160, "dmb1", {{5, 30}}), spec(3840, 2160, "dmb1", {{5, 30}}), spec(1920, 1080, "dmb1", {{5, 60}}),
        spec(1920, 1080, "yuvs", {{5, 30}}), spec(1280, 720, "dmb1", {{5, 90}}), spec(640, 480, "yuvs", {{5, 30}})}},
      {'G', {spec(1920, 1080, "420v", {{5, 60}}), spec(1920, 1080, "yuvs", {{5, 30}}), spec(1280, 720, "420v", {{5, 60}})}},
      {'H', {spec(1920, 1080, "420v", {{1, 30}}), spec(1280, 720, "420v", {{1, 30}}), spec(1920, 1080, "2vuy", {{1, 30}})}},
      {'I',
       {spec(1920, 1080, "420v", {{1, 60}}), spec(1920, 1440, "420v", {{1, 30}}), spec(3840, 2160, "420v", {{1, 30}}),
        spec(3840, 2160, "x420", {{1, 30}})}},
  };
  // A letter without a list gives an empty vector rather than an error. The caller gets a copy, so
  // changing it leaves the shared table alone.
  const auto found = lists.find(name);
  return found == lists.end() ? std::vector<Spec>{} : found->second;
}

const std::vector<SampleDevice>& sampleDevices() {
  // Names repeat on purpose of the data: two entries are called "Streamer X" and differ only in
  // their list, 'A' and 'C', so a name alone does not identify a sample. List 'A' also serves the
  // "USB Device" entry.
  static const std::vector<SampleDevice> devices{
      {QStringLiteral("Streamer X"), QStringLiteral("RØDE"), true, 'A'},
      {QStringLiteral("Streamer X HDMI (Video)"), QStringLiteral("RODE Microphones"), true, 'B'},
      {QStringLiteral("Streamer X"), QStringLiteral("RØDE"), true, 'C'},
      {QStringLiteral("Game Capture HD60 X"), QStringLiteral("Elgato"), true, 'D'},
      {QStringLiteral("USB3. 0 capture"), QStringLiteral("MACROSILICON"), true, 'E'},
      {QStringLiteral("USB Device"), QStringLiteral("Generic"), true, 'A'},
      {QStringLiteral("Logitech BRIO"), QStringLiteral("Logitech"), true, 'F'},
      {QStringLiteral("Elgato Facecam"), QStringLiteral("Elgato"), true, 'G'},
      {QStringLiteral("FaceTime HD Camera"), QStringLiteral("Apple Inc."), false, 'H'},
      {QStringLiteral("iPhone Kamerası (Süreklilik)"), QStringLiteral("Apple Inc."), false, 'I'},
  };
  return devices;
}

const std::vector<Input>& captureCardInputs() {
  using F = Input::Format;
  // These are copied into the static table on the first call. Each input below includes p1080, so
  // a plain 1920×1080 format at up to 60 works whatever the signal is.
  const F p1080{1920, 1080, 60, false}, hdr1080{1920, 1080, 60, true}, fast1080{1920, 1080, 120, false},
      p1440{2560, 1440, 60, false}, p2160{3840, 2160, 30, false};
  static const std::vector<Input> inputs{
      {QStringLiteral("1080p60"), {p1080}},
      {QStringLiteral("1080p60 HDR"), {p1080, hdr1080}},
      {QStringLiteral("1080p120/240"), {p1080, fast1080}},
      {QStringLiteral("1440p60"), {p1080, p1440}},
      {QStringLiteral("1440p60 HDR"), {p1080, hdr1080, p1440}},
      {QStringLiteral("1440p120/240"), {p1080, fast1080, p1440}},
      {QStringLiteral("4K60"), {p1080, p1440, p2160}},
      {QStringLiteral("4K60 HDR"), {p1080, hdr1080, p1440, p2160}},
  };
  return inputs;
}

// A listed format must match in size exactly, and its hdr flag must equal the format's ten-bit
// state. The half frame of slack absorbs rounding in rates. For example, 1920×1080 "420v" at 120
// fails on "1080p60", as 120 > 60.5, and passes on "1080p120/240" through fast1080.
bool works(const Input& input, const Spec& format, double rate) {
  const bool tenBit = CameraFormat::isTenBit(format.subtype);
  for (const Input::Format& f : input.formats)
    if (f.width == format.width && f.height == format.height && f.hdr == tenBit && rate <= f.rate + 0.5) return true;
  // Below 1080p the card scales its picture down.
  return format.width < 1920 && format.height < 1080 && !tenBit && rate <= 60.5;
}

// Keeps the formats that reach the wanted rate, takes the best by size, then works out the rate to
// run it at. With list 'A' at 60 the two 3840×2160 entries drop out, since 30 is below 59, and
// index 4, 2560×1440 "420v", wins at 60.
std::optional<LegacyPick> legacyPick(const std::vector<Spec>& specs, int fps) {
  double f = fps;
  auto reaching = [&](double least) {
    std::vector<int> kept;
    for (int i = 0; i < static_cast<int>(specs.size()); ++i) {
      if (specs[i].width > 3840) continue;
      // Only the upper end of a range counts here, so a format fixed at 60 also qualifies when 30
      // is wanted. The caller passes one frame less than the target, which lets 59.94 stand for
      // 60.
      if (std::any_of(specs[i].rates.begin(), specs[i].rates.end(), [&](const auto& r) { return r.second >= least; }))
        kept.push_back(i);
    }
    return kept;
  };
  std::vector<int> kept = reaching(f - 1);
  // The second try is made only above 30. Lowering f along with the threshold keeps the rate
  // search below consistent with it: f - 1 is then 29, the same limit the kept formats have
  // passed.
  if (kept.empty() && f > 30) {
    kept = reaching(29);
    f = 30;
  }
  if (kept.empty()) return std::nullopt;
  const uint32_t preferredCode = CameraFormat::fourCC(QStringLiteral("420v"));
  // Compared in order: pixel count, then "420v" over other codes, then landscape over portrait.
  // The product is taken in 64 bits. The strict comparison below leaves the earliest entry in
  // place on a tie.
  auto key = [&](int i) {
    const Spec& s = specs[i];
    return std::make_tuple(int64_t(s.width) * s.height, s.subtype == preferredCode ? 1 : 0, s.width >= s.height ? 1 : 0);
  };
  int best = kept.front();
  for (int i : kept)
    if (key(i) > key(best)) best = i;
  double rate = f;
  // The first range that comes within one frame of f decides, and later ones are not looked at. If
  // f lies inside it, f is used, otherwise its upper end: 30 wanted on {60, 60} gives 60.
  for (const auto& [lower, upper] : specs[best].rates) {
    if (upper < f - 1) continue;
    rate = lower <= f && f <= upper ? f : upper;
    break;
  }
  return LegacyPick{best, rate};
}

// A format without ranges counts as 30. A rate set in the pick is clamped into its nearest range,
// so 60 on {5, 30} becomes 30. Without a set rate the highest upper end is taken.
double effectiveRate(const Spec& spec, const CameraFormat::Pick& pick) {
  if (spec.rates.empty()) return 30;
  if (pick.rate) {
    const auto range = CameraFormat::nearestRange(spec.rates, *pick.rate);
    return std::clamp(*pick.rate, range->first, range->second);
  }
  double top = spec.rates.front().second;
  for (const auto& r : spec.rates) top = std::max(top, r.second);
  return top;
}

namespace {

QString formatText(const Spec& s, double rate) {
  // The two texts go in through one arg call, so a percent sign inside the code text is not taken
  // for a placeholder.
  return QStringLiteral("%1×%2 %3 @%4").arg(s.width).arg(s.height).arg(CameraFormat::fourCCText(s.subtype),
                                                                         CameraFormat::rateText(rate));
}

}  // namespace

QString pickText(const std::vector<Spec>& specs, const std::optional<CameraFormat::Pick>& pick) {
  // The index is checked against this list, so a pick made from a longer list prints "-" instead
  // of reading past the end.
  if (!pick || pick->index < 0 || pick->index >= static_cast<int>(specs.size())) return QStringLiteral("-");
  return formatText(specs[pick->index], effectiveRate(specs[pick->index], *pick));
}

QString pickText(const std::vector<Spec>& specs, const std::optional<LegacyPick>& pick) {
  if (!pick || pick->index < 0 || pick->index >= static_cast<int>(specs.size())) return QStringLiteral("-");
  return formatText(specs[pick->index], pick->rate);
}

QString listText(const std::vector<Spec>& specs) {
  QStringList texts;
  for (const Spec& s : specs) texts << CameraFormat::describe(s);
  return texts.join(QStringLiteral(" | "));
}

}  // namespace pellavo::FormatLab
