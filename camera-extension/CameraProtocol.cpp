/*
 * Turns packets into typed messages and back, and bounds what a frame may read. Parsing takes the
 * verb up to the first blank, requires the exact number of words for it, and passes the words
 * through strict readers that yield nothing on bad input, so one bad word refuses the packet.
 * Numbers are only range-checked there; the exact memory layout and the slot bounds are separate
 * checks, the latter made against the mapping size.
 */
#include "camera-extension/CameraProtocol.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace pellavo::camera {

namespace {

// Doubled, leading and trailing blanks give empty words instead of being skipped: "ack  1" becomes
// three words, so its count no longer fits and the message is refused.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ' ') {
      out.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

// Plain decimal digits only: no sign, no blanks, no leading zeros beyond "0".
std::optional<int64_t> whole(std::string_view word, int64_t max) {
  // Eighteen digits fit in int64_t, so the conversion cannot overflow before the value is compared
  // with max.
  if (word.empty() || word.size() > 18) return std::nullopt;
  if (word.size() > 1 && word[0] == '0') return std::nullopt;
  for (char c : word)
    if (c < '0' || c > '9') return std::nullopt;
  int64_t value = 0;
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size() || value > max) return std::nullopt;
  return value;
}

std::optional<double> decimal(std::string_view word) {
  if (word.empty() || word.size() > 32) return std::nullopt;
  // from_chars would also take exponents, "inf" and "nan"; this filter leaves only digits, dots
  // and minus signs.
  for (char c : word)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-')) return std::nullopt;
  double value = 0;
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // Media-clock seconds: anything beyond about 30000 years is not a time.
  if (error != std::errc() || end != word.data() + word.size() || !(std::fabs(value) < 1e12)) return std::nullopt;
  return value;
}

std::optional<bool> flag(std::string_view word) {
  if (word == "0") return false;
  if (word == "1") return true;
  return std::nullopt;
}

bool printable(std::string_view word) {
  if (word.empty() || word.size() > 64) return false;
  for (char c : word)
    if (c <= ' ' || c > '~') return false;
  return true;
}

QString latin(std::string_view word) { return QString::fromLatin1(word.data(), qsizetype(word.size())); }

}  // namespace

std::optional<Message> parseMessage(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > kMaxMessage) return std::nullopt;
  const size_t blank = bytes.find(' ');
  const std::string_view verb = bytes.substr(0, blank);
  // The value of "quit" is taken whole, whatever its bytes: only "1" acts on it.
  if (verb == "quit") {
    // Handled before the split, since the value may itself hold blanks; "quit" with no value or an
    // empty one is refused.
    if (blank == std::string_view::npos || blank + 1 == bytes.size()) return std::nullopt;
    const std::string_view value = bytes.substr(blank + 1);
    return message::Quit{QByteArray(value.data(), qsizetype(value.size()))};
  }
  const auto w = words(bytes);
  const auto n = w.size();
  if (verb == "stop" && n == 1) return message::Stop{};
  if (verb == "closed" && n == 1) return message::Closed{};
  if (verb == "hello" && n == 4) {
    // The pid stays between 1 and the int32_t maximum; the uuid is checked for length and
    // characters, not for which device it names.
    const auto pid = whole(w[2], std::numeric_limits<int32_t>::max());
    if (!printable(w[1]) || !pid || *pid < 1 || w[3].size() != 36 || !printable(w[3])) return std::nullopt;
    return message::Hello{latin(w[1]), *pid, latin(w[3])};
  }
  if (verb == "mem" && n == 5) {
    // These limits only keep the int casts below in range; 4 slots pass here and are refused by
    // memoryLayoutAccepted.
    const auto slotCount = whole(w[1], 64), width = whole(w[2], 16384), height = whole(w[3], 16384),
               stride = whole(w[4], 65536 * 4);
    if (!slotCount || !width || !height || !stride) return std::nullopt;
    return message::Memory{int(*slotCount), int(*width), int(*height), int(*stride)};
  }
  if (verb == "frame" && n == 6) {
    const auto slot = whole(w[1], 64);
    const auto time = decimal(w[2]);
    const auto width = whole(w[3], 16384), height = whole(w[4], 16384), stride = whole(w[5], 65536 * 4);
    if (!slot || !time || !width || !height || !stride) return std::nullopt;
    return message::Frame{int(*slot), *time, int(*width), int(*height), int(*stride)};
  }
  if (verb == "ack" && n == 2) {
    const auto slot = whole(w[1], 64);
    if (!slot) return std::nullopt;
    return message::Ack{int(*slot)};
  }
  if (verb == "clnt" && n == 2) {
    const auto on = flag(w[1]);
    if (!on) return std::nullopt;
    return message::Clients{*on};
  }
  if (verb == "out" && n == 3) {
    const auto pw = flag(w[1]), v4l2 = flag(w[2]);
    if (!pw || !v4l2) return std::nullopt;
    return message::Outputs{*pw, *v4l2};
  }
  return std::nullopt;
}

QByteArray encodeMessage(const Message& message) {
  struct Encoder {
    QByteArray operator()(const message::Hello& m) const {
      return "hello " + m.version.toLatin1() + ' ' + QByteArray::number(m.pid) + ' ' + m.uuid.toLatin1();
    }
    QByteArray operator()(const message::Memory& m) const {
      return "mem " + QByteArray::number(m.slotCount) + ' ' + QByteArray::number(m.width) + ' ' +
             QByteArray::number(m.height) + ' ' + QByteArray::number(m.stride);
    }
    QByteArray operator()(const message::Frame& m) const {
      // Fixed notation, because decimal() refuses exponents: 12.5 goes out as "12.500000".
      return "frame " + QByteArray::number(m.slot) + ' ' + QByteArray::number(m.time, 'f', 6) + ' ' +
             QByteArray::number(m.width) + ' ' + QByteArray::number(m.height) + ' ' + QByteArray::number(m.stride);
    }
    QByteArray operator()(const message::Ack& m) const { return "ack " + QByteArray::number(m.slot); }
    QByteArray operator()(const message::Clients& m) const { return m.watched ? "clnt 1" : "clnt 0"; }
    QByteArray operator()(const message::Outputs& m) const {
      // Starting from a QByteArray makes + append characters; a bare literal plus a char would be
      // pointer arithmetic.
      return QByteArray("out ") + (m.pipewire ? '1' : '0') + ' ' + (m.v4l2 ? '1' : '0');
    }
    QByteArray operator()(const message::Quit& m) const { return "quit " + m.value; }
    QByteArray operator()(const message::Stop&) const { return "stop"; }
    QByteArray operator()(const message::Closed&) const { return "closed"; }
  };
  // The encoder has no catch-all, so a new alternative in Message fails to compile until it gets
  // its own overload.
  return std::visit(Encoder{}, message);
}

bool memoryLayoutAccepted(const message::Memory& m) {
  return m.slotCount == kSlots && m.width == kWidth && m.height == kHeight && m.stride == kStride;
}

// The layout is checked first, so the sizes multiplied below are known constants; the slot needs
// its own test because the parser lets through values up to 64.
bool frameInside(const message::Frame& f, const message::Memory& m, size_t mappedBytes) {
  if (!memoryLayoutAccepted(m)) return false;
  if (f.slot < 0 || f.slot >= m.slotCount) return false;
  if (f.width != kWidth || f.height != kHeight || f.stride != m.stride) return false;
  const size_t slotBytes = size_t(m.stride) * size_t(m.height);
  // One slot is 7680 × 1080 = 8294400 bytes, so slot 2 ends at 24883200, and a shorter mapping
  // refuses it.
  const size_t end = (size_t(f.slot) + 1) * slotBytes;
  return size_t(f.stride) * size_t(f.height) <= slotBytes && end <= mappedBytes;
}

}  // namespace pellavo::camera
