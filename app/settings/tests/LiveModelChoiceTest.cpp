// The live captions' model chosen where the user chooses it, in the studio's
// settings card: the captions take it at once and after a restart, English
// becomes a translation target that Turkish speech is really translated
// into, and the card's reason line tells the measurement of that model.

#include "app/settings/SpeechModelSettings.h"

#include "speech/captions/CaptionFeed.h"
#include "speech/captions/Captions.h"
#include "speech/captions/testing/CaptionSpeech.h"
#include "speech/whisper/WhisperModel.h"
#include "speech/whisper/testing/TestModel.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "test/support/FinishTask.h"
#include "test/support/WaitUntil.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using pellavo::test::waitUntil;

namespace pellavo {
namespace {

// A model counted as downloaded and prepared here, its files in `folder`.
void markReady(const QString& support, const QString& variant, const QString& folder) {
  const QString marker = WhisperModel::markerURL(support, variant);
  ASSERT_TRUE(QDir().mkpath(QFileInfo(marker).path()));
  QFile m(marker);
  ASSERT_TRUE(m.open(QIODevice::WriteOnly));
  m.write(QJsonDocument(QJsonObject{{u"folder"_s, folder}, {u"gpu"_s, false}}).toJson(QJsonDocument::Compact));
}

std::unique_ptr<WhisperModel> keeper(Defaults& defaults, const QString& support) {
  WhisperModel::Options o;
  o.engine = std::make_shared<OnnxWhisperEngine>(HubAccess{});
  o.supportFolder = support;
  o.defaults = &defaults;
  return std::make_unique<WhisperModel>(std::move(o));
}

TEST(LiveModelChoice, SmallChosenInTheSettingsOffersTurkishIntoEnglishAndTranslatesIt) {
  NEED_TINY_MODEL(cache);
  QTemporaryDir dir;
  Defaults defaults(dir.filePath(u"defaults.json"_s), {});
  const QString support = dir.filePath(u"Whisper"_s);
  // base and small are here, small the larger; tiny's files stand for both:
  // what is tested is which model the captions take, not how well it hears.
  const QString base = u"openai/whisper-base"_s, small = u"openai/whisper-small"_s;
  markReady(support, base, hubtest::linkedModel(cache, dir.filePath(u"base"_s)));
  markReady(support, small, hubtest::linkedModel(cache, dir.filePath(u"small"_s)));
  std::unique_ptr<WhisperModel> model = keeper(defaults, support);
  CaptionFeed feed;
  auto captions = std::make_unique<Captions>(feed, *model, Captions::Services{});
  captions->labInput = true;
  captions->decodeAsRead = true;
  captions->setLanguage(u"tr_TR"_s);
  // Until the user chooses, the live model is base, which translates badly.
  test::finish(captions->refreshTargetStatus());
  ASSERT_EQ(captions->targetStatus().value(u"en"_s), u"unsupported"_s);
  EXPECT_EQ(captions->targetReasons().value(u"en"_s),
            localized("%@ iyi çeviremez; whisper-small ya da büyüğü gerekir", u"whisper-base"_s));

  SpeechModelCard card(*model);
  QComboBox* picker = card.livePicker();
  const int at = picker->findData(small);
  ASSERT_GE(at, 0);
  picker->setCurrentIndex(at);
  emit picker->activated(at);
  EXPECT_TRUE(WhisperModel::choice(defaults, support, WhisperUse::live).userChosen);
  // The general model setting stays as it was: the live one alone decides.
  EXPECT_TRUE(defaults.value(u"transcribe.whisper.model"_s).toString().isEmpty());
  test::finish(captions->refreshTargetStatus());
  EXPECT_EQ(captions->targetStatus().value(u"en"_s), u"installed"_s);

  // After a restart too.
  captions.reset();
  model = keeper(defaults, support);
  captions = std::make_unique<Captions>(feed, *model, Captions::Services{});
  captions->labInput = true;  // which keeps the spoken language out of the settings: it is set again
  captions->decodeAsRead = true;
  captions->setLanguage(u"tr_TR"_s);
  test::finish(captions->refreshTargetStatus());
  ASSERT_EQ(captions->targetStatus().value(u"en"_s), u"installed"_s);

  captions->setTranslateTo(u"en"_s);
  captions->setHasLayers(true);
  ASSERT_TRUE(waitUntil([&] { return captions->state().is<Captions::State::Listening>() &&
                                     captions->translation().is<Captions::TranslationState::Ready>(); }))
      << captions->state().describe().toStdString();
  // Measured at first use, the user's model alone, and the card says how it did.
  const auto measured = WhisperModel::readLiveMeasure(defaults);
  ASSERT_TRUE(measured);
  ASSERT_EQ(measured->runs.size(), 1u);
  EXPECT_EQ(measured->runs.front().variant, small);
  SpeechModelCard after(*model);
  const QString reason = after.liveRow()->noteText().value_or(QString());
  EXPECT_EQ(reason, captions->liveModelReason());
  EXPECT_TRUE(reason.startsWith(localized("%@ · senin seçimin", u"whisper-small"_s) + u" · "_s)) << reason.toStdString();

  const std::vector<float> speech = test::spokenSentences(
      {u"merhaba arkadaşlar bugün yeni bir yayınla karşınızdayım"_s, u"söylediğim her şey ekranda anında yazıya dönüşüyor"_s},
      u"tr"_s, dir.path());
  ASSERT_FALSE(speech.empty()) << "espeak-ng gave no sound";
  test::playIntoRing(*captions, speech);
  ASSERT_TRUE(test::heardToTheEnd(*captions));
  auto waiting = [&] {
    const CaptionSnapshot s = feed.snapshot();
    return s.chunks.size() - s.trChunks.size();
  };
  ASSERT_FALSE(feed.snapshot().chunks.isEmpty());
  for (qsizetype left = waiting(); left > 0; left = waiting())
    ASSERT_TRUE(waitUntil([&] { return waiting() < left; })) << left;
  const CaptionSnapshot s = feed.snapshot();
  // Translated from the sound: some line shown, none the Turkish given back.
  EXPECT_TRUE(std::any_of(s.trChunks.begin(), s.trChunks.end(), [](const QString& t) { return !t.isEmpty(); }))
      << s.chunks.join(u" | "_s).toStdString();
  for (qsizetype i = 0; i < s.trChunks.size(); ++i) EXPECT_NE(s.trChunks[i], s.chunks[i]);
  captions->setHasLayers(false);
}

}  // namespace
}  // namespace pellavo
