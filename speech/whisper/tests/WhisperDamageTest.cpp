// The real whisper-tiny, served under its name by a hub stand-in, damaged in
// place after it was ready: a byte of its weights changed, their size and
// time kept. The manager refuses it and fetches it again, and no pack is
// ever made of the damaged weights.

#include "speech/whisper/WhisperHub.h"
#include "speech/whisper/WhisperModel.h"
#include "speech/whisper/WhisperPack.h"
#include "speech/whisper/testing/HubStandIn.h"
#include "speech/whisper/testing/TestModel.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "test/support/WaitUntil.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace Qt::StringLiterals;

namespace pellavo {
namespace {

const QString kTiny = u"openai/whisper-tiny"_s;

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One byte flipped where the tensors lie, the file's size and time as they were.
void damageInPlace(const QString& path) {
  const QDateTime modified = QFileInfo(path).lastModified();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  const qint64 at = f.size() / 2;
  f.seek(at);
  const char byte = f.read(1).at(0);
  f.seek(at);
  ASSERT_EQ(f.write(QByteArray(1, char(byte ^ 0x10))), 1);
  f.flush();
  ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
  f.close();
  ASSERT_EQ(QFileInfo(path).lastModified(), modified);
}

struct Served {
  hubtest::HubStandIn hub;
  std::map<QString, QByteArray> files;
  explicit Served(const QString& cache) {
    for (const QString& name : whisperModelFiles()) files[name] = readAll(QDir(cache).filePath(name));
    hub.serve(kTiny, files);
  }
  HubAccess access() const {
    HubAccess a;
    a.endpoint = hub.endpoint();
    return a;
  }
};

TEST(WhisperDamage, AModelDamagedInPlaceIsRefusedAndFetchedAgain) {
  NEED_TINY_MODEL(cache);
  Served served(cache);
  QTemporaryDir dir;
  Defaults defaults(dir.filePath(u"defaults.json"_s), {});
  (void)defaults.set(u"transcribe.whisper.model"_s, kTiny);
  auto make = [&] {
    WhisperModel::Options o;
    o.engine = std::make_shared<OnnxWhisperEngine>(served.access());
    o.supportFolder = dir.filePath(u"Whisper"_s);
    o.defaults = &defaults;
    o.pause = [](double) -> QCoro::Task<> { co_return; };
    return std::make_unique<WhisperModel>(std::move(o));
  };
  auto model = make();
  model->prepare();
  ASSERT_TRUE(test::waitUntil([&] { return !model->running(); }, 300));
  ASSERT_EQ(model->state().phase, WhisperModel::Phase::ready) << model->state().text.toStdString();
  const QString folder = WhisperModel::modelFolder(defaults, model->supportFolder());
  const QString weights = QDir(folder).filePath(u"model.safetensors"_s);
  ASSERT_EQ(served.hub.fetches(u"model.safetensors"_s), 1);

  damageInPlace(weights);
  model = make();
  EXPECT_EQ(model->state().phase, WhisperModel::Phase::missing);
  EXPECT_FALSE(WhisperModel::ready(model->supportFolder(), kTiny));
  model->prepare();
  ASSERT_TRUE(test::waitUntil([&] { return !model->running(); }, 300));
  ASSERT_EQ(model->state().phase, WhisperModel::Phase::ready) << model->state().text.toStdString();
  EXPECT_EQ(served.hub.fetches(u"model.safetensors"_s), 2);
  EXPECT_EQ(served.hub.fetches(u"config.json"_s), 1);  // kept, not fetched again
  EXPECT_EQ(readAll(weights), served.files.at(u"model.safetensors"_s));
}

// Where the weights are damaged before any pack is made of them (the pack
// deleted, or never made), the pack refuses them by the digest listed when
// they were fetched; fetched again, they pack.
TEST(WhisperDamage, NoPackIsMadeOfWeightsDamagedSinceTheirDownload) {
  NEED_TINY_MODEL(cache);
  Served served(cache);
  QTemporaryDir dir;
  const QString folder = dir.filePath(u"m"_s);
  const auto cancel = std::make_shared<std::atomic<bool>>(false);
  ASSERT_TRUE(downloadFromHub(served.access(), kTiny, folder, {}, cancel));
  EXPECT_EQ(readAll(QDir(folder).filePath(QString::fromLatin1(kWhisperWeightsDigestName))).trimmed().size(), 64);
  damageInPlace(QDir(folder).filePath(u"model.safetensors"_s));
  const auto refused = prepareWhisperPack(folder, {}, cancel);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.failure().message, localized("Konuşma modeli bozuk; silip yeniden indir"));
  EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QString::fromLatin1(kWhisperPackName))));
  ASSERT_TRUE(downloadFromHub(served.access(), kTiny, folder, {}, cancel));
  EXPECT_EQ(served.hub.fetches(u"model.safetensors"_s), 2);
  EXPECT_TRUE(prepareWhisperPack(folder, {}, cancel));
  EXPECT_TRUE(whisperPackCurrent(folder));
}

}  // namespace
}  // namespace pellavo
