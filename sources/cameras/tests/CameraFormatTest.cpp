/*
 * Checks the rules that turn a camera's list of formats into labels, menu entries and the one
 * format to open. The functions are fed tables of sizes, pixel codes and frame rate ranges, with
 * no device involved. Small building blocks such as pixel rank, rate fit and size key are pinned
 * down first; the choosers, which weigh size, rate and pixel class against each other, follow. A
 * choice is given as an index into the list, so the order of the specs in each table matters.
 */
#include "sources/cameras/CameraBackend.h"
#include "sources/cameras/CameraFormat.h"

#include <gtest/gtest.h>

using namespace pellavo;
using namespace pellavo::CameraFormat;

namespace {

Spec spec(int w, int h, const char* code, std::vector<Range> rates) {
  return {w, h, fourCC(QString::fromLatin1(code)), std::move(rates)};
}

// Joined in the order options() returns them, so a comparison also checks the sorting.
QString menu(const std::vector<Spec>& specs) {
  QStringList ids;
  for (const Option& o : options(specs)) ids << optionID(o);
  return ids.join(' ');
}

}  // namespace

TEST(CameraFormat, LabelsNameTheShortSideAndTheNearestCommonRate) {
  const struct {
    int w, h;
    double fps;
    const char* label;
  } cases[] = {
      {1920, 1080, 30, "1080p30"},  {3840, 2160, 29.97, "4K30"},  {2560, 1440, 59.94, "1440p60"},
      {1920, 1080, 15, "1080p15"},  {640, 480, 27.5, "480p28"},   {1280, 720, 0, "720p"},
      {1080, 1920, 30, "1080p30"},  {2560, 1600, 60, "1600p60"},  {2560, 1599, 60, "1440p60"},
      {1280, 720, 26, "720p25"},    {1280, 720, 0.5, "720p1"},    {1280, 720, 0.49, "720p"},
      {4096, 2160, 120.4, "4K120"}, {1920, 1080, 37, "1080p37"},
  };
  for (const auto& c : cases) EXPECT_EQ(label(c.w, c.h, c.fps), c.label) << c.label;
  // The camera list's label is the same function.
  EXPECT_EQ(cameraFormatLabel(3840, 2160, 29.97), "4K30");
}

TEST(CameraFormat, CodesAndTextsOfTheLog) {
  // The first character sits in the highest byte: '4' is 0x34, '2' 0x32, '0' 0x30 and 'v' 0x76.
  EXPECT_EQ(fourCC("420v"), 0x34323076u);
  EXPECT_EQ(fourCCText(fourCC("420v")), "420v");
  // The number 32 has zero bytes, which make no readable code, so it is written as a decimal.
  EXPECT_EQ(fourCCText(32), "32");
  EXPECT_EQ(fourCCText(fourcc('M', 'J', 'P', 'G')), "MJPG");
  EXPECT_EQ(rateText(30), "30");
  EXPECT_EQ(rateText(29.97), "29.97");
  EXPECT_EQ(describe(spec(1920, 1080, "420v", {{5, 30}, {60, 60}})), "1920×1080 420v 5-30,60");
  EXPECT_EQ(describe(spec(1920, 1080, "420v", {{29.97, 29.97}})), "1920×1080 420v 29.97");
  // Without rate ranges the text still ends in the separating space.
  EXPECT_EQ(describe(spec(640, 480, "YUYV", {})), "640×480 YUYV ");
}

// A higher rank is preferred among formats that are otherwise equal. Ten-bit codes rank 0, below a
// code that is not recognised, which gets 2: P011 looks like a ten-bit code but is not counted as
// one.
TEST(CameraFormat, PixelClasses) {
  const struct {
    const char* code;
    int rank;
    bool tenBit;
  } cases[] = {{"420v", 5, false}, {"NV12", 5, false}, {"yuvs", 4, false}, {"YUYV", 4, false}, {"BGRA", 4, false},
               {"dmb1", 3, false}, {"MJPG", 3, false}, {"mjpa", 3, false}, {"H264", 2, false}, {"x420", 0, true},
               {"p010", 0, true},  {"P010", 0, true},  {"P210", 0, true},  {"v210", 0, true}, {"P011", 2, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(pixelRank(fourCC(c.code)), c.rank) << c.code;
    EXPECT_EQ(isTenBit(fourCC(c.code)), c.tenBit) << c.code;
  }
}

// The rates of all formats of one size are pooled, and 60 and 30 are added below the top rate
// where a range carries them: 5-120 gives 120, 60 and 30, but 25 alone gives just 25. Ten-bit
// formats count only if the size has no other, so 420v at 30 beside x420 at 60 offers 30. A size
// without ranges is offered at 30. Larger sizes come first.
TEST(CameraFormat, MenuOffersEachSizeAtItsTopRateSixtyAndThirty) {
  const struct {
    std::vector<Spec> specs;
    const char* menu;
  } cases[] = {
      {{spec(1920, 1080, "x420", {{60, 60}})}, "1920x1080@60"},  // 10-bit only stays
      {{spec(1920, 1080, "420v", {{30, 30}}), spec(1920, 1080, "x420", {{60, 60}})}, "1920x1080@30"},
      {{spec(1920, 1080, "420v", {{5, 30}}), spec(1920, 1080, "yuvs", {{5, 60}})}, "1920x1080@60 1920x1080@30"},
      {{spec(640, 480, "YUYV", {})}, "640x480@30"},
      {{spec(1280, 720, "420v", {{30, 30}, {60, 60}})}, "1280x720@60 1280x720@30"},
      {{spec(1280, 720, "420v", {{25, 25}})}, "1280x720@25"},
      {{spec(1280, 720, "420v", {{5, 120}})}, "1280x720@120 1280x720@60 1280x720@30"},
      {{spec(1280, 720, "420v", {{5, 30}}), spec(3840, 2160, "MJPG", {{29.97, 29.97}}), spec(1920, 1080, "NV12", {{5, 60}})},
       "3840x2160@30 1920x1080@60 1920x1080@30 1280x720@30"},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(menu(c.specs), c.menu) << c.menu;
}

// The text is split at x and @, and pieces that are empty or not numbers are passed over, so
// "axbx1280x720@60" still yields 1280, 720 and 60. Exactly three positive numbers must remain: a
// fourth one, a zero or a negative makes the whole text invalid. The capital X does not split,
// which leaves too few.
TEST(CameraFormat, ParsesOnlyThreePositiveNumbers) {
  const struct {
    const char* text;
    std::optional<Option> option;
  } cases[] = {
      {"1920x1080@30", Option{1920, 1080, 30}}, {"1920X1080@30", std::nullopt}, {"1920x1080@0", std::nullopt},
      {"1920x1080", std::nullopt},              {"1920x1080@30@7", std::nullopt}, {"", std::nullopt},
      {"x1280x720@@60", Option{1280, 720, 60}}, {"1280x-720@60", std::nullopt}, {"axbx1280x720@60", Option{1280, 720, 60}},
  };
  for (const auto& c : cases) EXPECT_EQ(parseOption(c.text), c.option) << c.text;
  EXPECT_EQ(optionID({1920, 1080, 30}), "1920x1080@30");
}

TEST(CameraFormat, RateFitFallbackAndSizeKey) {
  const std::vector<Range> slowAndFast{{5, 30}, {120, 120}};
  // A format that states no ranges is taken to carry the rate.
  EXPECT_EQ(rateFit({}, 60), RateFit::fits);
  // A range ending at 59 still counts as carrying 60, which lets rates such as 59.94 through.
  EXPECT_EQ(rateFit({{5, 59}}, 60), RateFit::fits);
  // One range lying below 60 is enough for "slower", although another lies above it.
  EXPECT_EQ(rateFit(slowAndFast, 60), RateFit::slower);
  EXPECT_EQ(rateFallback(slowAndFast, 60), 120);  // every range counts for the highest
  EXPECT_EQ(rateFit({{90, 120}}, 60), RateFit::fasterOnly);
  // When every range is too fast, the lowest start is returned negated, so that the nearest rate
  // compares highest: -90 is above -120.
  EXPECT_EQ(rateFallback({{120, 120}, {90, 120}}, 60), -90);
  EXPECT_EQ(rateFallback({{5, 60}}, 60), 0);
  EXPECT_GT(sizeKey(1920, 1080), sizeKey(1280, 720));
  EXPECT_GT(sizeKey(640, 360), sizeKey(608, 1080));  // any landscape size within 1080p above a portrait one
  // Beyond 1080p the key turns negative and falls with size, so 1440p, nearer to 1080p, comes out
  // above 4K and both stay below anything that fits.
  EXPECT_GT(sizeKey(2560, 1440), sizeKey(3840, 2160));
  EXPECT_LT(sizeKey(2560, 1440), 0);
}

TEST(CameraFormat, ChooserRules) {
  const QString cameraReason60 = "kamera: 60 kare/sn taşıyan en yüksek çözünürlük (4K'ya kadar)";
  const QString cardReason =
      "yakalama kartı: kart girişteki sinyalden büyük biçim veremez (büyütmez); 1080p her girişte desteklenir, daha "
      "büyüğü, HDR ve istenenden hızlısı istenmez";
  const QString safeReason = "güvenli biçim: 1080p'ye en yakın (büyüğü değil), 8 bit, 30 kare/sn (yoksa en yakın hız)";
  // Indices used by the cases: 0 is 1080p60, 1 the same in ten bits, 2 is 4K30. Asked for 60 a
  // camera gets 0, since 4K is too slow; asked for 30 it gets 2.
  const std::vector<Spec> hdrAnd4K{spec(1920, 1080, "420v", {{60, 60}}), spec(1920, 1080, "x420", {{60, 60}}),
                                   spec(3840, 2160, "420v", {{30, 30}})};
  // Cameras go for the largest size that carries the rate, up to 3840 wide, and the width limit is
  // lifted only when nothing fits under it. Capture cards go by the size key, so 720p beats 1440p.
  // The safe stage aims at 30 whatever rate was asked for, and there the rate outweighs the pixel
  // class: yuvs at 5-30 wins over 420v at 60. A camera that lacks the rate is picked at the one it
  // has, 30.0, while a card keeps the wanted 60.0 and gets a note added to the reason.
  const struct {
    const char* name;
    std::vector<Spec> specs;
    bool card;
    int fps;
    Stage stage;
    std::optional<Pick> pick;
  } cases[] = {
      {"10-bit no candidate, 4K too slow", hdrAnd4K, false, 60, Stage::preferred, Pick{0, 60.0, cameraReason60}},
      {"card: 1080p by size key, no tail", hdrAnd4K, true, 60, Stage::preferred, Pick{0, 60.0, cardReason}},
      {"camera at 30: 4K", hdrAnd4K, false, 30, Stage::preferred,
       Pick{2, 30.0, "kamera: 30 kare/sn taşıyan en yüksek çözünürlük (4K'ya kadar)"}},
      {"camera topping out at 30",
       {spec(1280, 720, "YUYV", {{5, 30}}), spec(1920, 1080, "MJPG", {{5, 30}})},
       false, 60, Stage::preferred,
       Pick{1, 30.0, "kamera: 30 kare/sn taşıyan en yüksek çözünürlük (4K'ya kadar); 60 kare/sn yok"}},
      {"4096 wide dropped",
       {spec(4096, 2160, "MJPG", {{5, 30}}), spec(3840, 2160, "MJPG", {{5, 30}})},
       false, 30, Stage::preferred, Pick{1, 30.0, "kamera: 30 kare/sn taşıyan en yüksek çözünürlük (4K'ya kadar)"}},
      {"only wider than 4K",
       {spec(4096, 2160, "MJPG", {{5, 30}}), spec(5120, 2880, "MJPG", {{5, 30}})},
       false, 30, Stage::preferred, Pick{1, 30.0, "kamera: 30 kare/sn taşıyan en yüksek çözünürlük (4K'ya kadar)"}},
      {"card without 1080p: 720p beats 1440p",
       {spec(2560, 1440, "420v", {{60, 60}}), spec(1280, 720, "420v", {{60, 60}})},
       true, 60, Stage::preferred, Pick{1, 60.0, cardReason}},
      {"card lacking the rate gets the tail",
       {spec(1920, 1080, "NV12", {{5, 30}})},
       true, 60, Stage::preferred, Pick{0, 60.0, cardReason + "; bu boyutta 60 kare/sn yok, en yakın hız"}},
      {"safe with only 10-bit formats",
       {spec(3840, 2160, "x420", {{30, 30}}), spec(1920, 1080, "x420", {{60, 60}})},
       false, 60, Stage::safe, Pick{1, 30.0, safeReason}},
      {"safe prefers 1080p at 30 over 1080p at 60",
       {spec(1920, 1080, "420v", {{60, 60}}), spec(1920, 1080, "yuvs", {{5, 30}}), spec(1280, 720, "420v", {{5, 30}})},
       true, 60, Stage::safe, Pick{1, 30.0, safeReason}},
      {"420v over yuvs",
       {spec(1920, 1080, "yuvs", {{5, 60}}), spec(1920, 1080, "420v", {{5, 60}})},
       false, 60, Stage::preferred, Pick{1, 60.0, cameraReason60}},
      {"420v over dmb1",
       {spec(1920, 1080, "dmb1", {{5, 60}}), spec(1920, 1080, "420v", {{5, 60}})},
       false, 60, Stage::preferred, Pick{1, 60.0, cameraReason60}},
      {"landscape over portrait",
       {spec(1080, 1920, "420v", {{5, 60}}), spec(1920, 1080, "420v", {{5, 60}})},
       false, 60, Stage::preferred, Pick{1, 60.0, cameraReason60}},
      {"full tie keeps the first",
       {spec(1920, 1080, "NV12", {{5, 60}}), spec(1920, 1080, "NM12", {{5, 60}})},
       false, 60, Stage::preferred, Pick{0, 60.0, cameraReason60}},
      {"system stage", hdrAnd4K, false, 60, Stage::system, std::nullopt},
      {"no formats", {}, false, 30, Stage::safe, std::nullopt},
  };
  // The system stage and an empty list yield no pick, so callers have to cope with an empty
  // result.
  for (const auto& c : cases) EXPECT_EQ(pick(c.specs, c.card, c.fps, c.stage), c.pick) << c.name;
}

// Only formats of exactly the chosen size compete. At 1080p60 yuvs wins because 420v stops at 30;
// at 1080p30 both carry the rate and the better pixel class, 420v, decides. A ten-bit format is
// accepted if the size comes in no other, and a size not in the list gives no pick.
TEST(CameraFormat, UsersChoiceTakesTheBestFormatOfItsSize) {
  const std::vector<Spec> specs{spec(1920, 1080, "420v", {{5, 30}}), spec(1920, 1080, "yuvs", {{5, 60}}),
                                spec(3840, 2160, "x420", {{5, 30}}), spec(1280, 720, "yuvs", {{5, 30}}),
                                spec(1280, 720, "420v", {{5, 30}})};
  const struct {
    Option option;
    std::optional<Pick> pick;
  } cases[] = {
      {{1920, 1080, 60}, Pick{1, 60.0, "kullanıcının seçimi: 1080p60"}},  // the rate fit comes first
      {{1920, 1080, 30}, Pick{0, 30.0, "kullanıcının seçimi: 1080p30"}},
      {{3840, 2160, 30}, Pick{2, 30.0, "kullanıcının seçimi: 4K30"}},  // offered only in 10 bits
      {{1280, 720, 30}, Pick{4, 30.0, "kullanıcının seçimi: 720p30"}},
      {{640, 480, 30}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(pickChoice(specs, c.option), c.pick) << optionID(c.option).toStdString();
}

// Distance is zero inside a range and otherwise runs to its nearer end; a tie goes to the earlier
// range. For 45, both 5-30 and 60-60 are 15 away, so 5-30 is returned. For 2, the start at 5 is 3
// away and the start at 15 is 13 away.
TEST(CameraFormat, NearestRange) {
  const struct {
    std::vector<Range> ranges;
    double rate;
    std::optional<Range> range;
  } cases[] = {
      {{{5, 30}, {60, 60}}, 30, Range{5, 30}},      {{{5, 30}, {60, 60}}, 45, Range{5, 30}},
      {{{5, 30}, {15, 60}}, 2, Range{5, 30}},       {{{60, 60}, {5, 30}}, 59.5, Range{60, 60}},
      {{{60, 60}, {120, 120}}, 30, Range{60, 60}},  {{{5, 25}, {10, 25}}, 40, Range{5, 25}},
      {{}, 30, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(nearestRange(c.ranges, c.rate), c.range) << c.rate;
}

TEST(CameraFormat, CaptureCardsByName) {
  auto device = [](const char* name, const char* maker, bool builtIn = false) {
    CaptureDeviceInfo d;
    d.name = QString::fromUtf8(name);
    d.maker = QString::fromUtf8(maker);
    // The same neutral bus text for each device, so that the name, the maker and the built-in flag
    // decide the outcome.
    d.model = "usb-0000:00:14.0-2";
    d.builtIn = builtIn;
    return d;
  };
  // The maker's name alone can't settle it: a webcam from a brand that also makes cards must be
  // refused, while a card with a vague name is recognised by its maker. The word "capture" in the
  // name is enough, unless the device is built in.
  const struct {
    CaptureDeviceInfo device;
    bool card;
  } cases[] = {
      {device("Cam Link 4K", "uvcvideo"), true},
      {device("Elgato Facecam Pro", "uvcvideo"), false},
      {device("USB3. 0 capture", "uvcvideo"), true},
      {device("Game Capture HD60 X", "Elgato"), true},
      {device("Streamer X", "RØDE"), true},
      {device("HD Pro Webcam C920", "uvcvideo"), false},
      {device("USB Device", "Generic"), false},
      {device("Integrated HDMI Capture", "uvcvideo", true), false},  // built in: never a card
      {device("AVerMedia Live Gamer Ultra", "uvcvideo"), true},
      {device("Hagibis", "uvcvideo"), true},
  };
  for (const auto& c : cases) EXPECT_EQ(isCaptureCard(c.device), c.card) << c.device.name.toStdString();
  EXPECT_FALSE(looksLikeCaptureCard("Elgato Facecam", "Elgato", {}));
  // The maker is recognised within a longer text and also when spelled in plain Latin letters.
  EXPECT_TRUE(looksLikeCaptureCard("Streamer X HDMI (Video)", "RODE Microphones", {}));
}
