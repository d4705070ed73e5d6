/*
 * Exercises the tracking lab through its public entry points, on files each test lays out in a
 * temporary folder. The kit is assembled from fixture files, and the frames are copies of one
 * portrait. A run is judged by its exit status, the lines it says through the callback and the
 * files it leaves in the output folder. The test that really tracks is skipped where the face
 * model is not installed; the refusals are expected without it.
 */
#include "diagnostics/labs/tracking/TrackLab.h"

#include "kits/library/KitManifest.h"
#include "platform/vision/VisionNet.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// The callback keeps a pointer to this object, so the object has to stay alive and in place until
// the run returns.
struct TrackLabLines {
  QStringList said;
  LabSay say() {
    return [this](const QString& line) { said << line; };
  }
};

// A package holding the fixture glasses lens, as a kit folder lays it out.
QString glassesKit(const QDir& root) {
  const QString kit = root.filePath(QStringLiteral("gozluk"));
  QDir(kit).mkpath(QStringLiteral("lenses"));
  QDir(kit).mkpath(QStringLiteral("assets"));
  QFile::copy(QStringLiteral(PELLAVO_LENS_FIXTURES "/glasses.json"), kit + QStringLiteral("/lenses/gozluk.json"));
  QFile::copy(QStringLiteral(PELLAVO_LENS_FIXTURES "/glasses.metal"), kit + QStringLiteral("/assets/glasses.metal"));
  // The manifest goes through KitManifest::toJson, so the fixture follows the class's own format.
  // Its item path is relative to the kit folder and must match the name the lens was copied to
  // above.
  KitManifest manifest;
  manifest.id = QStringLiteral("lab.gozluk");
  manifest.version = QStringLiteral("1.0.0");
  manifest.title = QStringLiteral("Gözlük");
  KitManifest::Item item;
  item.type = QStringLiteral("lens");
  item.path = QStringLiteral("lenses/gozluk.json");
  item.title = QStringLiteral("Gözlük");
  manifest.contents = {item};
  QFile file(kit + QStringLiteral("/manifest.json"));
  file.open(QIODevice::WriteOnly);
  file.write(QJsonDocument(manifest.toJson()).toJson());
  return kit;
}

TEST(TrackLab, RefusesAKitWithoutALensAndAFolderWithoutJpegs) {
  QTemporaryDir dir;
  const QDir root(dir.path());
  const QString frames = root.filePath(QStringLiteral("kareler"));
  root.mkpath(QStringLiteral("kareler"));
  // The bytes are those of portrait.jpg, so only the file name can make the run report "kare yok".
  QFile::copy(QStringLiteral(PELLAVO_LENS_FIXTURES "/portrait.jpg"), frames + QStringLiteral("/a.png"));
  const QString kit = glassesKit(root);
  const QString out = root.filePath(QStringLiteral("cikti"));
  struct Case {
    const char* name;
    QString frames, kit;
    QString line;
  };
  // A manifest that names its lens outside the package is not read.
  const QString escaping = root.filePath(QStringLiteral("kacak"));
  QDir(escaping).mkpath(QStringLiteral("."));
  QFile::copy(kit + QStringLiteral("/manifest.json"), escaping + QStringLiteral("/manifest.json"));
  {
    QFile m(escaping + QStringLiteral("/manifest.json"));
    m.open(QIODevice::ReadWrite);
    // The new path leads from this folder to the lens that really exists in the neighbouring kit,
    // so the refusal cannot come from a missing file.
    QByteArray text = m.readAll().replace("lenses/gozluk.json", "../gozluk/lenses/gozluk.json");
    // Reading left the position at the end; without the cut the file would hold the old manifest
    // with the new one behind it.
    m.resize(0);
    m.write(text);
  }
  const Case cases[] = {
      {"no manifest", frames, root.filePath(QStringLiteral("yok")), QStringLiteral("mercek okunamadı")},
      {"lens outside the package", frames, escaping, QStringLiteral("mercek okunamadı")},
      {"only png frames", frames, kit, QStringLiteral("kare yok")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrackLabLines lines;
    EXPECT_EQ(runTrackLab(c.frames, c.kit, out, 30, false, {}, lines.say()), 2);
    EXPECT_EQ(lines.said, QStringList{c.line});
  }
}

TEST(TrackLab, WritesAFrameAndARowForEveryReadableFrameInNameOrder) {
  if (!QFile::exists(VisionNet::modelPath(QStringLiteral("FaceLandmarks.onnx"))))
    GTEST_SKIP() << "vision models not installed";
  QTemporaryDir dir;
  const QDir root(dir.path());
  const QString frames = root.filePath(QStringLiteral("kareler"));
  root.mkpath(QStringLiteral("kareler"));
  // Created out of name order; the broken b.jpg below falls between the two and so takes number 2.
  for (const char* name : {"c.jpg", "a.jpg"})
    QFile::copy(QStringLiteral(PELLAVO_LENS_FIXTURES "/portrait.jpg"), frames + QLatin1Char('/') + QLatin1String(name));
  {
    QFile broken(frames + QStringLiteral("/b.jpg"));
    broken.open(QIODevice::WriteOnly);
    broken.write("not a picture");
  }
  // Neither level of this folder exists yet, so the run has to create both.
  const QString out = root.filePath(QStringLiteral("cikti/iz"));
  TrackLabLines lines;
  // Settings that are not an object apply nothing, and do not stop the run.
  EXPECT_EQ(runTrackLab(frames, glassesKit(root), out, 240, false, QStringLiteral("[1, 2]"), lines.say()), 0);
  ASSERT_EQ(lines.said.size(), 1);
  EXPECT_TRUE(lines.said[0].startsWith(QStringLiteral("kare: 2 · yüz ağı ölçülen: "))) << lines.said[0].toStdString();

  QFile csv(QDir(out).filePath(QStringLiteral("olcum.csv")));
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  // Three pieces are the header and two rows. A line break at the end of the file would add a
  // fourth, empty piece, so the last row must end without one.
  const QStringList rows = QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'));
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0], QStringLiteral("kare,kilitli,yuz_ms,cizim_ms,burun_x,burun_y,el1,el2"));
  // The unreadable second name leaves a gap in the numbers.
  EXPECT_TRUE(rows[1].startsWith(QStringLiteral("1,")));
  EXPECT_TRUE(rows[2].startsWith(QStringLiteral("3,")));
  for (int r = 1; r < 3; ++r) {
    // Whether the face locks is left open, but a row with kilitli 0 must give its face time as
    // exactly 0.00.
    const QStringList f = rows[r].split(QLatin1Char(','));
    ASSERT_EQ(f.size(), 8);
    if (f[1] == QLatin1String("0")) {
      EXPECT_EQ(f[2], QStringLiteral("0.00"));
    }
  }
  EXPECT_TRUE(QFile::exists(QDir(out).filePath(QStringLiteral("0001.jpg"))));
  EXPECT_FALSE(QFile::exists(QDir(out).filePath(QStringLiteral("0002.jpg"))));
  EXPECT_TRUE(QFile::exists(QDir(out).filePath(QStringLiteral("0003.jpg"))));
}

TEST(TrackLab, TheFlagWantsThreeArguments) {
  // Only two values follow the flag, so no run starts and the result is empty instead of an exit
  // status.
  EXPECT_FALSE(trackLab(CommandLine({QStringLiteral("--tracklab"), QStringLiteral("a"), QStringLiteral("b")})));
}

}  // namespace
}  // namespace pellavo
