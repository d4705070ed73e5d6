/*
 * Tests how a background document becomes an item and which findings the reader reports on the
 * way. The fixture lays out a small package in a temporary folder, shader sources in assets/ and
 * documents in backgrounds/, and hands out a resolver that maps an asset name to a file there. A
 * table sends good and broken documents through parse and compares the outcome with the report.
 * Further tests check the values read from one rich document, loading by path with its cache, and
 * the comparison of two frames.
 */
#include "kits/background/KitBackgroundItem.h"
#include "kits/shader/KitShader.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// Reads colors and level but no glyphs, so a document that names this shader needs nothing else to
// pass without a finding.
const char* const kWave =
    "float4 background(float2 size, float2 uv, float time, float4 p, KitBack k) {\n"
    "  return float4(k.base * (0.5 + 0.5 * sin(uv.x * 10.0 + time)) + k.accent * k.level, 1.0);\n}\n";
// Reads a glyph, so a document that names this shader without `glyphs` gets a finding, though an
// item is still produced.
const char* const kGlyphs =
    "float4 background(float2 size, float2 uv, float time, float4 p, KitBack k) {\n"
    "  return float4(GLYPHSOFT(k, 0.0, uv), 0.0, 0.0, 1.0);\n}\n";
// Strand source has three functions where a pixel shader has one: point places a vertex, light
// colors it, and finish combines the light with the glows.
const char* const kMesh =
    "KitPoint point(int v, int i, KitMesh k) { KitPoint q; q.pos = float2(0.0); q.a = float4(1.0); q.b = "
    "float4(0.0); return q; }\n"
    "float4 light(float4 a, float4 b, KitMesh k) { return a * k.level; }\n"
    "float3 finish(float3 light, float3 glow1, float3 glow2, float3 glow3, float2 uv, float2 px, KitMesh k) { "
    "return light + glow1; }\n";

// gtest builds a new fixture object for each test, so the folder and the files written to it are
// not shared between tests. The load cache is not part of the fixture and outlives it.
class KitBackgroundItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so without a device the test stops
    // here instead of at its first shader.
    ASSERT_TRUE(kitShaderDevice()) << "EGL with OpenGL 4.3 core is needed (llvmpipe in CI)";
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath(QStringLiteral("assets"));
    QDir(dir.path()).mkpath(QStringLiteral("backgrounds"));
    write(QStringLiteral("assets/wave.metal"), kWave);
    write(QStringLiteral("assets/glyphs.metal"), kGlyphs);
    write(QStringLiteral("assets/strands.metal"), kMesh);
  }
  void write(const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    // ASSERT needs a function that returns void and leaves only this helper; the calling test goes
    // on after a failed open.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  KitBackgroundItem::Resolver resolver() const {
    // The path is copied into the lambda, so the resolver does not refer back to the fixture.
    const QString root = dir.path();
    return [root](const QString& name) -> std::optional<QString> {
      const QString path = root + QStringLiteral("/assets/") + name;
      // A name without a file gives nullopt, which parse reports for a shader as not being in the
      // draft.
      if (QFile::exists(path)) return path;
      return std::nullopt;
    };
  }
  QTemporaryDir dir;
};

QJsonObject doc(const char* json) { return QJsonDocument::fromJson(json).object(); }

QJsonObject base(QJsonObject extra) {
  QJsonObject o{{"kit", 1}, {"type", "background"}, {"name", "Waves"}};
  // insert replaces a key that is already there, so a "kit" of 2 in extra wins over the 1 set
  // above.
  for (auto it = extra.begin(); it != extra.end(); ++it) o.insert(it.key(), it.value());
  return o;
}

bool hasIssue(const KitReport& report, const QString& path, const QString& message) {
  for (const KitIssue& i : report.issues) {
    // Path and text must both match to the letter; other findings in the report do not matter.
    if (i.path == path && i.message == message) return true;
  }
  return false;
}

QString dump(const KitReport& report) {
  QString out;
  for (const KitIssue& i : report.issues) out += i.path + QStringLiteral(": ") + i.message + QLatin1Char('\n');
  return out;
}

TEST_F(KitBackgroundItemTest, DocumentFindingsAndDefaults) {
  // produced and message are checked separately. A finding can come with an item (an unknown
  // symbol falls back to the default), and an item can be missing without a finding (a `three`
  // document read without a resolver).
  struct Case {
    const char* name;
    QJsonValue document;
    bool withResolver;
    bool produced;
    QString path;
    QString message;  // empty: no issue at all
  };
  const QJsonObject shader{{"asset", "wave.metal"}};
  // Shared by two rows: [3, 8] has one size too few, and [3, 8, 0.5] has a size below 0.6.
  const QString bloomError =
      QStringLiteral("three blur sizes in pixels at 1080p (near, mid, wide), each 0.6…60; like [3, 8, 18]");
  // Rows on either side of a limit belong together: 2000 × 1001 makes 2,002,000 and is refused,
  // while 2000 × 1000 makes exactly 2,000,000 and passes. Positions in a path count from zero, so
  // b.exe after the accepted a.glb is files[1].
  const Case cases[] = {
      {"a list", QJsonArray{1, 2}, true, false, "", "the background must be a JSON object"},
      {"kit 2", base({{"kit", 2}, {"shader", shader}}), true, false, "kit", "this app reads kit version 1"},
      {"kit 1.5", base({{"kit", 1.5}, {"shader", shader}}), true, true, "", ""},
      {"blank name", base({{"name", "   "}, {"shader", shader}}), true, false, "name", "1 to 24 characters"},
      {"no drawing", base({}), true, false, "shader",
       "required: {\"asset\": \"name.metal\"} (or `mesh` for strands drawn in space, or `three` for a three.js scene)"},
      {"glsl name", base({{"shader", QJsonObject{{"asset", "wave.glsl"}}}}), true, false, "shader.asset",
       "a shader name ending in .metal"},
      {"unknown shader", base({{"shader", QJsonObject{{"asset", "other.metal"}}}}), true, false, "shader.asset",
       "\"other.metal\" is not in the draft; add it with add_shader first"},
      {"no resolver", base({{"shader", shader}}), false, false, "shader.asset",
       "pass draft_id so the shader can be read"},
      {"five numbers", base({{"shader", QJsonObject{{"asset", "wave.metal"}, {"p", QJsonArray{1, 2, 3, 4, 5}}}}}), true,
       false, "shader.p", "at most four numbers"},
      {"shader and mesh",
       base({{"shader", QJsonObject{{"asset", "nope.metal"}}},
             {"mesh", QJsonObject{{"asset", "strands.metal"}, {"vertices", 4}, {"instances", 10}}}}),
       true, false, "mesh",
       "give either `shader` (a color for every pixel) or `mesh` (strands drawn in space), not both"},
      {"three next to a shader", base({{"shader", shader}, {"three", QJsonObject{{"asset", "scene.js"}}}}), true, false,
       "three", "give one of `shader`, `mesh` or `three`"},
      {"too many strips",
       base({{"mesh", QJsonObject{{"asset", "strands.metal"}, {"vertices", 2000}, {"instances", 1001}}}}), true, false,
       "mesh.instances", "vertices × instances is 2002000; at most 2,000,000"},
      {"strips at the limit",
       base({{"mesh", QJsonObject{{"asset", "strands.metal"}, {"vertices", 2000}, {"instances", 1000}}}}), true, true,
       "", ""},
      {"two bloom sizes",
       base({{"mesh", QJsonObject{{"asset", "strands.metal"}, {"vertices", 4}, {"instances", 1}, {"bloom", QJsonArray{3, 8}}}}}),
       true, false, "mesh.bloom", bloomError},
      {"bloom too small",
       base({{"mesh",
              QJsonObject{{"asset", "strands.metal"}, {"vertices", 4}, {"instances", 1}, {"bloom", QJsonArray{3, 8, 0.5}}}}}),
       true, false, "mesh.bloom", bloomError},
      {"blank glyphs", base({{"shader", shader}, {"glyphs", QJsonObject{{"chars", "   "}}}}), true, false,
       "glyphs.chars", "1 to 256 characters (spaces are skipped)"},
      {"glyph shader without glyphs", base({{"shader", QJsonObject{{"asset", "glyphs.metal"}}}}), true, true, "glyphs",
       "the shader reads GLYPH(k, i, q) but the document has no `glyphs`: add {\"chars\": \"…\"}"},
      {"bad image name", base({{"shader", shader}, {"images", QJsonArray{"../x.png"}}}), true, false, "images[0]",
       "the name of an image in the package's assets, like \"stars.png\""},
      {"missing image", base({{"shader", shader}, {"images", QJsonArray{"stars.png"}}}), true, false, "images[0]",
       "\"stars.png\" is not in this draft's assets. Add it with add_asset first."},
      {"unknown symbol", base({{"shader", shader}, {"symbol", "no.such.symbol"}}), true, true, "symbol",
       "\"no.such.symbol\" is not a symbol this app knows; \"sparkles.rectangle.stack\" is used instead"},
      {"three without a resolver", base({{"three", QJsonObject{{"asset", "scene.js"}}}}), false, false, "", ""},
      {"three files", base({{"three", QJsonObject{{"asset", "scene.js"}}}, {"files", QJsonArray{"a.glb", "b.exe"}}}),
       false, false, "files[1]",
       "a file name in assets/ (bin, glb, gltf, hdr, heic, jpeg, jpg, json, mtl, obj, otf, png, ttf, webp)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row needs its own report, or findings left by an earlier row would satisfy or spoil the
    // checks of a later one.
    auto report = std::make_shared<KitReport>();
    // nullptr stands for having no resolver, so parse has no way to turn an asset name into a
    // file.
    const auto item =
        KitBackgroundItem::parse(c.document, QStringLiteral("kit:test"), c.withResolver ? resolver() : nullptr, report);
    EXPECT_EQ(item.has_value(), c.produced) << dump(*report).toStdString();
    if (c.message.isEmpty()) {
      // Stricter than looking for one finding: a new warning that fires on a good document shows
      // up here.
      EXPECT_TRUE(report->issues.empty()) << dump(*report).toStdString();
    } else {
      EXPECT_TRUE(hasIssue(*report, c.path, c.message)) << dump(*report).toStdString();
    }
  }
}

TEST_F(KitBackgroundItemTest, ValuesReadIntoTheItem) {
  auto report = std::make_shared<KitReport>();
  const auto item = KitBackgroundItem::parse(
      doc(R"({"kit": 1, "type": "background", "name": "  Waves ", "tint": "#102030CC",
              "shader": {"asset": "wave.metal", "p": [1, 2]},
              "colors": {"palettes": [{"name": "Sea", "base": "#000000", "accent": "#00FFFF"},
                                      {"name": "Sea", "base": "#111111", "accent": "#FFFFFF"},
                                      {"name": " ", "base": "#111111", "accent": "#FFFFFF"}]},
              "glyphs": {"chars": "a b", "rows": 20}, "speed": 2})"),
      QStringLiteral("kit:w"), resolver(), report);
  ASSERT_TRUE(item) << dump(*report).toStdString();
  EXPECT_EQ(item->title, QStringLiteral("Waves"));
  // The document gives neither note nor symbol: the note takes the trimmed title and the symbol
  // its default.
  EXPECT_EQ(item->note, QStringLiteral("Waves"));
  EXPECT_EQ(item->symbol, QStringLiteral("sparkles.rectangle.stack"));
  // The last byte of #102030CC is the alpha, which the tint drops.
  EXPECT_EQ(item->tint, 0x102030u);
  // Only two of the four numbers are given; the others are zero.
  EXPECT_EQ(item->p, (std::array<float, 4>{1, 2, 0, 0}));
  // One of three palettes is left: the second repeats the name Sea and the third has only a space
  // for a name.
  ASSERT_EQ(item->palettes.size(), 1u);
  EXPECT_EQ(item->palettes[0].accent.g, 1.0);
  ASSERT_TRUE(item->glyphs);
  // Each character is a glyph of its own, and the space between them is skipped.
  EXPECT_EQ(item->glyphs->chars, (QStringList{"a", "b"}));
  EXPECT_EQ(item->glyphs->rows, 20);
  EXPECT_EQ(item->glyphs->aspect, 0.66);
  EXPECT_EQ(item->speed, 2);
  EXPECT_TRUE(item->assets.contains(QStringLiteral("wave.metal")));
  EXPECT_EQ(item->tags(), (QSet<QString>{"background", "shader", "sound", "glyphs"}));
}

TEST_F(KitBackgroundItemTest, LoadPathReadsThePackageOnceAndCachesMisses) {
  // The cache is shared by the whole test program; without this, paths loaded by other tests would
  // add to the count at the end.
  KitBackgroundItem::clearLoadCache();
  write(QStringLiteral("backgrounds/waves.json"),
        R"({"kit": 1, "type": "background", "name": "Waves", "shader": {"asset": "wave.metal"}})");
  const QString path = dir.filePath(QStringLiteral("backgrounds/waves.json"));
  // No resolver is passed: wave.metal is found in the assets folder next to backgrounds.
  const auto item = KitBackgroundItem::loadPath(path);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->id, QStringLiteral("path:") + path);
  EXPECT_TRUE(item->shader);
  const QString missing = dir.filePath(QStringLiteral("backgrounds/none.json"));
  EXPECT_FALSE(KitBackgroundItem::loadPath(missing));
  // The file now exists and holds a valid document, so the second empty result can only come from
  // the remembered miss.
  write(QStringLiteral("backgrounds/none.json"),
        R"({"kit": 1, "type": "background", "name": "Late", "shader": {"asset": "wave.metal"}})");
  EXPECT_FALSE(KitBackgroundItem::loadPath(missing)) << "a miss stays cached for the path";
  // One entry for waves.json and one for the miss on none.json; asking for the same path again
  // adds none.
  EXPECT_EQ(KitBackgroundItem::loadCacheSize(), 2);
}

TEST(KitBackgroundReaders, FrameDifference) {
  // 16 bytes give 12 samples, three out of each four. The difference runs from 0 for equal frames
  // to 1 for black against white.
  const QByteArray black(16, '\0');
  QByteArray white(16, '\xff');
  EXPECT_EQ(frameDifference(black, black).difference, 0);
  EXPECT_EQ(frameDifference(black, white).difference, 1);
  EXPECT_EQ(frameDifference(black, white).samples, 12);
}

}  // namespace
}  // namespace pellavo
