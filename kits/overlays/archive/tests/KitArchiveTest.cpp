/*
 * Tests the kit archive code from path rules to unpacking, on real files in temporary folders and
 * on archives assembled byte by byte. The small helpers make a Member, stored or deflated, and
 * build turns a list of them into a zip without checking anything, so a test can alter one field
 * and see which check of read answers. Most refusals are compared by their full Turkish message,
 * which is why the fixture sets the language before each test. Each test makes its own data and
 * depends on no other; one is skipped when the zip tool is not installed.
 */
#include "kits/overlays/archive/KitArchive.h"

#include "support/Localized.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <zlib.h>

using namespace pellavo;
namespace ka = pellavo::KitArchive;

namespace {

constexpr int64_t kMiB = 1024 * 1024;

// ASSERT_TRUE returns only from this helper, so after a failed open the calling test is marked
// failed but goes on.
void writeFile(const QString& path, const QByteArray& data) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(data);
}

// A missing file and an empty one both give an empty array, so tests that care about the
// difference ask QFileInfo::exists.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The messages are checked in their Turkish source form.
std::string message(const Failure& f) { return f.message.toStdString(); }

class KitArchiveTest : public ::testing::Test {
 protected:
  // The expected messages are literal Turkish text and would not match in another running
  // language.
  void SetUp() override { forTesting::setRunningLanguage(QStringLiteral("tr")); }
};

// One member archive built by hand, for cases the writer never makes.
struct Member {
  QByteArray name;
  QByteArray stored;        // bytes as they sit in the archive
  uint32_t size = 0;        // uncompressed size written in the headers
  // Written as given and never recomputed, so changing stored afterwards leaves a CRC that no
  // longer fits.
  uint32_t crc = 0;
  uint16_t method = 0;
  uint16_t flags = 0x0800;
};

void put16(QByteArray& out, uint16_t v) { out.append(char(v & 0xFF)).append(char(v >> 8)); }
void put32(QByteArray& out, uint32_t v) { for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xFF)); }

// Gives a consistent member; the failure tests start from one and then spoil a single field.
Member storedMember(const QByteArray& name, const QByteArray& data) {
  return Member{name, data, uint32_t(data.size()), ka::crc32(data), 0, 0x0800};
}

// Produces raw DEFLATE like a real zip member, through the same negative window bits that inflate
// uses.
Member deflatedMember(const QByteArray& name, const QByteArray& data) {
  // Room for the whole stream, because deflate is called only once with Z_FINISH. The surplus is
  // cut off afterwards by total_out.
  QByteArray out(int(compressBound(uLong(data.size())) + 64), '\0');
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = uInt(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.truncate(int(z.total_out));
  deflateEnd(&z);
  return Member{name, out, uint32_t(data.size()), ka::crc32(data), 8, 0x0800};
}

// Lays out local headers with data, then the central directory, then the end record. The
// compressed size is taken from the stored bytes but the uncompressed size from the size field, so
// the two can be made to disagree. Nothing is validated, and both headers of a member carry the
// same values.
QByteArray build(const std::vector<Member>& members, const QByteArray& comment = {}) {
  QByteArray local, central;
  for (const Member& m : members) {
    // Local headers start at byte 0 of the archive, so the length so far is also the absolute
    // offset.
    const uint32_t offset = uint32_t(local.size());
    put32(local, 0x04034B50); put16(local, 20); put16(local, m.flags); put16(local, m.method); put16(local, 0);
    put16(local, 0x21); put32(local, m.crc); put32(local, uint32_t(m.stored.size())); put32(local, m.size);
    put16(local, uint16_t(m.name.size())); put16(local, 0); local.append(m.name).append(m.stored);
    put32(central, 0x02014B50); put16(central, 20); put16(central, 20); put16(central, m.flags);
    put16(central, m.method); put16(central, 0); put16(central, 0x21); put32(central, m.crc);
    put32(central, uint32_t(m.stored.size())); put32(central, m.size); put16(central, uint16_t(m.name.size()));
    put16(central, 0); put16(central, 0); put16(central, 0); put16(central, 0); put32(central, 0);
    put32(central, offset); central.append(m.name);
  }
  QByteArray out = local + central;
  // The directory begins where the local part ends, so local.size() serves as its offset.
  put32(out, 0x06054B50); put16(out, 0); put16(out, 0); put16(out, uint16_t(members.size()));
  put16(out, uint16_t(members.size())); put32(out, uint32_t(central.size())); put32(out, uint32_t(local.size()));
  put16(out, uint16_t(comment.size()));
  return out + comment;
}

// 15 bytes. Packing and reading never look inside the manifest, so any content would do.
const QByteArray kManifest = R"({"id":"deneme"})";

}  // namespace

// Covers each size class, and the paths that come close to an allowed one but must be refused.
TEST_F(KitArchiveTest, ClassifiesMemberPaths) {
  struct Case { const char* path; int64_t limit; };  // limit 0: rejected
  const Case cases[] = {
      {"manifest.json", kMiB},        {"scenes/a.json", kMiB},        {"scenes/A.JSON", kMiB},
      {"alerts/kart-1_x.json", kMiB}, {"previews/p.jpg", 3 * kMiB},   {"previews/p.png", 0},
      {"assets/f.ttf", 2 * kMiB},     {"assets/f.OTF", 2 * kMiB},     {"assets/v.mp4", 40 * kMiB},
      {"assets/m.metal", 40 * kMiB},  {"assets/d.json", 40 * kMiB},   {"assets/x.exe", 0},
      {"scenes/a..json", 0},          {"scenes/.a.json", 0},          {"scenes/sub/a.json", 0},
      {"scenes/a.png", 0},            {"Scenes/a.json", 0},           {"/scenes/a.json", 0},
      {"scenes/", 0},                 {"../manifest.json", 0},        {"other/a.json", 0},
      {"scenes/a b.json", 0},         {"manifest.JSON", 0},
  };
  // A rejected path is held only to its flag; the limit is compared for admitted ones.
  for (const Case& c : cases) {
    const ka::Classification got = ka::classify(QString::fromUtf8(c.path));
    EXPECT_EQ(got.rejected, c.limit == 0) << c.path;
    if (c.limit) {
      EXPECT_EQ(got.limit, c.limit) << c.path;
    }
  }
  // The 80 characters cover the whole file name with its extension: 75 letters and ".json" make
  // exactly 80, while 76 make 81 and are refused.
  EXPECT_FALSE(ka::classify(QStringLiteral("scenes/") + QString(75, 'a') + ".json").rejected);
  EXPECT_TRUE(ka::classify(QStringLiteral("scenes/") + QString(76, 'a') + ".json").rejected);
}

// Packs a folder, reads the result back and compares names, order and content, then unpacks it to
// disk.
TEST_F(KitArchiveTest, PackReadRoundTripInFolderOrder) {
  QTemporaryDir dir;
  const QString root = dir.path();
  writeFile(root + "/manifest.json", kManifest);
  writeFile(root + "/scenes/b.json", "{}");
  writeFile(root + "/scenes/a.json", "[1]");
  // Sorts before a.json because "-" is 0x2D and "." is 0x2E.
  writeFile(root + "/scenes/a-long.json", "[2]");
  // Left out without an error, unlike a visible file of a wrong kind.
  writeFile(root + "/scenes/.DS_Store", "junk");
  writeFile(root + "/assets/Logo.png", QByteArray(5000, 'x'));
  writeFile(root + "/alerts/kart.json", "{\"k\":1}");
  // Only the manifest is taken from the package root, so this file is neither packed nor refused.
  writeFile(root + "/notes.txt", "not a member");
  Result<QByteArray> packed = ka::pack(root);
  ASSERT_TRUE(packed) << packed.failure().message.toStdString();
  Result<std::vector<ka::Entry>> read = ka::read(*packed);
  ASSERT_TRUE(read) << read.failure().message.toStdString();
  QStringList names;
  for (const ka::Entry& e : *read) names << e.name;
  // Folders come in the order of standardFolders, not alphabetically, so scenes stand before
  // alerts and alerts before assets. Within a folder the names are sorted.
  EXPECT_EQ(names, (QStringList{"manifest.json", "scenes/a-long.json", "scenes/a.json", "scenes/b.json",
                                "alerts/kart.json", "assets/Logo.png"}));
  for (const ka::Entry& e : *read) EXPECT_EQ(e.data, readFile(root + "/" + e.name)) << e.name.toStdString();

  // Unpacked into a fresh folder, every standard folder is there.
  const QString out = root + "/out/pkg";
  // Neither out nor pkg exists yet, so this also covers making the destination and its parent.
  ASSERT_TRUE(ka::unpackPackage(*packed, out));
  // Only three of these folders hold a member; the others must be made empty.
  for (const QString& sub : ka::standardFolders()) EXPECT_TRUE(QFileInfo(out + "/" + sub).isDir());
  EXPECT_EQ(readFile(out + "/assets/Logo.png"), QByteArray(5000, 'x'));
}

// Each block sets up one reason for pack to refuse, in a folder of its own so that no earlier
// problem hides the one meant.
TEST_F(KitArchiveTest, PackRefusals) {
  {
    QTemporaryDir dir;
    writeFile(dir.path() + "/manifest.json", kManifest);
    // A subfolder is listed like a file, has no extension and is rejected by name.
    QDir().mkpath(dir.path() + "/scenes/deeper");
    Result<QByteArray> r = ka::pack(dir.path());
    ASSERT_FALSE(r);
    EXPECT_EQ(message(r.failure()), std::string("Pakette mağazanın kabul etmediği bir dosya var: scenes/deeper"));
  }
  {
    QTemporaryDir dir;  // 121 members fail before any file is read: no manifest needed
    // 120 scenes and the manifest, which is counted even when it is absent, make 121.
    for (int i = 0; i < 120; ++i) writeFile(dir.path() + QStringLiteral("/scenes/s%1.json").arg(i), "{}");
    Result<QByteArray> r = ka::pack(dir.path());
    ASSERT_FALSE(r);
    EXPECT_EQ(message(r.failure()), std::string("Pakette en çok 120 dosya olabilir."));
  }
  {
    QTemporaryDir dir;
    writeFile(dir.path() + "/manifest.json", kManifest);
    // Exactly 1 MiB is still admitted; one byte more in the next file is refused.
    writeFile(dir.path() + "/scenes/at.json", QByteArray(kMiB, ' '));
    ASSERT_TRUE(ka::pack(dir.path()));
    writeFile(dir.path() + "/scenes/over.json", QByteArray(kMiB + 1, ' '));
    Result<QByteArray> r = ka::pack(dir.path());
    ASSERT_FALSE(r);
    EXPECT_EQ(message(r.failure()), std::string("scenes/over.json çok büyük (en çok 1 MB)."));
  }
  {
    QTemporaryDir dir;
    writeFile(dir.path() + "/manifest.json", kManifest);
    // 3 MiB would be fine for an image in the same folder, but fonts are held to 2 MiB.
    writeFile(dir.path() + "/assets/f.ttf", QByteArray(3 * kMiB, 'f'));
    Result<QByteArray> r = ka::pack(dir.path());
    ASSERT_FALSE(r);
    EXPECT_EQ(message(r.failure()), std::string("assets/f.ttf çok büyük (en çok 2 MB)."));
  }
  {
    QTemporaryDir dir;  // 30 MiB videos: one is admitted, three pass 64 MiB
    writeFile(dir.path() + "/manifest.json", kManifest);
    // Two videos come to 60 MiB and pass; the third would make 90 MiB and is refused before it is
    // appended.
    for (const char* n : {"a.mp4", "b.mp4", "c.mp4"}) writeFile(dir.path() + "/assets/" + n, QByteArray(30 * kMiB, 'v'));
    Result<QByteArray> r = ka::pack(dir.path());
    ASSERT_FALSE(r);
    EXPECT_EQ(message(r.failure()), std::string("Paket çok büyük (en çok 64 MB)."));
  }
  {
    QTemporaryDir outside;
    writeFile(outside.path() + "/secret.png", "not the draft's");
    QDir().mkpath(outside.path() + "/folder");
    writeFile(outside.path() + "/folder/x.png", "not the draft's");
    struct Link {
      const char* at;      // the link inside the draft
      QString to;          // what it points at
      const char* named;   // what the refusal names
    };
    // The cases are a link to an outside file, a linked manifest, a whole linked folder, a link
    // with no target, and a link to a file inside the draft, which is refused all the same.
    const Link links[] = {
        {"assets/link.png", outside.path() + "/secret.png", "assets/link.png"},
        {"manifest.json", outside.path() + "/secret.png", "manifest.json"},
        {"assets", outside.path() + "/folder", "assets"},
        {"scenes/gone.json", outside.path() + "/missing.json", "scenes/gone.json"},
        {"assets/inside.png", QStringLiteral("own.png"), "assets/inside.png"},
    };
    for (const Link& link : links) {
      QTemporaryDir dir;
      // The link has to take the manifest's place, so the real file is not written in that case.
      if (QString(link.at) != "manifest.json") writeFile(dir.path() + "/manifest.json", kManifest);
      writeFile(dir.path() + "/assets/own.png", "draft's own");
      // The folder must be there already, as QFile::link does not make the parent of a link.
      QDir().mkpath(dir.path() + "/scenes");
      const QString at = dir.path() + "/" + link.at;
      // Clears the real assets folder with own.png in it, so that a link can take its name.
      if (QFileInfo(at).isDir()) QDir(at).removeRecursively();
      ASSERT_TRUE(QFile::link(link.to, at)) << link.at;
      Result<QByteArray> r = ka::pack(dir.path());
      ASSERT_FALSE(r) << link.at;
      // For the linked folder the message names assets itself and not the file found through it.
      EXPECT_EQ(message(r.failure()), std::string(link.named) +
                                          " bir sembolik bağlantı; paket yalnızca taslağın kendi dosyalarını taşır.");
    }
  }
  {
    QTemporaryDir dir;  // no manifest: the read error is passed on
    writeFile(dir.path() + "/scenes/a.json", "{}");
    EXPECT_FALSE(ka::pack(dir.path()));
  }
}

// Checks the edge of a member's size on the reading side, for stored and for deflated data.
TEST_F(KitArchiveTest, ReadLimitsInBothDirections) {
  const QByteArray atLimit(kMiB, ' ');
  const QByteArray over(kMiB + 1, ' ');
  // The member holds exactly 1,048,576 bytes, the largest JSON that is allowed.
  EXPECT_TRUE(ka::read(build({storedMember("manifest.json", kManifest), storedMember("scenes/a.json", atLimit)})));
  Result<std::vector<ka::Entry>> r =
      ka::read(build({storedMember("manifest.json", kManifest), storedMember("scenes/a.json", over)}));
  ASSERT_FALSE(r);
  EXPECT_EQ(message(r.failure()), std::string("scenes/a.json çok büyük."));
  // The same limit holds for a deflated member, judged before decompression.
  r = ka::read(build({storedMember("manifest.json", kManifest), deflatedMember("scenes/a.json", over)}));
  ASSERT_FALSE(r);
  EXPECT_EQ(message(r.failure()), std::string("scenes/a.json çok büyük."));
}

// Every case breaks one rule, and the expected message shows which check stopped it. The
// structural faults share one text, so their order among themselves is not tested.
TEST_F(KitArchiveTest, ReadFailuresByCase) {
  const Member manifest = storedMember("manifest.json", kManifest);
  Member encrypted = storedMember("scenes/a.json", "{}");
  // Bit 0 of the flags marks an encrypted member.
  encrypted.flags |= 1;
  Member method12 = storedMember("scenes/a.json", "{}");
  // Only 0, stored, and 8, deflated, are accepted.
  method12.method = 12;
  Member damaged = storedMember("scenes/a.json", "{\"a\":1}");
  // Turns {"a":1} into {"b":1}. The length stays the same, so only the CRC can notice the change.
  damaged.stored[2] = 'b';
  Member lying = storedMember("scenes/a.json", "{}");
  // Two bytes are stored but five declared. Five is well under the limit, so the read gets as far
  // as comparing the stored sizes.
  lying.size = 5;
  Member bigHeader = storedMember("scenes/a.json", "{}");
  // Exceeds the 1 MiB limit for JSON and is therefore reported as too large, before any data is
  // looked at.
  bigHeader.size = 0xFFFFFFFF;

  const QString unreadable = QStringLiteral("Paket dosyası okunamadı.");
  struct Case { const char* what; QByteArray archive; QString expected; };
  // The first case is 21 bytes long, one short of an end record. The duplicate is refused at its
  // second appearance although its content differs, and the byte 0xFF never occurs in valid UTF-8.
  const Case cases[] = {
      {"tiny", QByteArray(21, 'P'), unreadable},
      {"no end record", QByteArray(100, 'x'), unreadable},
      {"encrypted", build({manifest, encrypted}), unreadable},
      {"method 12", build({manifest, method12}), unreadable},
      {"changed byte", build({manifest, damaged}), QStringLiteral("Paket dosyası bozuk: scenes/a.json")},
      {"stored sizes differ", build({manifest, lying}), unreadable},
      {"size field of all ones", build({manifest, bigHeader}), QStringLiteral("scenes/a.json çok büyük.")},
      {"duplicate", build({manifest, storedMember("scenes/a.json", "{}"), storedMember("scenes/a.json", "[]")}),
       QStringLiteral("Pakette beklenmeyen bir dosya var: scenes/a.json")},
      {"traversal", build({manifest, storedMember("../../etc/passwd", "x")}),
       QStringLiteral("Pakette beklenmeyen bir dosya var: ../../etc/passwd")},
      {"absolute", build({manifest, storedMember("/tmp/x.json", "x")}),
       QStringLiteral("Pakette beklenmeyen bir dosya var: /tmp/x.json")},
      {"no manifest", build({storedMember("scenes/a.json", "{}")}), QStringLiteral("Pakette manifest.json yok.")},
      {"not utf-8", build({manifest, storedMember("scenes/\xff.json", "{}")}), unreadable},
  };
  for (const Case& c : cases) {
    Result<std::vector<ka::Entry>> r = ka::read(c.archive);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(message(r.failure()), c.expected.toStdString()) << c.what;
  }
  // A long rejected name is quoted by its first 80 characters.
  const QByteArray longName = "x/" + QByteArray(100, 'n');
  // The name has 102 characters and is rejected for its unknown folder; the message keeps 80 of
  // them.
  Result<std::vector<ka::Entry>> r = ka::read(build({manifest, storedMember(longName, "1")}));
  ASSERT_FALSE(r);
  EXPECT_EQ(message(r.failure()), "Pakette beklenmeyen bir dosya var: " + longName.left(80).toStdString());
}

// Shows that the sum over all members is limited in addition to each member's own size.
TEST_F(KitArchiveTest, UnpackedTotalIsBounded) {
  // Five 40 MiB assets pass each limit but not the 160 MiB total; deflated
  // zeros keep the archive small, and nothing past the total is inflated.
  std::vector<Member> members{storedMember("manifest.json", kManifest)};
  // Compressed once and then copied under new names, since neither stream nor CRC depends on the
  // name.
  const Member big = deflatedMember("assets/a.bin", QByteArray(40 * kMiB, '\0'));
  for (int i = 0; i < 5; ++i) {
    Member m = big;
    m.name = QByteArray("assets/") + char('a' + i) + ".bin";
    members.push_back(m);
  }
  // The manifest's 15 bytes count too: after three assets the total is 120 MiB and 15 bytes, so
  // the fourth already passes 160 MiB.
  Result<std::vector<ka::Entry>> r = ka::read(build(members));
  ASSERT_FALSE(r);
  EXPECT_EQ(message(r.failure()), std::string("Paket açıldığında çok büyük."));
}

// Pins the reach of the backward search for the end record to the longest comment a zip can have.
TEST_F(KitArchiveTest, EndRecordSearchWindow) {
  const std::vector<Member> members{storedMember("manifest.json", kManifest)};
  // The record starts 22 + 65,535 bytes before the end, which is the lowest position the search
  // visits.
  EXPECT_TRUE(ka::read(build(members, QByteArray(65535, 'c'))));
  // A record followed by 65,536 bytes lies outside the window.
  QByteArray far = build(members, QByteArray(65535, 'c'));
  // read does not compare the comment length field with the bytes that follow, so the window alone
  // decides this case.
  far.append('c');
  Result<std::vector<ka::Entry>> r = ka::read(far);
  ASSERT_FALSE(r);
  EXPECT_EQ(message(r.failure()), std::string("Paket dosyası okunamadı."));
}

// Calls inflate and crc32 directly, without an archive around them.
TEST_F(KitArchiveTest, InflateNeedsTheExactSize) {
  const QByteArray data = QByteArray("merhaba ").repeated(100);
  const Member m = deflatedMember("x", data);
  // The text is 8 bytes repeated 100 times, so the exact size is 800.
  EXPECT_EQ(ka::inflate(m.stored, data.size()).value_or(QByteArray()), data);
  EXPECT_FALSE(ka::inflate(m.stored, data.size() - 1));  // one byte more than expected
  EXPECT_FALSE(ka::inflate(m.stored, data.size() + 1));  // too short
  const Member empty = deflatedMember("x", QByteArray());
  // Confirms that an empty stream stays under the 9 bytes inflate accepts for empty content.
  EXPECT_EQ(empty.stored.size(), 2);
  ASSERT_TRUE(ka::inflate(empty.stored, 0));
  EXPECT_TRUE(ka::inflate(empty.stored, 0)->isEmpty());
  // Nine bytes is the shortest input refused when nothing is expected.
  EXPECT_FALSE(ka::inflate(QByteArray(9, 'x'), 0));
  // The first byte, 0x67, has the low bits 111: a final block of the reserved type 3, which zlib
  // reports as a data error.
  EXPECT_FALSE(ka::inflate(QByteArray("garbage!"), 10));
  EXPECT_EQ(ka::crc32(QByteArray()), 0u);
  // The usual check value of the zip CRC-32.
  EXPECT_EQ(ka::crc32("123456789"), 0xCBF43926u);
  // A deflated empty member reads as empty content.
  Result<std::vector<ka::Entry>> r = ka::read(build({storedMember("manifest.json", kManifest), deflatedMember("scenes/e.json", {})}));
  ASSERT_TRUE(r);
  // Entries keep the directory order, so the last one is scenes/e.json.
  EXPECT_TRUE(r->back().data.isEmpty());
}

// Reads an archive from an independent writer, so that a mistake shared by pack and build would
// not pass unnoticed.
TEST_F(KitArchiveTest, ReadsAnArchiveOfTheZipTool) {
  const QString zip = QStandardPaths::findExecutable(QStringLiteral("zip"));
  if (zip.isEmpty()) GTEST_SKIP() << "zip tool missing";
  QTemporaryDir dir;
  writeFile(dir.path() + "/pkg/manifest.json", kManifest);
  // A long run of one letter compresses well, which gives the tool reason to deflate this member.
  writeFile(dir.path() + "/pkg/scenes/a.json", QByteArray("{\"long\": \"").append(QByteArray(4000, 'a')).append("\"}"));
  writeFile(dir.path() + "/pkg/assets/e.bin", QByteArray());
  QProcess p;
  // Run from inside pkg, so that the stored names are relative to the package folder.
  p.setWorkingDirectory(dir.path() + "/pkg");
  // -D keeps out directory entries such as "scenes/", which classify would reject, and -X leaves
  // out extra file attributes.
  p.start(zip, {"-q", "-X", "-D", "-9", dir.path() + "/k.zip", "manifest.json", "scenes/a.json", "assets/e.bin"});
  ASSERT_TRUE(p.waitForFinished(30000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  Result<std::vector<ka::Entry>> r = ka::read(readFile(dir.path() + "/k.zip"));
  ASSERT_TRUE(r) << r.failure().message.toStdString();
  // Members come back in the order of the command line, which the indexes below rely on.
  ASSERT_EQ(r->size(), 3u);
  EXPECT_EQ((*r)[1].data, readFile(dir.path() + "/pkg/scenes/a.json"));
  EXPECT_TRUE((*r)[2].data.isEmpty());
}

// Covers three failures of unpackPackage: while writing a file, while making a folder, and while
// reading the archive.
TEST_F(KitArchiveTest, FailedUnpackRemovesOnlyWhatItMade) {
  QTemporaryDir src;
  writeFile(src.path() + "/manifest.json", kManifest);
  writeFile(src.path() + "/alerts/a.json", "{}");
  writeFile(src.path() + "/scenes/a.json", "{}");
  const QByteArray archive = *ka::pack(src.path());

  // An existing destination whose scenes/a.json is a folder: writing it fails
  // after the manifest and the alert were written.
  QTemporaryDir dst;
  const QString dest = dst.path() + "/pkg";
  writeFile(dest + "/earlier.txt", "keep me");
  writeFile(dest + "/alerts/old.json", "old");
  // A folder cannot be replaced by a file of the same name, so writing scenes/a.json must fail.
  // The inner folder shows afterwards that nothing in it was touched.
  QDir().mkpath(dest + "/scenes/a.json/inside");
  Result<void> r = ka::unpackPackage(archive, dest);
  ASSERT_FALSE(r);
  // rfind with position 0 tests only the beginning, because the rest of the message holds the path
  // of the temporary folder.
  EXPECT_EQ(message(r.failure()).rfind("Dosya yazılamadı: ", 0), 0u) << message(r.failure());
  EXPECT_EQ(readFile(dest + "/earlier.txt"), QByteArray("keep me"));
  EXPECT_EQ(readFile(dest + "/alerts/old.json"), QByteArray("old"));
  EXPECT_TRUE(QFileInfo(dest + "/scenes/a.json/inside").isDir());
  // The manifest comes first in the archive, so it had been written and must be taken away again.
  EXPECT_FALSE(QFileInfo::exists(dest + "/manifest.json"));
  EXPECT_FALSE(QFileInfo::exists(dest + "/alerts/a.json"));
  // All standard folders are made before the first file is written, so this one did exist for a
  // while.
  EXPECT_FALSE(QFileInfo::exists(dest + "/previews"));  // made by this unpacking, so removed

  // A destination that cannot be made leaves what stands in its way.
  const QString fresh = dst.path() + "/new/pkg";
  ASSERT_TRUE(QDir().mkpath(dst.path() + "/new"));
  QFile blocker(dst.path() + "/new/pkg");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder must go
  blocker.close();
  // The search for missing levels stops at the plain file, and making inner beneath it fails, so
  // there is nothing to undo.
  EXPECT_FALSE(ka::unpackPackage(archive, fresh + "/inner"));
  EXPECT_TRUE(QFileInfo(fresh).isFile());
  // The blocker has to go, or the last check would find it and not a trace of the unpacking.
  QFile::remove(fresh);
  // Reading failures write nothing at all.
  EXPECT_FALSE(ka::unpackPackage(QByteArray("PK"), fresh));
  // Two bytes are too few for an end record, so the call ends before any folder is made.
  EXPECT_FALSE(QFileInfo::exists(fresh));
}
