/*
 * Runs the lab flags against a working engine, library and mixer on a temporary packages root, and
 * the tile grid against a library filled in code. The fixture writes its moments, their index and
 * a shader once for the suite, while each of its tests gets its own engine, mixer and output
 * folder. Results are judged from what lands on disk: frame counts, pixels, wave bytes and the
 * size of the sheet. The grid test stands apart and shares nothing with the fixture.
 */
#include "audio/sfx/SFX.h"
#include "onair/moments/center/MomentCenter.h"
#include "onair/moments/engine/MomentEngine.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "onair/moments/lab/MomentCellsLab.h"
#include "onair/moments/lab/MomentLab.h"
#include "onair/moments/views/MomentCell.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// ASSERT_TRUE can only leave a function that returns void. A failed open ends this helper, not the
// code that called it.
void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// A packages root with a hold moment and three fire moments installed,
// made before the moment library is first used.
class MomentLabTest : public ::testing::Test {
 protected:
  static QTemporaryDir& root() {
    // One folder shared by the suite, made on first use and removed when the process exits.
    static QTemporaryDir dir;
    return dir;
  }
  static void SetUpTestSuite() {
    const QString pkg = root().filePath("pkg");
    QJsonArray index;
    // The file name ties three things together that must agree: for "gri" the document
    // moments/gri.json, the same path in the origin, and the id kit:local.lab/gri that the tests
    // would pass.
    const auto add = [&](const QString& file, const QByteArray& doc) {
      writeFile(pkg + "/moments/" + file + ".json", doc);
      QJsonObject origin{{"package", "local.lab"}, {"version", "1.0.0"}, {"item", "moments/" + file + ".json"},
                         {"revision", "abc"}};
      index.append(QJsonObject{{"id", "kit:local.lab/" + file}, {"origin", origin}, {"folder", pkg}});
    };
    // The one hold moment of the four; its release of 1 s enters the frame counts of the clip
    // test.
    add("yagmur", R"({"kit": 1, "type": "moment", "name": "Yağmur", "mode": "hold", "duration": 3, "release": 1,
        "tracks": {"gray": [{"t": 0, "v": 0.8}], "vignette": [{"t": 0, "v": 0.6}]}})");
    add("zum", R"({"kit": 1, "type": "moment", "name": "Zum", "duration": 1,
        "tracks": {"zoom": [{"t": 0, "v": 1}, {"t": 0.3, "v": 1.5}, {"t": 1, "v": 1}]}})");
    add("gol", R"({"kit": 1, "type": "moment", "name": "Gol", "duration": 2, "text": "Gol!"})");
    // A moment whose kit shader bends the picture into waves and warms it.
    writeFile(pkg + "/assets/dalga.metal",
              "float4 effect(sampler src, float2 size, float2 uv, float time, float amount, float4 p, float sound) {\n"
              "  float2 q = uv + float2(sin(uv.y * 40.0 + time * 6.0) * 0.02 * amount, 0.0);\n"
              "  float3 c = PIC(q).rgb * mix(float3(1.0), float3(1.25, 0.8, 0.55), amount);\n"
              "  return float4(c, 1.0);\n}\n");
    // The shader is named by its file name alone, while the file itself was written into the
    // package's assets folder above.
    add("gri", R"({"kit": 1, "type": "moment", "name": "Gri", "duration": 1,
        "tracks": {"gray": [{"t": 0, "v": 1}, {"t": 1, "v": 0}]},
        "shader": {"asset": "dalga.metal", "amount": [{"t": 0, "v": 0}, {"t": 0.5, "v": 1}, {"t": 1, "v": 0}]}})");
    writeFile(root().filePath("moments.json"), QJsonDocument(index).toJson());
    qputenv("PELLAVO_KIT_ROOT", root().path().toUtf8());
  }
  QTemporaryDir out;
  MomentLibrary library{root().path()};
  SFX effects;  // the sounds the lab mixes, the engine's own
  // Declared after the library and the mixer because it refers to both; members are destroyed in
  // reverse order, so the engine goes first.
  MomentEngine::Engine engine{false, [this](const QString& id) { return library.moment(id); }, &effects};
  // Writes three plain stills whose colours let a single pixel tell which one a frame shows.
  QString stills() {
    const QString dir = out.filePath("stills");
    QDir().mkpath(dir);
    for (const auto& [name, colour] : std::vector<std::pair<QString, Qt::GlobalColor>>{
             {"a.png", Qt::red}, {"b.png", Qt::green}, {"c.png", Qt::blue}}) {
      QImage img(64, 36, QImage::Format_RGB32);
      img.fill(colour);
      img.save(dir + "/" + name);
    }
    return dir;
  }
  int frames(const QString& dir) { return int(QDir(dir).entryList({"o_*.jpg"}, QDir::Files).size()); }
};

TEST_F(MomentLabTest, ClipFramesFollowTheHold) {
  struct Case {
    const char* hold;
    int frames;
  };
  // (1 + hold + release 1.0 + 0.5) × 30
  for (const Case& c : {Case{"2", 135}, Case{"0", 75}}) {
    // A hold of 2 s gives 4.5 × 30 = 135 frames and a hold of 0 gives 2.5 × 30 = 75; in the second
    // case press and release fall on the same frame.
    const QString dir = out.filePath(QStringLiteral("clip-") + c.hold);
    EXPECT_EQ(
        momentLabFlags(CommandLine({"--momentclip", dir, stills(), "kit:local.lab/yagmur", c.hold, "96", "54"}), engine, library, effects),
        0);
    EXPECT_EQ(frames(dir), c.frames) << c.hold;
    EXPECT_TRUE(QFile::exists(dir + "/ses.wav"));
  }
  // A width below the height makes clipMode pass `tall` to the engine.
  const QString tall = out.filePath("tall");
  ASSERT_EQ(
      momentLabFlags(CommandLine({"--momentclip", tall, stills(), "kit:local.lab/yagmur", "0", "1080", "1920"}), engine, library, effects),
      0);
  const QImage first(tall + "/o_00001.jpg");
  EXPECT_EQ(first.size(), QSize(1080, 1920));
  // The stills cycle in file-name order: red, green, blue.
  EXPECT_GT(qRed(QImage(out.filePath("clip-2/o_00001.jpg")).pixel(5, 5)), 200);
  // Both frames lie before the press at frame 30, so the moment's grey has not touched them yet.
  // The bound of 200 leaves room for what JPEG does to a pure colour.
  EXPECT_GT(qGreen(QImage(out.filePath("clip-2/o_00002.jpg")).pixel(5, 5)), 200);
  // Missing or fire-only moments and missing arguments.
  EXPECT_EQ(momentLabFlags(CommandLine({"--momentclip", out.filePath("x"), stills(), "kit:local.lab/zum", "1"}), engine, library, effects), 1);
  EXPECT_EQ(momentLabFlags(CommandLine({"--momentclip", out.filePath("x"), stills(), "kit:yok", "1"}), engine, library, effects), 1);
  // Too few arguments, or a hold that is not a number, give no status at all, which is different
  // from the 1 of a run that was started and refused its moment.
  EXPECT_FALSE(momentLabFlags(CommandLine({"--momentclip", out.filePath("x"), stills(), "kit:yok"}), engine, library, effects));
  EXPECT_FALSE(momentLabFlags(CommandLine({"--momentclip", out.filePath("x"), stills(), "kit:yok", "iki"}), engine, library, effects));
}

TEST_F(MomentLabTest, WaveAndSheet) {
  const QString wave = out.filePath("t.wav");
  ASSERT_TRUE(writeWave({1.5f, -1.5f, 0.0f}, wave, 2));
  QFile f(wave);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  // 44 bytes of header and three samples of two bytes.
  ASSERT_EQ(bytes.size(), 44 + 6);
  // Puts a little-endian sample together by hand. The quint8 casts keep a byte of 0x80 or more
  // from being sign-extended and spoiling the other half.
  const auto at = [&](int i) { return qint16(quint8(bytes[i]) | (quint8(bytes[i + 1]) << 8)); };
  EXPECT_EQ(at(44), 32767);
  EXPECT_EQ(at(46), -32767);
  EXPECT_EQ(bytes.mid(0, 4), "RIFF");

  // A checkerboard, so that zooms, waves and blurs show on the sheet.
  QImage still(320, 180, QImage::Format_RGB32);
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 320; ++x) still.setPixel(x, y, ((x / 20 + y / 20) % 2) ? qRgb(180, 120, 60) : qRgb(40, 70, 120));
  const QString picture = out.filePath("still.png");
  still.save(picture);
  // MOMENT_LAB_KEEP names a folder that keeps the sheet for looking at.
  const QString keep = qEnvironmentVariable("MOMENT_LAB_KEEP");
  const QString dir = keep.isEmpty() ? out.filePath("lab") : keep;
  // The checkerboard shows no face, so the search may use up its 5 s; the status stays 0 all the
  // same.
  EXPECT_EQ(momentLabFlags(CommandLine({"--momentlab", dir, picture}), engine, library, effects), 0);
  const QImage sheet(dir + "/anlar.png");
  // Four installed moments at 360 pixels each make 1440.
  EXPECT_EQ(sheet.size(), QSize(3840, 1440));
}

TEST(MomentCellsLab, CountsTheTilesAndMeasuresTheirLoad) {
  QTemporaryDir dir;
  MomentLibrary library(dir.path());
  // Twelve moments go past the ninth tile, the last to carry a number, and fill four rows of
  // three.
  for (int i = 0; i < 12; ++i) {
    Moment m;
    m.title = QStringLiteral("An %1").arg(i + 1);
    MomentLibrary::Entry e;
    e.id = QStringLiteral("an%1").arg(i);
    e.origin = SceneOrigin{QStringLiteral("local.lab"), QStringLiteral("1"), e.id, QStringLiteral("r")};
    e.folder = dir.path();
    library.installLoaded(e, m, false);
  }
  MomentCenter::Services links;
  // The center is given a pointer, so the library must outlive it, as it does by being declared
  // first.
  links.library = &library;
  MomentCenter mc(links);
  // Without a parent the grid belongs to this pointer. It is declared after the center and so
  // destroyed before it, which matters because the tiles keep using the center.
  std::unique_ptr<QWidget> grid(makeMomentCellsLab(mc));
  const auto cells = grid->findChildren<MomentCell*>();
  ASSERT_EQ(cells.size(), 12);
  EXPECT_EQ(cells[8]->index(), 9);
  EXPECT_EQ(cells[9]->index(), std::nullopt);
  QStringList lines;
  EXPECT_EQ(runMomentCellsLab(mc, 0.2, [&](const QString& line) { lines << line; }), 0);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], QString::fromUtf8("an hücresi: 12"));
  // The load varies from run to run, so the test checks the form of the line, with one decimal,
  // and not the figure.
  EXPECT_TRUE(QRegularExpression(QString::fromUtf8("^an hücreleri: işlemci \\d+\\.\\d % \\(tek çekirdek\\)$"))
                  .match(lines[1])
                  .hasMatch())
      << lines[1].toStdString();
}

}  // namespace
}  // namespace pellavo
