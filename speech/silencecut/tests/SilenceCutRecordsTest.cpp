/*
 * Checks the stored form of analyses and spans, and the fixed values around them. Records are
 * turned into JSON and read back, and must equal the original, including the difference between an
 * optional that is absent and one that is empty or false. Incomplete or malformed input has to
 * come back as a failed result. The remaining tests pin preset names and numbers, trace text, sort
 * order and hashes.
 */
#include "speech/silencecut/SilenceCut.h"
#include "speech/silencecut/SilenceCutJson.h"
#include "support/Localized.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace pellavo {
namespace {

using Span = SilenceCut::Span;

SilenceCut::Analysis fullAnalysis() {
  SilenceCut::Analysis a;
  a.duration = 12.5;
  // One word has the first mark true and the second absent, the other the first absent and the
  // second false, so swapped or dropped marks show up.
  a.words = {Span{0.5, 0.9, QStringLiteral("merhaba"), true, std::nullopt}, Span{1.0, 1.3, QStringLiteral("dünya."), {}, false}};
  a.speech = {Span{0.5, 1.3, QStringLiteral("merhaba"), true, {}}};
  a.sounds = {Span{4, 4.5, {}, {}, {}}};
  a.noiseFloor = -71.25;
  a.threshold = -60;
  a.usedTranscript = true;
  a.version = 6;
  a.levels = std::vector<float>{0.1f, 0.5f, 1.0f};
  a.vowels = std::vector<Span>{Span{0.6, 0.7, {}, {}, {}}};
  // Present but empty, which differs from absent and must survive the round trip.
  a.quiet = std::vector<Span>{};
  a.events = std::vector<Span>{Span{6, 8, QStringLiteral("alkış"), {}, {}}};
  a.textWords = std::vector<Span>{Span{0.5, 0.9, QStringLiteral("Merhaba"), {}, {}}};
  a.textBy = QStringLiteral("whisper:large-v3-turbo-632:2");
  return a;
}

TEST(SilenceCutRecords, AnalysisRoundTripsWithAllAndWithOnlyTheRequiredFields) {
  // The word, speech and sound lists stay empty here, yet their keys must still be written, as the
  // key list below shows.
  SilenceCut::Analysis bare;
  bare.duration = 3;
  bare.noiseFloor = -90;
  bare.threshold = -60;
  for (const SilenceCut::Analysis& a : {fullAnalysis(), bare}) {
    const QByteArray data = silencecutjson::encode(a);
    EXPECT_FALSE(data.contains('\n'));  // compact, as the caches write it
    auto back = silencecutjson::decodeAnalysis(data);
    ASSERT_TRUE(back.ok()) << back.failure().detail.toStdString();
    EXPECT_EQ(*back, a);
  }
  // Absent optionals are left out, never written as null; keys follow the field names.
  const QJsonObject bareJson = silencecutjson::toJson(bare);
  // QJsonObject returns its keys sorted, so the expected list is alphabetical whatever the order
  // of writing.
  EXPECT_EQ(bareJson.keys(), (QStringList{"duration", "noiseFloor", "sounds", "speech", "threshold",
                                          "usedTranscript", "words"}));
  // 0.5 is exact in binary and so compares equal after going from float to double; 0.1f would not
  // equal 0.1.
  EXPECT_EQ(silencecutjson::toJson(fullAnalysis()).value("levels").toArray().at(1).toDouble(), 0.5);
}

TEST(SilenceCutRecords, EveryRequiredKeyMustBeThereAndUnknownKeysAreIgnored) {
  const QJsonObject full = silencecutjson::toJson(fullAnalysis());
  for (const char* key : {"duration", "words", "speech", "sounds", "noiseFloor", "threshold", "usedTranscript"}) {
    QJsonObject json = full;
    json.remove(QLatin1String(key));
    EXPECT_FALSE(silencecutjson::analysisFromJson(json).ok()) << key;
  }
  QJsonObject old = full;
  old.remove(QStringLiteral("version"));
  old.insert(QStringLiteral("somethingNew"), 7);
  // A record without a version can still be read; it is upgrade that refuses it later.
  auto read = silencecutjson::analysisFromJson(old);
  ASSERT_TRUE(read.ok());
  EXPECT_FALSE(read->version.has_value());
  // The first text is not JSON at all, the second is valid JSON but an array instead of an object.
  EXPECT_FALSE(silencecutjson::decodeAnalysis("{not json").ok());
  EXPECT_FALSE(silencecutjson::decodeAnalysis("[]").ok());
}

TEST(SilenceCutRecords, SpanOptionalsAreWrittenOnlyWhenPresentAndFalseIsNotAbsent) {
  const Span plain{1, 2, {}, {}, {}};
  const Span notBreak{1, 2, {}, false, {}};
  EXPECT_EQ(silencecutjson::toJson(plain).keys(), (QStringList{"end", "start"}));
  EXPECT_EQ(silencecutjson::toJson(notBreak).value("brk"), QJsonValue(false));
  EXPECT_NE(plain, notBreak);
  for (const Span& s : {plain, notBreak, Span{0.25, 0.5, QStringLiteral("ee"), true, true}}) {
    auto back = silencecutjson::spanFromJson(silencecutjson::toJson(s));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, s);
  }
  EXPECT_FALSE(silencecutjson::spanFromJson(QJsonObject{{"start", 1}}).ok());
  // A number written as a string is refused, not converted.
  EXPECT_FALSE(silencecutjson::spanFromJson(QJsonObject{{"start", 1}, {"end", "2"}}).ok());
}

TEST(SilenceCutRecords, PresetsTheirRawValuesAndNumbers) {
  EXPECT_EQ(SilenceCut::allPresets(),
            (std::vector{SilenceCut::Preset::natural, SilenceCut::Preset::balanced, SilenceCut::Preset::fast}));
  for (auto p : SilenceCut::allPresets()) EXPECT_EQ(SilenceCut::presetFromRaw(SilenceCut::rawValue(p)), p);
  // Raw names are matched exactly, so a different capital is enough to find nothing.
  for (const char* raw : {"Natural", "BALANCED", "", "slow"})
    EXPECT_FALSE(SilenceCut::presetFromRaw(QString::fromLatin1(raw)).has_value()) << raw;
  EXPECT_EQ(SilenceCut::values(SilenceCut::Preset::fast).minPause, 0.35);
  EXPECT_EQ(SilenceCut::label(SilenceCut::Preset::balanced), localized("Dengeli"));
  EXPECT_EQ(SilenceCut::label(SilenceCut::Preset::fast), localized("Hızlı"));
}

TEST(SilenceCutRecords, TraceTextAndStableSort) {
  EXPECT_EQ(SilenceCut::traceText(Span{1.234, 2.5, QStringLiteral("ııı"), {}, {}}), QStringLiteral("ııı[1.23\u20132.50]"));
  EXPECT_EQ(SilenceCut::traceText(Span{0, 0.1, {}, {}, {}}), QStringLiteral("[0.00\u20130.10]"));
  // b and c start together and c ends earlier, yet b must stay first: ties keep their input order,
  // and the end plays no part.
  std::vector<Span> spans{Span{2, 3, QStringLiteral("b"), {}, {}}, Span{1, 2, {}, {}, {}}, Span{2, 2.5, QStringLiteral("c"), {}, {}}};
  SilenceCut::sortByStart(spans);
  EXPECT_EQ(spans[1].text, QStringLiteral("b"));
  EXPECT_EQ(spans[2].text, QStringLiteral("c"));
}

TEST(SilenceCutRecords, StableHashCombinesWholeScalars) {
  struct Case {
    QString text;
    uint64_t hash;
  };
  // The astral character counts once, as its scalar, not as two UTF-16 units.
  const std::vector<Case> cases = {{QStringLiteral("abc"), 0xe16801510db89efdULL},
                                   {QString(), SilenceCut::stableHashStart},
                                   {QStringLiteral("ğ😀"), 0x96820900c1421cfcULL}};
  // Fixed numbers make a change to the algorithm visible, since the same text would then hash
  // differently. Going through the emoji by QChar would feed in two surrogates and give another
  // value.
  for (const Case& c : cases)
    EXPECT_EQ(SilenceCut::stableHash(SilenceCut::stableHashStart, c.text), c.hash) << c.text.toStdString();
}

}  // namespace
}  // namespace pellavo
