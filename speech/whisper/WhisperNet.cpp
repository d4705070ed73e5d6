#include "speech/whisper/WhisperNet.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pellavo {

namespace {

constexpr int kFft = 400;
constexpr int kHop = 160;
constexpr int kBins = kFft / 2 + 1;

// y (rows × n) = x (rows × k) · wᵀ, w being n × k as the checkpoints store it.
void matmulT(const float* x, const float* w, float* y, int rows, int n, int k, float beta = 0) {
  cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, rows, n, k, 1.0f, x, k, w, k, beta, y, n);
}

// y (n) = w (n × k) · x (k).
void matvec(const float* w, const float* x, float* y, int n, int k) {
  cblas_sgemv(CblasRowMajor, CblasNoTrans, n, k, 1.0f, w, k, x, 1, 0.0f, y, 1);
}

void addBias(float* y, const float* b, int rows, int n) {
  for (int r = 0; r < rows; ++r) {
    float* row = y + size_t(r) * size_t(n);
    for (int i = 0; i < n; ++i) row[i] += b[i];
  }
}

void layerNorm(const float* x, float* y, const float* w, const float* b, int rows, int n) {
  for (int r = 0; r < rows; ++r) {
    const float* in = x + size_t(r) * size_t(n);
    float* out = y + size_t(r) * size_t(n);
    float mean = 0;
    for (int i = 0; i < n; ++i) mean += in[i];
    mean /= float(n);
    float var = 0;
    for (int i = 0; i < n; ++i) {
      const float c = in[i] - mean;
      var += c * c;
    }
    const float inv = 1.0f / std::sqrt(var / float(n) + 1e-5f);
    for (int i = 0; i < n; ++i) out[i] = (in[i] - mean) * inv * w[i] + b[i];
  }
}

// The exact (error-function) GELU the checkpoints were trained with.
void gelu(float* x, size_t n) {
  constexpr float k = float(1.0 / std::numbers::sqrt2);
  for (size_t i = 0; i < n; ++i) x[i] = 0.5f * x[i] * (1.0f + std::erf(x[i] * k));
}

void softmax(float* x, int n) {
  float peak = x[0];
  for (int i = 1; i < n; ++i) peak = std::max(peak, x[i]);
  float sum = 0;
  for (int i = 0; i < n; ++i) {
    x[i] = std::exp(x[i] - peak);
    sum += x[i];
  }
  const float inv = 1.0f / sum;
  for (int i = 0; i < n; ++i) x[i] *= inv;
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

std::vector<float> whisperLogMel(const WhisperPack& pack, const float* samples, size_t count) {
  static const Fourier fourier;
  const int mels = pack.dims().mels;
  count = std::min<size_t>(count, kWhisperWindowSamples);
  // The window, centred by reflecting its edges as the training features were.
  constexpr int pad = kFft / 2;
  std::vector<float> padded(size_t(kWhisperWindowSamples + 2 * pad), 0.0f);
  std::copy(samples, samples + count, padded.begin() + pad);
  const float* body = padded.data() + pad;
  for (int i = 1; i <= pad; ++i) {
    padded[size_t(pad - i)] = body[i];
    padded[size_t(pad + kWhisperWindowSamples - 1 + i)] = body[kWhisperWindowSamples - 1 - i];
  }
  const int frames = kWhisperWindowFrames;
  std::vector<float> framed(size_t(frames) * kFft);
  for (int t = 0; t < frames; ++t)
    std::copy_n(padded.data() + size_t(t) * kHop, kFft, framed.data() + size_t(t) * kFft);
  std::vector<float> spectrum(size_t(frames) * 2 * kBins);
  matmulT(framed.data(), fourier.basis.data(), spectrum.data(), frames, 2 * kBins, kFft);
  std::vector<float> power(size_t(frames) * kBins);
  for (int t = 0; t < frames; ++t) {
    const float* s = spectrum.data() + size_t(t) * 2 * kBins;
    float* p = power.data() + size_t(t) * kBins;
    for (int f = 0; f < kBins; ++f) p[f] = s[f] * s[f] + s[kBins + f] * s[kBins + f];
  }
  std::vector<float> mel(size_t(frames) * size_t(mels));
  matmulT(power.data(), pack.melFilters(), mel.data(), frames, mels, kBins);
  float peak = -1e30f;
  for (float& v : mel) {
    v = std::log10(std::max(v, 1e-10f));
    peak = std::max(peak, v);
  }
  for (float& v : mel) v = (std::max(v, peak - 8.0f) + 4.0f) / 4.0f;
  return mel;
}

WhisperNet::WhisperNet(const WhisperPack& pack) : pack_(pack), d_(pack.dims()) {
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
    layers_.push_back(layer);
  }
  const size_t state = size_t(d_.textState);
  selfK_.assign(size_t(d_.textLayers), std::vector<float>(size_t(d_.textCtx) * state));
  selfV_ = selfK_;
  crossK_.assign(size_t(d_.textLayers), std::vector<float>(size_t(d_.audioCtx) * state));
  crossV_ = crossK_;
  alignmentHeadsOf_.assign(size_t(d_.textLayers), std::vector<int>(size_t(d_.textHeads), -1));
  const auto& heads = pack.tokens().alignmentHeads;
  for (size_t i = 0; i < heads.size(); ++i) alignmentHeadsOf_[size_t(heads[i].first)][size_t(heads[i].second)] = int(i);
  x_.resize(state);
  h_.resize(state);
  q_.resize(state);
  k_.resize(state);
  v_.resize(state);
  o_.resize(state);
  f_.resize(size_t(std::max(d_.textFfn, d_.textState)));
  scores_.resize(size_t(std::max(d_.audioCtx, d_.textCtx)));
}

const float* WhisperNet::t(const std::string& name) const { return pack_.tensor(name); }

WhisperNet::Layer WhisperNet::attention(const std::string& p, const std::string& norm) const {
  return {t(p + ".q_proj.weight"),   t(p + ".q_proj.bias"),   t(p + ".k_proj.weight"),
          t(p + ".v_proj.weight"),   t(p + ".v_proj.bias"),   t(p + ".out_proj.weight"),
          t(p + ".out_proj.bias"),   t(norm + ".weight"),     t(norm + ".bias")};
}

void WhisperNet::encode(const std::vector<float>& mel) {
  const int mels = d_.mels, A = d_.audioState, T1 = kWhisperWindowFrames, T2 = d_.audioCtx;
  const int heads = d_.audioHeads, hd = A / heads;
  // The two convolutions as products of their unfolded inputs.
  std::vector<float> cols(size_t(T1) * size_t(mels) * 3, 0.0f);
  for (int t = 0; t < T1; ++t)
    for (int k = 0; k < 3; ++k) {
      const int from = t + k - 1;
      if (from < 0 || from >= T1) continue;
      const float* in = mel.data() + size_t(from) * size_t(mels);
      float* out = cols.data() + size_t(t) * size_t(mels) * 3 + size_t(k);
      for (int c = 0; c < mels; ++c) out[size_t(c) * 3] = in[c];
    }
  std::vector<float> h1(size_t(T1) * size_t(A));
  matmulT(cols.data(), t("model.encoder.conv1.weight"), h1.data(), T1, A, mels * 3);
  addBias(h1.data(), t("model.encoder.conv1.bias"), T1, A);
  gelu(h1.data(), h1.size());
  cols.assign(size_t(T2) * size_t(A) * 3, 0.0f);
  for (int t = 0; t < T2; ++t)
    for (int k = 0; k < 3; ++k) {
      const int from = 2 * t + k - 1;
      if (from < 0 || from >= T1) continue;
      const float* in = h1.data() + size_t(from) * size_t(A);
      float* out = cols.data() + size_t(t) * size_t(A) * 3 + size_t(k);
      for (int c = 0; c < A; ++c) out[size_t(c) * 3] = in[c];
    }
  std::vector<float> x(size_t(T2) * size_t(A));
  matmulT(cols.data(), t("model.encoder.conv2.weight"), x.data(), T2, A, A * 3);
  addBias(x.data(), t("model.encoder.conv2.bias"), T2, A);
  gelu(x.data(), x.size());
  const float* positions = t("model.encoder.embed_positions.weight");
  for (size_t i = 0; i < x.size(); ++i) x[i] += positions[i];
  h1 = {};
  cols = {};

  const size_t plane = size_t(T2) * size_t(A);
  std::vector<float> h(plane), q(plane), k(plane), v(plane), o(plane), y(plane);
  std::vector<float> scores(size_t(T2) * size_t(T2));
  std::vector<float> f(size_t(T2) * size_t(d_.ffn));
  const float scale = 1.0f / std::sqrt(float(hd));
  for (int l = 0; l < d_.audioLayers; ++l) {
    const std::string p = "model.encoder.layers." + std::to_string(l);
    const Layer a = attention(p + ".self_attn", p + ".self_attn_layer_norm");
    layerNorm(x.data(), h.data(), a.lnw, a.lnb, T2, A);
    matmulT(h.data(), a.qw, q.data(), T2, A, A);
    addBias(q.data(), a.qb, T2, A);
    matmulT(h.data(), a.kw, k.data(), T2, A, A);
    matmulT(h.data(), a.vw, v.data(), T2, A, A);
    addBias(v.data(), a.vb, T2, A);
    for (int head = 0; head < heads; ++head) {
      cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, T2, T2, hd, scale, q.data() + head * hd, A,
                  k.data() + head * hd, A, 0.0f, scores.data(), T2);
      for (int r = 0; r < T2; ++r) softmax(scores.data() + size_t(r) * size_t(T2), T2);
      cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, T2, hd, T2, 1.0f, scores.data(), T2,
                  v.data() + head * hd, A, 0.0f, o.data() + head * hd, A);
    }
    matmulT(o.data(), a.ow, y.data(), T2, A, A);
    addBias(y.data(), a.ob, T2, A);
    for (size_t i = 0; i < plane; ++i) x[i] += y[i];
    layerNorm(x.data(), h.data(), t(p + ".final_layer_norm.weight"), t(p + ".final_layer_norm.bias"), T2, A);
    matmulT(h.data(), t(p + ".fc1.weight"), f.data(), T2, d_.ffn, A);
    addBias(f.data(), t(p + ".fc1.bias"), T2, d_.ffn);
    gelu(f.data(), f.size());
    matmulT(f.data(), t(p + ".fc2.weight"), y.data(), T2, A, d_.ffn);
    addBias(y.data(), t(p + ".fc2.bias"), T2, A);
    for (size_t i = 0; i < plane; ++i) x[i] += y[i];
  }
  layerNorm(x.data(), h.data(), t("model.encoder.layer_norm.weight"), t("model.encoder.layer_norm.bias"), T2, A);
  for (int l = 0; l < d_.textLayers; ++l) {
    const Layer& c = layers_[size_t(l)].cross;
    matmulT(h.data(), c.kw, crossK_[size_t(l)].data(), T2, d_.textState, A);
    matmulT(h.data(), c.vw, crossV_[size_t(l)].data(), T2, d_.textState, A);
    addBias(crossV_[size_t(l)].data(), c.vb, T2, d_.textState);
  }
  restart();
}

void WhisperNet::restart() {
  position_ = 0;
  alignment_.clear();
}

void WhisperNet::step(int token, std::vector<float>* logits) {
  const int D = d_.textState, heads = d_.textHeads, hd = D / heads, T2 = d_.audioCtx;
  if (position_ >= d_.textCtx || token < 0 || token >= d_.vocab) return;
  const float scale = 1.0f / std::sqrt(float(hd));
  const float* embed = t("model.decoder.embed_tokens.weight");
  const float* positions = t("model.decoder.embed_positions.weight");
  for (int i = 0; i < D; ++i) x_[size_t(i)] = embed[size_t(token) * size_t(D) + size_t(i)] + positions[size_t(position_) * size_t(D) + size_t(i)];
  const size_t alignmentHeads = pack_.tokens().alignmentHeads.size();
  if (keepAlignment_) alignment_.resize(alignment_.size() + alignmentHeads * size_t(T2));
  float* kept = keepAlignment_ ? alignment_.data() + alignment_.size() - alignmentHeads * size_t(T2) : nullptr;
  auto residual = [&](const float* w, const float* b, const float* in, int k) {
    matvec(w, in, h_.data(), D, k);
    for (int i = 0; i < D; ++i) x_[size_t(i)] += h_[size_t(i)] + b[i];
  };
  for (int l = 0; l < d_.textLayers; ++l) {
    const DecoderLayer& layer = layers_[size_t(l)];
    float* K = selfK_[size_t(l)].data();
    float* V = selfV_[size_t(l)].data();
    // Self-attention over the tokens so far, this one included.
    layerNorm(x_.data(), h_.data(), layer.self.lnw, layer.self.lnb, 1, D);
    matvec(layer.self.qw, h_.data(), q_.data(), D, D);
    matvec(layer.self.kw, h_.data(), K + size_t(position_) * size_t(D), D, D);
    matvec(layer.self.vw, h_.data(), V + size_t(position_) * size_t(D), D, D);
    for (int i = 0; i < D; ++i) {
      q_[size_t(i)] += layer.self.qb[i];
      V[size_t(position_) * size_t(D) + size_t(i)] += layer.self.vb[i];
    }
    const int n = position_ + 1;
    for (int head = 0; head < heads; ++head) {
      const float* qh = q_.data() + head * hd;
      for (int j = 0; j < n; ++j) {
        const float* kj = K + size_t(j) * size_t(D) + size_t(head * hd);
        float dot = 0;
        for (int i = 0; i < hd; ++i) dot += qh[i] * kj[i];
        scores_[size_t(j)] = dot * scale;
      }
      softmax(scores_.data(), n);
      float* oh = o_.data() + head * hd;
      std::fill(oh, oh + hd, 0.0f);
      for (int j = 0; j < n; ++j) {
        const float* vj = V + size_t(j) * size_t(D) + size_t(head * hd);
        const float s = scores_[size_t(j)];
        for (int i = 0; i < hd; ++i) oh[i] += s * vj[i];
      }
    }
    residual(layer.self.ow, layer.self.ob, o_.data(), D);

    // Cross-attention over the window's encoding.
    layerNorm(x_.data(), h_.data(), layer.cross.lnw, layer.cross.lnb, 1, D);
    matvec(layer.cross.qw, h_.data(), q_.data(), D, D);
    for (int i = 0; i < D; ++i) q_[size_t(i)] += layer.cross.qb[i];
    const float* CK = crossK_[size_t(l)].data();
    const float* CV = crossV_[size_t(l)].data();
    for (int head = 0; head < heads; ++head) {
      cblas_sgemv(CblasRowMajor, CblasNoTrans, T2, hd, scale, CK + head * hd, D, q_.data() + head * hd, 1, 0.0f,
                  scores_.data(), 1);
      const int slot = alignmentHeadsOf_[size_t(l)][size_t(head)];
      if (kept && slot >= 0) std::copy_n(scores_.data(), T2, kept + size_t(slot) * size_t(T2));
      softmax(scores_.data(), T2);
      cblas_sgemv(CblasRowMajor, CblasTrans, T2, hd, 1.0f, CV + head * hd, D, scores_.data(), 1, 0.0f,
                  o_.data() + head * hd, 1);
    }
    residual(layer.cross.ow, layer.cross.ob, o_.data(), D);

    layerNorm(x_.data(), h_.data(), layer.ln3w, layer.ln3b, 1, D);
    matvec(layer.fc1w, h_.data(), f_.data(), d_.textFfn, D);
    for (int i = 0; i < d_.textFfn; ++i) f_[size_t(i)] += layer.fc1b[i];
    gelu(f_.data(), size_t(d_.textFfn));
    residual(layer.fc2w, layer.fc2b, f_.data(), d_.textFfn);
  }
  ++position_;
  if (!logits) return;
  layerNorm(x_.data(), h_.data(), t("model.decoder.layer_norm.weight"), t("model.decoder.layer_norm.bias"), 1, D);
  logits->resize(size_t(d_.vocab));
  matvec(embed, h_.data(), logits->data(), d_.vocab, D);
}

}  // namespace pellavo
