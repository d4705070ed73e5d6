#pragma once
// The Whisper network over a mapped pack: the log-mel front end, the encoder
// of one 30-second window and the decoder, one token at a time, with its
// key-value caches. Matrix products go through our AVX-512 float tiles (BLAS
// on a processor without them), or those of many rows
// (the encoder's linear layers, the cross keys and values) through 8-bit
// weights when asked, and a decoded token's too when asked for that as
// well; the small loops
// (normalisation, softmax, activation, the decoder's attention) are ours.

#include "speech/whisper/WhisperPack.h"

#include <atomic>
#include <limits>
#include <memory>
#include <vector>

namespace pellavo {

inline constexpr int kWhisperWindowSamples = 480000;  // 30 s at 16 kHz
inline constexpr int kWhisperWindowFrames = 3000;     // 10 ms mel frames

// The log-mel spectrogram of a stretch of samples: frames × mels, frame
// after frame, one frame a hop of `count` and then a window's worth of
// silence (so that a window from any frame of the stretch is whole),
// scaled as the model was trained (log10, floor 8 below the peak, (x + 4) / 4).
// `peak` is the log10 peak the floor lies below: that of the whole
// recording the stretch is taken from (WhisperMelPeak); NaN takes the
// stretch's own.
std::vector<float> whisperLogMel(const WhisperPack& pack, const float* samples, size_t count,
                                 float peak = std::numeric_limits<float>::quiet_NaN());

// The loudest log10 mel value of a recording's frames, framed as
// whisperLogMel frames it, found as its samples are handed over in order.
// A recording's features are scaled by their own peak, not each window's:
// the floor of a window without the recording's loudest sound would lie
// higher, and the quiet in it (the digital silence between clips, above
// all) would read as louder than the model was trained to hear it.
class WhisperMelPeak {
 public:
  explicit WhisperMelPeak(const WhisperPack& pack);
  void push(const float* samples, size_t count);
  // The peak, once every sample is in; the floor's own for no sound.
  float finish();

 private:
  void frames(size_t count);
  const WhisperPack& pack_;
  std::vector<float> padded_;  // the reflected start, then the samples not yet framed
  std::vector<float> first_;   // samples held until the start can be reflected
  bool started_ = false;
  float peak_;
};

class WhisperNet {
 public:
  // `threads` for the matrix products of many rows; a few rows' products
  // run on the calling thread alone, as waking helpers costs more than
  // they give there.
  // With `eightBit`, the encoder's linear layers and the decoder's cross
  // keys and values take the pack's 8-bit weights, each row of their inputs
  // quantised as it comes; a decoded token's products stay in half precision
  // unless `eightBitDecoder` is set too: then its linear layers take 8-bit
  // weights as well, for a little more departure from the float logits; the
  // vocabulary projection stays in half precision.
  WhisperNet(const WhisperPack& pack, int threads, bool eightBit = false, bool eightBitDecoder = false);
  const WhisperPack& pack() const { return pack_; }

  // Encodes a window's log-mel (its frames × mels) and derives every decoder
  // layer's cross-attention keys and values from it. `context` encoder
  // positions (two mel frames each) are encoded, the model's whole window
  // when 0 or larger.
  void encode(const float* mel, int context = 0);
  // While `*stop` is set, an encoding ends at its next layer, unfinished:
  // whoever set it wants none of its words, and nothing may be decoded over
  // what it left until a window is encoded whole again.
  void stopWhen(const std::atomic<bool>* stop) { stop_ = stop; }
  // The positions the last window was encoded with.
  int audioContext() const { return ctx_; }

  // Empties the decoder's self-attention caches: the next token is position 0.
  void restart();
  int position() const { return position_; }
  // Feeds `tokens` at the next positions; with `logits` set, fills it with
  // the scores of the token after the last one (vocab entries). Several
  // tokens at once read the weights once for all.
  void step(const std::vector<int>& tokens, std::vector<float>* logits);
  void step(int token, std::vector<float>* logits) { step(std::vector<int>{token}, logits); }
  // While set, each step keeps the scaled cross-attention scores of the
  // alignment heads (before their softmax), audioContext() per head and step.
  void keepAlignment(bool on) {
    keepAlignment_ = on;
    alignment_.clear();
  }
  // Per step, per alignment head, audioContext() scores.
  const std::vector<float>& alignment() const { return alignment_; }

 private:
  struct Layer {
    const float *qw, *qb, *kw, *vw, *vb, *ow, *ob, *lnw, *lnb;
    // The half copies of the weights (the decoder's; null in the encoder).
    const uint16_t *qh = nullptr, *kh = nullptr, *vh = nullptr, *oh = nullptr;
    // The 8-bit copies, when the products take them.
    quant::Int8Matrix q8{}, k8{}, v8{}, o8{};
  };
  struct DecoderLayer {
    Layer self, cross;
    const float *ln3w, *ln3b, *fc1w, *fc1b, *fc2w, *fc2b;
    const uint16_t *fc1h, *fc2h;
    quant::Int8Matrix fc1q{}, fc2q{};  // in the 8-bit decoder only
  };
  const float* t(const std::string& name) const;
  Layer attention(const std::string& prefix, const std::string& norm) const;
  // The 8-bit copy of a weight when the products take them; none else.
  quant::Int8Matrix int8(const std::string& name) const;
  // y (rows × n) = x (rows × k) · wᵀ in float, a stretch of rows per thread
  // on up to `threads`; each stretch is the same product whatever the count.
  void sharedT(const float* x, const float* w, float* y, int rows, int n, int k, int threads) const;
  // y (rows × n) = x (rows × k) · wᵀ through the 8-bit copy when there is one.
  void linear(const float* x, const float* w, const quant::Int8Matrix& q, float* y, int rows, int n, int k,
              int threads) const;
  // y (rows × n) = x (rows × k) · wᵀ, w in half precision.
  void halfProductT(const float* x, const uint16_t* w, float* y, int rows, int n, int k, int threads) const;

  const WhisperPack& pack_;
  const WhisperDims& d_;
  std::vector<DecoderLayer> layers_;
  std::vector<std::unique_ptr<float[]>> selfK_, selfV_;  // per layer: textCtx × state
  // Per layer, the cross-attention keys and values of the window in half
  // precision, head after head (audioCtx × head width each): every token
  // reads them whole, and a float copy beside them would double the state.
  std::vector<std::vector<uint16_t>> crossKh_, crossVh_;
  std::vector<float> headK_, headV_;  // one head's planes in floats, for steps of many rows
  std::vector<std::vector<int>> alignmentHeadsOf_;   // per layer: its heads in the alignment list
  int threads_ = 1;
  bool eightBit_ = false;
  int position_ = 0;
  int ctx_ = 0;
  bool keepAlignment_ = false;
  const std::atomic<bool>* stop_ = nullptr;
  std::vector<float> alignment_;
  // Scratch of a step, rows of the state's width (the FFN's for f_).
  std::vector<float> x_, h_, q_, o_, f_, scores_;
};

}  // namespace pellavo
