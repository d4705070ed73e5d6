#pragma once
// The speech engine's packed model: the hub's files of a Whisper model
// (model.safetensors, config.json, generation_config.json,
// preprocessor_config.json, vocab.json, added_tokens.json) converted once
// into one file, "whisper.pack" in the same folder, that loading maps into
// memory. The conversion checks every shape against the configuration, so a
// mapped pack is safe to run.

#include "platform/quant/Int8Product.h"
#include "speech/whisper/WhisperEngine.h"
#include "support/Result.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pellavo {

// The sizes of the network and the tokens that steer its decoder.
struct WhisperDims {
  int mels = 80;
  int audioCtx = 1500;
  int audioState = 384;
  int audioHeads = 6;
  int audioLayers = 4;
  int textCtx = 448;
  int textState = 384;
  int textHeads = 6;
  int textLayers = 4;
  int ffn = 1536;  // encoder and decoder alike
  int textFfn = 1536;
  int vocab = 51865;
};

struct WhisperTokens {
  int eot = 50257;
  int sot = 50258;
  int transcribe = 50359;
  int translate = 50358;
  int noTimestamps = 50363;  // the first timestamp follows it
  int noSpeech = -1;  // none: every window counts as speech
  int startOfPrev = -1;  // the mark before the text that came before; none: no such text is given
  bool multilingual = true;
  int maxInitialTimestamp = 50;  // in timestamp steps of 0.02 s
  std::map<QString, int> languages;  // two-letter code → token
  std::vector<int> suppress;
  std::vector<int> beginSuppress;
  std::vector<std::pair<int, int>> alignmentHeads;  // (decoder layer, head)
  int timestampBegin() const { return noTimestamps + 1; }
};

// One tensor of a safetensors file, as its header lists it.
struct SafetensorsEntry {
  QString dtype;  // "F32", "F16" or "BF16"
  std::vector<int64_t> shape;
  int64_t begin = 0;  // byte offsets inside the data that follows the header
  int64_t end = 0;
};
// The header of a safetensors file of `fileSize` bytes whose first bytes are
// `head` (at least the eight-byte length and the header itself): every entry's
// range lies inside the file and fits its shape and type.
struct SafetensorsHeader {
  int64_t dataStart = 0;
  std::map<QString, SafetensorsEntry> tensors;
};
Result<SafetensorsHeader> readSafetensorsHeader(const QByteArray& head, int64_t fileSize);

// The configuration files read together: sizes and tokens, each checked.
Result<std::pair<WhisperDims, WhisperTokens>> readWhisperConfig(const QByteArray& config,
                                                                const QByteArray& generation,
                                                                const QByteArray& addedTokens);
// The mel filters of preprocessor_config.json, `mels` rows of 201 weights;
// made by whisperSlaneyMelFilters when the file does not hold them.
Result<std::vector<float>> readWhisperMelFilters(const QByteArray& preprocessor, int mels);
// Whisper's filters for 16 kHz sound and a 400-point transform: `mels`
// triangles on Slaney's mel scale from 0 to 8 kHz, each of equal area.
std::vector<float> whisperSlaneyMelFilters(int mels);
// The bytes of each token id below `vocabSize` from vocab.json and
// added_tokens.json (byte-level pieces turned back into bytes).
Result<std::vector<QByteArray>> readWhisperVocab(const QByteArray& vocab, const QByteArray& addedTokens,
                                                 int vocabSize);

// A mapped pack.
class WhisperPack {
 public:
  ~WhisperPack();
  WhisperPack(const WhisperPack&) = delete;
  WhisperPack& operator=(const WhisperPack&) = delete;

  const WhisperDims& dims() const { return dims_; }
  const WhisperTokens& tokens() const { return tokens_; }
  // The tensor's floats, null when the pack lacks it.
  const float* tensor(const std::string& name) const;
  // The half-precision copy (IEEE binary16) of a tensor, named without the
  // suffix; kept of the token embedding and the decoder's weights, which
  // every decoded token reads whole. Null when the pack keeps none.
  const uint16_t* halfTensor(const std::string& name) const;
  // The 8-bit copy of a linear layer's weights (per-row scales), named
  // without the suffix; kept of every linear layer of the encoder and the
  // decoder. Its values are null when the pack keeps none.
  quant::Int8Matrix int8Tensor(const std::string& name) const;
  const std::vector<QByteArray>& vocab() const { return vocab_; }
  // `text` (UTF-8) as text tokens, each the longest one the vocabulary
  // holds from where the one before it ended: near enough the model's own
  // split for text it is given to go on from, not to be trained on.
  std::vector<int> textTokens(const QByteArray& text) const;
  const float* melFilters() const { return tensor("mel_filters"); }

  // Maps "whisper.pack" of `folder`; fails when it is missing, stale or damaged.
  static Result<std::unique_ptr<WhisperPack>> open(const QString& folder);

 private:
  WhisperPack() = default;
  void* map_ = nullptr;
  size_t size_ = 0;
  WhisperDims dims_;
  WhisperTokens tokens_;
  std::map<std::string, std::pair<int64_t, int64_t>> tensors_;  // offset, float count
  std::map<std::string, std::pair<int, int>> shapes_;  // rows, columns of each tensor with an 8-bit copy
  std::vector<QByteArray> vocab_;
  // The text tokens by their bytes, made on the first textTokens.
  mutable std::once_flag textIndexOnce_;
  mutable std::unordered_map<std::string_view, int> textIndex_;
  mutable size_t longestToken_ = 0;
};

inline constexpr const char* kWhisperPackName = "whisper.pack";
inline constexpr const char* kWhisperHalfSuffix = ".f16";
inline constexpr const char* kWhisperInt8Suffix = ".q8";

// IEEE binary16 to float and back (rounded to the nearest, ties to even).
float whisperFloat(uint16_t half);
uint16_t whisperHalf(float value);

// Converts the hub's files in `folder` into its pack unless a current one is
// there; `progress` gets the fraction done (its caller's thread); a raised
// `cancel` stops it between tensors, leaving no pack. The pack is written
// under a temporary name and renamed, so a reader never sees half of one.
Result<void> prepareWhisperPack(const QString& folder, const std::function<void(double)>& progress,
                                const CancelFlag& cancel);

// Whether `folder` holds a pack that matches its source files.
bool whisperPackCurrent(const QString& folder);

}  // namespace pellavo
