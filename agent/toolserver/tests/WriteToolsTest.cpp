// The tools that write into drafts, driven through request lines as an agent
// sends them, over a kit root of their own.

#include "agent/core/AgentSetup.h"
#include "agent/toolserver/AssetTools.h"
#include "agent/toolserver/Server.h"
#include "kits/library/KitLibrary.h"
#include "kits/library/KitManifest.h"
#include "support/Defaults.h"
#include "support/HexDigest.h"
#include "support/SettingsKeys.h"
#include "agent/toolserver/tests/EveryKindTools.h"
#include "kits/testing/KitKindsForTests.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace pellavo;

namespace {

struct Answer {
  QString text;
  bool isError = true;
};

class WriteToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    qputenv("PELLAVO_KIT_ROOT", (root_.path() + "/Packages").toLocal8Bit());
    // The files these tests add lie in a folder the user shared with the assistant.
    ASSERT_TRUE(Defaults::shared().set(keys::aiAssetFolders.key(), QJsonArray{root_.path()}).ok());
  }
  void TearDown() override {
    qunsetenv("PELLAVO_KIT_ROOT");
    Defaults::shared().remove(keys::aiAssetFolders.key());
  }

  // One tools/call line through the server; the reply's one text item.
  Answer call(const char* name, const QJsonObject& arguments) {
    lines_.clear();
    const QJsonObject request{{"jsonrpc", "2.0"},
                              {"id", 1},
                              {"method", "tools/call"},
                              {"params", QJsonObject{{"name", name}, {"arguments", arguments}}}};
    server_.handle(QJsonDocument(request).toJson(QJsonDocument::Compact));
    EXPECT_EQ(lines_.size(), 1u) << name;
    if (lines_.size() != 1) return {};
    const QJsonObject result = QJsonDocument::fromJson(lines_.front())["result"].toObject();
    EXPECT_EQ(result["content"].toArray().size(), 1) << name;
    EXPECT_TRUE(result["isError"].isBool()) << name;
    return {result["content"][0]["text"].toString(), result["isError"].toBool(true)};
  }

  QString makeDraft(const QString& title = "Kış Paketi") {
    const Answer made = call("create_draft", QJsonObject{{"title", QJsonObject{{"tr", title}, {"en", "Winter Pack"}}},
                                                         {"summary", QJsonObject{{"tr", "Özet."}, {"en", "Summary."}}},
                                                         {"tags", QJsonObject{{"tr", QJsonArray{"kış"}},
                                                                              {"en", QJsonArray{"winter"}}}}});
    EXPECT_FALSE(made.isError) << made.text.toStdString();
    const QString id = made.text.section('\n', 1, 1).mid(QString("draft_id: ").size());
    return id;
  }

  QString draftFolder(const QString& id) const { return root_.path() + "/Packages/drafts/" + id; }

  QString writeFile(const QString& name, const QByteArray& bytes) const {
    const QString path = root_.path() + "/" + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  // A file of that many bytes that takes no room on disk.
  QString sparseFile(const QString& name, qint64 size) const {
    const QString path = writeFile(name, {});
    EXPECT_TRUE(QFile::resize(path, size));
    return path;
  }

  static QByteArray png(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
  }

  QTemporaryDir root_;
  std::vector<QByteArray> lines_;
  KitPreviews previews_;
  const KitLibraryServices checks_ = test::kitServicesOfAllKinds();
  Server server_{[this](const QByteArray& bytes) { lines_.push_back(bytes); }, previews_, checks_, Defaults::shared(),
                 test::everyKindTools()};
};

QJsonObject pair(const QString& tr, const QString& en) { return QJsonObject{{"tr", tr}, {"en", en}}; }

}  // namespace

TEST_F(WriteToolsTest, CreateDraftChecksTitleSummaryAndTagsInThatOrder) {
  const QString title = "`title` is required in both languages, at most 60 characters each: {\"tr\": \"Kış Paketi\", "
                        "\"en\": \"Winter Pack\"}.";
  const QString summary = "`summary` is required in both languages, at most 300 characters each: {\"tr\": \"…\", "
                          "\"en\": \"…\"}. It is the description people read in the store.";
  const QString tags = "`tags` is required in both languages, the same number of words in each: {\"tr\": [\"kış\", "
                       "\"kar\"], \"en\": [\"winter\", \"snow\"]}. They are what people type to find the package.";
  const QJsonObject goodTags{{"tr", QJsonArray{"kış"}}, {"en", QJsonArray{"winter"}}};
  const QJsonObject goodSummary = pair("Özet.", "Summary.");
  // "é" written as e and a combining accent is one character of two code units.
  const QString sixty = QString(59, 'a') + QString::fromUtf8("e\u0301");
  struct Case {
    const char* what;
    QJsonValue title, summary, tags;
    std::optional<QString> refusal;  // none: accepted
  };
  const std::vector<Case> cases = {
      {"60 characters", pair(sixty, "Pack"), goodSummary, goodTags, std::nullopt},
      {"61 characters", pair(sixty + "b", "Pack"), goodSummary, goodTags, title},
      {"English 61", pair("Paket", QString(61, 'b')), goodSummary, goodTags, title},
      {"white space only", pair("  \n ", "Pack"), goodSummary, goodTags, title},
      {"plain text", "Kış Paketi", goodSummary, goodTags, title},
      {"all three wrong", QJsonValue(), QJsonValue(), QJsonValue(), title},
      {"summary 301", pair("Paket", "Pack"), pair(QString(301, 's'), "Summary."), goodTags, summary},
      {"summary missing en", pair("Paket", "Pack"), QJsonObject{{"tr", "Özet"}}, QJsonValue(), summary},
      {"tags differ", pair("Paket", "Pack"), goodSummary,
       QJsonObject{{"tr", QJsonArray{"a", "b"}}, {"en", QJsonArray{"a"}}}, tags},
      {"tags empty", pair("Paket", "Pack"), goodSummary, QJsonObject{{"tr", QJsonArray{}}, {"en", QJsonArray{}}}, tags},
      {"tags not texts", pair("Paket", "Pack"), goodSummary,
       QJsonObject{{"tr", QJsonArray{"a", 3}}, {"en", QJsonArray{"a", "b"}}}, tags},
      {"tags a list", pair("Paket", "Pack"), goodSummary, QJsonArray{"a"}, tags},
  };
  for (const Case& c : cases) {
    QJsonObject arguments{{"title", c.title}, {"summary", c.summary}, {"tags", c.tags}};
    for (const char* key : {"title", "summary", "tags"})
      if (arguments[key].isUndefined() || arguments[key].isNull()) arguments.remove(key);
    const Answer answer = call("create_draft", arguments);
    EXPECT_EQ(answer.isError, c.refusal.has_value()) << c.what << ": " << answer.text.toStdString();
    if (c.refusal) {
      EXPECT_EQ(answer.text, *c.refusal) << c.what;
    }
  }
}

TEST_F(WriteToolsTest, CreateDraftStoresBothLanguagesCutTagsAndTheClient) {
  server_.handle(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"clientInfo":{"name":"coder","version":"2"}}})");
  QJsonArray tr, en;
  for (int i = 0; i < 10; ++i) tr << QString("Kelime%1").arg(i);
  for (int i = 0; i < 9; ++i) en << QString("Word%1").arg(i);
  tr[1] = QString(30, 'X');
  tr[2] = "";
  const Answer made = call("create_draft", QJsonObject{{"title", pair("  Kış Paketi\n", "Winter Pack")},
                                                       {"summary", pair("Özet.", "Summary.")},
                                                       {"author", QString(81, 'y')},
                                                       {"tags", QJsonObject{{"tr", tr}, {"en", en}}}});
  ASSERT_FALSE(made.isError) << made.text.toStdString();
  const QString folder = draftFolder("local.kis-paketi");
  EXPECT_EQ(made.text, "Draft created.\ndraft_id: local.kis-paketi\nfolder: " + folder +
                           "\nNext: preview_scene until the picture is right, then save_scene with this draft_id.");
  const auto manifest = KitManifest::read(folder);
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->title, QString::fromUtf8("Kış Paketi"));
  EXPECT_EQ(manifest->author.name, QString(80, 'y'));
  ASSERT_EQ(manifest->tags.size(), 8);
  EXPECT_EQ(manifest->tags[0], "kelime0");
  EXPECT_EQ(manifest->tags[1], QString(24, 'x'));
  EXPECT_EQ(manifest->tags[2], "");
  EXPECT_EQ(manifest->provenance.client, std::optional<QString>("coder 2"));
  ASSERT_TRUE(manifest->locales);
  EXPECT_EQ(manifest->locales->at("en").title, std::optional<QString>("Winter Pack"));
  EXPECT_EQ(manifest->locales->at("en").tags->size(), 8);
  EXPECT_EQ(manifest->locales->at("en").tags->last(), "word7");

  // The same Turkish title again.
  EXPECT_EQ(makeDraft(), "local.kis-paketi-2");
  // The draft is listed as the agent sees it.
  EXPECT_TRUE(call("list_drafts", {}).text.contains("- local.kis-paketi-2: \"Kış Paketi\" (empty)"));
}

// A path is taken only from the draft, the chat's attachments and the shared
// folders, by the file it really is; and what is stored is what its name says.
TEST_F(WriteToolsTest, AddAssetTakesFilesOnlyFromWhereTheUserPutThemAndByContent) {
  const QString id = makeDraft();
  QTemporaryDir elsewhere;
  const QString outside = elsewhere.filePath("secret.png");
  {
    QFile f(outside);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(png(4, 4));
  }
  const QString attachments = agentChatFolder() + "/attachments";
  QDir().mkpath(attachments);
  QFile::copy(outside, attachments + "/ref.png");
  const QString link = root_.path() + "/link.png";
  ASSERT_TRUE(QFile::link(outside, link));
  QByteArray floats(64, '\0');
  floats[3] = char(0x3f);
  struct Case {
    const char* what;
    QString path;
    QString name;
    QString starts;
    bool isError;
  };
  const QString notShared = " is not in the draft, among the files attached in the chat or in a folder the user shared";
  const std::vector<Case> cases = {
      {"a file nobody shared", outside, {}, outside + notShared, true},
      {"a link in a shared folder to one outside", link, {}, link + notShared, true},
      {"a file attached in the chat", attachments + "/ref.png", {}, QString::fromUtf8("Added asset \"ref.png\" (4×4 px)"),
       false},
      {"a key named as an OBJ", writeFile("id_key", "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaA==\n"), "key.obj",
       "Could not add the 3D file: key.obj is not an OBJ or MTL file", true},
      {"an OBJ", writeFile("tri.obj", "# one triangle\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n"), {},
       "Added 3D file \"tri.obj\"", false},
      {"a text named as a glTF buffer", writeFile("notes.txt", "token=abc123\n"), "notes.bin",
       "Could not add the 3D file: notes.bin reads as text", true},
      {"a glTF buffer", writeFile("mesh.bin", floats), {}, "Added 3D file \"mesh.bin\"", false},
  };
  for (const Case& c : cases) {
    QJsonObject arguments{{"draft_id", id}, {"file_path", c.path}};
    if (!c.name.isEmpty()) arguments.insert("name", c.name);
    const Answer answer = call("add_asset", arguments);
    EXPECT_EQ(answer.isError, c.isError) << c.what << ": " << answer.text.toStdString();
    EXPECT_TRUE(answer.text.startsWith(c.starts)) << c.what << ": " << answer.text.toStdString();
  }
  QStringList stored = QDir(draftFolder(id) + "/assets").entryList(QDir::Files);
  stored.sort();
  EXPECT_EQ(stored, (QStringList{"mesh.bin", "ref.png", "tri.obj"}));
  QDir(attachments).removeRecursively();
}

TEST_F(WriteToolsTest, AddAssetRoutesByNameAndHoldsTheLimits) {
  const QString id = makeDraft();
  const QString assets = draftFolder(id) + "/assets";
  const QString logo = writeFile("my logo.png", png(40, 30));
  const QString home = root_.path() + "/home";
  QDir().mkpath(home);
  QFile::copy(logo, home + "/from-home.png");
  const QByteArray oldHome = qgetenv("HOME");
  qputenv("HOME", home.toLocal8Bit());
  // A system font, copied into the shared folder: /usr/share is not shared with the assistant.
  const QString font = root_.path() + "/DejaVuSans.ttf";
  const bool haveFont = QFile::copy("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", font);

  struct Case {
    const char* what;
    QJsonObject arguments;
    QString starts;  // the beginning of the answer
    bool isError;
  };
  const QString give = "Give file_path, or data_base64 together with name.";
  const QByteArray base64 = png(8, 8).toBase64();
  const std::vector<Case> cases = {
      {"a path with spaces", {{"file_path", logo}},
       QString::fromUtf8("Added asset \"my-logo.png\" (40×30 px). Use it as {\"type\": \"image\", \"asset\": "
                         "\"my-logo.png\"}; pass this draft_id to preview_scene so the image is drawn."),
       false},
      {"from the home folder", {{"file_path", "~/from-home.png"}}, "Added asset \"from-home.png\"", false},
      {"missing under home", {{"file_path", "~/gone.png"}}, "No file at " + home + "/gone.png.", true},
      {"a folder", {{"file_path", root_.path()}}, "No file at " + root_.path() + ".", true},
      {"13 MB PNG", {{"file_path", sparseFile("big.png", 13 * 1024 * 1024)}}, "The file is larger than 12 MB.", true},
      {"30 MB MOV passes the size", {{"file_path", sparseFile("big.mov", 30 * 1024 * 1024)}},
       "Could not add the video: ", true},
      {"45 MB MP4", {{"file_path", sparseFile("huge.mp4", 45 * 1024 * 1024)}}, "The file is larger than 40 MB.", true},
      {"the path's extension sets the limit", {{"file_path", sparseFile("big2.png", 13 * 1024 * 1024)}, {"name", "a.mp4"}},
       "The file is larger than 12 MB.", true},
      {"base64 with a name and line breaks",
       {{"data_base64", QString::fromLatin1(base64.left(10) + "\n \n" + base64.mid(10))}, {"name", "dot.png"}},
       QString::fromUtf8("Added asset \"dot.png\" (8×8 px)"), false},
      {"base64 without a name", {{"data_base64", QString::fromLatin1(base64)}}, give, true},
      {"base64 that does not decode", {{"data_base64", "ab=cd"}, {"name", "x.png"}}, give, true},
      {"neither source", {}, give, true},
      {"an empty path", {{"file_path", ""}}, give, true},
      {"a .cube name", {{"file_path", logo}, {"name", "grade.cube"}}, "Could not add the LUT: ", true},
      {"a .glb name", {{"file_path", logo}, {"name", "model.glb"}}, "Could not add the 3D file: ", true},
      {"a .ttf name", {{"file_path", haveFont ? font : logo}, {"name", "face.ttf"}},
       haveFont ? QString::fromUtf8("Added asset \"face.ttf\" (0×0 px)") : QString("Could not add the image: "),
       !haveFont},
      {"an unknown extension", {{"file_path", logo}, {"name", "notes.txt"}}, "Could not add the image: asset name must",
       true},
      {"a name leading out", {{"file_path", logo}, {"name", "../x.png"}}, "Could not add the image: asset name must",
       true},
      {"an absolute name", {{"file_path", logo}, {"name", root_.path() + "/abs.png"}},
       "Could not add the image: asset name must", true},
      {"a hidden name", {{"file_path", logo}, {"name", ".hidden.png"}}, "Could not add the image: asset name must",
       true},
  };
  for (const Case& c : cases) {
    QJsonObject arguments = c.arguments;
    arguments.insert("draft_id", id);
    const Answer answer = call("add_asset", arguments);
    EXPECT_EQ(answer.isError, c.isError) << c.what << ": " << answer.text.toStdString();
    EXPECT_TRUE(answer.text.startsWith(c.starts)) << c.what << ": " << answer.text.toStdString();
  }
  qputenv("HOME", oldHome);

  // Nothing was written outside assets/, and no refused name reached it.
  EXPECT_FALSE(QFileInfo::exists(draftFolder(id) + "/x.png"));
  EXPECT_FALSE(QFileInfo::exists(root_.path() + "/abs.png"));
  QStringList stored = QDir(assets).entryList(QDir::Files | QDir::Hidden);
  stored.sort();
  QStringList expected{"dot.png", "from-home.png", "my-logo.png"};
  if (haveFont) expected.insert(1, "face.ttf");
  EXPECT_EQ(stored, expected);

  // Each store refreshed the integrity record.
  const auto manifest = KitManifest::read(draftFolder(id));
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->integrity.files.count("assets/my-logo.png"), 1u);
  EXPECT_TRUE(KitManifest::isIntact(*manifest, draftFolder(id), test::allKitKinds()));

  // Refusals of the draft come first.
  EXPECT_EQ(call("add_asset", QJsonObject{{"file_path", logo}}).text,
            "draft_id is required. Create one with create_draft, or find it with list_drafts.");
  EXPECT_TRUE(call("add_asset", QJsonObject{{"draft_id", "local.none"}, {"file_path", logo}})
                  .text.startsWith("No draft with id \"local.none\""));
}

TEST_F(WriteToolsTest, AddAssetTellsAVideosSizeAndLength) {
  const QString id = makeDraft();
  const QString video = root_.path() + "/clip.mp4";
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x180:rate=25", "-t", "2",
                          "-pix_fmt", "yuv420p", video});
  ASSERT_TRUE(ffmpeg.waitForFinished(60'000));
  ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().constData();
  const Answer answer = call("add_asset", QJsonObject{{"draft_id", id}, {"file_path", video}});
  EXPECT_FALSE(answer.isError) << answer.text.toStdString();
  EXPECT_TRUE(answer.text.startsWith(QString::fromUtf8("Added video \"clip.mp4\" (320×180, 2.0 s). Use it like an "
                                                       "image: {\"type\": \"image\", \"asset\": \"clip.mp4\"}")))
      << answer.text.toStdString();
}

TEST_F(WriteToolsTest, AssetToolsNeverWriteThroughALink) {
  const QString id = makeDraft();
  const QString outside = root_.path() + "/outside";
  QDir().mkpath(outside);
  ASSERT_TRUE(QDir(draftFolder(id) + "/assets").removeRecursively());
  ASSERT_TRUE(QFile::link(outside, draftFolder(id) + "/assets"));
  const QString logo = writeFile("logo.png", png(4, 4));
  const Answer asset = call("add_asset", QJsonObject{{"draft_id", id}, {"file_path", logo}});
  EXPECT_TRUE(asset.isError);
  EXPECT_EQ(asset.text, "The draft's assets folder is not a plain folder inside the draft; nothing was written.");
  const Answer script =
      call("add_script", QJsonObject{{"draft_id", id}, {"name", "page.js"}, {"source", "function layout() {}"}});
  EXPECT_TRUE(script.isError);
  EXPECT_TRUE(QDir(outside).isEmpty());

  // A link in place of one asset is not written through either.
  ASSERT_TRUE(QFile::remove(draftFolder(id) + "/assets"));
  ASSERT_TRUE(QDir().mkpath(draftFolder(id) + "/assets"));
  const QString target = writeFile("target.js", "keep");
  ASSERT_TRUE(QFile::link(target, draftFolder(id) + "/assets/page.js"));
  ASSERT_TRUE(QFile::link(target, draftFolder(id) + "/assets/logo.png"));
  EXPECT_EQ(call("add_script", QJsonObject{{"draft_id", id}, {"name", "page.js"}, {"source", "function layout() {}"}}).text,
            "An asset of that name is a link; nothing was written.");
  EXPECT_TRUE(call("add_asset", QJsonObject{{"draft_id", id}, {"file_path", logo}}).isError);
  QFile kept(target);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "keep");
}

TEST_F(WriteToolsTest, ScriptToolsCheckDraftNameAndSourceInOrder) {
  const QString id = makeDraft();
  const QString interaction = "function view(box) { return {nodes: [], data: {}}; }\n";
  struct Case {
    const char* tool;
    QJsonObject arguments;  // draft_id added unless the case gives one
    QString answer;         // the whole answer, or its beginning when it ends in "…"
    bool isError;
  };
  const QString noDraft = "draft_id is required. Create one with create_draft, or find it with list_drafts.";
  const QString poll = "`name` must end in .js and use letters, digits, . _ - only, like \"poll.js\".";
  const QString chat = "`name` must end in .js and use letters, digits, . _ - only, like \"chat.js\".";
  const QString noSource = "`source` is required: the script's code.";
  const std::vector<Case> cases = {
      {"add_interaction_script", {{"draft_id", ""}, {"name", "Bad.JS"}, {"source", " "}}, noDraft, true},
      {"add_interaction_script", {{"name", "Poll.JS"}, {"source", interaction}}, poll, true},
      {"add_interaction_script", {{"name", "poll.mjs"}, {"source", interaction}}, poll, true},
      {"add_interaction_script", {{"name", "../poll.js"}, {"source", interaction}}, poll, true},
      {"add_interaction_script", {{"name", QString(61, 'p') + ".js"}, {"source", interaction}}, poll, true},
      {"add_alert_script", {{"name", "alert"}, {"source", "x"}}, chat, true},
      {"add_chat_script", {{"name", 7}, {"source", "x"}}, chat, true},
      {"add_interaction_script", {{"name", "poll.js"}, {"source", " \n\t\n"}}, noSource, true},
      {"add_interaction_script", {{"name", "poll.js"}}, noSource, true},
      {"add_interaction_script", {{"name", "broken.js"}, {"source", "function view(box) {"}},
       "The script was not added.\n…", true},
      {"add_interaction_script",
       {{"name", QString(60, 'p') + ".js"}, {"source", "\n\n" + interaction + QString::fromUtf8("// 🎉\n")}},
       "Added interaction script \"" + QString(60, 'p') + ".js\" (" +
           QString::number(2 + interaction.size() + 5) +
           " characters). Use it in an interaction document as \"script\": {\"asset\": \"" + QString(60, 'p') +
           ".js\"}, then call preview_interaction.",
       false},
  };
  for (const Case& c : cases) {
    QJsonObject arguments = c.arguments;
    if (!arguments.contains("draft_id")) arguments.insert("draft_id", id);
    const Answer answer = call(c.tool, arguments);
    EXPECT_EQ(answer.isError, c.isError) << c.tool << ": " << answer.text.toStdString();
    if (c.answer.endsWith(QString::fromUtf8("…"))) {
      EXPECT_TRUE(answer.text.startsWith(c.answer.chopped(1))) << answer.text.toStdString();
    } else {
      EXPECT_EQ(answer.text, c.answer) << c.tool;
    }
  }
  // Only the accepted script was written, exactly as sent.
  const QStringList stored = QDir(draftFolder(id) + "/assets").entryList(QDir::Files);
  EXPECT_EQ(stored, QStringList{QString(60, 'p') + ".js"});
  QFile file(draftFolder(id) + "/assets/" + QString(60, 'p') + ".js");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().startsWith("\n\nfunction view"));
  const auto manifest = KitManifest::read(draftFolder(id));
  ASSERT_TRUE(manifest);
  EXPECT_TRUE(KitManifest::isIntact(*manifest, draftFolder(id), test::allKitKinds()));
}

TEST(AssetToolParts, PathLimitsAndLooseBase64) {
  EXPECT_EQ(assetPathLimit("/a/b.MOV"), 40 * 1024 * 1024);
  EXPECT_EQ(assetPathLimit("clip.m4v"), 40 * 1024 * 1024);
  EXPECT_EQ(assetPathLimit("clip.mkv"), 12 * 1024 * 1024);
  EXPECT_EQ(assetPathLimit("noextension"), 12 * 1024 * 1024);
  EXPECT_EQ(decodeBase64Loosely("aGVs\nbG8=\r\n"), "hello");
  EXPECT_EQ(decodeBase64Loosely("aGV*sbG8="), "hello");
  EXPECT_EQ(decodeBase64Loosely("a=GVsbG8="), QByteArray());  // padding inside
  EXPECT_EQ(decodeBase64Loosely(""), QByteArray());
}
