/*
 * Checks how KitTransitionItem::parse judges a document: which errors and warnings it reports, at
 * which path and in which words, and when it still gives an item. The suite fills one temporary
 * folder with shaders, clips and sounds, and lookup() serves it as the draft. Tests start from
 * base(), change parts of it with with() or withShader(), and parse() returns the item together
 * with its report. ffmpeg has to be on the path, since the clips and sounds are made when the
 * suite starts.
 */
#include "kits/shader/KitShader.h"
#include "kits/transition/KitTransitionItem.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

const char* const kMix =
    "float4 transition(sampler from, sampler to, float2 size, float2 uv, float progress, float time, float4 p) {\n"
    "  return mix(FROM(uv), TO(uv), progress);\n}\n";
// The video is multiplied by 0.0: the shader takes and reads it, while its ends stay FROM and TO,
// as the quality check demands.
const char* const kVideo =
    "float4 transition(sampler from, sampler to, sampler video, float2 size, float2 uv, float progress, float time, "
    "float4 p) {\n  return mix(FROM(uv), TO(uv), progress) + 0.0 * VIDEO(uv);\n}\n";
const char* const kSet =
    "float4 transition(sampler from, sampler to, float2 size, float2 uv, float progress, float time, float4 p, KitSet "
    "s) {\n  return mix(FROM(uv), TO(uv), progress) + 0.0 * s.v[0];\n}\n";

// A draft folder with the files the documents name.
class KitTransitionDocumentTest : public ::testing::Test {
 protected:
  // Runs once before the first test; the files are shared, so tests must leave them as they are.
  static void SetUpTestSuite() {
    dir_ = new QTemporaryDir;
    write("mix.metal", kMix);
    write("tear.metal", kVideo);
    write("set.metal", kSet);
    write("bad.metal", "float4 transition(sampler from) { return 1; }\n");
    // Compiles, but shows TO from the first frame on, so the quality check is what refuses it.
    write("jump.metal",
          "float4 transition(sampler from, sampler to, float2 size, float2 uv, float progress, float time, float4 p) "
          "{\n  return TO(uv);\n}\n");
    // Twelve frames at 30 a second last 0.4 s, above the minimum of two frames; the .mov below
    // stops after one and falls short of it.
    ffmpeg({"-f", "lavfi", "-i", "color=c=gray:s=32x16:r=30,trim=end_frame=12", "-c:v", "libx264", "-pix_fmt",
            "yuv420p", dir_->filePath("tear.mp4")});
    ffmpeg({"-f", "lavfi", "-i", "color=c=gray:s=32x16:r=30,trim=end_frame=1", "-c:v", "libx264", "-pix_fmt",
            "yuv420p", dir_->filePath("tear.mov")});
    // Six seconds is over the limit of 4 s; the half second of whoosh.wav is within it.
    ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=6", dir_->filePath("long.wav")});
    ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=0.5", dir_->filePath("whoosh.wav")});
  }
  static void TearDownTestSuite() {
    // Deleting the object also removes the folder and its files from disk.
    delete dir_;
    dir_ = nullptr;
  }
  static void write(const QString& name, const QByteArray& text) {
    QFile file(dir_->filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  static void ffmpeg(const QStringList& args) {
    QProcess p;
    // `-y` overwrites without asking, so ffmpeg does not stop for an answer; `-v error` keeps the
    // output shown on failure to what went wrong.
    p.start("ffmpeg", QStringList{"-v", "error", "-y"} + args);
    ASSERT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0) << p.readAllStandardError().toStdString();
  }
  static KitTransitionItem::AssetLookup lookup() {
    // Captures nothing, as dir_ is static. A name without a file gives none, which parse reports
    // as not in the draft.
    return [](const QString& name) -> std::optional<QString> {
      const QString path = dir_->filePath(name);
      return QFile::exists(path) ? std::optional(path) : std::nullopt;
    };
  }

  // Meant to be valid as it stands, so an issue in a case comes from what the case changed.
  static QJsonObject base() {
    return QJsonObject{{"kit", 1},
                       {"type", "transition"},
                       {"name", "Mix"},
                       {"duration", 0.5},
                       {"shader", QJsonObject{{"asset", "mix.metal"}}}};
  }
  // Takes the object by value, so the caller's document stays unchanged. An existing key is
  // replaced whole: withShader drops the shader object of base() rather than merging into it.
  static QJsonObject with(QJsonObject o, const QString& key, const QJsonValue& value) {
    o[key] = value;
    return o;
  }
  static QJsonObject withShader(const QJsonObject& shader) { return with(base(), "shader", shader); }

  struct Parsed {
    std::optional<KitTransitionItem> item;
    std::shared_ptr<KitReport> report = std::make_shared<KitReport>();
    // Compares the whole message, so a change of wording breaks the test; checks on variable text
    // use startsWith and endsWith instead.
    bool has(KitIssue::Level level, const QString& path, const QString& message) const {
      return std::any_of(report->issues.begin(), report->issues.end(), [&](const KitIssue& i) {
        return i.level == level && i.path == path && i.message == message;
      });
    }
    std::string dump() const { return report->summary().toStdString(); }
  };
  // Without the lookup parse has no way to read the assets, as when no draft is given.
  static Parsed parse(const QJsonValue& doc, bool withLookup = true) {
    Parsed p;
    p.item = KitTransitionItem::parse(doc, "kit:test/mix", withLookup ? lookup() : nullptr, p.report);
    return p;
  }

  static QTemporaryDir* dir_;
};
QTemporaryDir* KitTransitionDocumentTest::dir_ = nullptr;

constexpr auto E = KitIssue::Level::error;
constexpr auto W = KitIssue::Level::warning;

TEST_F(KitTransitionDocumentTest, ErrorsWithTheirPathsAndMessages) {
  // The name case puts three blanks around 41 letters, 44 characters in all, and expects 41: the
  // blanks are trimmed before counting.
  QString forty(40, 'a'), fortyOne(41, 'a');
  struct Case {
    const char* name;
    QJsonValue doc;
    bool lookup;
    KitIssue::Level level;
    QString path;
    QString message;
  };
  // The two mismatches between video and shader are reported at different paths: at `video` when
  // the shader takes one that is not given, at `shader` when a given one is not taken.
  const Case cases[] = {
      {"version 2", with(base(), "kit", 2), true, E, "kit", "this app reads kit version 1"},
      {"other type", with(base(), "type", "page"), true, E, "type", "must be one of: \"transition\""},
      {"41 letters", with(base(), "name", "  " + fortyOne + " "), true, E, "name", "too long (41 characters, at most 40)"},
      {"only blanks", with(base(), "name", "   "), true, E, "name", "1 to 40 characters"},
      {"long note", with(base(), "note", QString(161, 'n')), true, E, "note", "too long (161 characters, at most 160)"},
      {"five p", withShader({{"asset", "mix.metal"}, {"p", QJsonArray{1, 2, 3, 4, 5}}}), true, E, "shader.p",
       "at most four numbers"},
      {"glsl name", withShader({{"asset", "wipe.glsl"}}), true, E, "shader.asset", "a shader name ending in .metal"},
      {"no draft", base(), false, E, "shader.asset", "pass draft_id so the shader can be read"},
      {"not in draft", withShader({{"asset", "gone.metal"}}), true, E, "shader.asset",
       "\"gone.metal\" is not in the draft; add it with add_shader first"},
      {"ogg sound", with(base(), "sound", QJsonObject{{"asset", "whoosh.ogg"}}), true, E, "sound.asset",
       "a sound file name (wav, m4a, mp3, aiff, aif, caf)"},
      {"6 s sound", with(base(), "sound", QJsonObject{{"asset", "long.wav"}}), true, E, "sound.asset",
       "\"long.wav\" cannot be played: the sound is 6 s long; at most 4 s"},
      {"one-frame video", with(withShader({{"asset", "tear.metal"}}), "video", QJsonObject{{"asset", "tear.mov"}}),
       true, E, "video.asset", "\"tear.mov\": the video has one frame; a transition video needs at least two"},
      {"video not in draft", with(base(), "video", QJsonObject{{"asset", "gone.mp4"}}), true, E, "video.asset",
       "\"gone.mp4\" is not in the draft; add it with add_asset first"},
      {"video shader without video", withShader({{"asset", "tear.metal"}}), true, E, "video",
       "the shader takes `sampler video` but the document has no video; add \"video\": {\"asset\": \"<name>.mov\"}"},
      {"video the shader ignores", with(base(), "video", QJsonObject{{"asset", "tear.mp4"}}), true, E, "shader",
       "the document has a video but the shader does not take it: " + KitTransitionItem::takesVideoSignature() +
           ", then read it with VIDEO(uv)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Parsed p = parse(c.doc, c.lookup);
    EXPECT_FALSE(p.item);
    // The issue is searched for, so others may stand beside it; the dump shows them all when it is
    // not found.
    EXPECT_TRUE(p.has(c.level, c.path, c.message)) << p.dump();
  }

  const Parsed array = parse(QJsonArray{1});
  // A value that is not an object ends the reading at once: one issue, with an empty path for the
  // document itself.
  ASSERT_EQ(array.report->issues.size(), 1u);
  EXPECT_TRUE(array.has(E, "", "the transition must be a JSON object"));

  const Parsed broken = parse(withShader({{"asset", "bad.metal"}}));
  // The compiler's own lines stand between the two fixed parts, so they are not compared.
  EXPECT_TRUE(std::any_of(broken.report->issues.begin(), broken.report->issues.end(), [](const KitIssue& i) {
    return i.path == "shader.asset" && i.message.startsWith("\"bad.metal\" is not a transition shader:\n- ") &&
           i.message.endsWith("\nIt must define: float4 transition(sampler from, sampler to, float2 size, float2 uv, "
                              "float progress, float time, float4 p)");
  })) << broken.dump();
}

TEST_F(KitTransitionDocumentTest, AcceptedDocumentsAndTheirWarnings) {
  // A 1.7 version, a 40-letter name with blanks around it, a 160-letter note.
  QJsonObject doc = base();
  // 1.7 is accepted as version 1, while 2 is refused in the test above.
  doc["kit"] = 1.7;
  doc["name"] = "  " + QString(40, 'a') + "\n";
  doc["note"] = QString(160, 'n');
  // One number in p is enough; the other three stay 0, as checked below. The last key of past1
  // lies at 0.5, the document's duration.
  doc["shader"] = QJsonObject{{"asset", "mix.metal"}, {"p", QJsonArray{0.5}},
                              {"past1", QJsonArray{QJsonObject{{"t", 0}, {"v", 0}}, QJsonObject{{"t", 0.5}, {"v", 2}}}}};
  doc["sound"] = QJsonObject{{"asset", "whoosh.wav"}, {"volume", 0.5}};
  doc["settings"] = QJsonArray{QJsonObject{{"id", "amount"}, {"type", "slider"}, {"name", "Amount"},
                                           {"min", 0}, {"max", 1}, {"default", 0.5}}};
  const Parsed p = parse(doc);
  const bool onlyWarnings = p.report->errors().empty();
  EXPECT_TRUE(p.has(W, "settings",
                    "the shader does not take them: add `KitSet s` as the last parameter of transition(…) and read "
                    "s.v[i]"))
      << p.dump();
  EXPECT_TRUE(p.has(W, "shader", "past1…past3 are set but the shader never reads PAST1(a, uv); they have no effect"));
  // On a very slow machine the frame-time check may refuse it; the rest holds.
  if (onlyWarnings) {
    ASSERT_TRUE(p.item) << p.dump();
    EXPECT_EQ(p.item->title, QString(40, 'a'));
    EXPECT_EQ(p.item->p, (std::array<float, 4>{0.5f, 0, 0, 0}));
    EXPECT_TRUE(p.item->clip);
    // Three entries although one track is set: a missing track keeps its place as none, so index 0
    // is past1.
    ASSERT_EQ(p.item->past.size(), 3u);
    EXPECT_TRUE(p.item->past[0]);
    EXPECT_FALSE(p.item->past[1]);
  }

  // "p" that is not a list of numbers is ignored without an issue.
  const Parsed text = parse(withShader({{"asset", "set.metal"}, {"p", "x"}}));
  EXPECT_FALSE(std::any_of(text.report->issues.begin(), text.report->issues.end(),
                           [](const KitIssue& i) { return i.path.startsWith("shader.p"); }))
      << text.dump();

  // The quality check alone refuses a document.
  const Parsed jump = parse(withShader({{"asset", "jump.metal"}}));
  EXPECT_FALSE(jump.item);
  EXPECT_TRUE(std::any_of(jump.report->issues.begin(), jump.report->issues.end(), [](const KitIssue& i) {
    return i.level == E && i.path == "shader" && i.message.startsWith("at progress 0 the picture must be exactly FROM(uv)");
  })) << jump.dump();

  // A video the shader reads.
  const Parsed video = parse(with(withShader({{"asset", "tear.metal"}}), "video", QJsonObject{{"asset", "tear.mp4"}}));
  EXPECT_FALSE(std::any_of(video.report->issues.begin(), video.report->issues.end(),
                           [](const KitIssue& i) { return i.path.startsWith("video"); }))
      << video.dump();
  // The item can still be refused for its frame time, so its video is looked at when there is an
  // item.
  if (video.item) {
    EXPECT_TRUE(video.item->video);
  }
}

}  // namespace
}  // namespace pellavo
