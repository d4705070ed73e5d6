/*
 * Pins the text form of a take's log lines and manifest, and the rules by which that text is read
 * back. Frame lines have a writer of their own, which returns nothing for a line it does not
 * cover; the general encoder handles those, and where both can write a line the results must
 * decode equal. A bad field costs a log line on its own, but in the manifest it refuses the whole.
 * The last tests cover the layout of the audio array and the check on source file paths.
 */
#include "output/takes/Take.h"
#include "output/takes/TakeFormat.h"
#include "support/JsonFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace pellavo;
using TakeFormat::Line;

namespace {

// Leaves the other fields unset, so the expected text shows just what a case adds: an unset field
// is left out of the line, not written as null.
Line frameLine() {
  Line l;
  l.k = QStringLiteral("frame");
  return l;
}

QString text(const std::optional<QByteArray>& bytes) { return bytes ? QString::fromUtf8(*bytes) : QStringLiteral("<none>"); }

}  // namespace

TEST(TakeFrameLine, TextTable) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    Line line;
    const char* expected;  // nullptr: left to the general encoder or out
  };
  std::vector<Case> cases;
  {
    Line l = frameLine();
    l.s = 3;
    l.t = 1234.0;
    cases.push_back({"bare frame opens with k", l, R"({"k":"frame","s":3,"t":1234})"});
  }
  {
    Line l = frameLine();
    l.a = std::vector<float>{0.0f, 1.5f, -0.0f};
    l.s = 0;
    l.t = 1234.25;
    cases.push_back({"whole numbers and negative zero", l, R"({"a":[0,1.5,0],"k":"frame","s":0,"t":1234.25})"});
  }
  {
    Line l = frameLine();
    // A float is printed with the fewest digits that give the same float back. Widening 0.1f to
    // double first would print 0.10000000149011612.
    l.a = std::vector<float>{0.1f, 1e20f};
    l.lp = true;
    l.t = 0.1;
    cases.push_back({"shortest round trip per width", l, R"({"a":[0.1,1e+20],"k":"frame","lp":true,"t":0.1})"});
  }
  {
    Line l = frameLine();
    // Set but empty differs from unset: both keys must appear, with nothing inside.
    l.a = std::vector<float>{};
    l.src = std::map<QString, std::array<int64_t, 2>>{};
    cases.push_back({"empty list and map", l, R"({"a":[],"k":"frame","src":{}})"});
  }
  {
    Line l = frameLine();
    l.src = std::map<QString, std::array<int64_t, 2>>{
        {QStringLiteral("b"), {1, 90000}},
        {QStringLiteral("a\"\\\t\x01"), {0, -3}},
        {QStringLiteral("screen:1/ekran ğ"), {2, 5}},
    };
    l.t = 2.0;
    cases.push_back({"src sorted and escaped",
                     l,
                     "{\"k\":\"frame\",\"src\":{\"a\\\"\\\\\\t\\u0001\":[0,-3],\"b\":[1,90000],"
                     "\"screen:1/ekran ğ\":[2,5]},\"t\":2}"});
  }
  {
    Line l = frameLine();
    // JSON cannot express infinity or NaN, so one such value makes the writer refuse the line
    // rather than emit text that would not parse.
    l.t = std::numeric_limits<double>::infinity();
    cases.push_back({"non-finite time", l, nullptr});
  }
  {
    Line l = frameLine();
    l.a = std::vector<float>{1.0f, nan};
    cases.push_back({"non-finite analysis", l, nullptr});
  }
  {
    Line l = frameLine();
    // A default State still counts as set; its presence alone makes the frame writer decline.
    l.state = TakeFormat::State{};
    cases.push_back({"frame with a state", l, nullptr});
  }
  {
    Line l = frameLine();
    l.clip = std::map<QString, double>{{QStringLiteral("/v/klip.mp4"), 1.5}};
    cases.push_back({"frame with its videos' times", l, nullptr});
  }
  {
    Line l;
    l.k = QStringLiteral("frames");
    cases.push_back({"other kind", l, nullptr});
  }
  for (const Case& c : cases) {
    const auto bytes = Take::writeFrameLine(c.line);
    if (c.expected) EXPECT_EQ(text(bytes), QString::fromUtf8(c.expected)) << c.name;
    else EXPECT_FALSE(bytes) << c.name << ": " << text(bytes).toStdString();
  }
}

TEST(TakeFrameLine, SourceOrderFollowsCodePoints) {
  // U+FF5E sorts after U+1F600 in UTF-16 units but before it by code point.
  Line l = frameLine();
  // QString compares UTF-16 units, so this map yields the emoji first: its leading surrogate
  // 0xD83D is below 0xFF5E. The writer therefore cannot just follow the map's order.
  l.src = std::map<QString, std::array<int64_t, 2>>{{QString::fromUtf8("😀"), {0, 1}},
                                                    {QString::fromUtf8("～"), {0, 2}}};
  EXPECT_EQ(text(Take::writeFrameLine(l)), QString::fromUtf8(R"({"k":"frame","src":{"～":[0,2],"😀":[0,1]}})"));
}

TEST(TakeFrameLine, NonFrameLinesGoToTheGeneralEncoderSorted) {
  Line l = frameLine();
  l.t = 1.0;
  l.i = 0;
  l.state = TakeFormat::State{};
  const auto bytes = TakeFormat::encodeLine(l);
  ASSERT_TRUE(bytes);
  EXPECT_TRUE(bytes->startsWith(R"({"i":0,"k":"frame","state":{"duration":0,"fade":false,"output":"1080p")"))
      << bytes->constData();
  Line bad = frameLine();
  // The general encoder refuses NaN too, so being declined by the frame writer does not get such a
  // line written.
  bad.t = std::nan("");
  bad.i = 1;
  EXPECT_FALSE(TakeFormat::encodeLine(bad));
}

// Both writers must give lines that read back as the same record.
TEST(TakeFrameLine, HandWrittenAndGeneralLinesDecodeEqual) {
  // A fixed seed repeats the same lines on each run with a given standard library, so a failure
  // can be reproduced.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> time(-1e6, 1e7);
  std::uniform_int_distribution<int> small(0, 60);
  for (int n = 0; n < 500; ++n) {
    Line l = frameLine();
    l.t = (n % 5 == 0) ? std::round(time(random)) : time(random);
    l.s = small(random);
    // The differing moduli mix set and unset fields; n = 12, for example, leaves lp, a and src all
    // unset.
    if (n % 3) l.lp = (n % 2) == 0;
    if (n % 4) {
      std::vector<float> a;
      // The bound is drawn anew on each pass, so the length varies, short lists are more likely
      // than long ones, and an empty list can occur.
      for (int i = 0; i < small(random); ++i)
        a.push_back(static_cast<float>((n % 7 == 0) ? std::round(time(random)) : time(random) / 1e3));
      l.a = a;
    }
    if (n % 2) {
      std::map<QString, std::array<int64_t, 2>> src;
      // n is odd here, so n % 4 is 1 or 3. Keys are random and may repeat, which leaves fewer
      // entries. Their tab and quote force escaping in both writers.
      for (int i = 0; i < n % 4; ++i)
        src[QStringLiteral("cam\t%1\"ü").arg(small(random))] = {small(random), int64_t(small(random)) * 3003};
      l.src = src;
    }
    const auto hand = Take::writeFrameLine(l);
    const auto general = TakeFormat::encodeLine(l);
    ASSERT_TRUE(hand && general);
    const auto a = decodeJson(*hand);
    const auto b = decodeJson(*general);
    ASSERT_TRUE(a.ok()) << hand->constData();
    ASSERT_TRUE(b.ok());
    const auto x = Line::fromJson(*a);
    const auto y = Line::fromJson(*b);
    ASSERT_TRUE(x && y);
    // Records are compared, not bytes, because the two writers may spell the same number
    // differently.
    EXPECT_EQ(*x, *y) << hand->constData() << "\n" << general->constData();
    // Comparing with the original catches a loss shared by both writers, which the check above
    // would let pass.
    EXPECT_EQ(*x, l);
  }
}

TEST(TakeFormatCoding, EscapeTable) {
  const std::vector<std::pair<QString, QByteArray>> cases{
      {QStringLiteral("a/b"), "a/b"},
      {QString::fromUtf8("çağ"), QByteArray("çağ")},
      {QStringLiteral("\t\n\r\"\\"), R"(\t\n\r\"\\)"},
      {QString(QChar(0x08)) + QChar(0x1F), R"(\u0008\u001f)"},
      // A pair stays UTF-8; an unpaired surrogate has no UTF-8 form and is escaped.
      {QString::fromUtf8("😀"), QByteArray("😀")},
      {QStringLiteral("a") + QChar(0xDDDD) + QStringLiteral("b"), R"(a\uddddb)"},
      {QString(QChar(0xD83D)), R"(\ud83d)"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(TakeFormat::escapeJSONString(in), out) << in.toStdString();
}

namespace {

// A manifest with its optional fields unset. The refusal cases edit this object after encoding,
// since a Manifest could not itself lack a key or hold its format as text.
QJsonObject manifestJson() {
  TakeFormat::Manifest m;
  m.app = QStringLiteral("Pellavo 1 (2)");
  m.title = QStringLiteral("Kayıt");
  m.created = m.wallStart = QDateTime(QDate(2026, 5, 1), QTime(10, 0, 7), Qt::UTC);
  m.clockStart = 12.5;
  return m.toJson();
}

}  // namespace

TEST(TakeFormatCoding, ManifestRoundTripAndRefusals) {
  TakeFormat::Manifest full;
  full.app = QStringLiteral("Pellavo ? (?)");
  full.title = QStringLiteral("Deneme");
  full.created = full.wallStart = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
  full.clockEnd = 99.25;
  full.output = {3840, 2160};
  full.program = TakeFormat::Manifest::Program{QStringLiteral("program.mp4"), 10.0, 0.5};
  full.sources.push_back({QStringLiteral("cam"), QStringLiteral("Kamera"), QStringLiteral("camera"),
                          {{QStringLiteral("sources/1.mov"), 1280, 720, QStringLiteral("h264"),
                            {{QStringLiteral("matrix"), QStringLiteral("bt709")}}, 30, 1, 9000}}});
  full.audio.push_back({QStringLiteral("mic"), QStringLiteral("Mikrofon"), QStringLiteral("mic"),
                        QStringLiteral("audio/1.m4a"), 100.0});
  full.frames = 30;
  full.finished = true;
  const auto back = TakeFormat::Manifest::fromJson(decodeJson(*encodeJson(full.toJson())).value());
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, full);
  EXPECT_EQ(full.toJson().value("created").toString(), QStringLiteral("2026-01-02T03:04:05Z"));

  struct Case {
    const char* name;
    std::function<void(QJsonObject&)> change;
    bool decodes;
  };
  // Unknown keys are ignored, so an added field does not stop a take from being read. A required
  // key that is missing, null, of the wrong type or of the wrong length refuses the manifest.
  const std::vector<Case> cases{
      {"first version as written", [](QJsonObject&) {}, true},
      {"unknown key", [](QJsonObject& o) { o.insert("extra", 1); }, true},
      {"no frames", [](QJsonObject& o) { o.remove("frames"); }, false},
      {"format as text", [](QJsonObject& o) { o.insert("format", "1"); }, false},
      {"format 2", [](QJsonObject& o) { o.insert("format", 2); }, false},
      {"fractional seconds", [](QJsonObject& o) { o.insert("created", "2026-05-01T10:00:07.5Z"); }, false},
      {"null required", [](QJsonObject& o) { o.insert("title", QJsonValue::Null); }, false},
      {"output of three", [](QJsonObject& o) { o.insert("output", QJsonArray{1, 2, 3}); }, false},
      {"segment without start",
       [](QJsonObject& o) {
         // Start is the one key this segment lacks, and a single bad segment is enough to refuse
         // the whole manifest.
         o.insert("sources", QJsonArray{QJsonObject{
                                 {"id", "c"}, {"name", "c"}, {"kind", "camera"},
                                 {"segments", QJsonArray{QJsonObject{{"file", "sources/1.mov"}, {"width", 1},
                                                                     {"height", 1}, {"codec", "h264"},
                                                                     {"colors", QJsonObject{}}, {"frames", 0},
                                                                     {"dropped", 0}}}}}});
       },
       false},
  };
  for (const Case& c : cases) {
    QJsonObject o = manifestJson();
    c.change(o);
    const auto m = TakeFormat::Manifest::fromJson(o);
    EXPECT_EQ(m.ok(), c.decodes) << c.name;
  }
  QJsonObject newer = manifestJson();
  newer.insert("format", 2);
  EXPECT_EQ(TakeFormat::Manifest::fromJson(newer).failure().detail, QStringLiteral("format 2"));
}

TEST(TakeFormatCoding, LinesDecodeOrSkipAlone) {
  // An unknown kind still decodes, and null is accepted for an optional field, unlike the
  // manifest's required title. A wrong type, a pair with one element, a negative video time or a
  // nested record lacking required fields refuses the line.
  const std::vector<std::pair<const char*, bool>> cases{
      {R"({"k":"frame","t":1,"s":0,"extra":true})", true},
      {R"({"k":"whatever","t":1})", true},
      {R"({"t":1})", false},
      {R"({"k":"frame","s":"0"})", false},
      {R"({"k":"frame","src":{"c":[0]}})", false},
      {R"({"k":"frame","clip":{"/v/klip.mp4":4.0333}})", true},
      {R"({"k":"frame","clip":{"/v/klip.mp4":-1}})", false},
      {R"({"k":"frame","clip":{"/v/klip.mp4":"2"}})", false},
      {R"({"k":"frame","clip":["/v/klip.mp4"]})", false},
      {R"({"k":"chat","chat":[{"id":"1"}]})", false},
      {R"({"k":"state","i":0,"state":{"fade":true}})", false},
      {R"({"k":"frame","t":null})", true},
  };
  for (const auto& [json, decodes] : cases) {
    const auto value = decodeJson(json);
    ASSERT_TRUE(value.ok()) << json;
    EXPECT_EQ(Line::fromJson(*value).has_value(), decodes) << json;
  }
}

// A run's seed is any 64-bit number; a start line that did not read back
// would lose the run from the editor.
TEST(TakeFormatCoding, RunSeedsOfTheWholeRangeReadBack) {
  // 2^53 + 1 is the first whole number a double cannot hold, and the third seed fits a signed
  // 64-bit integer but not a double. From 2^63 up a seed passes the signed range and is stored as
  // the negative number with the same bits, so the largest one is written as -1.
  for (const uint64_t seed : {uint64_t{1}, (uint64_t{1} << 53) + 1, uint64_t{9'200'000'000'000'000'001},
                              (uint64_t{1} << 63) - 1, uint64_t{1} << 63, (uint64_t{1} << 63) + 1,
                              std::numeric_limits<uint64_t>::max()}) {
    Line l;
    l.k = QStringLiteral("run");
    l.t = 2;
    l.run = TakeFormat::Run{QStringLiteral("start"), QStringLiteral("k")};
    l.run->seed = seed;
    const auto bytes = TakeFormat::encodeLine(l);
    ASSERT_TRUE(bytes) << seed;
    const auto value = decodeJson(*bytes);
    ASSERT_TRUE(value.ok()) << seed;
    const auto back = Line::fromJson(*value);
    ASSERT_TRUE(back && back->run) << bytes->constData();
    EXPECT_EQ(back->run->seed, seed) << bytes->constData();
  }
}

TEST(TakeFormatCoding, ChatFlagsAreWrittenOnlyWhenSet) {
  TakeFormat::Chat c{QStringLiteral("1"), QStringLiteral("twitch"), QStringLiteral("a"), QStringLiteral("t"),
                     QStringLiteral("superChat")};
  // Detail is set to an empty string and must be written, while the flags are set to false and
  // must not be: for a flag, absence already means false.
  c.detail = QString();
  c.owner = false;
  c.mod = false;
  c.demo = false;
  const QJsonObject o = c.toJson();
  EXPECT_FALSE(o.contains("owner") || o.contains("mod") || o.contains("demo"));
  EXPECT_TRUE(o.contains("detail"));
  const auto back = TakeFormat::Chat::fromJson(o);
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->owner.value_or(false) || back->mod.value_or(false) || back->demo.value_or(false));
}

TEST(TakeFormatCoding, BandsOfAnAudioArray) {
  TakeFormat::Bands full;
  full.b = {1, 2, 3, 4};
  full.level = 5;
  full.onset = 6;
  // The spectrum gets 7 to 54, following on from 1 to 6 above, so no two values are alike and a
  // swapped position would show. Four bands, level, onset and 48 spectrum values make the 54.
  for (size_t i = 0; i < full.spectrum.size(); ++i) full.spectrum[i] = float(i + 7);
  EXPECT_EQ(TakeFormat::audioArray(full).size(), 54u);
  EXPECT_EQ(TakeFormat::bands(TakeFormat::audioArray(full)), full);

  auto longer = TakeFormat::audioArray(full);
  longer.resize(60, 99.0f);
  EXPECT_EQ(TakeFormat::bands(longer), full);

  TakeFormat::Bands head = full;
  head.spectrum.fill(0);
  // Six values are enough for the bands, level and onset. The spectrum is taken whole or not at
  // all: 53 values include 47 of its 48, and it still reads as zeros.
  for (size_t n : {6u, 53u}) {
    auto part = TakeFormat::audioArray(full);
    part.resize(n);
    EXPECT_EQ(TakeFormat::bands(part), head) << n;
  }
  auto five = TakeFormat::audioArray(full);
  // One value short of those six, nothing is kept and the result equals the default, just as for
  // no array.
  five.resize(5);
  EXPECT_EQ(TakeFormat::bands(five), TakeFormat::Bands{});
  EXPECT_EQ(TakeFormat::bands(std::nullopt), TakeFormat::Bands{});
}

TEST(TakeFormatCoding, SegmentFilesStayInsideTheSourcesFolder) {
  const QString folder = QStringLiteral("/takes/Kayıt 1");
  // An empty expected text stands for a refusal. A path must stay under sources, not merely under
  // the take, so sources/../take.json is refused although it names a file in the same take.
  const std::vector<std::pair<QString, QString>> cases{
      {"sources/1.mov", "/takes/Kayıt 1/sources/1.mov"},
      {"sources/3-2.mov", "/takes/Kayıt 1/sources/3-2.mov"},
      {"sources/../take.json", ""},
      {"sources/a/../../x.mov", ""},
      {"../sources/1.mov", ""},
      {"/etc/passwd", ""},
      {"sources//etc/passwd", ""},
      {"file:///etc/passwd", ""},
      {"sources/c:x.mov", ""},
      {"sources/", ""},
      {"program.mp4", ""},
      {"sources\\..\\x", ""},
  };
  for (const auto& [file, expected] : cases)
    EXPECT_EQ(TakeFormat::sourceFilePath(folder, file).value_or(QString()), expected) << file.toStdString();
}
