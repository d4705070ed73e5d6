// Frame sources, the frame plan of a short and its contact sheet, on videos
// made by the ffmpeg tool.

#include "shorts/passes/ShortPasses.h"

#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace pellavo::shorts {
namespace {

using Tile = ShortSheets::Tile;

TEST(FrameSource, Locate) {
  // A source without pieces has nowhere to look and gives an empty answer; one with pieces answers
  // for times outside them too.
  const FrameSource none;
  EXPECT_FALSE(none.locate(3));
  // A piece reads as timeline start, end, source start, rate and file, so 5 s gives 100 + 5 × 2 =
  // 110 s of a.mp4. The 0.05 s margin is timeline time: 9.99 is held to 9.95, which at rate 2
  // gives 119.9.
  const FrameSource two{{{0, 10, 100, 2, QStringLiteral("a.mp4")}, {20, 30, 0, 1, QStringLiteral("b.mp4")}}};
  const struct {
    double t;
    QString url;
    double s;
  } rows[] = {
      {5, QStringLiteral("a.mp4"), 110},       // inside: linear
      {9.99, QStringLiteral("a.mp4"), 119.9},  // read 0.05 s before the end
      {10, QStringLiteral("a.mp4"), 119.9},    // in neither; both starts 10 s away: the first wins
      {14, QStringLiteral("b.mp4"), 0},        // the nearer start, read at that start
      {35, QStringLiteral("b.mp4"), 9.95},     // after the last piece: 0.05 s before its end
      {-3, QStringLiteral("a.mp4"), 100},
  };
  for (const auto& row : rows) {
    const auto at = two.locate(row.t);
    ASSERT_TRUE(at) << row.t;
    EXPECT_EQ(at->first, row.url) << row.t;
    EXPECT_NEAR(at->second, row.s, 1e-9) << row.t;
  }
  // An endless piece has no end to stay clear of, so the time passes through unchanged.
  const FrameSource open{{{0, std::numeric_limits<double>::infinity(), 0, 1, QStringLiteral("c.mp4")}}};
  EXPECT_DOUBLE_EQ(open.locate(1e6)->second, 1e6);
  // The linear rule alone would give -5 + (12 - 10) = -3 here.
  const FrameSource early{{{10, 20, -5, 1, QStringLiteral("d.mp4")}}};
  EXPECT_DOUBLE_EQ(early.locate(12)->second, 0);  // a negative source time reads the file's start
}

TEST(ShortSheets, LabelsAndPlans) {
  // Minutes run on past 59 instead of turning into hours: 3725 = 62 × 60 + 5. Fractions of a
  // second are cut, not rounded.
  EXPECT_EQ(ShortSheets::label(3725), QStringLiteral("62:05"));
  EXPECT_EQ(ShortSheets::label(75.9), QStringLiteral("01:15"));
  EXPECT_EQ(ShortSheets::label(0), QStringLiteral("00:00"));

  const auto times = [](const std::vector<Tile>& tiles) {
    std::vector<double> out;
    for (const Tile& t : tiles) out.push_back(t.t);
    return out;
  };
  const auto labels = [](const std::vector<Tile>& tiles) {
    QStringList out;
    for (const Tile& t : tiles) out << t.label;
    return out;
  };
  // The start and end tiles sit 0.6 s inside the part, and the other four of the six divide it
  // evenly, at 10 × k / 5 for k = 1 to 4.
  const auto one = ShortSheets::plan({{0, 10}}, std::nullopt);
  EXPECT_EQ(times(one), (std::vector<double>{0.6, 2, 4, 6, 8, 9.4}));
  EXPECT_EQ(labels(one), (QStringList{QStringLiteral("00:00 start"), QStringLiteral("00:02"), QStringLiteral("00:04"),
                                      QStringLiteral("00:06"), QStringLiteral("00:08"), QStringLiteral("00:09 end")}));

  // Four edge tiles leave two, spread over the parts laid end to end: 12 + 24 = 36 s, so they fall
  // at 12 and 24. The first still counts to part 1; the second is 12 s into part 2, at 72 s.
  const auto two = ShortSheets::plan({{0, 12}, {60, 84}}, std::nullopt);
  EXPECT_EQ(labels(two), (QStringList{QStringLiteral("00:00 · part 1 start"), QStringLiteral("00:11 · part 1 end"),
                                      QStringLiteral("00:12 · part 1"), QStringLiteral("01:00 · part 2 start"),
                                      QStringLiteral("01:12 · part 2"), QStringLiteral("01:23 · part 2 end")}));

  // A teaser is first even when it is later than everything else.
  const auto teased = ShortSheets::plan({{0, 10}}, std::pair{100.0, 104.0});
  ASSERT_EQ(teased.size(), 6u);
  EXPECT_EQ(teased[0].label, QStringLiteral("01:42 · teaser"));
  // The teaser takes one tile at its middle, (100 + 104) / 2, which leaves three inner tiles at 10
  // × k / 4.
  EXPECT_EQ(times(teased), (std::vector<double>{102, 0.6, 2.5, 5, 7.5, 9.4}));

  const auto three = ShortSheets::plan({{0, 10}, {20, 30}, {40, 50}}, std::pair{60.0, 62.0});
  // One teaser tile and two edges for each of three parts make seven, one over the limit of six.
  ASSERT_EQ(three.size(), 6u);
  EXPECT_EQ(three.back().label, QStringLiteral("00:40 · part 3 start"));  // part 3's end is cut

  EXPECT_EQ(times(ShortSheets::plan({}, std::pair{4.0, 6.0})), std::vector<double>{5});
  // A part of at most 1.2 s has its start and end tiles both at its middle.
  const auto tiny = ShortSheets::plan({{10, 11}}, std::nullopt);
  for (const Tile& t : tiny) {
    if (t.label.endsWith(QStringLiteral(" start")) || t.label.endsWith(QStringLiteral(" end"))) {
      EXPECT_DOUBLE_EQ(t.t, 10.5);
    }
  }
  EXPECT_EQ(tiny.size(), 6u);
  EXPECT_TRUE(ShortSheets::plan({}, std::nullopt).empty());
}

// Channels of a pixel within a tolerance (JPEG and scaling blur the edges).
void expectColour(const QImage& image, int x, int y, QColor want, int tolerance, const char* what) {
  const QColor got = image.pixelColor(x, y);
  EXPECT_NEAR(got.red(), want.red(), tolerance) << what;
  EXPECT_NEAR(got.green(), want.green(), tolerance) << what;
  EXPECT_NEAR(got.blue(), want.blue(), tolerance) << what;
}

// The sheet's background, seen beside narrow frames and in places without a tile.
const QColor kGrey(20, 20, 20);

TEST(ShortSheets, RenderLayout) {
  QImage red(512, 288, QImage::Format_RGB32);
  red.fill(Qt::red);
  QImage tall(100, 400, QImage::Format_RGB32);
  tall.fill(Qt::blue);
  // Places are 512 × 288, three across and two down, filled from the left of the top row. The red
  // frame fits its place exactly, and no JPEG is involved, so most checks allow no tolerance.
  const std::optional<QImage> sheet = ShortSheets::render({{red, QStringLiteral("00:01 start")}, {tall, QStringLiteral("00:02")}});
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->size(), QSize(1536, 576));
  EXPECT_EQ(sheet->format(), QImage::Format_RGB32);
  expectColour(*sheet, 256, 200, Qt::red, 0, "first tile, top left");
  // The dark box lets 71 / 255 of the red through, about 28 %.
  expectColour(*sheet, 8, 8, QColor(71, 0, 0), 3, "caption box over the frame");
  expectColour(*sheet, 256, 60, Qt::red, 0, "below the caption box");
  expectColour(*sheet, 0, 150, Qt::black, 0, "tile border");
  // 100 × 400 shrinks to 72 × 288, so blue covers x from 732 to 804 and the next check at 540 lies
  // beside it.
  expectColour(*sheet, 768, 144, Qt::blue, 0, "portrait frame in the middle of the second tile");
  expectColour(*sheet, 540, 200, kGrey, 0, "grey beside the portrait frame");
  expectColour(*sheet, 1280, 432, kGrey, 0, "empty last place");
  expectColour(*sheet, 1535, 575, kGrey, 0, "no border around an empty place");
}

// True only for a normal exit with code 0 within 60 s; a tool that cannot be started fails the
// wait and so returns false as well. With -y an existing output is overwritten without a question.
bool ffmpeg(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + args);
  return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Each test gets its own fixture, so its own folder and freshly made videos; a failed ASSERT in
// SetUp keeps the test body from running.
class ShortSheetsWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Red over blue, so an upright picture can be told from a turned one.
    video = dir.filePath(QStringLiteral("program.mp4"));
    // The box covers the upper 120 of 240 rows for all 6 s, so the time of a grabbed frame does
    // not change the expected colours.
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "color=c=blue:s=320x240:r=25:d=6,drawbox=x=0:y=0:w=320:h=120:color=red:t=fill",
                        "-c:v", "libx264", "-g", "12", "-pix_fmt", "yuv420p", video}));
    phone = dir.filePath(QStringLiteral("phone.mp4"));
    // The coded pictures are copied as they are; only the stream's metadata asks for a quarter
    // turn, which the reader has to apply.
    ASSERT_TRUE(ffmpeg({"-i", video, "-c", "copy", "-metadata:s:v:0", "rotate=90", phone}));
  }
  QTemporaryDir dir;
  QString video, phone;
};

TEST_F(ShortSheetsWrite, OneFilePerListAndSkippedFrames) {
  const FrameSource source{{{0, 6, 0, 1, video}, {100, 110, 0, 1, dir.filePath(QStringLiteral("missing.mp4"))}}};
  const std::vector<Tile> good{{1, QStringLiteral("00:01")}, {2.5, QStringLiteral("00:02")}};
  std::vector<std::vector<Tile>> lists(7, good);
  lists[2].clear();
  // The second frame of this list lies in a file that cannot be opened.
  lists[6] = {{0.5, QStringLiteral("a")}, {101, QStringLiteral("b")}, {1.5, QStringLiteral("c")}, {2.5, QStringLiteral("d")},
              {3.5, QStringLiteral("e")}, {4.5, QStringLiteral("f")}};
  // Neither level of this folder exists yet, and one name is not ASCII.
  const QString folder = dir.filePath(QStringLiteral("kareler/iç"));
  const auto files = ShortSheets::write(source, lists, folder);
  ASSERT_EQ(files.size(), 7u);
  for (size_t i = 0; i < files.size(); ++i) {
    if (i == 2) {
      EXPECT_FALSE(files[i]);
      continue;
    }
    ASSERT_TRUE(files[i]) << i;
    // The number is the list's position plus one, not a count of written files: the list after the
    // empty one still becomes aday-4.
    EXPECT_EQ(QFileInfo(*files[i]).fileName(), QStringLiteral("aday-%1.jpg").arg(i + 1));
  }
  EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/aday-3.jpg")));
  const QImage five = QImageReader(*files[6]).read();
  ASSERT_EQ(five.size(), QSize(1536, 576));
  // Frame b is left out and the later ones close up, so c takes the second place. A 320 × 240
  // frame becomes 384 × 288 in the middle of its place; y = 60 and y = 250 lie on either side of
  // the colour change at 144.
  expectColour(five, 256 + 512, 60, Qt::red, 40, "third frame in the second place, top half red");
  expectColour(five, 256 + 512, 250, Qt::blue, 40, "and bottom half blue");
  expectColour(five, 1024 + 256, 288 + 144, kGrey, 12, "the sixth place stays grey");
  expectColour(five, 1534, 574, kGrey, 12, "without a border");

  // Nothing to grab: no entries, no files.
  const auto nothing = ShortSheets::write(FrameSource{}, lists, dir.filePath(QStringLiteral("bos")));
  EXPECT_EQ(nothing, std::vector<std::optional<QString>>(7));
  // Here a piece is found but its file cannot be opened; the list still has its entry in the
  // result, an empty one.
  const auto failing = ShortSheets::write(FrameSource{{{0, 10, 0, 1, dir.filePath(QStringLiteral("missing.mp4"))}}}, {good},
                                          dir.filePath(QStringLiteral("yok")));
  EXPECT_EQ(failing, std::vector<std::optional<QString>>(1));
}

TEST_F(ShortSheetsWrite, PortraitComesOutUpright) {
  const auto files = ShortSheets::write(FrameSource{{{0, 6, 0, 1, phone}}}, {{{2, QStringLiteral("00:02")}}},
                                        dir.filePath(QStringLiteral("telefon")));
  ASSERT_TRUE(files.at(0));
  const QImage sheet = QImageReader(*files[0]).read();
  // The ffmpeg tool's own upright picture says which colour ends on the left.
  const QString upright = dir.filePath(QStringLiteral("dik.png"));
  ASSERT_TRUE(ffmpeg({"-ss", "2", "-i", phone, "-frames:v", "1", upright}));
  const QImage reference(upright);
  // This size also proves that the rotation reached the file: unturned, the picture would be 320 ×
  // 240.
  ASSERT_EQ(reference.size(), QSize(240, 320));
  const bool redLeft = qRed(reference.pixel(40, 160)) > 200;
  // Exactly one side must be red. In an unturned picture both points would have the same colour,
  // and the comparison below would prove nothing.
  ASSERT_NE(redLeft, qRed(reference.pixel(200, 160)) > 200);
  // Upright 240 × 320 fills the tile's height (216 wide, centred), grey on both sides.
  expectColour(sheet, 20, 144, kGrey, 12, "grey on the left");
  expectColour(sheet, 500, 144, kGrey, 12, "grey on the right");
  // The frame spans x from 148 to 364, so 190 and 320 lie on either side of its middle at 256.
  expectColour(sheet, 190, 144, redLeft ? QColor(Qt::red) : QColor(Qt::blue), 40, "left half");
  expectColour(sheet, 320, 144, redLeft ? QColor(Qt::blue) : QColor(Qt::red), 40, "right half");
}

}  // namespace
}  // namespace pellavo::shorts
