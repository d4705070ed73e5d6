// The 8-bit form of a model on the real whisper-tiny: the copies its
// preparation writes, the products of a decoded token through them on the
// real weights, and the words it hears in real speech beside the float form's.

#include "platform/quant/Int8Product.h"
#include "speech/silencecut/SilenceCut.h"
#include "speech/whisper/WhisperEngine.h"
#include "speech/whisper/WhisperKernels.h"
#include "speech/whisper/WhisperPack.h"
#include "speech/whisper/WhisperWords.h"
#include "speech/whisper/testing/TestModel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace pellavo {
namespace {

// The normalised words of a transcription, joined as the word assembly joins them.
QStringList heard(const std::vector<WhisperWord>& words) {
  std::vector<SilenceCut::Span> raw;
  for (const WhisperWord& w : words) raw.push_back({w.start, w.end, w.text, {}, {}});
  QStringList out;
  for (const SilenceCut::Span& s : joinPieces(raw)) out << normalizedWord(s.text.value_or(QString()));
  return out;
}

struct PathGuard {
  explicit PathGuard(quant::Int8Path path) { quant::setInt8PathForTesting(path); }
  ~PathGuard() { quant::setInt8PathForTesting(std::nullopt); }
};

class WhisperEightBitTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  OnnxWhisperEngine engine{HubAccess::fromEnvironment()};
};

// What a decoded token multiplies, on the real weights: a row as the decoder
// makes it (a token's embedding at its position, normalised as its layer
// normalises it, and the feed-forward's inner row from it), through the
// 8-bit copies of a token's weights, one row and a few (a prompt's), on
// every processor path. The paths agree to the bit; each departs from the
// float product by about what quantising the row and the weights costs,
// and by far less than the product's own size.
TEST_F(WhisperEightBitTest, TokenProductsOnRealWeightsStayNearTheFloatProductOnEveryPath) {
  NEED_TINY_MODEL(cache);
  const QString folder = hubtest::linkedModel(cache, dir.path());
  ASSERT_TRUE(prepareWhisperPack(folder, {}, {}));
  auto opened = WhisperPack::open(folder);
  ASSERT_TRUE(opened) << opened.failure().detail.toStdString();
  const WhisperPack& pack = **opened;
  const int D = pack.dims().textState, F = pack.dims().textFfn;
  const std::string layer = "model.decoder.layers." + std::to_string(pack.dims().textLayers - 1);

  constexpr int kRows = 5;
  const int tokens[kRows] = {220, 1000, 5000, 50258, 31};
  std::vector<float> x(size_t(kRows) * size_t(D)), h(x.size()), inner(size_t(kRows) * size_t(F));
  const float* embed = pack.tensor("model.decoder.embed_tokens.weight");
  const float* positions = pack.tensor("model.decoder.embed_positions.weight");
  for (int r = 0; r < kRows; ++r)
    for (int i = 0; i < D; ++i)
      x[size_t(r * D + i)] = embed[size_t(tokens[r]) * size_t(D) + size_t(i)] + positions[size_t(r * D + i)];
  whisper::layerNorm(x.data(), h.data(), pack.tensor(layer + ".final_layer_norm.weight"),
                     pack.tensor(layer + ".final_layer_norm.bias"), kRows, D);
  const float* fc1 = pack.tensor(layer + ".fc1.weight");
  const float* fc1b = pack.tensor(layer + ".fc1.bias");
  for (int r = 0; r < kRows; ++r)
    for (int o = 0; o < F; ++o) {
      double sum = fc1b[o];
      for (int i = 0; i < D; ++i) sum += double(h[size_t(r * D + i)]) * double(fc1[size_t(o) * size_t(D) + size_t(i)]);
      inner[size_t(r * F + o)] = float(sum);
    }
  whisper::gelu(inner.data(), inner.size());

  struct Case {
    std::string weight;
    const std::vector<float>* input;
  };
  const Case cases[] = {
      {layer + ".self_attn.q_proj.weight", &h},
      {layer + ".encoder_attn.out_proj.weight", &h},
      {layer + ".fc1.weight", &h},
      {layer + ".fc2.weight", &inner},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weight);
    const quant::Int8Matrix q = pack.int8Tensor(c.weight);
    ASSERT_NE(q.values, nullptr) << "the preparation keeps no 8-bit copy";
    const float* w = pack.tensor(c.weight);
    const int n = q.rows, k = q.cols;
    for (const int rows : {1, 2, 3, kRows}) {
      SCOPED_TRACE(std::to_string(rows) + " rows");
      std::vector<float> floats(size_t(rows) * size_t(n));
      for (int r = 0; r < rows; ++r)
        for (int o = 0; o < n; ++o) {
          double sum = 0;
          for (int i = 0; i < k; ++i)
            sum += double((*c.input)[size_t(r * k + i)]) * double(w[size_t(o) * size_t(k) + size_t(i)]);
          floats[size_t(r * n + o)] = float(sum);
        }
      std::optional<std::vector<float>> plain;
      for (const quant::Int8Path path : {quant::Int8Path::scalar, quant::Int8Path::avx2, quant::Int8Path::avx512vnni}) {
        if (!quant::int8PathRuns(path)) continue;
        SCOPED_TRACE(quant::toString(path));
        std::vector<float> y(floats.size());
        {
          const PathGuard guard(path);
          quant::int8ProductT(c.input->data(), k, q, y.data(), n, rows, 1);
        }
        if (!plain) plain = y;
        else EXPECT_EQ(y, *plain) << "the paths give other bits";
        double error = 0, size = 0;
        for (size_t i = 0; i < y.size(); ++i) {
          error += (double(y[i]) - floats[i]) * (double(y[i]) - floats[i]);
          size += double(floats[i]) * floats[i];
        }
        // 8 bits of the row's and the weights' blocks each: about 1 % of the product here.
        EXPECT_LT(std::sqrt(error / size), 0.02);
      }
    }
  }
}

// The real speech fixture in both 8-bit forms, the decoder's products in
// half precision and in 8 bits: the words the float weights hear, each
// copy the products read written by the preparation beside its floats.
TEST_F(WhisperEightBitTest, EightBitFormsHearTheFloatWordsInRealSpeech) {
  NEED_TINY_MODEL(cache);
  NEED_SPEECH_SAMPLES(samples);
  const QString folder = hubtest::linkedModel(cache, dir.path());
  auto model = engine.load(folder, {});
  ASSERT_TRUE(model) << model.failure().detail.toStdString();
  auto pack = WhisperPack::open(folder);
  ASSERT_TRUE(pack);
  for (const char* name : {"model.encoder.layers.0.fc1.weight", "model.decoder.layers.3.encoder_attn.k_proj.weight",
                           "model.decoder.layers.0.self_attn.v_proj.weight", "model.decoder.layers.2.fc2.weight"}) {
    const quant::Int8Matrix q = (*pack)->int8Tensor(name);
    ASSERT_NE(q.values, nullptr) << name;
    const float* w = (*pack)->tensor(name);
    for (int col = 0; col < q.cols; col += 37)
      EXPECT_NEAR(q.at(1, col), w[size_t(q.cols) + size_t(col)], q.scaleAt(1, col) / 2 * 1.0001f) << name;
  }
  // English: whisper-tiny's Turkish is too far from what was said for its
  // forms' words to tell anything.
  auto sound = SilenceCut::readMono16k(QDir(samples).filePath(QStringLiteral("english.wav")));
  ASSERT_TRUE(sound);
  WhisperOptions options = WhisperOptions::forCutting(QStringLiteral("en"));
  options.threads = 2;
  auto floats = engine.transcribe(**model, *sound, options, {});
  ASSERT_TRUE(floats);
  EXPECT_FALSE(heard(*floats).isEmpty());
  std::cout << "float: " << heard(*floats).join(QLatin1Char(' ')).toStdString() << "\n";
  for (const bool decoder : {false, true}) {
    options.eightBit = true;
    options.eightBitDecoder = decoder;
    auto eightBit = engine.transcribe(**model, *sound, options, {});
    ASSERT_TRUE(eightBit);
    std::cout << (decoder ? "8-bit decoder too: " : "8-bit: ") << heard(*eightBit).join(QLatin1Char(' ')).toStdString()
              << "\n";
    EXPECT_EQ(heard(*eightBit), heard(*floats)) << (decoder ? "8-bit decoder" : "half-precision decoder");
  }
}

// A model prepared by an earlier version keeps no 8-bit copy of a token's
// weights: loading it prepares it again, and the copies are there.
TEST_F(WhisperEightBitTest, APackFromBeforeTheDecoderCopiesIsPreparedAgainOnLoad) {
  NEED_TINY_MODEL(cache);
  const QString folder = hubtest::linkedModel(cache, dir.path());
  ASSERT_TRUE(prepareWhisperPack(folder, {}, {}));
  {
    // The earlier version's pack: the same layout under its own mark.
    QFile pack(QDir(folder).filePath(QString::fromLatin1(kWhisperPackName)));
    ASSERT_TRUE(pack.open(QIODevice::ReadWrite));
    ASSERT_EQ(pack.write("PLVWPK05", 8), 8);
  }
  ASSERT_FALSE(whisperPackCurrent(folder));
  auto model = engine.load(folder, {});
  ASSERT_TRUE(model) << model.failure().detail.toStdString();
  EXPECT_TRUE(whisperPackCurrent(folder));
  auto pack = WhisperPack::open(folder);
  ASSERT_TRUE(pack) << pack.failure().detail.toStdString();
  EXPECT_NE((*pack)->int8Tensor("model.decoder.layers.0.fc1.weight").values, nullptr);
  EXPECT_NE((*pack)->int8Tensor("model.decoder.layers.3.self_attn.q_proj.weight").values, nullptr);
}

}  // namespace
}  // namespace pellavo
