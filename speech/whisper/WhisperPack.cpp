/*
 * Turns a folder of Whisper model files into one pack file and maps that pack for the network to
 * read. prepareWhisperPack parses the JSON files, checks the weights' header against the shapes
 * the configuration implies, and writes floats, half copies and 8-bit copies at aligned offsets,
 * with a JSON meta that says where each lies. WhisperPack::open rebuilds the same list of tensors
 * from the configuration text kept in the meta, and checks each place before a pointer into the
 * mapping can be handed out. The layout is therefore written down twice, in code that must agree:
 * any change to it needs a new kMagic.
 */
#include "speech/whisper/WhisperPack.h"

#include "speech/whisper/WhisperHub.h"

#include "platform/quant/Int8Product.h"
#include "support/Localized.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <openssl/evp.h>
#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace pellavo {

namespace {

// 04: the 8-bit copies of the linear layers joined the pack.
// 05: a decoded token's linear layers have none.
// 06: they have them again, for the 8-bit decoder; a pack of 05 is stale, so
// a model prepared before is prepared again.
constexpr char kMagic[9] = "PLVWPK06";
// Every part of the data starts at a multiple of this. open() refuses other offsets, and as a
// mapping starts on a page boundary, the pointers handed out are aligned to 64 bytes too.
constexpr int64_t kAlign = 64;
// Bounds both the safetensors header and the pack's meta. A length read from a file is held
// against it before it is added to or cast, so those sums cannot overflow.
constexpr int64_t kMaxHeader = int64_t(64) << 20;
constexpr int64_t kMaxConfigFile = int64_t(64) << 20;
// The files whose size and time decide whether a pack is stale. The text of all but the weights is
// copied into the meta, so open() needs nothing but the pack.
const char* const kSources[] = {"model.safetensors",        "config.json", "generation_config.json",
                                "preprocessor_config.json", "vocab.json",  "added_tokens.json"};

// The user sees one message for every kind of damage; `detail` carries which check failed, and on
// what.
Failure packFailure(const QString& detail) {
  return makeFailure(localized("Konuşma modeli bozuk; silip yeniden indir"), QStringLiteral("whisper"), detail);
}

// Rounds up to a multiple of kAlign: 100 becomes 163 / 64 * 64 = 128, while 128 stays 128.
int64_t aligned(int64_t at) { return (at + kAlign - 1) / kAlign * kAlign; }

// Whole numbers within [lo, hi] only: a size read from a file steers allocations.
std::optional<int> wholeNumber(const QJsonValue& v, int lo, int hi) {
  // A missing key reads as undefined, which is no double, so it ends here as well.
  if (!v.isDouble()) return std::nullopt;
  const double d = v.toDouble();
  // The range is tested first because casting a double that int64_t cannot hold is undefined; the
  // negated form also turns NaN away. A fraction such as 80.5 then fails against its own
  // truncation, 80.
  if (!(d >= lo && d <= hi) || d != double(int64_t(d))) return std::nullopt;
  return int(d);
}

// An absent or null list is a valid empty one, while nullopt means a malformed list: not an array,
// or holding an id outside the vocabulary. One bad id refuses the whole list.
std::optional<std::vector<int>> tokenList(const QJsonValue& v, int vocab) {
  std::vector<int> out;
  if (v.isUndefined() || v.isNull()) return out;
  if (!v.isArray()) return std::nullopt;
  for (const QJsonValue& t : v.toArray()) {
    const auto id = wholeNumber(t, 0, vocab - 1);
    if (!id) return std::nullopt;
    out.push_back(*id);
  }
  return out;
}

// One stored array: its name, shape and element size. prepareWhisperPack lays the file out from
// these and open() checks the file against them.
struct TensorSpec {
  std::string name;
  std::vector<int64_t> shape;
  int64_t bytes = 4;  // per element
  // The number of elements, not bytes; the meta records this count too.
  int64_t count() const {
    int64_t n = 1;
    for (int64_t s : shape) n *= s;
    return n;
  }
};

// Every tensor the network reads, with the shape the configuration implies.
std::vector<TensorSpec> expectedTensors(const WhisperDims& d) {
  // open() demands every tensor listed here and in the two lists below, yet whisperPackCurrent
  // compares only the magic and the source stamps. A changed list without a new kMagic would leave
  // old packs counted as current and then failing to open.
  std::vector<TensorSpec> out;
  // Entries keep the default of 4 bytes per element: the pack holds floats whatever type the
  // weights file uses.
  auto add = [&](std::string name, std::vector<int64_t> shape) { out.push_back({std::move(name), std::move(shape)}); };
  auto norm = [&](const std::string& n, int64_t width) {
    add(n + ".weight", {width});
    add(n + ".bias", {width});
  };
  auto attention = [&](const std::string& n, int64_t width) {
    add(n + ".q_proj.weight", {width, width});
    add(n + ".q_proj.bias", {width});
    // Whisper's key projection has no bias, so none is asked for; the other three projections have
    // one.
    add(n + ".k_proj.weight", {width, width});
    add(n + ".v_proj.weight", {width, width});
    add(n + ".v_proj.bias", {width});
    add(n + ".out_proj.weight", {width, width});
    add(n + ".out_proj.bias", {width});
  };
  // A layer's feed-forward block and the norm after it.
  auto feedForward = [&](const std::string& p, int64_t width, int64_t inner) {
    add(p + ".fc1.weight", {inner, width});
    add(p + ".fc1.bias", {inner});
    add(p + ".fc2.weight", {width, inner});
    add(p + ".fc2.bias", {width});
    norm(p + ".final_layer_norm", width);
  };
  // Both widths come from d_model and are equal. The cross attention relies on it: its key and
  // value weights are listed as t × t although they are applied to the encoder's output, whose
  // width is a.
  const int64_t a = d.audioState, t = d.textState;
  // Convolution weights are output channels × input channels × kernel width, so the first takes
  // the mel bands in and gives the state's width out.
  add("model.encoder.conv1.weight", {a, d.mels, 3});
  add("model.encoder.conv1.bias", {a});
  add("model.encoder.conv2.weight", {a, a, 3});
  add("model.encoder.conv2.bias", {a});
  add("model.encoder.embed_positions.weight", {d.audioCtx, a});
  for (int l = 0; l < d.audioLayers; ++l) {
    const std::string p = "model.encoder.layers." + std::to_string(l);
    attention(p + ".self_attn", a);
    norm(p + ".self_attn_layer_norm", a);
    feedForward(p, a, d.ffn);
  }
  norm("model.encoder.layer_norm", a);
  // Whisper ties its output projection to this embedding, which is why no separate one is listed.
  add("model.decoder.embed_tokens.weight", {d.vocab, t});
  add("model.decoder.embed_positions.weight", {d.textCtx, t});
  for (int l = 0; l < d.textLayers; ++l) {
    const std::string p = "model.decoder.layers." + std::to_string(l);
    attention(p + ".self_attn", t);
    norm(p + ".self_attn_layer_norm", t);
    attention(p + ".encoder_attn", t);
    norm(p + ".encoder_attn_layer_norm", t);
    feedForward(p, t, d.textFfn);
  }
  norm("model.decoder.layer_norm", t);
  return out;
}

// The tensors kept in half precision too: those a decoded token's products
// read whole, one row at a time (the float copies serve the products of many).
std::vector<std::string> halfCopied(const WhisperDims& d) {
  // The cross attention's k_proj and v_proj are left out on purpose: they run once over a window's
  // encoding, not once per token. A decoder of 4 layers gives 1 + 4 * 8 = 33 names.
  std::vector<std::string> out{"model.decoder.embed_tokens.weight"};
  for (int l = 0; l < d.textLayers; ++l) {
    const std::string p = "model.decoder.layers." + std::to_string(l);
    for (const char* part : {".self_attn.q_proj", ".self_attn.k_proj", ".self_attn.v_proj", ".self_attn.out_proj",
                             ".encoder_attn.q_proj", ".encoder_attn.out_proj", ".fc1", ".fc2"})
      out.push_back(p + part + ".weight");
  }
  return out;
}

// The tensors kept in 8 bits too (whisperInt8Tensor): the weights of the
// products of many rows, whose time is most of a window's: every encoder
// linear layer, and the decoder's cross-attention keys and values, made from
// the window's encoding; and a decoded token's linear layers, for the nets
// that decode in 8 bits too: half the bytes of their half copies, which
// every token reads whole.
std::vector<std::string> int8Copied(const WhisperDims& d) {
  // Only weights of linear layers are named, so biases, norms, convolutions and embeddings have no
  // 8-bit form. With 4 encoder and 4 decoder layers that makes 4 * 6 + 4 * 10 = 64 names.
  std::vector<std::string> out;
  for (int l = 0; l < d.audioLayers; ++l) {
    const std::string p = "model.encoder.layers." + std::to_string(l);
    for (const char* part : {".self_attn.q_proj", ".self_attn.k_proj", ".self_attn.v_proj", ".self_attn.out_proj",
                             ".fc1", ".fc2"})
      out.push_back(p + part + ".weight");
  }
  for (int l = 0; l < d.textLayers; ++l) {
    const std::string p = "model.decoder.layers." + std::to_string(l);
    for (const char* part : {".self_attn.q_proj", ".self_attn.k_proj", ".self_attn.v_proj", ".self_attn.out_proj",
                             ".encoder_attn.q_proj", ".encoder_attn.k_proj", ".encoder_attn.v_proj",
                             ".encoder_attn.out_proj", ".fc1", ".fc2"})
      out.push_back(p + part + ".weight");
  }
  return out;
}

// The three parts of a tensor's 8-bit copy, each placed as a tensor of its own.
std::vector<TensorSpec> int8Parts(const TensorSpec& spec) {
  // The first dimension gives the rows and all others together the columns; the tensors int8Copied
  // names have just two.
  const int rows = int(spec.shape[0]), cols = int(spec.count() / spec.shape[0]);
  const int64_t blocks = int64_t(quant::int8SumCount(rows, cols));
  // The order values, scales, sums is part of the layout: prepareWhisperPack records only where
  // the values start and finds the other two by stepping through the parts in this order.
  return {{spec.name + kWhisperInt8Suffix, {int64_t(quant::int8ValueBytes(rows, cols))}, 1},
          {spec.name + kWhisperInt8Suffix + ".scales", {blocks}, 4},
          {spec.name + kWhisperInt8Suffix + ".sums", {blocks}, 4}};
}

// Bytes per element, or 0 for a type that cannot be converted. On 0 readSafetensorsHeader refuses
// the whole file, even when the network would not read that tensor.
int dtypeSize(const QString& dtype) {
  if (dtype == QLatin1String("F32")) return 4;
  if (dtype == QLatin1String("F16") || dtype == QLatin1String("BF16")) return 2;
  return 0;
}

// Widens `count` elements to floats; `out` must have room for them. The type has to be one
// dtypeSize knows, as anything not F32 or BF16 is read as F16.
void toFloats(const uchar* from, const QString& dtype, int64_t count, float* out) {
  if (dtype == QLatin1String("F32")) {
    std::memcpy(out, from, size_t(count) * 4);
    return;
  }
  const bool brain = dtype == QLatin1String("BF16");
  for (int64_t i = 0; i < count; ++i) {
    uint16_t v;
    // Copied rather than read through a pointer, since the source bytes need not be aligned for a
    // uint16_t.
    std::memcpy(&v, from + 2 * i, 2);
    // BF16 is the upper half of a float, so shifting is exact: 0x3F80 becomes 0x3F800000, which is
    // 1.0.
    out[i] = brain ? std::bit_cast<float>(uint32_t(v) << 16) : whisperFloat(v);
  }
}

// The byte each character of a byte-level token stands for.
const std::map<char32_t, uint8_t>& byteOfCharacter() {
  // Byte-level vocabularies write each byte as one visible character. Printable bytes stand for
  // themselves and the rest take the characters from 256 up, in byte order. Bytes 0 to 32 are the
  // first 33 of those, so a space (32) is written as character 256 + 32 = 288.
  static const std::map<char32_t, uint8_t> table = [] {
    std::map<char32_t, uint8_t> t;
    int extra = 0;
    for (int b = 0; b < 256; ++b) {
      // These ranges must match the tokeniser's exactly: one byte more or less would shift every
      // later `extra` character and garble the tokens that use them.
      const bool printable = (b >= 33 && b <= 126) || (b >= 161 && b <= 172) || (b >= 174 && b <= 255);
      t[printable ? char32_t(b) : char32_t(256 + extra++)] = uint8_t(b);
    }
    return t;
  }();
  return table;
}

Failure missingFile(const QString& name) {
  return makeFailure(localized("Model dosyası eksik: %@", name), QStringLiteral("whisper"), name);
}

// A file that cannot be opened is reported as missing, whatever the reason. The size is tested
// before reading, so an oversized file never reaches memory.
Result<QByteArray> readSmall(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return missingFile(QFileInfo(path).fileName());
  if (f.size() > kMaxConfigFile) return packFailure(QFileInfo(path).fileName() + QStringLiteral(": too large"));
  return f.readAll();
}

// Sizes and times are stored as doubles because JSON numbers are; whole numbers below 2^53 survive
// the trip exactly, so the comparison in whisperPackCurrent can be for equality.
QJsonObject sourceStamps(const QDir& dir) {
  QJsonObject out;
  for (const char* name : kSources) {
    const QFileInfo info(dir.filePath(QString::fromLatin1(name)));
    out.insert(QString::fromLatin1(name),
               QJsonArray{double(info.size()), double(info.lastModified().toMSecsSinceEpoch())});
  }
  return out;
}

// The pack's meta text, or nothing when the file is not a pack.
std::optional<QJsonObject> readMeta(const uchar* data, int64_t size) {
  // A pack starts with 8 bytes of magic and 8 of meta length, then the JSON itself. The
  // terminating zero of kMagic is not in the file.
  if (size < 16 || std::memcmp(data, kMagic, 8) != 0) return std::nullopt;
  uint64_t length = 0;
  std::memcpy(&length, data + 8, 8);
  // The first test keeps 16 + length from overflowing; the second refuses a meta that runs past
  // the bytes at hand, as in a truncated file.
  if (length > uint64_t(kMaxHeader) || int64_t(16 + length) > size) return std::nullopt;
  const QJsonDocument doc =
      QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char*>(data + 16), qsizetype(length)));
  if (!doc.isObject()) return std::nullopt;
  return doc.object();
}

}  // namespace

// Widens a half to a float without loss, since every half has an exact float. The exponent is
// rebiased from 15 to 127: 0x3C00 has exponent 15, which becomes 127, giving 1.0.
float whisperFloat(uint16_t h) {
  const uint32_t sign = uint32_t(h & 0x8000) << 16;
  uint32_t exponent = (h >> 10) & 0x1f;
  uint32_t mantissa = h & 0x3ff;
  uint32_t bits;
  // All ones in the exponent mean infinity or NaN; the mantissa is kept so that a NaN stays one.
  if (exponent == 0x1f) {
    bits = sign | 0x7f800000u | (mantissa << 13);
  } else if (exponent == 0) {
    if (mantissa == 0) {
      bits = sign;
    } else {  // subnormal: shift until the leading one is in place
      // Starts from the exponent of the smallest normal half and loses one per shift. For 0x0001,
      // ten shifts take 113 to 103, which is 2^-24.
      exponent = 127 - 15 + 1;
      while (!(mantissa & 0x400)) {
        mantissa <<= 1;
        --exponent;
      }
      bits = sign | (exponent << 23) | ((mantissa & 0x3ff) << 13);
    }
  } else {
    bits = sign | ((exponent + 127 - 15) << 23) | (mantissa << 13);
  }
  return std::bit_cast<float>(bits);
}

// Narrows a float to the nearest half, ties to the even one. prepareWhisperPack makes the half
// copies with it.
uint16_t whisperHalf(float value) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  const uint32_t sign = (bits >> 16) & 0x8000;
  const uint32_t magnitude = bits & 0x7fffffff;
  // Infinity stays infinity; a NaN becomes a quiet NaN, its payload dropped.
  if (magnitude >= 0x7f800000) return uint16_t(sign | 0x7c00 | (magnitude > 0x7f800000 ? 0x200 : 0));
  // 0x477ff000 is 65520, halfway between the largest half, 65504, and the next step, 65536. The
  // tie goes to the even side, which here is infinity.
  if (magnitude >= 0x477ff000) return uint16_t(sign | 0x7c00);  // rounds past the largest half
  if (magnitude < 0x38800000) {  // below the smallest normal half: a subnormal or zero
    const float scaled = std::bit_cast<float>(magnitude) * 16777216.0f;  // · 2^24, exact
    // Subnormal halves count in units of 2^-24, so the scaled value is the bit pattern. nearbyint
    // follows the current rounding mode, by default to nearest even. A result of 1024 is 0x400,
    // the smallest normal half, so rounding up across that border needs no case of its own.
    return uint16_t(sign | uint32_t(std::nearbyint(scaled)));
  }
  // Thirteen bits are dropped. Adding 0xfff plus the lowest kept bit carries when they exceed one
  // half, or equal it and the kept bit is odd: 0x1000 + 0xfff stays below 0x2000, and the extra 1
  // reaches it.
  const uint32_t rounded = magnitude + 0xfff + ((magnitude >> 13) & 1);
  // 0x38000000 is (127 - 15) << 23, the difference of the biases. For 1.0, (0x3F800FFF -
  // 0x38000000) >> 13 is 0x3C00. A carry out of the mantissa has already raised the exponent
  // properly.
  return uint16_t(sign | ((rounded - 0x38000000) >> 13));
}

// Parses the length, the JSON header and each tensor's entry, where `head` must hold the whole
// header and `fileSize` is that of the complete file. Offsets in the result stay relative to
// dataStart. Every entry is checked, so callers can read begin to end without testing the file's
// bounds again.
Result<SafetensorsHeader> readSafetensorsHeader(const QByteArray& head, int64_t fileSize) {
  if (head.size() < 8 || fileSize < 8) return packFailure(QStringLiteral("safetensors: too short"));
  uint64_t length = 0;
  std::memcpy(&length, head.constData(), 8);
  if (length == 0 || length > uint64_t(kMaxHeader) || int64_t(8 + length) > fileSize ||
      int64_t(8 + length) > head.size())
    return packFailure(QStringLiteral("safetensors: header length"));
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(head.mid(8, qsizetype(length)), &error);
  if (!doc.isObject()) return packFailure(QStringLiteral("safetensors: header is not an object"));
  SafetensorsHeader out;
  out.dataStart = int64_t(8 + length);
  const int64_t dataSize = fileSize - out.dataStart;
  const QJsonObject o = doc.object();
  for (auto it = o.begin(); it != o.end(); ++it) {
    // The format keeps free text under this key; it describes no tensor.
    if (it.key() == QLatin1String("__metadata__")) continue;
    const QJsonObject t = it.value().toObject();
    SafetensorsEntry e;
    e.dtype = t.value(QStringLiteral("dtype")).toString();
    const int size = dtypeSize(e.dtype);
    if (size == 0) return packFailure(QStringLiteral("safetensors: type ") + e.dtype + QStringLiteral(" of ") + it.key());
    int64_t count = 1;
    for (const QJsonValue& s : t.value(QStringLiteral("shape")).toArray()) {
      const auto n = wholeNumber(s, 0, std::numeric_limits<int>::max());
      if (!n) return packFailure(QStringLiteral("safetensors: shape of ") + it.key());
      // Dividing before multiplying keeps `count` from overflowing. With 1000 bytes of data and
      // shape 100 × 20, the second step sees 100 > 1000 / 20 = 50 and stops. It bounds elements by
      // bytes, which is coarse; the exact length is compared further down.
      if (*n != 0 && count > dataSize / *n) return packFailure(QStringLiteral("safetensors: size of ") + it.key());
      count *= *n;
      e.shape.push_back(*n);
    }
    const QJsonArray offsets = t.value(QStringLiteral("data_offsets")).toArray();
    // The default of -1 makes a missing or non-numeric offset fail the range test below.
    const double b = offsets.size() == 2 ? offsets.at(0).toDouble(-1) : -1;
    const double en = offsets.size() == 2 ? offsets.at(1).toDouble(-1) : -1;
    // The range comes first, so the casts that look for fractions only see values int64_t can
    // hold.
    if (!(b >= 0 && en >= b && en <= double(dataSize)) || b != double(int64_t(b)) || en != double(int64_t(en)))
      return packFailure(QStringLiteral("safetensors: range of ") + it.key());
    e.begin = int64_t(b);
    e.end = int64_t(en);
    // Shape and byte range must tell the same size: F16 of shape 2 × 3 has to span exactly 12
    // bytes. prepareWhisperPack relies on this when it reads a tensor into a buffer sized from its
    // shape.
    if (e.end - e.begin != count * size) return packFailure(QStringLiteral("safetensors: length of ") + it.key());
    out.tensors.emplace(it.key(), std::move(e));
  }
  return out;
}

Result<std::pair<WhisperDims, WhisperTokens>> readWhisperConfig(const QByteArray& config, const QByteArray& generation,
                                                                const QByteArray& addedTokens) {
  // Text that does not parse becomes an empty object. For the first two files the first required
  // key then fails; for the added tokens, which are optional here, the ids simply keep their
  // defaults.
  const QJsonObject c = QJsonDocument::fromJson(config).object();
  const QJsonObject g = QJsonDocument::fromJson(generation).object();
  const QJsonObject added = QJsonDocument::fromJson(addedTokens).object();
  WhisperDims d;
  struct Field {
    const char* key;
    int* into;
    int lo, hi;
  };
  // The ranges bound every size computed later, as these numbers steer allocations and tensor
  // shapes. The audio context is pinned to 1500 positions: 3000 mel frames of a window, two to a
  // position.
  const Field fields[] = {
      {"num_mel_bins", &d.mels, 80, 128},         {"max_source_positions", &d.audioCtx, 1500, 1500},
      {"d_model", &d.audioState, 64, 4096},       {"encoder_attention_heads", &d.audioHeads, 1, 64},
      {"encoder_layers", &d.audioLayers, 1, 64},  {"max_target_positions", &d.textCtx, 8, 4096},
      {"decoder_attention_heads", &d.textHeads, 1, 64}, {"decoder_layers", &d.textLayers, 1, 64},
      {"encoder_ffn_dim", &d.ffn, 16, 32768},     {"decoder_ffn_dim", &d.textFfn, 16, 32768},
      {"vocab_size", &d.vocab, 1000, 1 << 20},
  };
  for (const Field& f : fields) {
    const auto v = wholeNumber(c.value(QString::fromLatin1(f.key)), f.lo, f.hi);
    if (!v) return packFailure(QStringLiteral("config.json: ") + QString::fromLatin1(f.key));
    *f.into = *v;
  }
  // The configuration gives a single width for both halves of the model.
  d.textState = d.audioState;
  // The range above lets 81 to 127 through; only the two sizes named here are taken.
  if (d.mels != 80 && d.mels != 128) return packFailure(QStringLiteral("config.json: num_mel_bins"));
  // Each head takes an equal slice of the state, so the width must divide evenly: 384 by 6 heads
  // gives 64.
  if (d.audioState % d.audioHeads != 0 || d.textState % d.textHeads != 0)
    return packFailure(QStringLiteral("config.json: heads"));

  WhisperTokens t;
  struct TokenField {
    const char* key;
    int* into;
  };
  const TokenField tokenFields[] = {{"eos_token_id", &t.eot},
                                    {"decoder_start_token_id", &t.sot},
                                    {"no_timestamps_token_id", &t.noTimestamps}};
  // These three ids are required, and must lie in the vocabulary because they index it and the
  // logits.
  for (const TokenField& f : tokenFields) {
    const auto v = wholeNumber(g.value(QString::fromLatin1(f.key)), 0, d.vocab - 1);
    if (!v) return packFailure(QStringLiteral("generation_config.json: ") + QString::fromLatin1(f.key));
    *f.into = *v;
  }
  // The timestamps follow the no-timestamps token, 0.02 s apart up to 30 s.
  if (t.timestampBegin() + 1500 >= d.vocab + 1 || t.eot >= t.noTimestamps)
    return packFailure(QStringLiteral("generation_config.json: timestamps"));
  // A file that says nothing counts as multilingual, which makes the task and language tables
  // below mandatory.
  t.multilingual = g.value(QStringLiteral("is_multilingual")).toBool(true);
  // Optional: absent or out of range, the default stands. The index counts steps of 0.02 s, so 50
  // would mean 1 s.
  if (const auto v = wholeNumber(g.value(QStringLiteral("max_initial_timestamp_index")), 0, 1500))
    t.maxInitialTimestamp = *v;
  const QJsonObject tasks = g.value(QStringLiteral("task_to_id")).toObject();
  const auto transcribe = wholeNumber(tasks.value(QStringLiteral("transcribe")), 0, d.vocab - 1);
  const auto translate = wholeNumber(tasks.value(QStringLiteral("translate")), 0, d.vocab - 1);
  if (t.multilingual && (!transcribe || !translate)) return packFailure(QStringLiteral("generation_config.json: task_to_id"));
  // A model that is not multilingual may lack these tasks; -1 then marks them absent, and must not
  // be used as an index.
  t.transcribe = transcribe.value_or(-1);
  t.translate = translate.value_or(-1);
  const QJsonObject languages = g.value(QStringLiteral("lang_to_id")).toObject();
  for (auto it = languages.begin(); it != languages.end(); ++it) {
    const QString key = it.key();
    const auto id = wholeNumber(it.value(), 0, d.vocab - 1);
    if (!id || !key.startsWith(QLatin1String("<|")) || !key.endsWith(QLatin1String("|>")))
      return packFailure(QStringLiteral("generation_config.json: lang_to_id"));
    // Strips the two markers at each end: "<|en|>" has 6 characters, so mid(2, 2) leaves "en".
    t.languages[key.mid(2, key.size() - 4)] = *id;
  }
  if (t.multilingual && t.languages.empty()) return packFailure(QStringLiteral("generation_config.json: lang_to_id"));
  const auto suppress = tokenList(g.value(QStringLiteral("suppress_tokens")), d.vocab);
  const auto begin = tokenList(g.value(QStringLiteral("begin_suppress_tokens")), d.vocab);
  if (!suppress || !begin) return packFailure(QStringLiteral("generation_config.json: suppress_tokens"));
  t.suppress = *suppress;
  t.beginSuppress = *begin;
  const QJsonValue heads = g.value(QStringLiteral("alignment_heads"));
  for (const QJsonValue& pair : heads.toArray()) {
    const QJsonArray p = pair.toArray();
    const auto layer = wholeNumber(p.at(0), 0, d.textLayers - 1);
    const auto head = wholeNumber(p.at(1), 0, d.textHeads - 1);
    if (p.size() != 2 || !layer || !head) return packFailure(QStringLiteral("generation_config.json: alignment_heads"));
    t.alignmentHeads.emplace_back(*layer, *head);
  }
  // Without a list the heads of the later half of the decoder stand in, as
  // they carry most of the alignment.
  if (t.alignmentHeads.empty())
    for (int l = d.textLayers / 2; l < d.textLayers; ++l)
      for (int h = 0; h < d.textHeads; ++h) t.alignmentHeads.emplace_back(l, h);
  // The same token goes by either name, depending on the model. Neither is required; if both are
  // present the second one wins.
  for (const char* name : {"<|nospeech|>", "<|nocaptions|>"}) {
    const auto id = wholeNumber(added.value(QString::fromLatin1(name)), 0, d.vocab - 1);
    if (id) t.noSpeech = *id;
  }
  if (const auto id = wholeNumber(added.value(QStringLiteral("<|startofprev|>")), 0, d.vocab - 1)) t.startOfPrev = *id;
  return std::pair{d, t};
}

// Builds mels × 201 triangular filters, mel after mel. Each triangle rises from one edge to the
// next and falls to the one after, so neighbours overlap by half.
std::vector<float> whisperSlaneyMelFilters(int mels) {
  // Slaney's mel scale: linear below 1 kHz, logarithmic above it.
  constexpr double linearStep = 200.0 / 3, knee = 1000.0, kneeMel = knee / linearStep;
  // The logarithmic part takes 27 steps from 1000 Hz to 6400 Hz. The knee lies at mel 15, and 8000
  // Hz at about 45.25.
  const double logStep = std::log(6.4) / 27.0;
  auto toMel = [&](double hz) { return hz < knee ? hz / linearStep : kneeMel + std::log(hz / knee) / logStep; };
  auto toHz = [&](double mel) { return mel < kneeMel ? mel * linearStep : knee * std::exp(logStep * (mel - kneeMel)); };
  constexpr int bins = 201;
  // A 400-point transform of 16 kHz sound has bins 40 Hz apart, and 400 / 2 + 1 = 201 of them from
  // 0 to 8000 Hz.
  constexpr double binHz = 16000.0 / 400;
  // mels + 2 edges evenly spaced on the mel scale from 0 Hz to the Nyquist frequency.
  std::vector<double> edge(size_t(mels) + 2);
  const double top = toMel(8000.0);
  for (size_t i = 0; i < edge.size(); ++i) edge[i] = toHz(top * double(i) / double(mels + 1));
  std::vector<float> out(size_t(mels) * bins, 0.0f);
  for (int m = 0; m < mels; ++m) {
    const double lo = edge[size_t(m)], mid = edge[size_t(m) + 1], hi = edge[size_t(m) + 2];
    const double area = 2.0 / (hi - lo);  // each triangle has the same area
    for (int k = 0; k < bins; ++k) {
      const double f = binHz * k;
      const double rising = (f - lo) / (mid - lo), falling = (hi - f) / (hi - mid);
      // The lower of the two slopes is the triangle, and it is negative outside it, hence the clip
      // at 0. With 80 mels the first one spans 0 to 74.5 Hz with its top at 37.2: bin 1, at 40 Hz,
      // gets about 0.926 * 0.02685 = 0.0249.
      out[size_t(m) * bins + size_t(k)] = float(std::max(0.0, std::min(rising, falling)) * area);
    }
  }
  return out;
}

// Returns the filters as mels × 201, whichever way the file holds them. The three sizes are fixed
// because the window and frame constants assume them (480000 samples / 3000 frames = a hop of
// 160). An absent key gives nullopt, which also differs from the number wanted.
Result<std::vector<float>> readWhisperMelFilters(const QByteArray& preprocessor, int mels) {
  const QJsonObject p = QJsonDocument::fromJson(preprocessor).object();
  if (wholeNumber(p.value(QStringLiteral("n_fft")), 400, 400) != 400 ||
      wholeNumber(p.value(QStringLiteral("hop_length")), 160, 160) != 160 ||
      wholeNumber(p.value(QStringLiteral("sampling_rate")), 16000, 16000) != 16000)
    return packFailure(QStringLiteral("preprocessor_config.json: n_fft, hop_length or sampling_rate"));
  constexpr int bins = 201;
  // Newer exports leave the filters out (the feature extractor makes them
  // from its sizes); then they are made here the same way.
  if (!p.contains(QStringLiteral("mel_filters"))) {
    // The filters are made from `mels`, so a file that states another number of bands contradicts
    // the configuration; one that states none is accepted.
    const QJsonValue size = p.value(QStringLiteral("feature_size"));
    if (!size.isUndefined() && wholeNumber(size, mels, mels) != mels)
      return packFailure(QStringLiteral("preprocessor_config.json: feature_size"));
    return whisperSlaneyMelFilters(mels);
  }
  const QJsonArray rows = p.value(QStringLiteral("mel_filters")).toArray();
  // Written as mels × bins or as bins × mels, depending on the exporter.
  const bool perMel = rows.size() == mels;
  // The row count alone tells the layout, as 201 is never the number of mels (80 or 128).
  if (!perMel && rows.size() != bins) return packFailure(QStringLiteral("preprocessor_config.json: mel_filters"));
  std::vector<float> out(size_t(mels) * bins);
  for (qsizetype r = 0; r < rows.size(); ++r) {
    const QJsonArray row = rows.at(r).toArray();
    if (row.size() != (perMel ? bins : mels)) return packFailure(QStringLiteral("preprocessor_config.json: mel_filters"));
    for (qsizetype k = 0; k < row.size(); ++k) {
      if (!row.at(k).isDouble()) return packFailure(QStringLiteral("preprocessor_config.json: mel_filters"));
      // The result is mel after mel in both cases. In a bins × mels file, row 3 and column 5 is
      // bin 3 of mel 5, stored at 5 * 201 + 3 = 1008.
      const size_t at = perMel ? size_t(r) * bins + size_t(k) : size_t(k) * bins + size_t(r);
      out[at] = float(row.at(k).toDouble());
    }
  }
  return out;
}

// Gives the bytes of each token, indexed by id. Ids that no file names keep an empty entry, which
// textTokens skips.
Result<std::vector<QByteArray>> readWhisperVocab(const QByteArray& vocab, const QByteArray& addedTokens,
                                                 int vocabSize) {
  const QJsonDocument doc = QJsonDocument::fromJson(vocab);
  if (!doc.isObject()) return packFailure(QStringLiteral("vocab.json"));
  std::vector<QByteArray> out(size_t(std::max(vocabSize, 0)));
  const auto& bytes = byteOfCharacter();
  const QJsonObject o = doc.object();
  for (auto it = o.begin(); it != o.end(); ++it) {
    const auto id = wholeNumber(it.value(), 0, std::numeric_limits<int>::max());
    if (!id) return packFailure(QStringLiteral("vocab.json: ") + it.key());
    // An id past the configured vocabulary is passed over, not refused, since the network has no
    // score for it.
    if (*id >= vocabSize) continue;
    QByteArray piece;
    // Decoded by code point, and each must be in the table. The result is raw bytes that need not
    // be whole UTF-8: a token may end in the middle of a character.
    for (const char32_t c : it.key().toUcs4()) {
      const auto b = bytes.find(c);
      if (b == bytes.end()) return packFailure(QStringLiteral("vocab.json: not byte-level: ") + it.key());
      piece.append(char(b->second));
    }
    out[size_t(*id)] = piece;
  }
  // Added tokens are plain text, not byte-level, so their names are stored as they are. They come
  // last and replace an entry of vocab.json with the same id; ones with an unusable id are
  // skipped.
  const QJsonObject added = QJsonDocument::fromJson(addedTokens).object();
  for (auto it = added.begin(); it != added.end(); ++it) {
    const auto id = wholeNumber(it.value(), 0, vocabSize - 1);
    if (id) out[size_t(*id)] = it.key().toUtf8();
  }
  return out;
}

// ---- The pack

WhisperPack::~WhisperPack() {
  // Every pointer handed out by tensor(), halfTensor() and int8Tensor() points into this mapping
  // and ends with the pack.
  if (map_) munmap(map_, size_);
}

// Splits text by taking the longest known token at each place. It does not replay the tokeniser's
// merges, so the split can differ from the one the model's own tokeniser makes, though the bytes
// are the same.
std::vector<int> WhisperPack::textTokens(const QByteArray& text) const {
  // Built on the first call and only once, even if several threads call together. vocab_ must not
  // change afterwards, as the index would not follow it.
  std::call_once(textIndexOnce_, [this] {
    // Ids from the end-of-text token on are special tokens; leaving them out keeps a text that
    // spells "<|en|>" from turning into one.
    const size_t text = std::min(vocab_.size(), size_t(std::max(tokens_.eot, 0)));
    for (size_t id = 0; id < text; ++id) {
      const QByteArray& bytes = vocab_[id];
      if (bytes.isEmpty()) continue;
      textIndex_.emplace(std::string_view(bytes.constData(), size_t(bytes.size())), int(id));
      longestToken_ = std::max(longestToken_, size_t(bytes.size()));
    }
  });
  std::vector<int> out;
  const std::string_view all(text.constData(), size_t(text.size()));
  for (size_t at = 0; at < all.size();) {
    size_t taken = 0;
    // Tries lengths from the longest possible down to 1 and stops at the first hit. With tokens
    // "ab", "abc" and "d", the text "abcd" gives "abc", then "d".
    for (size_t n = std::min(longestToken_, all.size() - at); n > 0 && !taken; --n)
      if (const auto it = textIndex_.find(all.substr(at, n)); it != textIndex_.end()) {
        out.push_back(it->second);
        taken = n;
      }
    // A byte no token holds (none in a byte-level vocabulary) is left out.
    at += std::max<size_t>(taken, 1);
  }
  return out;
}

// Offsets count from the start of the file. Null means the name is not one of those open()
// checked.
const float* WhisperPack::tensor(const std::string& name) const {
  const auto it = tensors_.find(name);
  if (it == tensors_.end()) return nullptr;
  return reinterpret_cast<const float*>(static_cast<const uchar*>(map_) + it->second.first);
}

// Null for a tensor that halfCopied does not name.
const uint16_t* WhisperPack::halfTensor(const std::string& name) const {
  const auto it = tensors_.find(name + kWhisperHalfSuffix);
  if (it == tensors_.end()) return nullptr;
  return reinterpret_cast<const uint16_t*>(static_cast<const uchar*>(map_) + it->second.first);
}

// Gathers the three parts and the shape into one view that owns nothing. If any is lacking, the
// empty matrix says there is no 8-bit copy.
quant::Int8Matrix WhisperPack::int8Tensor(const std::string& name) const {
  const auto values = tensors_.find(name + kWhisperInt8Suffix);
  const auto scales = tensors_.find(name + kWhisperInt8Suffix + ".scales");
  const auto sums = tensors_.find(name + kWhisperInt8Suffix + ".sums");
  const auto shape = shapes_.find(name);
  if (values == tensors_.end() || scales == tensors_.end() || sums == tensors_.end() || shape == shapes_.end())
    return {};
  const auto* base = static_cast<const uchar*>(map_);
  return {reinterpret_cast<const int8_t*>(base + values->second.first),
          reinterpret_cast<const float*>(base + scales->second.first),
          reinterpret_cast<const int32_t*>(base + sums->second.first), shape->second.first, shape->second.second};
}

namespace {

struct PackContents {
  WhisperDims dims;
  WhisperTokens tokens;
  std::vector<QByteArray> vocab;
};

// Shared by both directions: prepareWhisperPack runs it on the files just read, so a broken
// configuration is refused before the weights are touched, and open() on the copies in the meta. A
// missing file reads as empty text and fails in the parsers.
Result<PackContents> contentsOf(const QJsonObject& files) {
  auto text = [&](const char* name) { return files.value(QString::fromLatin1(name)).toString().toUtf8(); };
  auto config = readWhisperConfig(text("config.json"), text("generation_config.json"), text("added_tokens.json"));
  if (!config) return config.failure();
  auto vocab = readWhisperVocab(text("vocab.json"), text("added_tokens.json"), config->first.vocab);
  if (!vocab) return vocab.failure();
  return PackContents{config->first, config->second, std::move(*vocab)};
}

}  // namespace

// Maps the pack and checks the place of every tensor, without comparing the source stamps: that is
// whisperPackCurrent's part. A pack that opens can still be out of date.
Result<std::unique_ptr<WhisperPack>> WhisperPack::open(const QString& folder) {
  const QDir dir(folder);
  const QString path = dir.filePath(QString::fromLatin1(kWhisperPackName));
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return packFailure(QStringLiteral("whisper.pack: missing"));
  const int64_t size = file.size();
  if (size < 16) return packFailure(QStringLiteral("whisper.pack: too short"));
  // The mapping outlives the file handle, which closes on return. Pages are loaded as they are
  // read, so opening does not read the weights.
  void* map = mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, file.handle(), 0);
  if (map == MAP_FAILED) return packFailure(QStringLiteral("whisper.pack: cannot be mapped"));
  // The pack takes the mapping over before anything else is checked, so that each early return
  // below unmaps it through the destructor.
  std::unique_ptr<WhisperPack> pack(new WhisperPack);
  pack->map_ = map;
  pack->size_ = size_t(size);
  const auto meta = readMeta(static_cast<const uchar*>(map), size);
  if (!meta) return packFailure(QStringLiteral("whisper.pack: not a pack"));
  auto contents = contentsOf(meta->value(QStringLiteral("files")).toObject());
  if (!contents) return contents.failure();
  pack->dims_ = contents->dims;
  pack->tokens_ = contents->tokens;
  pack->vocab_ = std::move(contents->vocab);
  const QJsonObject tensors = meta->value(QStringLiteral("tensors")).toObject();
  std::vector<TensorSpec> wanted = expectedTensors(pack->dims_);
  // Listed apart because it comes from the preprocessor file and not from the weights.
  wanted.push_back({"mel_filters", {pack->dims_.mels, 201}});
  const std::vector<std::string> halves = halfCopied(pack->dims_);
  for (const TensorSpec& spec : expectedTensors(pack->dims_))
    if (std::find(halves.begin(), halves.end(), spec.name) != halves.end())
      wanted.push_back({spec.name + kWhisperHalfSuffix, spec.shape, 2});
  const std::vector<std::string> int8s = int8Copied(pack->dims_);
  for (const TensorSpec& spec : expectedTensors(pack->dims_))
    if (std::find(int8s.begin(), int8s.end(), spec.name) != int8s.end()) {
      for (TensorSpec& part : int8Parts(spec)) wanted.push_back(std::move(part));
      // The meta holds only element counts, so the rows and columns that int8Tensor reports are
      // kept here. They must be split the same way as in int8Parts.
      pack->shapes_[spec.name] = {int(spec.shape[0]), int(spec.count() / spec.shape[0])};
    }
  for (const TensorSpec& spec : wanted) {
    const QJsonArray at = tensors.value(QString::fromStdString(spec.name)).toArray();
    // A missing entry gives an empty array, and with it the defaults of -1 that fail below. The
    // count has to match the configured shape exactly, and the last byte has to lie within the
    // file.
    const double offset = at.at(0).toDouble(-1);
    const double count = at.at(1).toDouble(-1);
    if (at.size() != 2 || count != double(spec.count()) || !(offset >= 0) || int64_t(offset) % kAlign != 0 ||
        offset + count * double(spec.bytes) > double(size))
      return packFailure(QStringLiteral("whisper.pack: tensor ") + QString::fromStdString(spec.name));
    pack->tensors_[spec.name] = {int64_t(offset), int64_t(count)};
  }
  return pack;
}

// Reads the start and the meta only, never the tensors, so it is cheap to ask. Whatever goes wrong
// answers false, which makes prepareWhisperPack build the pack anew.
bool whisperPackCurrent(const QString& folder) {
  const QDir dir(folder);
  QFile file(dir.filePath(QString::fromLatin1(kWhisperPackName)));
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = file.read(16);
  if (head.size() < 16) return false;
  uint64_t length = 0;
  std::memcpy(&length, head.constData() + 8, 8);
  if (length > uint64_t(kMaxHeader)) return false;
  // If the file ends early, fewer bytes come back than `length` says, and readMeta refuses them.
  const QByteArray all = head + file.read(qint64(length));
  const auto meta = readMeta(reinterpret_cast<const uchar*>(all.constData()), all.size());
  return meta && meta->value(QStringLiteral("sources")).toObject() == sourceStamps(dir);
}

// Returns at once when the pack is current; otherwise parses, verifies, lays out and then writes.
// `progress` and `cancel` may both be empty. Progress counts only tensors converted, so it stays
// silent while the digest is taken.
Result<void> prepareWhisperPack(const QString& folder, const std::function<void(double)>& progress,
                                const CancelFlag& cancel) {
  if (whisperPackCurrent(folder)) {
    if (progress) progress(1.0);
    return {};
  }
  const QDir dir(folder);
  QJsonObject files;
  for (const char* name : kSources) {
    if (std::strcmp(name, "model.safetensors") == 0) continue;
    auto bytes = readSmall(dir.filePath(QString::fromLatin1(name)));
    if (!bytes) return bytes.failure();
    files.insert(QString::fromLatin1(name), QString::fromUtf8(*bytes));
  }
  // The stamps are taken before reading, so a file replaced meanwhile makes the pack stale.
  const QJsonObject stamps = sourceStamps(dir);
  auto contents = contentsOf(files);
  if (!contents) return contents.failure();
  auto filters = readWhisperMelFilters(files.value(QStringLiteral("preprocessor_config.json")).toString().toUtf8(),
                                       contents->dims.mels);
  if (!filters) return filters.failure();

  // The weights are read a piece at a time, never mapped: a mapped file's
  // pages count as the process's memory once read, and the whole model
  // would sit in it beside what is made from it.
  QFile source(dir.filePath(QStringLiteral("model.safetensors")));
  if (!source.open(QIODevice::ReadOnly)) return missingFile(QStringLiteral("model.safetensors"));
  const int64_t sourceSize = source.size();
  // Each read seeks first, as the tensors are taken in the configuration's order and not the
  // file's. A short read counts as failure.
  auto readAt = [&](int64_t offset, void* to, int64_t bytes) {
    return source.seek(offset) && source.read(static_cast<char*>(to), bytes) == bytes;
  };
  uint64_t headerLength = 0;
  if (sourceSize < 8 || !readAt(0, &headerLength, 8)) return packFailure(QStringLiteral("model.safetensors: too short"));
  // The length comes from the file, so it is cut to the limit and to the file's rest before memory
  // is taken for it. A header that was cut is then refused by readSafetensorsHeader, which reads
  // the full length again.
  QByteArray head(qsizetype(8 + std::min<uint64_t>(headerLength, uint64_t(std::min<int64_t>(kMaxHeader, sourceSize - 8)))),
                  Qt::Uninitialized);
  if (!readAt(0, head.data(), head.size())) return packFailure(QStringLiteral("model.safetensors: unreadable"));
  auto header = readSafetensorsHeader(head, sourceSize);
  if (!header) return header.failure();
  head = {};
  // Weights changed since they were fetched, whatever their size and time
  // say, are no model to pack: the digest the hub listed tells.
  if (auto listed = readSmall(dir.filePath(QString::fromLatin1(kWhisperWeightsDigestName))); listed) {
    // The digest file is optional: without one that can be read, this block is skipped. Its text
    // must be lower-case hex, as that is what toHex gives to compare with.
    const QByteArray want = listed->trimmed();
    const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
      return packFailure(QStringLiteral("model.safetensors: no digest"));
    constexpr int64_t kPiece = int64_t(4) << 20;
    std::vector<char> piece(static_cast<size_t>(kPiece));
    if (!source.seek(0)) return packFailure(QStringLiteral("model.safetensors: unreadable"));
    // Hashes in pieces of 4 MiB, so a file of 10 MiB takes pieces of 4, 4 and 2. The cancel flag
    // is looked at before each one.
    for (int64_t at = 0; at < sourceSize; at += kPiece) {
      if (cancel && cancel->load()) return makeFailure(QStringLiteral("cancelled"), QStringLiteral("cancelled"));
      const int64_t bytes = std::min(kPiece, sourceSize - at);
      if (source.read(piece.data(), bytes) != bytes) return packFailure(QStringLiteral("model.safetensors: unreadable"));
      EVP_DigestUpdate(ctx.get(), piece.data(), size_t(bytes));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx.get(), digest, &length);
    if (QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex() != want)
      return packFailure(QStringLiteral("model.safetensors: its digest is not the one the hub listed"));
  }

  // Place every tensor, checking that the file holds it in the configured shape.
  const std::vector<TensorSpec> specs = expectedTensors(contents->dims);
  // Maps a name to its offset and element count, the form open() reads back.
  QJsonObject placed;
  std::vector<int64_t> offsets;
  // The meta's length depends on the offsets, which depend on it: the data
  // starts at a fixed distance that leaves the meta room.
  const int64_t metaRoom = aligned(int64_t(QJsonDocument(files).toJson(QJsonDocument::Compact).size()) + 2 * 1024 * 1024);
  int64_t at = aligned(16 + metaRoom);
  int64_t total = 0;
  for (const TensorSpec& spec : specs) {
    const auto it = header->tensors.find(QString::fromStdString(spec.name));
    if (it == header->tensors.end())
      return packFailure(QStringLiteral("model.safetensors: no ") + QString::fromStdString(spec.name));
    if (it->second.shape != spec.shape)
      return packFailure(QStringLiteral("model.safetensors: shape of ") + QString::fromStdString(spec.name));
    placed.insert(QString::fromStdString(spec.name), QJsonArray{double(at), double(spec.count())});
    offsets.push_back(at);
    // Four bytes per element even for a 2-byte source, since floats are what is written here.
    at = aligned(at + spec.count() * 4);
    total += spec.count();
  }
  const int64_t filtersAt = at;
  placed.insert(QStringLiteral("mel_filters"), QJsonArray{double(filtersAt), double(filters->size())});
  // The half copies follow, in the order of their float tensors.
  const std::vector<std::string> halves = halfCopied(contents->dims);
  std::map<std::string, int64_t> halfOf;  // name → offset
  // Where the last part written ends: the file's length.
  int64_t fileEnd = filtersAt + int64_t(filters->size()) * 4;
  at = aligned(fileEnd);
  for (const TensorSpec& spec : specs)
    if (std::find(halves.begin(), halves.end(), spec.name) != halves.end()) {
      placed.insert(QString::fromStdString(spec.name + kWhisperHalfSuffix),
                    QJsonArray{double(at), double(spec.count())});
      halfOf[spec.name] = at;
      // fileEnd is kept apart from `at`, which is already rounded up: the file ends with the last
      // part's own bytes, not with padding.
      fileEnd = at + spec.count() * 2;
      at = aligned(fileEnd);
    }
  // Then the 8-bit copies, quantised as their float tensors are read.
  const std::vector<std::string> int8s = int8Copied(contents->dims);
  std::map<std::string, int64_t> int8Of;  // name → offset of the values
  for (const TensorSpec& spec : specs)
    if (std::find(int8s.begin(), int8s.end(), spec.name) != int8s.end()) {
      int8Of[spec.name] = at;
      // A part of 100 bytes at 1024 ends at 1124, so the next starts at 1152. The writing loop
      // repeats these steps and must round the same way.
      for (const TensorSpec& part : int8Parts(spec)) {
        placed.insert(QString::fromStdString(part.name), QJsonArray{double(at), double(part.count())});
        fileEnd = at + part.count() * part.bytes;
        at = aligned(fileEnd);
      }
    }

  QJsonObject metaObject{{QStringLiteral("sources"), stamps}, {QStringLiteral("files"), files},
                         {QStringLiteral("tensors"), placed}};
  const QByteArray meta = QJsonDocument(metaObject).toJson(QJsonDocument::Compact);
  // A longer meta would run into the first tensor, whose offset is already fixed.
  if (int64_t(meta.size()) > metaRoom) return packFailure(QStringLiteral("whisper.pack: meta too large"));

  // QSaveFile writes beside the target and replaces it only on commit. Any failure or cancel
  // before that leaves an earlier pack as it was, and one that is mapped keeps its old contents.
  QSaveFile out(dir.filePath(QString::fromLatin1(kWhisperPackName)));
  if (!out.open(QIODevice::WriteOnly))
    return makeFailure(localized("Model klasörü oluşturulamadı"), QStringLiteral("whisper"), out.errorString());
  auto writeFailed = [&] {
    out.cancelWriting();
    return makeFailure(localized("Model klasörü oluşturulamadı"), QStringLiteral("whisper"), out.errorString());
  };
  // Each tensor's parts (its floats, its half and 8-bit copies) are written
  // where they belong as soon as it is read, so that one tensor at a time is
  // in memory; the file is first given its length, which fills the gaps
  // between the parts with zeros.
  auto writeAt = [&](int64_t offset, const void* data, int64_t bytes) {
    return out.seek(offset) && out.write(static_cast<const char*>(data), bytes) == bytes;
  };
  // Written in the machine's own byte order, as readMeta reads it.
  const uint64_t metaLength = uint64_t(meta.size());
  if (!out.resize(fileEnd) || !writeAt(0, kMagic, 8) || !writeAt(8, &metaLength, 8) ||
      !writeAt(16, meta.constData(), meta.size()))
    return writeFailed();
  std::vector<float> buffer;
  std::vector<uchar> raw;
  std::vector<uint16_t> half;
  int64_t done = 0;
  for (size_t i = 0; i < specs.size(); ++i) {
    if (cancel && cancel->load()) {
      out.cancelWriting();
      return makeFailure(QStringLiteral("cancelled"), QStringLiteral("cancelled"));
    }
    // The name is certain to be there: the placing loop has looked up each one.
    const SafetensorsEntry& e = header->tensors.at(QString::fromStdString(specs[i].name));
    const int64_t count = specs[i].count();
    buffer.resize(size_t(count));
    const int64_t from = header->dataStart + e.begin, bytes = e.end - e.begin;
    // Floats go straight into the buffer, which fits because the header check made the byte length
    // equal count * 4. The 2-byte types pass through `raw`.
    if (e.dtype == QLatin1String("F32")) {
      if (!readAt(from, buffer.data(), bytes)) return packFailure(QStringLiteral("model.safetensors: unreadable"));
    } else {
      raw.resize(size_t(bytes));
      if (!readAt(from, raw.data(), bytes)) return packFailure(QStringLiteral("model.safetensors: unreadable"));
      toFloats(raw.data(), e.dtype, count, buffer.data());
      raw = {};
    }
    if (!writeAt(offsets[i], buffer.data(), count * 4)) return writeFailed();
    if (const auto h = halfOf.find(specs[i].name); h != halfOf.end()) {
      half.resize(buffer.size());
      std::transform(buffer.begin(), buffer.end(), half.begin(), whisperHalf);
      if (!writeAt(h->second, half.data(), count * 2)) return writeFailed();
      half = {};
    }
    if (const auto q = int8Of.find(specs[i].name); q != int8Of.end()) {
      // Quantised from the full floats and not from the half copy, so the rounding of one does not
      // add to the other.
      const quant::Int8Weights w = quant::Int8Weights::of(buffer.data(), int(specs[i].shape[0]),
                                                          int(specs[i].count() / specs[i].shape[0]));
      int64_t partAt = q->second;
      for (const auto& [data, partBytes] :
           {std::pair{static_cast<const void*>(w.values.data()), int64_t(w.values.size())},
            std::pair{static_cast<const void*>(w.scales.data()), int64_t(w.scales.size() * 4)},
            std::pair{static_cast<const void*>(w.sums.data()), int64_t(w.sums.size() * 4)}}) {
        if (!writeAt(partAt, data, partBytes)) return writeFailed();
        // Follows the same order and rounding as the placing loop, so each part lands on the
        // offset the meta names.
        partAt = aligned(partAt + partBytes);
      }
    }
    // Counted in elements, so large tensors weigh more. It reaches 1.0 before the filters are
    // written and the file is committed; only the returned result tells of success.
    done += count;
    if (progress) progress(double(done) / double(std::max<int64_t>(total, 1)));
  }
  if (!writeAt(filtersAt, filters->data(), int64_t(filters->size()) * 4)) return writeFailed();
  if (!out.commit())
    return makeFailure(localized("Model klasörü oluşturulamadı"), QStringLiteral("whisper"), out.errorString());
  return {};
}

}  // namespace pellavo
