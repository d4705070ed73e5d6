#include "speech/whisper/WhisperNet.h"

#include "platform/quant/FloatProduct.h"
#include "speech/whisper/WhisperKernels.h"

#include <cblas.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <numbers>
#include <thread>

namespace pellavo {

namespace {

using whisper::gelu;
using whisper::layerNorm;
using whisper::softmax;

constexpr int kFft = 400;
constexpr int kHop = 160;
constexpr int kBins = kFft / 2 + 1;

// y (rows × n) = alpha · x (rows × k) · wᵀ, w being n × k as the checkpoints
// store it, each with its own row stride. One row goes through the
// matrix-vector product: the matrix product would copy all of w first.
// Several go through our AVX-512 tiles where the processor has them, since
// the BLAS may have been told to take its AVX2 kernels.
void productT(const float* x, int ldx, const float* w, int ldw, float* y, int ldy, int rows, int n, int k,
              float alpha = 1.0f) {
  if (rows == 1) cblas_sgemv(CblasRowMajor, CblasNoTrans, n, k, alpha, w, ldw, x, 1, 0.0f, y, 1);
  else if (quant::floatProductRuns()) quant::floatProduct(x, ldx, w, ldw, true, y, ldy, rows, n, k, alpha);
  else cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, rows, n, k, alpha, x, ldx, w, ldw, 0.0f, y, ldy);
}

void matmulT(const float* x, const float* w, float* y, int rows, int n, int k) {
  productT(x, k, w, k, y, n, rows, n, k);
}

// y (rows × n) = x (rows × k) · v, v being k × n with row stride ldv.
void product(const float* x, const float* v, int ldv, float* y, int ldy, int rows, int n, int k) {
  if (rows > 1 && quant::floatProductRuns()) quant::floatProduct(x, k, v, ldv, false, y, ldy, rows, n, k);
  else cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, rows, n, k, 1.0f, x, k, v, ldv, 0.0f, y, ldy);
}


// Runs work(i, worker) for i in [0, count) on up to `threads` workers, the
// calling thread among them; `worker` tells a worker's scratch apart.
template <class F>
void onThreads(int count, int threads, const F& work) {
  const int workers = std::max(1, std::min(threads, count));
  if (workers == 1) {
    for (int i = 0; i < count; ++i) work(i, 0);
    return;
  }
  std::atomic<int> next{0};
  auto drain = [&](int worker) {
    for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1)) work(i, worker);
  };
  std::vector<std::thread> pool;
  pool.reserve(size_t(workers - 1));
  for (int w = 1; w < workers; ++w) pool.emplace_back(drain, w);
  drain(0);
  for (std::thread& t : pool) t.join();
}

void unpackHalves(const uint16_t* from, size_t count, std::vector<float>& to) {
  to.resize(count);
  for (size_t i = 0; i < count; ++i) to[i] = whisperFloat(from[i]);
}

void addBias(float* y, const float* b, int rows, int n) {
  for (int r = 0; r < rows; ++r) {
    float* row = y + size_t(r) * size_t(n);
    for (int i = 0; i < n; ++i) row[i] += b[i];
  }
}

// A periodic Hann window and the real and imaginary DFT bases of one frame,
// laid out so that one matrix product gives every frame's spectrum.
struct Fourier {
  std::vector<float> basis;  // (2 · bins) × fft: cosines then sines, the window folded in
  Fourier() : basis(size_t(2 * kBins) * kFft) {
    for (int f = 0; f < kBins; ++f)
      for (int n = 0; n < kFft; ++n) {
        const double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * n / kFft);
        const double angle = 2 * std::numbers::pi * double(f) * double(n) / kFft;
        basis[size_t(f) * kFft + size_t(n)] = float(window * std::cos(angle));
        basis[size_t(kBins + f) * kFft + size_t(n)] = float(-window * std::sin(angle));
      }
  }
};

}  // namespace

namespace {

// Frames centred on their hop, the start reflected as the training features were.
constexpr size_t kMelPad = kFft / 2;
// A window's frames at a time, so that the framed copy stays small.
constexpr size_t kMelBlock = kWhisperWindowFrames;
constexpr float kMelLeast = 1e-10f;

// The mel power of `count` frames of `padded`, frame t from sample t × hop
// on, into `mel` (count × mels).
void melPowers(const WhisperPack& pack, const float* padded, size_t count, float* mel) {
  static const Fourier fourier;
  const int mels = pack.dims().mels;
  std::vector<float> framed(kMelBlock * kFft), spectrum(kMelBlock * 2 * kBins), power(kMelBlock * kBins);
  for (size_t first = 0; first < count; first += kMelBlock) {
    const int n = int(std::min(kMelBlock, count - first));
    for (int t = 0; t < n; ++t)
      std::copy_n(padded + (first + size_t(t)) * kHop, kFft, framed.data() + size_t(t) * kFft);
    matmulT(framed.data(), fourier.basis.data(), spectrum.data(), n, 2 * kBins, kFft);
    for (int t = 0; t < n; ++t) {
      const float* sp = spectrum.data() + size_t(t) * 2 * kBins;
      float* p = power.data() + size_t(t) * kBins;
      for (int f = 0; f < kBins; ++f) p[f] = sp[f] * sp[f] + sp[kBins + f] * sp[kBins + f];
    }
    matmulT(power.data(), pack.melFilters(), mel + first * size_t(mels), n, mels, kBins);
  }
}

}  // namespace

std::vector<float> whisperLogMel(const WhisperPack& pack, const float* samples, size_t count, float peak) {
  const int mels = pack.dims().mels;
  // Silence follows the end, a window's worth, so that the last window's
  // frames at the end of speech see what a padded window sees.
  const size_t frames = count / kHop + kWhisperWindowFrames;
  std::vector<float> padded(kMelPad + frames * kHop + kMelPad, 0.0f);
  std::copy(samples, samples + count, padded.begin() + ptrdiff_t(kMelPad));
  for (size_t i = 1; i <= kMelPad && i < count; ++i) padded[kMelPad - i] = samples[i];
  std::vector<float> mel(frames * size_t(mels));
  melPowers(pack, padded.data(), frames, mel.data());
  float own = -1e30f;
  for (float& v : mel) {
    v = std::log10(std::max(v, kMelLeast));
    own = std::max(own, v);
  }
  const float floor = (std::isnan(peak) ? own : std::max(peak, std::log10(kMelLeast))) - 8.0f;
  for (float& v : mel) v = (std::max(v, floor) + 4.0f) / 4.0f;
  return mel;
}

WhisperMelPeak::WhisperMelPeak(const WhisperPack& pack) : pack_(pack), peak_(std::log10(kMelLeast)) {}

void WhisperMelPeak::push(const float* samples, size_t count) {
  if (!started_) {
    first_.insert(first_.end(), samples, samples + count);
    if (first_.size() <= kMelPad) return;
    started_ = true;
    padded_.assign(kMelPad, 0.0f);
    for (size_t i = 1; i <= kMelPad; ++i) padded_[kMelPad - i] = first_[i];
    padded_.insert(padded_.end(), first_.begin(), first_.end());
    first_ = {};
  } else {
    padded_.insert(padded_.end(), samples, samples + count);
  }
  if (padded_.size() >= (kMelBlock - 1) * kHop + kFft) frames(kMelBlock);
}

void WhisperMelPeak::frames(size_t count) {
  std::vector<float> mel(count * size_t(pack_.dims().mels));
  while (padded_.size() >= (count - 1) * kHop + kFft) {
    melPowers(pack_, padded_.data(), count, mel.data());
    for (float v : mel) peak_ = std::max(peak_, std::log10(std::max(v, kMelLeast)));
    padded_.erase(padded_.begin(), padded_.begin() + ptrdiff_t(count * kHop));
  }
}

float WhisperMelPeak::finish() {
  if (!started_) {
    // Too short to reflect a whole frame's half: framed as whisperLogMel frames it.
    const std::vector<float> mel = whisperLogMel(pack_, first_.data(), first_.size());
    started_ = true;
    float own = -1e30f;
    for (float v : mel) own = std::max(own, v);
    // Back from the scaled form: the peak itself is never floored.
    return std::max(peak_, own * 4.0f - 4.0f);
  }
  // The frames the end's half-frame and the silence after it reach.
  padded_.insert(padded_.end(), kMelPad + kHop, 0.0f);
  if (padded_.size() >= kFft) frames((padded_.size() - kFft) / kHop + 1);
  padded_ = {};
  return peak_;
}

WhisperNet::WhisperNet(const WhisperPack& pack, int threads, bool eightBit, bool eightBitDecoder)
    : pack_(pack), d_(pack.dims()), threads_(std::max(threads, 1)), eightBit_(eightBit) {
  const bool tokens8 = eightBit && eightBitDecoder;
  // OpenBLAS's thread count is the process's, not a net's: nets decoding side
  // by side would overwrite each other's, and its helpers wait busily between
  // products, taking the cores other work needs. It runs on the calling
  // thread only, and every net shares its products out on its own threads.
  static std::once_flag oneBlasThread;
  std::call_once(oneBlasThread, [] { openblas_set_num_threads(1); });
  for (int l = 0; l < d_.textLayers; ++l) {
    const std::string p = "model.decoder.layers." + std::to_string(l);
    DecoderLayer layer;
    layer.self = attention(p + ".self_attn", p + ".self_attn_layer_norm");
    layer.cross = attention(p + ".encoder_attn", p + ".encoder_attn_layer_norm");
    layer.ln3w = t(p + ".final_layer_norm.weight");
    layer.ln3b = t(p + ".final_layer_norm.bias");
    layer.fc1w = t(p + ".fc1.weight");
    layer.fc1b = t(p + ".fc1.bias");
    layer.fc2w = t(p + ".fc2.weight");
    layer.fc2b = t(p + ".fc2.bias");
    for (auto [l, a] : {std::pair{&layer.self, p + ".self_attn"}, std::pair{&layer.cross, p + ".encoder_attn"}}) {
      l->qh = pack.halfTensor(a + ".q_proj.weight");
      l->kh = pack.halfTensor(a + ".k_proj.weight");
      l->vh = pack.halfTensor(a + ".v_proj.weight");
      l->oh = pack.halfTensor(a + ".out_proj.weight");
    }
    layer.fc1h = pack.halfTensor(p + ".fc1.weight");
    layer.fc2h = pack.halfTensor(p + ".fc2.weight");
    // A token's products read the 8-bit copies only in the 8-bit decoder; the
    // cross keys and values, made at encoding, in the whole 8-bit form.
    if (tokens8) {
      layer.fc1q = int8(p + ".fc1.weight");
      layer.fc2q = int8(p + ".fc2.weight");
    } else {
      layer.self.q8 = layer.self.k8 = layer.self.v8 = layer.self.o8 = {};
      layer.cross.q8 = layer.cross.o8 = {};
    }
    layers_.push_back(layer);
  }
  const size_t state = size_t(d_.textState);
  // Left unwritten until a position is decoded: a window's text takes a
  // part of the context, and the pages never written take no memory.
  for (int l = 0; l < d_.textLayers; ++l) {
    selfK_.emplace_back(new float[size_t(d_.textCtx) * state]);
    selfV_.emplace_back(new float[size_t(d_.textCtx) * state]);
  }
  crossKh_.resize(size_t(d_.textLayers));
  crossVh_.resize(size_t(d_.textLayers));
  alignmentHeadsOf_.assign(size_t(d_.textLayers), std::vector<int>(size_t(d_.textHeads), -1));
  const auto& heads = pack.tokens().alignmentHeads;
  for (size_t i = 0; i < heads.size(); ++i) alignmentHeadsOf_[size_t(heads[i].first)][size_t(heads[i].second)] = int(i);
}

const float* WhisperNet::t(const std::string& name) const { return pack_.tensor(name); }

WhisperNet::Layer WhisperNet::attention(const std::string& p, const std::string& norm) const {
  Layer a{t(p + ".q_proj.weight"),   t(p + ".q_proj.bias"),   t(p + ".k_proj.weight"),
          t(p + ".v_proj.weight"),   t(p + ".v_proj.bias"),   t(p + ".out_proj.weight"),
          t(p + ".out_proj.bias"),   t(norm + ".weight"),     t(norm + ".bias")};
  a.q8 = int8(p + ".q_proj.weight");
  a.k8 = int8(p + ".k_proj.weight");
  a.v8 = int8(p + ".v_proj.weight");
  a.o8 = int8(p + ".out_proj.weight");
  return a;
}

void WhisperNet::sharedT(const float* x, const float* w, float* y, int rows, int n, int k, int threads) const {
  constexpr int stretch = 128;
  onThreads((rows + stretch - 1) / stretch, threads, [&](int item, int) {
    const int r0 = item * stretch;
    matmulT(x + size_t(r0) * size_t(k), w, y + size_t(r0) * size_t(n), std::min(stretch, rows - r0), n, k);
  });
}

void WhisperNet::halfProductT(const float* x, const uint16_t* w, float* y, int rows, int n, int k, int threads) const {
  // Panels of 64 outputs: each unpacked once for every row, small enough to stay in the cache.
  constexpr int panel = 64;
  const int panels = (n + panel - 1) / panel;
  std::vector<std::vector<float>> scratch(size_t(std::max(1, std::min(threads, panels))));
  onThreads(panels, threads, [&](int item, int worker) {
    const int o0 = item * panel, outputs = std::min(panel, n - o0);
    std::vector<float>& unpacked = scratch[size_t(worker)];
    unpackHalves(w + size_t(o0) * size_t(k), size_t(outputs) * size_t(k), unpacked);
    productT(x, k, unpacked.data(), k, y + o0, n, rows, outputs, k);
  });
}

quant::Int8Matrix WhisperNet::int8(const std::string& name) const {
  return eightBit_ ? pack_.int8Tensor(name) : quant::Int8Matrix{};
}

void WhisperNet::linear(const float* x, const float* w, const quant::Int8Matrix& q, float* y, int rows, int n, int k,
                        int threads) const {
  if (q.values) quant::int8ProductT(x, k, q, y, n, rows, threads);
  else sharedT(x, w, y, rows, n, k, threads);
}

void WhisperNet::encode(const float* mel, int context) {
  ctx_ = context > 0 ? std::min(context, d_.audioCtx) : d_.audioCtx;
  const int mels = d_.mels, A = d_.audioState, T2 = ctx_, T1 = std::min(kWhisperWindowFrames, 2 * T2);
  const int heads = d_.audioHeads, hd = A / heads;
  // Rows are worked through a block at a time wherever a row's result needs
  // no other row, so that an encoding holds the window's residual rows and
  // its keys and values whole and a block of everything else: several nets
  // encode side by side. A block is a whole number of the products' stretches
  // of 128 rows, so each row meets the same products whatever the block. A
  // net of one thread takes 256 rows at a time; one of more takes 512 rows a
  // thread, as every block's product starts its threads and waits for the
  // last of them: blocks of 128 rows a thread left the threads of an 8-core
  // find idle a third of the time.
  constexpr int stretch = 128;
  const int block = std::min(threads_ > 1 ? 512 * threads_ : 2 * stretch, T2);
  // The two convolutions as products of their unfolded inputs.
  std::vector<float> cols(size_t(T1) * size_t(mels) * 3, 0.0f);
  for (int t = 0; t < T1; ++t)
    for (int k = 0; k < 3; ++k) {
      const int from = t + k - 1;
      if (from < 0 || from >= T1) continue;
      const float* in = mel + size_t(from) * size_t(mels);
      float* out = cols.data() + size_t(t) * size_t(mels) * 3 + size_t(k);
      for (int c = 0; c < mels; ++c) out[size_t(c) * 3] = in[c];
    }
  std::vector<float> h1(size_t(T1) * size_t(A));
  sharedT(cols.data(), t("model.encoder.conv1.weight"), h1.data(), T1, A, mels * 3, threads_);
  addBias(h1.data(), t("model.encoder.conv1.bias"), T1, A);
  gelu(h1.data(), h1.size());
  cols.assign(size_t(block) * size_t(A) * 3, 0.0f);
  std::vector<float> x(size_t(T2) * size_t(A));
  const float* conv2 = t("model.encoder.conv2.weight");
  for (int r0 = 0; r0 < T2; r0 += block) {
    const int rows = std::min(block, T2 - r0);
    std::fill(cols.begin(), cols.end(), 0.0f);
    for (int t = r0; t < r0 + rows; ++t)
      for (int k = 0; k < 3; ++k) {
        const int from = 2 * t + k - 1;
        if (from < 0 || from >= T1) continue;
        const float* in = h1.data() + size_t(from) * size_t(A);
        float* out = cols.data() + size_t(t - r0) * size_t(A) * 3 + size_t(k);
        for (int c = 0; c < A; ++c) out[size_t(c) * 3] = in[c];
      }
    sharedT(cols.data(), conv2, x.data() + size_t(r0) * size_t(A), rows, A, A * 3, threads_);
  }
  h1 = {};
  cols = {};
  addBias(x.data(), t("model.encoder.conv2.bias"), T2, A);
  gelu(x.data(), x.size());
  const float* positions = t("model.encoder.embed_positions.weight");
  for (size_t i = 0; i < x.size(); ++i) x[i] += positions[i];

  const size_t plane = size_t(T2) * size_t(A), rowsOf = size_t(block) * size_t(A);
  std::vector<float> k(plane), v(plane);
  std::vector<float> h(rowsOf), q(rowsOf), o(rowsOf), y(rowsOf);
  std::vector<float> f;  // a block's feed-forward rows, in 8 bits only
  const float scale = 1.0f / std::sqrt(float(hd));
  std::vector<std::vector<float>> scratch(static_cast<size_t>(threads_));
  for (int l = 0; l < d_.audioLayers; ++l) {
    if (stop_ && stop_->load(std::memory_order_relaxed)) return;
    const std::string p = "model.encoder.layers." + std::to_string(l);
    const Layer a = attention(p + ".self_attn", p + ".self_attn_layer_norm");
    // Every row's key and value first: a block's queries see the whole window.
    // A block's normalised rows are made again for its queries: its residual
    // rows are still those the keys were made from.
    for (int r0 = 0; r0 < T2; r0 += block) {
      const int rows = std::min(block, T2 - r0);
      layerNorm(x.data() + size_t(r0) * size_t(A), h.data(), a.lnw, a.lnb, rows, A);
      linear(h.data(), a.kw, a.k8, k.data() + size_t(r0) * size_t(A), rows, A, A, threads_);
      linear(h.data(), a.vw, a.v8, v.data() + size_t(r0) * size_t(A), rows, A, A, threads_);
    }
    addBias(v.data(), a.vb, T2, A);
    const float *fc1 = t(p + ".fc1.weight"), *fc1b = t(p + ".fc1.bias"), *fc2 = t(p + ".fc2.weight");
    const float* fc2b = t(p + ".fc2.bias");
    const float *ln2w = t(p + ".final_layer_norm.weight"), *ln2b = t(p + ".final_layer_norm.bias");
    const quant::Int8Matrix fc1q = int8(p + ".fc1.weight"), fc2q = int8(p + ".fc2.weight");
    for (int r0 = 0; r0 < T2; r0 += block) {
      const int rows = std::min(block, T2 - r0);
      float* xb = x.data() + size_t(r0) * size_t(A);
      const size_t cells = size_t(rows) * size_t(A);
      layerNorm(xb, h.data(), a.lnw, a.lnb, rows, A);
      linear(h.data(), a.qw, a.q8, q.data(), rows, A, A, threads_);
      addBias(q.data(), a.qb, rows, A);
      // Each head's queries a stretch of rows at a time, on the net's own
      // threads: a stretch's scores stay in the cache between their two products.
      const int stretches = (rows + stretch - 1) / stretch;
      onThreads(heads * stretches, threads_, [&](int item, int worker) {
        const int head = item / stretches, s0 = item % stretches * stretch, n = std::min(stretch, rows - s0);
        std::vector<float>& s = scratch[size_t(worker)];
        s.resize(size_t(stretch) * size_t(T2));
        productT(q.data() + size_t(s0) * size_t(A) + size_t(head * hd), A, k.data() + head * hd, A, s.data(), T2, n,
                 T2, hd, scale);
        for (int r = 0; r < n; ++r) softmax(s.data() + size_t(r) * size_t(T2), T2);
        product(s.data(), v.data() + head * hd, A, o.data() + size_t(s0) * size_t(A) + size_t(head * hd), A, n, hd,
                T2);
      });
      linear(o.data(), a.ow, a.o8, y.data(), rows, A, A, threads_);
      addBias(y.data(), a.ob, rows, A);
      for (size_t i = 0; i < cells; ++i) xb[i] += y[i];
      layerNorm(xb, h.data(), ln2w, ln2b, rows, A);
      if (fc1q.values || fc2q.values) {
        f.resize(size_t(block) * size_t(d_.ffn));
        linear(h.data(), fc1, fc1q, f.data(), rows, d_.ffn, A, threads_);
        addBias(f.data(), fc1b, rows, d_.ffn);
        gelu(f.data(), size_t(rows) * size_t(d_.ffn));
        linear(f.data(), fc2, fc2q, y.data(), rows, A, d_.ffn, threads_);
      } else {
        // A stretch of rows through both products at once, the same stretches
        // the products share out: the feed-forward rows are the widest an
        // encoding makes.
        std::vector<std::vector<float>>& inner = scratch;
        onThreads(stretches, threads_, [&](int item, int worker) {
          const int s0 = item * stretch, n = std::min(stretch, rows - s0);
          std::vector<float>& mid = inner[size_t(worker)];
          mid.resize(size_t(n) * size_t(d_.ffn));
          matmulT(h.data() + size_t(s0) * size_t(A), fc1, mid.data(), n, d_.ffn, A);
          addBias(mid.data(), fc1b, n, d_.ffn);
          gelu(mid.data(), mid.size());
          matmulT(mid.data(), fc2, y.data() + size_t(s0) * size_t(A), n, A, d_.ffn);
        });
      }
      addBias(y.data(), fc2b, rows, A);
      for (size_t i = 0; i < cells; ++i) xb[i] += y[i];
    }
  }
  scratch = {};
  f = {};
  h = {};
  q = {};
  o = {};
  y = {};
  v = {};
  // The window's encoding, normalised in place of its residual rows.
  std::vector<float>& encoded = k;
  layerNorm(x.data(), encoded.data(), t("model.encoder.layer_norm.weight"), t("model.encoder.layer_norm.bias"), T2, A);
  x = {};
  // The decoder reads the cross caches in half precision only: each key and
  // value plane is made in floats a block of rows at a time, then kept as halves.
  const int D = d_.textState, textHd = D / d_.textHeads;
  std::vector<float> plane32(size_t(block) * size_t(D));
  for (int l = 0; l < d_.textLayers; ++l) {
    const Layer& c = layers_[size_t(l)].cross;
    for (const bool values : {false, true}) {
      std::vector<uint16_t>& to = values ? crossVh_[size_t(l)] : crossKh_[size_t(l)];
      to.resize(size_t(T2) * size_t(D));
      for (int r0 = 0; r0 < T2; r0 += block) {
        const int rows = std::min(block, T2 - r0);
        linear(encoded.data() + size_t(r0) * size_t(A), values ? c.vw : c.kw, values ? c.v8 : c.k8, plane32.data(),
               rows, D, A, threads_);
        if (values) addBias(plane32.data(), c.vb, rows, D);
        for (int head = 0; head < d_.textHeads; ++head)
          for (int j = 0; j < rows; ++j) {
            const float* in = plane32.data() + size_t(j) * size_t(D) + size_t(head * textHd);
            uint16_t* out = to.data() + (size_t(head) * size_t(T2) + size_t(r0 + j)) * size_t(textHd);
            for (int i = 0; i < textHd; ++i) out[i] = whisperHalf(in[i]);
          }
      }
    }
  }
  restart();
}

void WhisperNet::restart() {
  position_ = 0;
  alignment_.clear();
}

void WhisperNet::step(const std::vector<int>& tokens, std::vector<float>* logits) {
  const int D = d_.textState, heads = d_.textHeads, hd = D / heads, T2 = ctx_;
  int n = 0;
  while (n < int(tokens.size()) && position_ + n < d_.textCtx && tokens[size_t(n)] >= 0 &&
         tokens[size_t(n)] < d_.vocab)
    ++n;
  if (n == 0) return;
  // A prompt's few rows take less than starting threads for them costs.
  constexpr int manyRows = 16;
  const size_t rows = size_t(n), width = size_t(D);
  x_.resize(rows * width);
  h_.resize(rows * width);
  q_.resize(rows * width);
  o_.resize(rows * width);
  f_.resize(rows * size_t(d_.textFfn));
  scores_.resize(rows * size_t(std::max(T2, d_.textCtx)));
  const float scale = 1.0f / std::sqrt(float(hd));
  const float* embed = t("model.decoder.embed_tokens.weight");
  const float* positions = t("model.decoder.embed_positions.weight");
  for (size_t r = 0; r < rows; ++r)
    for (size_t i = 0; i < width; ++i)
      x_[r * width + i] = embed[size_t(tokens[r]) * width + i] + positions[(size_t(position_) + r) * width + i];
  const size_t alignmentHeads = pack_.tokens().alignmentHeads.size();
  const size_t keptFrom = alignment_.size();
  if (keepAlignment_) alignment_.resize(keptFrom + rows * alignmentHeads * size_t(T2));
  // out (n × outputs) = in (n × k) · wᵀ; through the 8-bit copy in the
  // 8-bit decoder, else the weights' half copy, which holds half the bytes
  // of the floats to read.
  // The half copy serves every count of rows, so that the weights' float
  // copy is never read (nor kept resident): a prompt's few rows as single
  // tokens go, the weights read once for a few of them at a time; many
  // rows as products of float panels unpacked from it.
  auto project = [&](const float* in, const float* w, const uint16_t* half, const quant::Int8Matrix& q, float* out,
                     int outputs, int k) {
    if (q.values) quant::int8ProductT(in, k, q, out, outputs, n, n >= manyRows ? threads_ : 1);
    else if (half && n < manyRows) whisper::halfMatvecRows(half, in, out, n, outputs, k);
    else if (half) halfProductT(in, half, out, n, outputs, k, threads_);
    else sharedT(in, w, out, n, outputs, k, n >= manyRows ? threads_ : 1);
  };
  // x += in · wᵀ + b, row by row.
  auto residual = [&](const float* w, const uint16_t* half, const quant::Int8Matrix& q, const float* b,
                      const float* in, int k) {
    project(in, w, half, q, h_.data(), D, k);
    for (size_t r = 0; r < rows; ++r)
      for (size_t i = 0; i < width; ++i) x_[r * width + i] += h_[r * width + i] + b[i];
  };
  for (int l = 0; l < d_.textLayers; ++l) {
    const DecoderLayer& layer = layers_[size_t(l)];
    float* K = selfK_[size_t(l)].get() + size_t(position_) * width;
    float* V = selfV_[size_t(l)].get() + size_t(position_) * width;
    // Self-attention over the tokens so far, each row seeing itself and those before it.
    layerNorm(x_.data(), h_.data(), layer.self.lnw, layer.self.lnb, n, D);
    project(h_.data(), layer.self.qw, layer.self.qh, layer.self.q8, q_.data(), D, D);
    addBias(q_.data(), layer.self.qb, n, D);
    project(h_.data(), layer.self.kw, layer.self.kh, layer.self.k8, K, D, D);
    project(h_.data(), layer.self.vw, layer.self.vh, layer.self.v8, V, D, D);
    addBias(V, layer.self.vb, n, D);
    const float* keys = selfK_[size_t(l)].get();
    const float* values = selfV_[size_t(l)].get();
    for (size_t r = 0; r < rows; ++r) {
      const int seen = position_ + int(r) + 1;
      for (int head = 0; head < heads; ++head) {
        const float* qh = q_.data() + r * width + size_t(head * hd);
        float* s = scores_.data();
        for (int j = 0; j < seen; ++j) {
          const float* kj = keys + size_t(j) * width + size_t(head * hd);
          float dot = 0;
          for (int i = 0; i < hd; ++i) dot += qh[i] * kj[i];
          s[j] = dot * scale;
        }
        softmax(s, seen);
        float* oh = o_.data() + r * width + size_t(head * hd);
        std::fill(oh, oh + hd, 0.0f);
        for (int j = 0; j < seen; ++j) {
          const float* vj = values + size_t(j) * width + size_t(head * hd);
          for (int i = 0; i < hd; ++i) oh[i] += s[j] * vj[i];
        }
      }
    }
    residual(layer.self.ow, layer.self.oh, layer.self.o8, layer.self.ob, o_.data(), D);

    // Cross-attention over the window's encoding.
    layerNorm(x_.data(), h_.data(), layer.cross.lnw, layer.cross.lnb, n, D);
    project(h_.data(), layer.cross.qw, layer.cross.qh, layer.cross.q8, q_.data(), D, D);
    addBias(q_.data(), layer.cross.qb, n, D);
    for (int head = 0; head < heads; ++head) {
      float* s = scores_.data();
      const size_t headAt = size_t(head) * size_t(T2) * size_t(hd);
      const uint16_t* keys = crossKh_[size_t(l)].data() + headAt;
      const uint16_t* values = crossVh_[size_t(l)].data() + headAt;
      // A few rows as single tokens go; many through the head's planes in floats.
      const bool unpack = n >= manyRows;
      if (unpack) {
        unpackHalves(keys, size_t(T2) * size_t(hd), headK_);
        unpackHalves(values, size_t(T2) * size_t(hd), headV_);
        productT(q_.data() + head * hd, D, headK_.data(), hd, s, T2, n, T2, hd, scale);
      } else {
        for (size_t r = 0; r < rows; ++r) {
          float* row = s + r * size_t(T2);
          whisper::halfMatvec(keys, q_.data() + r * width + size_t(head * hd), row, T2, hd);
          for (int j = 0; j < T2; ++j) row[j] *= scale;
        }
      }
      const int slot = alignmentHeadsOf_[size_t(l)][size_t(head)];
      for (size_t r = 0; r < rows; ++r) {
        float* row = s + r * size_t(T2);
        if (keepAlignment_ && slot >= 0)
          std::copy_n(row, T2, alignment_.data() + keptFrom + (r * alignmentHeads + size_t(slot)) * size_t(T2));
        softmax(row, T2);
      }
      if (unpack) product(s, headV_.data(), hd, o_.data() + head * hd, D, n, hd, T2);
      else
        for (size_t r = 0; r < rows; ++r)
          whisper::halfRowSum(s + r * size_t(T2), values, o_.data() + r * width + size_t(head * hd), T2, hd);
    }
    residual(layer.cross.ow, layer.cross.oh, layer.cross.o8, layer.cross.ob, o_.data(), D);

    layerNorm(x_.data(), h_.data(), layer.ln3w, layer.ln3b, n, D);
    project(h_.data(), layer.fc1w, layer.fc1h, layer.fc1q, f_.data(), d_.textFfn, D);
    addBias(f_.data(), layer.fc1b, n, d_.textFfn);
    gelu(f_.data(), rows * size_t(d_.textFfn));
    residual(layer.fc2w, layer.fc2h, layer.fc2q, layer.fc2b, f_.data(), d_.textFfn);
  }
  position_ += n;
  if (!logits) return;
  const float* last = x_.data() + (rows - 1) * width;
  layerNorm(last, h_.data(), t("model.decoder.layer_norm.weight"), t("model.decoder.layer_norm.bias"), 1, D);
  logits->resize(size_t(d_.vocab));
  // The scores that pick the token stay in half precision in the 8-bit
  // decoder too: in 8 bits, close second choices changed places often enough
  // to cost Turkish words (whisper-small 25.0 % of the read clips' words
  // wrong against 23.3 % in floats; 22.0 % with this projection in halves).
  whisper::halfMatvec(pack_.halfTensor("model.decoder.embed_tokens.weight"), h_.data(), logits->data(), d_.vocab, D);
}

}  // namespace pellavo
