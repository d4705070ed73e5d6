#include "kits/overlays/interactions/lab/FocusLab.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo::interaction {
namespace {

QString samplePoll() { return QStringLiteral(PELLAVO_SOURCE_DIR "/kits/interactions/samples/anket.json"); }

struct FocusLabRun {
  std::optional<int> status;
  QStringList lines;
};

// Puts a program name in front, as on a real command line, so the flag lands at index 1. Without
// hooks the documents cannot be drawn.
FocusLabRun runFocus(const QStringList& args, const FocusLabSheets& sheets = {}) {
  FocusLabRun r;
  r.status = runFocusLab(
      QStringList{QStringLiteral("pellavo")} + args, [&r](const QString& line) { r.lines << line; }, sheets);
  return r;
}

class FocusLabTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
};

TEST_F(FocusLabTest, WithoutADocumentStartUpGoesOn) {
  // A folder but no document: three entries where four are needed, so no status comes back.
  EXPECT_FALSE(runFocus({QStringLiteral("--focuslab"), dir.path()}).status);
  EXPECT_FALSE(runFocus({QStringLiteral("--kitcheck")}).status);
}

TEST_F(FocusLabTest, ReportsEachDocumentOnItsOwnLine) {
  const QString notKit = dir.filePath(QStringLiteral("bos.json"));
  QFile f(notKit);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Valid JSON that the parser rejects, so the failure comes from the report and not from reading
  // the file.
  f.write(R"({"kind": "interaction", "title": 3})");
  f.close();
  // The .txt argument is skipped without a line, which is why three arguments give two lines. The
  // "out" folder does not exist yet; the lab creates it.
  const auto r = runFocus({QStringLiteral("--focuslab"), dir.filePath(QStringLiteral("out")), samplePoll(),
                           dir.filePath(QStringLiteral("notes.txt")), notKit});
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.lines.size(), 2) << r.lines.join(u'\n').toStdString();
  // The preview sheet is not there yet: the poll reads but cannot be drawn.
  EXPECT_EQ(r.lines[0], QStringLiteral("anket: çizilemedi"));
  EXPECT_TRUE(r.lines[1].startsWith(QStringLiteral("bos: okunamadı "))) << r.lines[1].toStdString();
  EXPECT_GT(r.lines[1].size(), QStringLiteral("bos: okunamadı ").size());
  EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("out"))).exists());
}

TEST_F(FocusLabTest, WithASheetWritesThePairAndPrintsBoxAndFraming) {
  const Picture frame = Picture::color(PictureColor{1, 0, 0, 1}).cropped(RectF(0, 0, 1920, 1080));
  FocusLabSheets sheets;
  // The captions decide what is used: "8 s" exactly, and whatever starts with "store cover". The
  // "4 s" frame is there to be passed over.
  sheets.sheet = [frame](const InteractionItem&, const QString&) {
    return std::vector<std::pair<QString, Picture>>{{QStringLiteral("4 s"), frame},
                                                    {QStringLiteral("8 s"), frame},
                                                    {QStringLiteral("store cover 16:9"), frame}};
  };
  sheets.coverFraming = [](const InteractionPlace&) -> std::optional<QRectF> {
    // Fractions on purpose: the right edge 900.6 rounds up to 901, so the printed width is 801.
    return QRectF(100.4, 50, 800.2, 450);
  };
  auto r = runFocus({QStringLiteral("--focuslab"), dir.path(), samplePoll()}, sheets);
  ASSERT_EQ(r.lines.size(), 1);
  EXPECT_TRUE(r.lines[0].startsWith(QStringLiteral("anket: kutu ("))) << r.lines[0].toStdString();
  EXPECT_TRUE(r.lines[0].endsWith(QStringLiteral(", kadraj (100.0, 50.0, 801.0, 450.0)"))) << r.lines[0].toStdString();
  const QImage image(dir.filePath(QStringLiteral("anket.jpg")));
  EXPECT_EQ(image.size(), QSize(1936, 540));

  // Without the framing hook the picture is still drawn and the line names the whole frame.
  sheets.coverFraming = {};
  r = runFocus({QStringLiteral("--focuslab"), dir.path(), samplePoll()}, sheets);
  ASSERT_EQ(r.lines.size(), 1);
  EXPECT_TRUE(r.lines[0].endsWith(QStringLiteral(", kadraj bütün kare")));
}

TEST(FocusLabRect, PrintsTheIntegralRectangleWithOneDecimal) {
  // Right edge 1887.6 becomes 1888, less 1311 is 577; bottom edge 464.4 becomes 465, less 32 is
  // 433.
  EXPECT_EQ(focusLabRect(QRectF(1311.6, 32.4, 576, 432)), QStringLiteral("(1311.0, 32.0, 577.0, 433.0)"));
  EXPECT_EQ(focusLabRect(QRectF(0, 0, 1920, 1080)), QStringLiteral("(0.0, 0.0, 1920.0, 1080.0)"));
}

}  // namespace
}  // namespace pellavo::interaction
