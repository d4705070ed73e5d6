/*
 * Builds what the updater tests run on: key pairs, signed release archives, an install folder on
 * disk and an UpdateCenter whose outside effects are recorded. makeArchive writes a
 * gzip-compressed tar into memory, releaseArchive fills it with a release, and sha256Hex and
 * TestKey supply the digest and signature that go with it. InstallRoot lays out an installed
 * version under a temporary folder, and its executable path can be handed to CenterRig. CenterRig
 * turns its own fields into the centre's environment, so fields that are copied must be set before
 * make(), while the callbacks keep reading and writing the rig afterwards.
 */
#include "app/updater/tests/UpdateFixtures.h"

#include "app/updater/ReleaseManifest.h"
#include "support/Localized.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>

#include <stdexcept>

namespace pellavo::updater::test {

namespace {
// The tests read the Turkish source texts.
class TurkishTexts : public ::testing::Environment {
 public:
  void SetUp() override { pellavo::forTesting::setRunningLanguage(QStringLiteral("tr")); }
};
// Registration happens during static initialisation, before the tests are run. GoogleTest takes
// ownership of the object, so it is not deleted here.
const auto* const kTurkish = ::testing::AddGlobalTestEnvironment(new TurkishTexts);
}  // namespace

TestKey::TestKey() : key_(nullptr) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
  EVP_PKEY* key = nullptr;
  // The checks run left to right, so key generation is reached only with an initialised context. A
  // failure throws, and no TestKey exists without a key.
  if (!ctx || EVP_PKEY_keygen_init(ctx) != 1 || EVP_PKEY_keygen(ctx, &key) != 1) throw std::runtime_error("keygen");
  EVP_PKEY_CTX_free(ctx);
  key_ = key;
}

TestKey::~TestKey() { EVP_PKEY_free(static_cast<EVP_PKEY*>(key_)); }

QString TestKey::publicBase64() const {
  // A raw Ed25519 public key is 32 bytes, which become 44 Base64 characters.
  unsigned char raw[32];
  size_t length = sizeof raw;
  EVP_PKEY_get_raw_public_key(static_cast<EVP_PKEY*>(key_), raw, &length);
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(raw), static_cast<qsizetype>(length)).toBase64());
}

QByteArray TestKey::signBase64(const QByteArray& message) const {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  unsigned char signature[64];
  size_t length = sizeof signature;
  // Ed25519 does its own hashing, so the digest argument stays null and the message is signed in
  // one call, not in updates.
  EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(key_));
  EVP_DigestSign(ctx, signature, &length, reinterpret_cast<const unsigned char*>(message.constData()), static_cast<size_t>(message.size()));
  EVP_MD_CTX_free(ctx);
  return QByteArray(reinterpret_cast<const char*>(signature), static_cast<qsizetype>(length)).toBase64();
}

QByteArray makeArchive(const std::vector<ArchiveEntry>& entries) {
  archive* a = archive_write_new();
  archive_write_add_filter_gzip(a);
  archive_write_set_format_pax_restricted(a);
  // The buffer has a fixed 16 MiB (16 << 20 = 16,777,216 bytes), and the compressed archive has to
  // fit into it.
  std::vector<char> buffer(16 << 20);
  size_t used = 0;
  archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
  for (const ArchiveEntry& e : entries) {
    // One entry is made and freed per round. For both kinds of link, content holds the target path
    // and not file bytes.
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.path.constData());
    archive_entry_set_perm(entry, static_cast<mode_t>(e.mode));
    switch (e.type) {
      case ArchiveEntry::Type::file:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_size(entry, e.content.size());
        break;
      case ArchiveEntry::Type::folder:
        archive_entry_set_filetype(entry, AE_IFDIR);
        break;
      case ArchiveEntry::Type::symlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, e.content.constData());
        break;
      case ArchiveEntry::Type::hardlink:
        // In a tar a hard link is a regular entry that names another path. It gets no size here,
        // and no data is written after its header.
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_hardlink(entry, e.content.constData());
        break;
      case ArchiveEntry::Type::fifo:
        archive_entry_set_filetype(entry, AE_IFIFO);
        break;
    }
    archive_write_header(a, entry);
    if (e.type == ArchiveEntry::Type::file) archive_write_data(a, e.content.constData(), static_cast<size_t>(e.content.size()));
    archive_entry_free(entry);
  }
  // Closing flushes the compressor and the last blocks, so used is final only after this call.
  // Copying the buffer earlier would cut the archive short.
  archive_write_close(a);
  archive_write_free(a);
  return QByteArray(buffer.data(), static_cast<qsizetype>(used));
}

QByteArray releaseArchive(const QString& version, const QString& build, const QString& app, const QByteArray& script) {
  const ReleaseManifest manifest{app, version, build, {}};
  // The script gets its interpreter line here, so callers pass only the commands. The modes 0775
  // and 0666 carry group and world write bits that the entries above them do not have.
  return makeArchive({
      {"./", ArchiveEntry::Type::folder, {}, 0755},
      {"./pellavo-release.json", ArchiveEntry::Type::file, encodeReleaseManifest(manifest), 0644},
      {"./bin/", ArchiveEntry::Type::folder, {}, 0755},
      {"./bin/pellavo", ArchiveEntry::Type::file, "#!/bin/sh\n" + script, 0775},
      {"./share/pellavo/en.lproj/app.json", ArchiveEntry::Type::file, "{}", 0666},
  });
}

QString sha256Hex(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

InstallRoot::InstallRoot() {
  root = dir.path() + QStringLiteral("/root");
  const QString release = root + QStringLiteral("/releases/0.1.0-5");
  // The folders come first, because opening a file for writing does not create its parents and the
  // link below needs root to exist.
  QDir().mkpath(release + QStringLiteral("/bin"));
  executable = release + QStringLiteral("/bin/pellavo");
  QFile file(executable);
  file.open(QIODevice::WriteOnly);
  file.write("#!/bin/sh\nexit 0\n");
  file.close();
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // The target is relative, so it resolves from the folder holding the link: root/current leads to
  // root/releases/0.1.0-5.
  QFile::link(QStringLiteral("releases/0.1.0-5"), root + QStringLiteral("/current"));
}

CenterRig::CenterRig(QString exe) : executable(std::move(exe)) {
  defaults = std::make_unique<Defaults>(dir.path() + QStringLiteral("/defaults.json"), QStringList{});
  // Without a path the centre is told of an executable that is not created here, outside any
  // InstallRoot layout.
  if (executable.isEmpty()) executable = dir.path() + QStringLiteral("/elsewhere/pellavo");
}

UpdateCenter::Environment CenterRig::environment() const {
  UpdateCenter::Environment e;
  e.executable = executable;
  e.updateFolder = dir.path() + QStringLiteral("/cache/Pellavo/Updates");
  e.appId = kAppId;
  e.appVersion = QStringLiteral("0.1.0");
  e.appBuild = QStringLiteral("5");
  e.glibcVersion = QStringLiteral("2.36");
  e.relaunchArguments = {QStringLiteral("--ardil")};
  e.transferTimeoutMs = transferTimeoutMs;
  e.downloadLimit = downloadLimit;
  // The method is const, but the callbacks count and record on the rig. They hold its address, so
  // the rig must stay in place for as long as the centre may call them. liveNow is read at each
  // call, so a test can flip it after make().
  auto* self = const_cast<CenterRig*>(this);
  e.live = [self] { return self->liveNow; };
  e.quit = [self] { ++self->quits; };
  e.openUrl = [self](const QUrl& url) { self->opened.push_back(url); };
  e.showFile = [self](const QString& path) { self->shown.push_back(path); };
  return e;
}

// Each call gives a new centre on the same defaults, offers and folders, which lets a test play
// the next start of the application.
std::unique_ptr<UpdateCenter> CenterRig::make() { return std::make_unique<UpdateCenter>(*defaults, environment(), &offers); }

Release release(const QString& version, const QString& build) {
  Release r;
  r.version = version;
  // An empty build leaves the field as Release sets it up, which gives a release known by its
  // version alone.
  if (!build.isEmpty()) r.build = build;
  return r;
}

}  // namespace pellavo::updater::test
