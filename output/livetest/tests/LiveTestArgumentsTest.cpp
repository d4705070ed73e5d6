/*
 * Checks how command-line words become a run, and that the test picture looks the same at any
 * drawn size. The argument tests call parseLiveTest with a word list, a frame rate and a made-up
 * environment, then look at which alternative of the returned variant came back: a basic, dynamic
 * or vertical run, a usage refusal, or monostate when no flag is present. Most are tables of
 * cases, each traced by name or by its words so that a failure tells which one broke. The picture
 * tests check the choice of size, then compare pixels of two renderings.
 */
#include "output/livetest/LiveTestArguments.h"
#include "output/livetest/TestSignal.h"
#include "platform/picture/PictureRenderer.h"
#include "support/Localized.h"

#include <gtest/gtest.h>

#include <QDir>
#include <array>
#include <cmath>
#include <map>

namespace pellavo {
namespace {

// Stands in for the process environment, so no test depends on the variables of the machine. A
// name missing from the map gives nullopt, while one mapped to an empty string counts as set,
// which the busy case relies on. The lambda holds its own copy of the map and so outlives the
// argument.
EnvironmentLookup environment(std::map<std::string, QString> values) {
  return [values](const char* name) -> std::optional<QString> {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

const QString kA = "rtmp://a/live";
const QString kB = "rtmps://b:443/app";

// The plan follows from the number of servers and keys: one of each gives a single 720p rendition,
// while two servers, or one server with two keys, give 1440p and 1080p. The busy variable replaces
// this with 1440p alone, even for three servers.
TEST(LiveTestArguments, ChoosesTheRunAndItsPlan) {
  using Plan = std::vector<LiveEncoderSettings>;
  const Plan one720 = {{1280, 720, 30, 2500, 160}};
  const Plan two = {{2560, 1440, 30, 12000, 160}, {1920, 1080, 30, 6000, 160}};
  const Plan busy = {{2560, 1440, 30, 12000, 160}};
  struct Case {
    const char* name;
    QStringList args;
    std::map<std::string, QString> env;
    QStringList servers, keys;
    double seconds;
    Plan plan;
  };
  // The flag need not be the first word, as the leading "x" shows, and "-" in place of the keys
  // sends the parser to the environment. 1 and 86400 are the ends of the accepted range and belong
  // to it.
  const std::vector<Case> cases = {
      {"one server, one key", {"--livetest", kA, "k", "4"}, {}, {kA}, {"k"}, 4, one720},
      {"two servers, one key", {"--livetest", kA + "," + kB, "k", "4"}, {}, {kA, kB}, {"k"}, 4, two},
      {"empty items dropped", {"--livetest", kA + ",," + kB, "k", "2.5"}, {}, {kA, kB}, {"k"}, 2.5, two},
      {"busy picture", {"--livetest", kA + "," + kB + "," + kA, "k", "2"}, {{"PELLAVO_LIVETEST_BUSY", ""}}, {kA, kB, kA}, {"k"}, 2, busy},
      {"keys from the environment", {"x", "--livetest", kA, "-", "3"}, {{kLiveTestKeysVariable, "s1,s2"}}, {kA}, {"s1", "s2"}, 3, two},
      {"shortest and longest", {"--livetest", kA, "k", "1"}, {}, {kA}, {"k"}, 1, one720},
      {"a whole day", {"--livetest", kA, "k", "86400"}, {}, {kA}, {"k"}, 86400, one720},
      {"an explicit usual port", {"--livetest", "rtmp://a:1935/live", "k", "3"}, {}, {"rtmp://a:1935/live"}, {"k"}, 3, one720},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = parseLiveTest(c.args, 30, environment(c.env));
    // Null when the parser chose another alternative; the assertion then ends the whole test, so
    // the cases after it do not run.
    const auto* basic = std::get_if<LiveTestBasic>(&r);
    ASSERT_TRUE(basic);
    EXPECT_EQ(basic->servers, c.servers);
    EXPECT_EQ(basic->keys, c.keys);
    EXPECT_EQ(basic->seconds, c.seconds);
    EXPECT_EQ(basic->plan, c.plan);
    // No case here has a word after the seconds, which is where a recording path would stand.
    EXPECT_FALSE(basic->recording);
  }
}

// What cannot make a run is said, and said as what it is: a blank key is a
// bad key, not a bad address.
TEST(LiveTestArguments, RefusesWhatCannotMakeARun) {
  // The full text is taken from the parser itself and only its beginning is checked below; the
  // table then requires every other usage refusal to give exactly the same text.
  const QString usage = std::get<LiveTestUsage>(parseLiveTest({"--livetest", kA, "k", "abc"}, 30, environment({}))).text;
  EXPECT_TRUE(usage.startsWith(localized("kullanım: --livetest <sunucu[,sunucu]> <anahtar[,anahtar] ya da -> <saniye, 1 ile 86400 arası> [kayıt dosyası]; "
                                         "- verilirse anahtarlar PELLAVO_LIVETEST_KEYS değişkeninden okunur")));
  // Positions in the messages count from 1, so the second item of a list is reported as 2.
  const QString firstAddress = localized("%lld. sunucu adresi geçersiz (rtmp:// ya da rtmps:// ile başlamalı)", 1);
  const QString secondAddress = localized("%lld. sunucu adresi geçersiz (rtmp:// ya da rtmps:// ile başlamalı)", 2);
  const QString secondKey = localized("%lld. yayın anahtarı boş", 2);
  const QString three = localized("üç sunucu ve üç anahtar gerekli");
  struct Case {
    QStringList args;
    std::map<std::string, QString> env;
    QString text;
  };
  // Empty and blank items differ: "," leaves no item at all and gives the usage line, while "k,  "
  // keeps its item of spaces and is refused as blank key 2. Seconds that are not a finite number
  // from 1 to 86400 also give the usage line. The dynamic run wants three servers and three keys
  // before it looks at single items.
  const std::vector<Case> cases = {
      {{"--livetest", kA, "k", "abc"}, {}, usage},
      {{"--livetest", kA, "k", "1e30"}, {}, usage},
      {{"--livetest", kA, "k", "0"}, {}, usage},
      {{"--livetest", kA, "k", "0.5"}, {}, usage},
      {{"--livetest", kA, "k", "nan"}, {}, usage},
      {{"--livetest", kA, "k", "inf"}, {}, usage},
      {{"--livetest", kA, "k", "-5"}, {}, usage},
      {{"--livetest", kA, "k", "86401"}, {}, usage},
      {{"--livetest", kA, "k", ""}, {}, usage},
      {{"--livetest", ",", "k", "5"}, {}, usage},
      {{"--livetest", kA, ",", "5"}, {}, usage},
      {{"--livetest", ",", ",", "5"}, {}, usage},
      {{"--livetest", kA, "-", "5"}, {}, usage},
      {{"--livetest", "rtmp://a:0/live", "k", "5"}, {}, localized("%lld. sunucu adresinde port 0 olamaz", 1)},
      {{"--livetest", "a", "k", "5"}, {}, firstAddress},
      {{"--livetest", kA + ",http://b/live", "k", "5"}, {}, secondAddress},
      {{"--livetest", kA + ",rtmp://", "k", "5"}, {}, secondAddress},
      {{"--livetest", kA, "k,  ", "5"}, {}, secondKey},
      {{"--livetest", kA, "-", "5"}, {{kLiveTestKeysVariable, "k, "}}, secondKey},
      {{"--livetest-dyn", kA + "," + kB, "x,y"}, {}, three},
      {{"--livetest-dyn", kA + "," + kB + ",rtmp://c:0/x", "x,y,z"}, {}, localized("%lld. sunucu adresinde port 0 olamaz", 3)},
      {{"--livetest-dyn", kA + "," + kB + "," + kA, "x,\t,z"}, {}, secondKey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const auto r = parseLiveTest(c.args, 30, environment(c.env));
    const auto* refused = std::get_if<LiveTestUsage>(&r);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->text, c.text);
  }
}

// A flag counts only as a whole word, so "--livetestx" is no flag, and one with too few words
// after it gives way to another that is complete.
TEST(LiveTestArguments, PassesOverIncompleteFlags) {
  const auto none = environment({});
  EXPECT_TRUE(std::holds_alternative<std::monostate>(parseLiveTest({}, 30, none)));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(parseLiveTest({"--livetestx", kA, "k", "5"}, 30, none)));
  // With no flag complete, the first incomplete one is a usage error, not the studio.
  struct Case {
    QStringList args;
    const char* usageStart;
  };
  // Each flag lacks at least its last word. The final case holds two incomplete flags, and the
  // usage line is that of --livetest-dikey.
  const std::vector<Case> incomplete = {
      {{"--livetest"}, "kullanım: --livetest <"},
      {{"--livetest", kA, "k"}, "kullanım: --livetest <"},
      {{"--livetest-dyn", kA + "," + kB + "," + kA}, "kullanım: --livetest-dyn <"},
      {{"--livetest-dikey", kA, kB, "k", "5"}, "kullanım: --livetest-dikey <"},
      {{"--livetest-dikey", kA, "--livetest", kA}, "kullanım: --livetest-dikey <"},
  };
  for (const Case& c : incomplete) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const auto r = parseLiveTest(c.args, 30, none);
    ASSERT_TRUE(std::holds_alternative<LiveTestUsage>(r));
    EXPECT_TRUE(std::get<LiveTestUsage>(r).text.startsWith(QString(c.usageStart)));
    // Status 2 marks a flag with words missing, as opposed to 1 for a complete flag with a bad
    // value.
    EXPECT_EQ(std::get<LiveTestUsage>(r).status, 2);
  }
  // A usage line for a flag with all its words still ends with 1.
  EXPECT_EQ(std::get<LiveTestUsage>(parseLiveTest({"--livetest", kA, "k", "abc"}, 30, none)).status, 1);
  // An incomplete dyn flag falls through to the basic run.
  const auto r = parseLiveTest({"--livetest", kA, "k", "5", "--livetest-dyn", "x"}, 60, none);
  ASSERT_TRUE(std::holds_alternative<LiveTestBasic>(r));
  // The word after the seconds is taken as the recording path whatever it looks like, here the
  // name of the other flag, and is made absolute against the current directory.
  EXPECT_EQ(std::get<LiveTestBasic>(r).recording, QDir::current().absoluteFilePath("--livetest-dyn"));
  // The frame rate passed to the parser reaches the plan: 60 here, 30 in the other calls.
  EXPECT_EQ(std::get<LiveTestBasic>(r).plan.front().fps, 60);
  // Both flags are complete now, and the dynamic run wins although it comes later in the words.
  const auto dyn = parseLiveTest({"--livetest", kA, "k", "5", "--livetest-dyn", kA + "," + kB + "," + kA, "x,y,z"}, 30, none);
  ASSERT_TRUE(std::holds_alternative<LiveTestDynamic>(dyn));
  EXPECT_EQ(std::get<LiveTestDynamic>(dyn).keys, (QStringList{"x", "y", "z"}));
  const auto rec = parseLiveTest({"--livetest", kA, "k", "5", "out/x.mp4"}, 30, none);
  EXPECT_EQ(std::get<LiveTestBasic>(rec).recording, QDir::current().absoluteFilePath("out/x.mp4"));
}

// The dual-orientation run takes one key for both destinations, whole; it
// comes between the changing-destinations run and the basic one.
TEST(LiveTestArguments, ChoosesTheDualOrientationRun) {
  const auto none = environment({});
  // The comma in the key is deliberate: the basic run would split "a,b" into two keys, this one
  // must keep it as one.
  const QStringList dikey = {"--livetest-dikey", kA, kB, "a,b", "7.5", "pics"};
  const auto r = parseLiveTest(dikey, 30, none);
  ASSERT_TRUE(std::holds_alternative<LiveTestVertical>(r));
  const auto& run = std::get<LiveTestVertical>(r);
  EXPECT_EQ(run.landscapeServer, kA);
  EXPECT_EQ(run.portraitServer, kB);
  EXPECT_EQ(run.key, "a,b");
  EXPECT_EQ(run.seconds, 7.5);
  // The folder stays as typed, unlike the basic run's recording path.
  EXPECT_EQ(run.folder, "pics");

  const auto fromEnvironment =
      parseLiveTest({"--livetest-dikey", kA, kB, "-", "3", "p"}, 30, environment({{kLiveTestKeysVariable, "gizli"}}));
  EXPECT_EQ(std::get<LiveTestVertical>(fromEnvironment).key, "gizli");

  // Rank decides, not position: the vertical run beats a basic one standing before it, and loses
  // to a dynamic one standing after it.
  EXPECT_TRUE(std::holds_alternative<LiveTestVertical>(parseLiveTest(QStringList{"--livetest", kA, "k", "5"} + dikey, 30, none)));
  EXPECT_TRUE(std::holds_alternative<LiveTestDynamic>(
      parseLiveTest(dikey + QStringList{"--livetest-dyn", kA + "," + kB + "," + kA, "x,y,z"}, 30, none)));
  // Incomplete: the basic run is next.
  EXPECT_TRUE(std::holds_alternative<LiveTestBasic>(
      parseLiveTest({"--livetest", kA, "k", "5", "--livetest-dikey", kA, kB, "k", "5"}, 30, none)));

  const QString usage = localized(
      "kullanım: --livetest-dikey <yatay sunucu> <dikey sunucu> <anahtar ya da -> <saniye, 1 ile 86400 arası> "
      "<en az 11 .jpg ya da .png resimli klasör>");
  struct Case {
    QStringList args;
    QString text;
  };
  // The two servers are numbered in word order, so a bad portrait address is number 2. "-" with
  // the variable unset is refused as blank key 1 here, where the basic run answers with its usage
  // line.
  const std::vector<Case> refused = {
      {{"--livetest-dikey", kA, kB, "k", "abc", "p"}, usage},
      {{"--livetest-dikey", kA, kB, "k", "0", "p"}, usage},
      {{"--livetest-dikey", kA, "http://b/live", "k", "5", "p"},
       localized("%lld. sunucu adresi geçersiz (rtmp:// ya da rtmps:// ile başlamalı)", 2)},
      {{"--livetest-dikey", kA, kB, " ", "5", "p"}, localized("%lld. yayın anahtarı boş", 1)},
      {{"--livetest-dikey", kA, kB, "-", "5", "p"}, localized("%lld. yayın anahtarı boş", 1)},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const auto refusal = parseLiveTest(c.args, 30, none);
    ASSERT_TRUE(std::holds_alternative<LiveTestUsage>(refusal));
    EXPECT_EQ(std::get<LiveTestUsage>(refusal).text, c.text);
  }
}

TEST(TestPicture, IsDrawnAtTheLargestLandscapeRenditionAndNeverAbove) {
  using Sizes = std::vector<std::pair<int, int>>;
  struct Case {
    const char* name;
    Sizes renditions;
    std::pair<int, int> drawn;
  };
  // A single portrait size brings back the full canvas even beside a landscape one, and 3840×2160
  // is held to the canvas.
  const Case cases[] = {
      {"one 720p", {{1280, 720}}, {1280, 720}},
      {"720p and 1080p", {{1280, 720}, {1920, 1080}}, {1920, 1080}},
      {"1440p", {{2560, 1440}}, {2560, 1440}},
      {"above the canvas", {{3840, 2160}}, {2560, 1440}},
      {"a portrait rendition", {{1280, 720}, {1080, 1920}}, {2560, 1440}},
      {"none", {}, {2560, 1440}},
  };
  for (const Case& c : cases) EXPECT_EQ(TestPicture::drawnSize(c.renditions), c.drawn) << c.name;
}

TEST(TestPicture, ASmallerPictureIsTheCanvasScaled) {
  // The square's centre and the bar's row land on the same canvas points at either size.
  PictureRenderer renderer;
  // Bar on, noise off: each TestPicture fills its own random tile, so two busy pictures would
  // never match.
  TestPicture::Options small{true, false};
  small.width = 1280;
  small.height = 720;
  auto big = PixelBuffer::make(TestPicture::kWidth, TestPicture::kHeight, PixelFormat::bgra);
  auto half = PixelBuffer::make(1280, 720, PixelFormat::bgra);
  ASSERT_TRUE(renderer.render(TestPicture({true, false}).at(0.5), *big));
  ASSERT_TRUE(renderer.render(TestPicture(small).at(0.5), *half));
  // Reads blue, green and red from a 4-byte BGRA pixel and leaves alpha out.
  auto at = [](const PixelBuffer& b, int x, int y) {
    const uint8_t* p = b.row(y) + 4 * x;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // Canvas points (picture space, y up): in the square, in the bar, in the background.
  const double sx = 1180 + 930 * std::sin(0.7), sy = 620 + 400 * std::cos(0.45);
  // At t = 0.5 the square covers about x 1779 to 1979 and y 980 to 1180, and the bar x 0 to 1280
  // and y 50 to 76. Each point lies well away from an edge, where blended pixels could differ
  // between the sizes.
  const std::pair<double, double> points[] = {{sx + 100, sy + 100}, {300, 63}, {2400, 1300}};
  for (const auto& [x, y] : points) {
    // Buffer rows run from the top while picture y runs up, hence the flip: y = 63 is row 1376 in
    // the big buffer and row 688 in the half-size one.
    const int by = TestPicture::kHeight - 1 - int(y), hy = 720 - 1 - int(y / 2);
    EXPECT_EQ(at(*big, int(x), by), at(*half, int(x / 2), hy)) << x << "," << y;
  }
}

}  // namespace
}  // namespace pellavo
