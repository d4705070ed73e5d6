// Where the model's files are, what they are now and what they weigh,
// and which model a use takes: read off the settings and the disk.

#include "speech/whisper/WhisperModel.h"

#include "audio/events/AudioEvents.h"
#include "platform/MainThread.h"
#include "platform/MediaClock.h"
#include "platform/StudioTasks.h"
#include "speech/whisper/WhisperWords.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/Paths.h"
#include "support/SettingsKeys.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTimer>

#include <openssl/evp.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace pellavo {

// Tells from the settings and the disk which model is ready, where its files lie and what they
// weigh, and whether a stored transcript still belongs to it. A marker file per model ties this
// together: its existence means ready, and its contents give the folder, the weights' digest and a
// record of each file. The integrity checks compare those records with the disk and remove both
// damaged files and their marker, so that readiness ends with them. The digest also goes into the
// text key, by which the transcript functions choose between Whisper's words and the recogniser's.
QString WhisperModel::knownSizeText(const QString& name) {
  // The fixed file list's bytes on the hub, in decimal megabytes: the size a
  // larger model's offer names before anything of it is fetched.
  static const std::map<QString, double> known = {{QStringLiteral("openai/whisper-tiny"), 155},
                                                  {QStringLiteral("openai/whisper-base"), 294},
                                                  {QStringLiteral("openai/whisper-small"), 971},
                                                  {QStringLiteral("openai/whisper-large-v3-turbo"), 1622}};
  const auto it = known.find(name);
  if (it == known.end()) return {};
  return QString::number(std::lround(it->second)) + QStringLiteral(" MB");
}

// Looks the model up by its repository, so a variant name is reduced before the search. Tiny gives
// 155 + 221, shown as "376 MB"; a model without an entry, such as large-v3-turbo, gives an empty
// string, which callers must expect.
QString WhisperModel::knownDiskText(const QString& name) {
  // The download and the pack made of it when the model is prepared, as the
  // folder holds them then, in decimal megabytes; measured on the hub's files.
  static const std::map<QString, double> known = {{QStringLiteral("openai/whisper-tiny"), 155 + 221},
                                                  {QStringLiteral("openai/whisper-base"), 294 + 418},
                                                  {QStringLiteral("openai/whisper-small"), 971 + 1372}};
  const auto it = known.find(repositoryOf(name));
  if (it == known.end()) return {};
  return QString::number(std::lround(it->second)) + QStringLiteral(" MB");
}

// Takes the first figure there is: the current run's total, then the size the hub listed, and
// until one is known the variant's name itself. The first call for a variant may start the
// listing; detailChanged then tells the view to ask again. A listing of 154,600,000 bytes becomes
// 154.6 and shows as "155 MB".
QString WhisperModel::sizeText() const {
  const QString name = variant(*options_.defaults);
  // The hub's figure of a run is of the run's own model.
  double mb = runVariant() == name ? detail_.totalMB : 0;
  // Written as a negation so that a NaN total also falls through to the listed size, as zero does.
  if (!(mb > 0)) {
    const auto it = listedMB_.find(name);
    if (it == listedMB_.end()) {
      // Read once per variant: the figure follows the setting.
      listedMB_.emplace(name, std::nullopt);
      if (options_.engine && options_.engine->available()) {
        QPointer<WhisperModel> self(const_cast<WhisperModel*>(this));
        // The hub is asked on a thread of its own, so the caller does not wait for the network.
        // The thread touches no member: it works on its captures and hands the result to the main
        // thread, where self is tested first, as the model may be gone by then. A failure is
        // logged and leaves the entry empty.
        std::thread([self, engine = options_.engine, name, cancel = listing_] {
          const Result<int64_t> bytes = engine->downloadSize(name, cancel);
          const std::optional<double> listed = bytes ? std::optional(double(*bytes) / 1e6) : std::nullopt;
          if (!bytes) logLine(QStringLiteral("[whisper] indirme boyutu okunamadı (%1): %2").arg(name, bytes.failure().message));
          onMain([self, name, listed] {
            if (!self) return;
            self->listedMB_[name] = listed;
            emit self->detailChanged();
          });
        }).detach();
      }
    }
    const auto listed = listedMB_.find(name);
    if (listed == listedMB_.end() || !listed->second) return name;
    mb = *listed->second;
  }
  return QString::number(std::lround(mb)) + QStringLiteral(" MB");
}

QString WhisperModel::defaultSupportFolder() { return QDir(Paths::supportDir()).filePath(QStringLiteral("Whisper")); }

QString WhisperModel::markerURL(const Defaults& defaults, const QString& supportFolder) {
  return markerURL(supportFolder, variant(defaults));
}

// The slash is replaced so that the name stays a single file and not a subfolder: repository
// openai/whisper-tiny gives hazir-openai_whisper-tiny. Writers and readers of markers must agree
// on this path, since readiness is judged by it.
QString WhisperModel::markerURL(const QString& supportFolder, const QString& variant) {
  // The 8-bit form is prepared with its model: one marker for both.
  return QDir(supportFolder).filePath(QStringLiteral("hazir-") + repositoryOf(variant).replace(QLatin1Char('/'), QLatin1Char('_')));
}

// Looks for the marker alone and reads no model file, so it is cheap enough to ask often. Damage
// is found by markerHolds and dropDamagedModels, which hash the files.
bool WhisperModel::ready(const QString& supportFolder, const QString& variant) {
  return QFileInfo::exists(markerURL(supportFolder, variant));
}

bool WhisperModel::markerExists() const { return QFileInfo::exists(markerURL(*options_.defaults, options_.supportFolder)); }

// Checks the candidates other than `except`, which is compared as spelled in the candidate list.
// Those without a readable marker are skipped. Files with a recorded digest are read whole when
// their size matches, so this takes time with large models.
void WhisperModel::dropDamagedModels(const QString& supportFolder, const QString& except) {
  for (const QString& name : candidates()) {
    if (name == except) continue;
    const auto marker = readMarker(supportFolder, name);
    if (!marker) continue;
    const QStringList damaged = damagedFiles(*marker);
    if (damaged.isEmpty()) continue;
    // damagedFiles has already deleted the bad files by now. Were the program to stop between the
    // two steps, the marker would still list them, and the next check would count them missing and
    // drop the marker then.
    QFile::remove(markerURL(supportFolder, name));
    logLine(QStringLiteral("[whisper] %1 dosyası bozulmuş, yeniden indirilecek: %2")
                .arg(name, damaged.join(QStringLiteral(", "))));
  }
}

// Despite being const, this changes the disk: on damage the bad files and the marker are both
// removed, and ready() turns false for the chosen model.
bool WhisperModel::markerHolds() const {
  const auto marker = readMarker(*options_.defaults, options_.supportFolder);
  if (!marker) return false;
  const QStringList damaged = damagedFiles(*marker);
  if (damaged.isEmpty()) return true;
  // The model is fetched again by the next preparation: files kept intact
  // stay, the damaged ones are gone.
  QFile::remove(markerURL(*options_.defaults, options_.supportFolder));
  logLine(QStringLiteral("[whisper] model dosyası bozulmuş, yeniden indirilecek: ") + damaged.join(QStringLiteral(", ")));
  return false;
}

namespace {

// OpenSSL's digest, which uses the processor's SHA instructions: every
// model here is read whole at each start, a gigabyte in about half a second.
QByteArray fileSha256(const QString& path) {
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) return {};
  // The smart pointer frees the context on every early return below.
  const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return {};
  while (!in.atEnd()) {
    const QByteArray piece = in.read(4 << 20);
    // An empty piece before the end means the read failed, so no digest is given for half a file.
    // A file of zero bytes skips the loop and still gets a proper digest.
    if (piece.isEmpty() || EVP_DigestUpdate(ctx.get(), piece.constData(), size_t(piece.size())) != 1) return {};
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) return {};
  return QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex();
}

int64_t modifiedMs(const QFileInfo& info) { return info.lastModified().toMSecsSinceEpoch(); }

}  // namespace

// A file that is absent gets no record, so later checks do not look for it. One that could not be
// hashed is recorded with an empty digest, which makes damagedFiles compare its modification time
// instead.
std::map<QString, WhisperModel::FileRecord> WhisperModel::recordFiles(const QString& folder) {
  std::map<QString, FileRecord> files;
  const QDir dir(folder);
  for (const QString& name : whisperModelFiles()) {
    const QFileInfo info(dir.filePath(name));
    if (!info.isFile()) continue;
    files[name] = FileRecord{info.size(), modifiedMs(info), fileSha256(info.filePath())};
  }
  return files;
}

// Deletes each file it reports, so call it only where a new download may follow. Size is compared
// before the digest, which spares hashing a file that was cut short. A marker without file records
// reports nothing damaged.
QStringList WhisperModel::damagedFiles(const Marker& marker) {
  QStringList damaged;
  const QDir dir(marker.folder);
  for (const auto& [name, recorded] : marker.files) {
    const QFileInfo info(dir.filePath(name));
    // Size and time say nothing of bytes changed in place: the digest is
    // what tells. A new time alone (a copy, a restore) with the same bytes is intact.
    const bool intact = info.isFile() && info.size() == recorded.size &&
                        (recorded.sha256.isEmpty() ? modifiedMs(info) == recorded.modified
                                                   : fileSha256(info.filePath()) == recorded.sha256);
    if (intact) continue;
    damaged << name;
    QFile::remove(info.filePath());
  }
  return damaged;
}

// Reads two forms: a JSON object with the folder, the gpu flag and the file records, or plain text
// that is the folder's path and nothing else. The plain form yields gpu false, no digest and no
// records. Empty input yields no marker.
std::optional<WhisperModel::Marker> WhisperModel::decodeMarker(const QByteArray& bytes) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  if (error.error == QJsonParseError::NoError && doc.isObject()) {
    const QJsonObject o = doc.object();
    if (o.value(QStringLiteral("folder")).isString() && o.value(QStringLiteral("gpu")).isBool()) {
      Marker m{o.value(QStringLiteral("folder")).toString(), o.value(QStringLiteral("gpu")).toBool(),
               o.value(QStringLiteral("digest")).toString(), {}};
      const QJsonObject files = o.value(QStringLiteral("files")).toObject();
      for (auto it = files.begin(); it != files.end(); ++it) {
        const QJsonObject f = it.value().toObject();
        // A record without a size gets -1, which no file on disk can match, so that file counts as
        // damaged and not as intact.
        m.files[it.key()] = FileRecord{f.value(QStringLiteral("size")).toInteger(-1),
                                       f.value(QStringLiteral("modified")).toInteger(),
                                       f.value(QStringLiteral("sha256")).toString().toLatin1()};
      }
      return m;
    }
  }
  const QString text = QString::fromUtf8(bytes);
  if (text.isEmpty()) return std::nullopt;
  return Marker{text, false, {}, {}};
}

std::optional<WhisperModel::Marker> WhisperModel::readMarker(const Defaults& defaults, const QString& supportFolder) {
  return readMarker(supportFolder, variant(defaults));
}

std::optional<WhisperModel::Marker> WhisperModel::readMarker(const QString& supportFolder, const QString& variant) {
  QFile file(markerURL(supportFolder, variant));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return decodeMarker(file.readAll());
}

// A folder chosen in the settings is used as it stands, with no subfolder per model. Otherwise the
// variant openai/whisper-tiny lands in models/openai_whisper-tiny under the support folder.
QString WhisperModel::downloadFolder(const Defaults& defaults, const QString& supportFolder) {
  const QString chosen = readSetting(defaults, keys::transcribeWhisperFolder).trimmed();
  if (!chosen.isEmpty()) return QDir::cleanPath(chosen);
  return QDir(supportFolder).filePath(QStringLiteral("models/") + variant(defaults).replace(QLatin1Char('/'), QLatin1Char('_')));
}

QString WhisperModel::modelFolder(const Defaults& defaults, const QString& supportFolder) {
  const auto marker = readMarker(defaults, supportFolder);
  // The marker's folder comes before the setting, because the files stay where they were prepared
  // even if another download folder is chosen later.
  if (marker && !marker->folder.isEmpty() && QFileInfo::exists(marker->folder)) return marker->folder;
  return downloadFolder(defaults, supportFolder);
}

bool WhisperModel::usable(const Defaults& defaults, const QString& supportFolder) {
  return readSetting(defaults, keys::transcribeWhisper) && QFileInfo::exists(markerURL(defaults, supportFolder));
}

// Unlike the overload without a use, this gives nothing when the model picked for that use has no
// readable marker.
std::optional<QString> WhisperModel::modelFolder(const Defaults& defaults, const QString& supportFolder, WhisperUse use) {
  const QString name = repositoryOf(variantFor(defaults, supportFolder, use));
  const auto marker = readMarker(supportFolder, name);
  if (!marker) return std::nullopt;
  if (!marker->folder.isEmpty() && QFileInfo::exists(marker->folder)) return marker->folder;
  // A marker of an older version names no folder the files are still in: the manager's own places.
  if (name == variant(defaults)) return downloadFolder(defaults, supportFolder);
  // The folder from the settings applies to the chosen model; a different model picked for this
  // use is looked for in its own place under the support folder.
  return QDir(supportFolder).filePath(QStringLiteral("models/") + QString(name).replace(QLatin1Char('/'), QLatin1Char('_')));
}

bool WhisperModel::usable(const Defaults& defaults, const QString& supportFolder, WhisperUse use) {
  return readSetting(defaults, keys::transcribeWhisper) && ready(supportFolder, variantFor(defaults, supportFolder, use));
}

std::optional<QString> WhisperModel::textKey(const Defaults& defaults, const QString& supportFolder,
                                             const QString& locale) {
  if (!usable(defaults, supportFolder, WhisperUse::file)) return std::nullopt;
  const QString name = fileVariantFor(defaults, supportFolder, locale);
  const auto marker = readMarker(supportFolder, name);
  QString digest = marker ? marker->digest : QString();
  if (digest.isEmpty()) {
    // A marker written before the digest was kept: the weights' size and
    // time stand in, which change with the file as the digest would.
    const auto folder = modelFolder(defaults, supportFolder, WhisperUse::file);
    const QFileInfo weights(QDir(folder.value_or(QString())).filePath(QStringLiteral("model.safetensors")));
    digest = QStringLiteral("s%1t%2").arg(weights.size()).arg(weights.lastModified().toSecsSinceEpoch());
  }
  return whisperTextKey(name, digest, locale);
}

// Builds four parts split by colons, which whisperTextKeyLanguage takes apart again, so a change
// of form must be made in both. Locale "tr-TR" becomes "tr", an empty one "auto", and the digest
// is cut to its first 16 characters. The engine version is included so that raising it makes older
// keys stop matching.
QString whisperTextKey(const QString& variant, const QString& digest, const QString& locale) {
  const QString language = locale.isEmpty() ? QStringLiteral("auto") : locale.left(2).toLower();
  return QStringLiteral("whisper:%1@%2:%3:e%4").arg(variant, digest.left(16), language).arg(kWhisperEngineVersion);
}

// Nothing returned means the key is not of this form; an empty string means "auto". The two must
// be kept apart: the empty string, passed back as a locale, yields "auto" again.
std::optional<QString> whisperTextKeyLanguage(const QString& key) {
  const QStringList parts = key.split(QLatin1Char(':'));
  if (parts.size() != 4 || parts[0] != QLatin1String("whisper") || !parts[1].contains(QLatin1Char('@')) ||
      !parts[3].startsWith(QLatin1Char('e')))
    return std::nullopt;
  if (parts[2] == QLatin1String("auto")) return QString();
  return parts[2];
}

// Tests that each listed file is present, not that its bytes are right.
bool WhisperModel::modelFolderComplete(const QString& folder) {
  const QDir dir(folder);
  for (const QString& name : whisperModelFiles())
    if (!QFileInfo(dir.filePath(name)).isFile()) return false;
  return true;
}

// Adds Whisper's words beside the recogniser's and leaves a.words as it was. If there is no
// transcriber, or it fails or hears no words, the analysis keeps whatever text it had.
void addWhisperWords(SilenceCut::Analysis& a, const QString& wav, const QString& locale, const QString& key,
                     const SilenceCut::ProgressFn& progress, const WhisperTranscribeFn& transcribe,
                     SoundClassifier* sounds) {
  if (!transcribe) return;
  auto words = transcribe(wav, locale, progress);
  if (!words) {
    logLine(QStringLiteral("[whisper] yazıya dökülemedi: ") + words.failure().message);
    return;
  }
  if (words->empty()) return;
  if (progress) progress({SilenceCut::Progress::Stage::speech, {}, {}, {}, {}});
  const std::map<QString, QString> labels{{QStringLiteral("speech"), QStringLiteral("konuşma")},
                                          {QStringLiteral("conversation"), QStringLiteral("konuşma")},
                                          {QStringLiteral("narration_monologue"), QStringLiteral("konuşma")}};
  std::vector<SilenceCut::Span> regions;
  for (const AudioEvents::Span& e : AudioEvents::classify(sounds, wav, {}, labels, 0.5))
    regions.push_back({e.start, e.end, e.text, std::nullopt, std::nullopt});
  // Without a sound classifier the analysis's own speech, found from the
  // levels, tells where Whisper's words may lie; else none would be kept
  // where the recogniser heard nothing.
  if (!sounds) regions = a.speech;
  // The words and their key are set together, since transcriptWords trusts the words by comparing
  // the key.
  a.textWords = whisperAlignWords(a.words, *words, regions);
  a.textBy = key;
}

// Whisper's words are returned if there are some and their key equals the current one; otherwise
// the recogniser's words serve.
std::vector<SilenceCut::Span> transcriptWords(const SilenceCut::Analysis& analysis,
                                              const std::optional<QString>& currentKey) {
  if (analysis.textWords && !analysis.textWords->empty() && currentKey && analysis.textBy == *currentKey)
    return *analysis.textWords;
  return analysis.words;
}

// Takes the language out of the stored key and builds today's key for it. After a change of model,
// weights or engine version the two differ, and the recogniser's words are returned. An analysis
// without a Whisper key returns before any marker is read.
std::vector<SilenceCut::Span> transcriptWords(const SilenceCut::Analysis& analysis, const Defaults& defaults) {
  const std::optional<QString> language = whisperTextKeyLanguage(analysis.textBy.value_or(QString()));
  if (!language) return analysis.words;
  return transcriptWords(analysis,
                         WhisperModel::textKey(defaults, WhisperModel::defaultSupportFolder(), *language));
}

}  // namespace pellavo
