/*
 * Tests the draft tools through the server as an agent would call them, comparing the reply's text
 * and error flag. Each test gets a temporary kit root, makes its drafts with the library and then
 * overwrites manifests and files on disk to build the case it needs. Nothing but the disk and the
 * shared defaults links one call to the next, because the helper builds a new server each time.
 * The last test skips the server and asks the path rule directly.
 */
#include "agent/toolserver/DraftTools.h"

#include "agent/toolserver/Server.h"
#include "kits/library/KitLibrary.h"
#include "support/Defaults.h"
#include "support/JsonFile.h"
#include "agent/toolserver/tests/EveryKindTools.h"
#include "kits/testing/KitKindsForTests.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellavo;

namespace {

// Only these three fields are set; the others keep their defaults, which is enough for tools that
// just read the manifest.
KitManifest::Item item(const QString& type, const QString& path, const QString& title) {
  KitManifest::Item made;
  made.type = type;
  made.path = path;
  made.title = title;
  return made;
}

// A kit root of its own, with drafts made by the library as the tools find them.
class DraftToolsTest : public ::testing::Test {
 protected:
  // The folder is checked first, so the variable never points into a root that could not be made.
  // It must be set before any draft is created.
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    qputenv("PELLAVO_KIT_ROOT", (root_.path() + "/Packages").toLocal8Bit());
  }
  // The environment belongs to the whole process, so a leftover value would send later tests to a
  // deleted folder.
  void TearDown() override { qunsetenv("PELLAVO_KIT_ROOT"); }

  // All drafts share the same summary, tag and language. Callers unpack the result into the
  // manifest and the draft's folder.
  KitLibrary::Listed makeDraft(const QString& title) {
    KitLibrary::DraftRequest request;
    request.title = title;
    request.summary = "Özet";
    request.tags = {"kış"};
    request.language = "tr";
    auto made = KitLibrary::createDraft(request, test::allKitKinds());
    EXPECT_TRUE(made.ok());
    return made.value();
  }

  // Written as it stands: the tools read manifests, they never check them.
  static void writeManifest(const KitManifest& manifest, const QString& folder) {
    // Replaces the manifest that createDraft wrote, since opening for writing only empties an
    // existing file.
    write(folder + "/manifest.json", encodeJson(manifest.toJson()).value());
  }

  static void write(const QString& path, const QByteArray& bytes) {
    // Does not create folders, so the parent must exist. The file is closed when it leaves scope,
    // so the bytes are there for the next tool call.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  // The tool's one text and whether it refused.
  static std::pair<QString, bool> call(const char* name, const QJsonObject& arguments = {}) {
    KitPreviews previews;
    const KitLibraryServices checks = test::kitServicesOfAllKinds();
    // The sender drops its bytes because callTool hands its result straight back.
    Server server{[](const QByteArray&) {}, previews, checks, Defaults::shared(),
                 test::everyKindTools()};
    const auto result = server.callTool(QString::fromLatin1(name), arguments);
    EXPECT_TRUE(result);
    if (!result) return {};
    EXPECT_EQ((*result)["content"].toArray().size(), 1);
    // A reply without the flag reads as a refusal, so a test that expects success also proves that
    // "isError" was given as false.
    return {(*result)["content"][0]["text"].toString(), (*result)["isError"].toBool(true)};
  }

  // Removed with its contents when the fixture goes, which happens after each test.
  QTemporaryDir root_;
};

}  // namespace

TEST_F(DraftToolsTest, ListsDraftsNewestFirstWithTheirItems) {
  // Must come before the first makeDraft, while the root is still empty.
  EXPECT_EQ(call("list_drafts"), std::make_pair(QString("No drafts yet. Create one with create_draft."), false));
  auto [empty, emptyFolder] = makeDraft("Boş Paket");
  auto [full, folder] = makeDraft("Kış Paketi");
  full.contents = {item("scene", "scenes/a.json", "Açılış"), item("chat", "chats/b.json", "Sohbet")};
  // Fixed times make the order certain: 2030-01-01 has to be listed before 2029-06-01. They also
  // appear word for word in the expected text.
  full.provenance.updated = "2030-01-01T00:00:00Z";
  writeManifest(full, folder);
  empty.provenance.updated = "2029-06-01T10:00:00Z";
  writeManifest(empty, emptyFolder);

  const auto [text, isError] = call("list_drafts");
  EXPECT_FALSE(isError);
  // The ids show the slug's treatment of Turkish letters: "Kış Paketi" becomes kis-paketi and "Boş
  // Paket" becomes bos-paket.
  EXPECT_EQ(text, QString::fromUtf8("- local.kis-paketi: \"Kış Paketi\" · scene \"Açılış\", chat \"Sohbet\" · updated "
                                      "2030-01-01T00:00:00Z\n- local.bos-paket: \"Boş Paket\" (empty) · updated "
                                      "2029-06-01T10:00:00Z"));
}

TEST_F(DraftToolsTest, GetDraftReadsOnlyItemsInsideTheDraft) {
  auto [manifest, folder] = makeDraft("Kış Paketi");
  // Where "../../" and "scenes/../../../" lead from the draft's folder.
  write(root_.path() + "/Packages/secret.json", "TOP SECRET");
  // One level above the draft's folder, so a path that climbs less far would find a file as well.
  // Real files matter here: without them an escape would look the same as a refusal.
  write(root_.path() + "/Packages/drafts/secret.json", "TOP SECRET");
  write(folder + "/scenes/open.json", "{\"kit\": 1}");
  write(folder + "/assets/logo.png", "png");
  write(folder + "/assets/a b.png", "png");
  // Hidden files must stay out of the asset list, while the name with a space above must be in it.
  write(folder + "/assets/.hidden.png", "png");
  // One item that can be read, then three whose paths leave the draft, then one inside it whose
  // file was never written.
  manifest.contents = {item("scene", "scenes/open.json", "Açılış"),
                       item("chat", "../../secret.json", "Sızıntı"),
                       item("scene", "scenes/../../../secret.json", "Sızıntı"),
                       item("look", "/etc/passwd", "Mutlak"),
                       item("moment", "moments/gone.json", "Kayıp")};
  manifest.requirements.features = {"script", "alert"};
  writeManifest(manifest, folder);

  const auto [text, isError] = call("get_draft", QJsonObject{{"draft_id", manifest.id}});
  EXPECT_FALSE(isError);
  EXPECT_FALSE(text.contains("TOP SECRET"));
  // Text that a read of /etc/passwd would bring into the reply.
  EXPECT_FALSE(text.contains("root:"));
  const QStringList blocks = text.split("\n\n");
  // Title, summary, assets and requirements make four blocks and the five items make nine. This
  // stops the test on a mismatch because the lines below index into the list.
  ASSERT_EQ(blocks.size(), 9) << text.toStdString();
  EXPECT_EQ(blocks[0], "# " + manifest.title + " (local.kis-paketi)");
  EXPECT_EQ(blocks[1], QString::fromUtf8("Özet"));
  EXPECT_EQ(blocks[2], "Assets: a b.png, logo.png");
  EXPECT_EQ(blocks[3], "Requires: script, alert");
  EXPECT_EQ(blocks[4], QString::fromUtf8("## Scene \"Açılış\" (scenes/open.json)\n```json\n{\"kit\": 1}\n```"));
  // A path outside the draft is shown as the manifest has it, but its content reads "(missing)",
  // just like the lost file in the last block.
  EXPECT_EQ(blocks[5], QString::fromUtf8("## Chat \"Sızıntı\" (../../secret.json)\n```json\n(missing)\n```"));
  EXPECT_TRUE(blocks[6].endsWith("(missing)\n```"));
  EXPECT_TRUE(blocks[7].endsWith("(missing)\n```"));
  EXPECT_TRUE(blocks[8].endsWith("(missing)\n```"));
}

TEST_F(DraftToolsTest, GetDraftOfAnEmptyDraftAndItsRefusals) {
  auto [manifest, folder] = makeDraft("Boş");
  const auto [text, isError] = call("get_draft", QJsonObject{{"draft_id", manifest.id}});
  EXPECT_FALSE(isError);
  // The same four leading blocks as in a full draft, with no item after them.
  EXPECT_EQ(text.split("\n\n").size(), 4);
  EXPECT_TRUE(text.endsWith("Assets: none\n\nRequires: nothing special"));

  const std::pair<QString, bool> missing{
      "draft_id is required. Create one with create_draft, or find it with list_drafts.", true};
  EXPECT_EQ(call("get_draft"), missing);
  // An id of the wrong type gets the same answer as no id at all.
  EXPECT_EQ(call("get_draft", QJsonObject{{"draft_id", 5}}), missing);
  EXPECT_EQ(call("get_draft", QJsonObject{{"draft_id", "local.none"}}),
            std::make_pair(QString("No draft with id \"local.none\". Use list_drafts to see the drafts on this "
                                   "computer."),
                           true));
  // Followed as a path from the drafts folder, this leads back to the real draft, so it shows that
  // an id is not resolved that way.
  EXPECT_EQ(call("get_draft", QJsonObject{{"draft_id", "../drafts/" + manifest.id}}).second, true);

  // An unreadable manifest is a refusal for get_draft, whereas list_drafts passes over the draft
  // and reports none.
  write(folder + "/manifest.json", "{broken");
  EXPECT_EQ(call("get_draft", QJsonObject{{"draft_id", manifest.id}}),
            std::make_pair(QString("The draft has no manifest."), true));
  EXPECT_EQ(call("list_drafts").first, "No drafts yet. Create one with create_draft.");
}

TEST(DraftItemPaths, OnlyAStandardFolderAndOnePlainName) {
  const KitKinds kinds = test::allKitKinds();
  // Spaces and further dots in the file name are allowed, and "assets" counts beside the kinds'
  // own folders.
  for (const char* good : {"scenes/a.json", "chats/b c.json", "assets/x.y.png"})
    EXPECT_TRUE(isDraftItemPath(good, kinds)) << good;
  // Covers climbing out, also from within a known folder, an absolute path, a folder with no name
  // after it, a nested folder, an unknown folder, a bare name and the empty path.
  for (const char* bad : {"../../secret.json", "scenes/../x.json", "scenes/..", "/etc/passwd", "scenes/",
                          "scenes/a/b.json", "nowhere/a.json", "a.json", ""})
    EXPECT_FALSE(isDraftItemPath(bad, kinds)) << bad;
}
