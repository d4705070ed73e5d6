// The pack made from the real whisper-tiny: every part of it (the float
// weights, their half and 8-bit copies, the mel filters) is what its source
// tensor gives, whether the hub's weights come in single or half precision.

#include "platform/quant/Int8Product.h"
#include "speech/whisper/WhisperHub.h"
#include "speech/whisper/WhisperPack.h"
#include "speech/whisper/testing/TestModel.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace pellavo {
namespace {

// Builds a pack from the tiny model's weights twice, once as fetched and once rewritten as half
// precision, and compares it bit for bit with values worked out here from the same weights file.
// sourceTensors turns that file into floats by name, and inHalves uses it to write the second
// variant. The expected floats are read back from the very bytes each pack was made from, so what
// rounding to halves loses is never counted as a difference. A file that can't be opened reads as
// empty, which the test rules out for the weights before its first round.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The source's tensors as floats, by name.
std::map<QString, std::vector<float>> sourceTensors(const QByteArray& file) {
  std::map<QString, std::vector<float>> out;
  const auto header = readSafetensorsHeader(file, file.size());
  // An unreadable header gives an empty map. The test then compares nothing, and its counts at the
  // end fail.
  if (!header) return out;
  for (const auto& [name, e] : header->tensors) {
    const char* data = file.constData() + header->dataStart + e.begin;
    std::vector<float>& values = out[name];
    if (e.dtype == QLatin1String("F32")) {
      values.resize(size_t(e.end - e.begin) / 4);
      std::memcpy(values.data(), data, values.size() * 4);
    } else {
      // Whatever isn't F32 is taken as two-byte halves.
      values.resize(size_t(e.end - e.begin) / 2);
      for (size_t i = 0; i < values.size(); ++i) {
        uint16_t h;
        // Copied rather than cast, since a tensor's bytes need not be aligned for uint16_t.
        std::memcpy(&h, data + 2 * i, 2);
        values[i] = whisperFloat(h);
      }
    }
  }
  return out;
}

// The same weights written in half precision, as some exports ship them.
QByteArray inHalves(const QByteArray& file) {
  uint64_t length = 0;
  std::memcpy(&length, file.constData(), 8);
  const QJsonObject header = QJsonDocument::fromJson(file.mid(8, qsizetype(length))).object();
  const auto tensors = sourceTensors(file);
  QJsonObject out;
  QByteArray data;
  for (auto it = header.begin(); it != header.end(); ++it) {
    // This entry describes no tensor, so it has no values to look up: at() below would throw for
    // it.
    if (it.key() == QLatin1String("__metadata__")) {
      out.insert(it.key(), it.value());
      continue;
    }
    QJsonObject entry = it.value().toObject();
    const std::vector<float>& values = tensors.at(it.key());
    // Offsets count from the start of the data section, not of the file. A first tensor of 3
    // values spans 0 to 6 here, where as F32 it spanned 0 to 12.
    const qsizetype from = data.size();
    for (float v : values) {
      const uint16_t h = whisperHalf(v);
      data.append(reinterpret_cast<const char*>(&h), 2);
    }
    entry[QStringLiteral("dtype")] = QStringLiteral("F16");
    entry[QStringLiteral("data_offsets")] = QJsonArray{double(from), double(data.size())};
    out.insert(it.key(), entry);
  }
  const QByteArray text = QJsonDocument(out).toJson(QJsonDocument::Compact);
  const uint64_t textLength = uint64_t(text.size());
  return QByteArray(reinterpret_cast<const char*>(&textLength), 8) + text + data;
}

TEST(WhisperPack, EveryPartIsMadeFromItsSourceTensorInEitherPrecision) {
  NEED_TINY_MODEL(cache);
  QTemporaryDir dir;
  const QByteArray fetched = readAll(QDir(cache).filePath(QStringLiteral("model.safetensors")));
  ASSERT_FALSE(fetched.isEmpty());
  for (const bool halves : {false, true}) {
    SCOPED_TRACE(halves ? "weights in halves" : "weights as fetched");
    const QString folder = hubtest::linkedModel(cache, dir.filePath(halves ? QStringLiteral("h") : QStringLiteral("f")));
    QByteArray weights = fetched;
    if (halves) {
      // The listed digest is that of the fetched weights.
      QFile::remove(QDir(folder).filePath(QString::fromLatin1(kWhisperWeightsDigestName)));
      // Removed first so that the write below creates a new file. If the entry is a link, opening
      // it for writing would truncate the file it points to.
      QFile::remove(QDir(folder).filePath(QStringLiteral("model.safetensors")));
      weights = inHalves(fetched);
      // Goes out of scope with this block, which flushes and closes it before the pack is made.
      QFile out(QDir(folder).filePath(QStringLiteral("model.safetensors")));
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      ASSERT_EQ(out.write(weights), weights.size());
    }
    ASSERT_TRUE(prepareWhisperPack(folder, {}, {}));
    auto pack = WhisperPack::open(folder);
    ASSERT_TRUE(pack) << pack.failure().detail.toStdString();
    size_t floats = 0, halfCopies = 0, int8Copies = 0;
    for (const auto& [name, values] : sourceTensors(weights)) {
      const std::string key = name.toStdString();
      const float* packed = (*pack)->tensor(key);
      if (!packed) continue;  // a tensor the network does not read
      ++floats;
      ASSERT_EQ(std::memcmp(packed, values.data(), values.size() * 4), 0) << key;
      if (const uint16_t* half = (*pack)->halfTensor(key)) {
        ++halfCopies;
        // Exact in the second round too: a half widened to float converts back to the same half.
        for (size_t i = 0; i < values.size(); ++i) ASSERT_EQ(half[i], whisperHalf(values[i])) << key << " " << i;
      }
      // Null values mean the pack keeps no 8-bit copy of this tensor.
      if (const quant::Int8Matrix q = (*pack)->int8Tensor(key); q.values) {
        ++int8Copies;
        const quant::Int8Weights want = quant::Int8Weights::of(values.data(), q.rows, q.cols);
        EXPECT_EQ(std::memcmp(q.values, want.values.data(), want.values.size()), 0) << key;
        EXPECT_EQ(std::memcmp(q.scales, want.scales.data(), want.scales.size() * 4), 0) << key;
        EXPECT_EQ(std::memcmp(q.sums, want.sums.data(), want.sums.size() * 4), 0) << key;
      }
    }
    // The loop skips absent parts silently, so without these counts a pack lacking every copy
    // would pass.
    EXPECT_GT(floats, size_t(0));
    EXPECT_GT(halfCopies, size_t(0));
    EXPECT_GT(int8Copies, size_t(0));
    const auto filters =
        readWhisperMelFilters(readAll(QDir(folder).filePath(QStringLiteral("preprocessor_config.json"))), 80);
    ASSERT_TRUE(filters);
    EXPECT_EQ(std::memcmp((*pack)->melFilters(), filters->data(), filters->size() * 4), 0);
  }
}

}  // namespace
}  // namespace pellavo
