// Files put into a draft's assets: one operation per kind, each with its
// name rule, size limit and content check; nothing reaches assets/ before
// every check has passed.

#include "audio/sfx/ClipSamples.h"
#include "kits/library/KitError.h"
#include "kits/library/KitLibrary.h"
#include "kits/library/KitLibraryServices.h"
#include "kits/shader/KitShader.h"
#include "kits/shader/KitShaderRules.h"
#include "kits/validation/AssetNames.h"
#include "platform/script/ScriptSyntax.h"
#include "engine/animated/AnimatedMedia.h"
#include "engine/model/values/Graphemes.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QUuid>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <libheif/heif.h>

#include <cmath>
#include <memory>

namespace pellavo {

namespace {

// Takes bytes or source text for a draft, checks them and stores them as one file in the package's
// assets folder. Each add operation starts with its name rule and returns at the first refusal;
// size limits, content checks and the asset count follow, in an order that differs by kind.
// Content is judged by probing a temporary file, by decoding in memory, or by a callback from the
// services. Binary kinds end in `writeAsset`, while scripts and shaders go through
// `writeTextAsset`, which also makes the shader cache forget the path. Refused content comes back
// as a `kitError`, a failed write as a "file" failure.
constexpr int64_t kAssetMiB = 1024 * 1024;

QString assetsDir(const QString& package) { return package + QStringLiteral("/assets"); }

// A name already there may always be written again.
bool hasAssetRoom(const QString& package, const QString& name) {
  // Hidden entries are listed so that a name can match one, but they do not count towards the
  // limit. With 40 visible assets, rewriting one of them passes and a new name is refused; with
  // 39, a new name still fits. A folder that does not exist lists as empty and has room.
  const QStringList names = QDir(assetsDir(package)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  int listed = 0;
  for (const QString& n : names) {
    if (n == name) return true;
    if (!n.startsWith(QLatin1Char('.'))) ++listed;
  }
  return listed < KitLibrary::kMaxAssets;
}

Result<void> assetRoom(const QString& package, const QString& name) {
  if (!hasAssetRoom(package, name)) return kitError(QStringLiteral("a package holds at most %1 assets").arg(KitLibrary::kMaxAssets));
  return success();
}

// QSaveFile writes beside the target and renames on commit, so a short write or a failed commit
// leaves the previous asset as it was. It does not create folders: assets/ has to exist by now.
Result<void> writeAsset(const QString& package, const QString& name, const QByteArray& bytes) {
  QSaveFile file(assetsDir(package) + QLatin1Char('/') + name);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    return makeFailure(file.errorString(), QStringLiteral("file"), file.fileName());
  return success();
}

// `mkpath` also succeeds when the folder is already there, so this can run before any write.
Result<void> makeAssetsDir(const QString& package) {
  if (!QDir().mkpath(assetsDir(package)))
    return makeFailure(QStringLiteral("could not create the assets folder"), QStringLiteral("file"), assetsDir(package));
  return success();
}

// Probes want a file; it is named by a fresh UUID and keeps the extension.
class ProbeFile {
 public:
  // Callers must look at `error()` before using `path()`: after a failed write there is no file
  // behind the path.
  ProbeFile(const QString& name, const QByteArray& bytes)
      : path_(QDir::tempPath() + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces) +
              QLatin1Char('.') + QFileInfo(name).suffix()) {
    // Local to the constructor, so the file is flushed and closed before a probe opens the path.
    QFile file(path_);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) {
      written_ = true;
    } else {
      // The error text is taken first because closing the file resets it. Closing comes before
      // removal because Windows may refuse to delete a file that is still open.
      error_ = makeFailure(file.errorString(), QStringLiteral("file"), path_);
      file.close();
      QFile::remove(path_);
    }
  }
  ~ProbeFile() {
    if (written_) QFile::remove(path_);
  }
  // Each object owns its file on disk; a copy's destructor would delete it while the other still
  // needs it.
  ProbeFile(const ProbeFile&) = delete;
  ProbeFile& operator=(const ProbeFile&) = delete;
  const QString& path() const { return path_; }
  const std::optional<Failure>& error() const { return error_; }

 private:
  QString path_;
  bool written_ = false;
  std::optional<Failure> error_;
};

// Rounds down and is meant for messages only: 45,000,000 bytes read as 42. The limits themselves
// compare exact byte counts.
QString wholeMiB(qsizetype bytes) { return QString::number(int64_t(bytes) / kAssetMiB); }

struct DecodedSize {
  int width = 0, height = 0;
};

// The first picture decoded whole: a header that reads is not enough.
std::optional<DecodedSize> decodeHeic(const QByteArray& bytes, bool& oversize) {
  std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
  if (!context) return std::nullopt;
  // The context reads straight from `bytes` without copying, so the array must outlive it. It does
  // here, since the caller holds it for the whole call.
  if (heif_context_read_from_memory_without_copy(context.get(), bytes.constData(), size_t(bytes.size()), nullptr).code !=
      heif_error_Ok)
    return std::nullopt;
  heif_image_handle* raw = nullptr;
  if (heif_context_get_primary_image_handle(context.get(), &raw).code != heif_error_Ok || !raw) return std::nullopt;
  // Declared after the context, so it is released before it on every return.
  std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(raw, heif_image_handle_release);
  const DecodedSize size{heif_image_handle_get_width(raw), heif_image_handle_get_height(raw)};
  // Decoding a picture past the limit would only be refused afterwards; its size is known now.
  if (size.width > 8192 || size.height > 8192) {
    // The size is returned along with the flag, so the caller can name the dimensions in its
    // refusal instead of calling the picture unreadable.
    oversize = true;
    return size;
  }
  heif_image* image = nullptr;
  if (heif_decode_image(raw, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code != heif_error_Ok ||
      !image)
    return std::nullopt;
  // The pixels only prove that decoding works; they are released at once and just the size is
  // kept.
  heif_image_release(image);
  return size;
}

// Only the .heic extension picks a decoder by name. For the rest QImageReader gets no format and
// recognises it from the bytes. `oversize` is set on the HEIC path alone, so the caller has to
// compare the returned size as well.
std::optional<DecodedSize> decodeImage(const QByteArray& bytes, const QString& name, bool& oversize) {
  const QString ext = QFileInfo(name).suffix().toLower();
  if (ext == QLatin1String("heic")) return decodeHeic(bytes, oversize);
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
  QImageReader reader(&buffer);
  const QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  return DecodedSize{image.width(), image.height()};
}

// FreeType, which the desktop draws fonts with, must open at least one face.
// (QRawFont does the same, but only inside a GUI application.)
bool isReadableFont(const QByteArray& bytes) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return false;
  FT_Face face = nullptr;
  // FreeType keeps a pointer to the caller's bytes instead of copying them, which holds because
  // the face is closed before this returns.
  const bool ok = FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.constData()), FT_Long(bytes.size()),
                                     0, &face) == 0;
  // The face goes before its library: closing the library destroys its remaining faces, and a
  // later release would touch freed memory.
  if (face) FT_Done_Face(face);
  FT_Done_FreeType(library);
  return ok;
}

// Turns the checks' convention round: a text means refusal and becomes the error, no text means
// success.
Result<void> checkedText(const std::optional<QString>& refusal) {
  if (refusal) return kitError(*refusal);
  return success();
}

Result<void> scriptName(const QString& name, const char* example) {
  if (isScriptFileName(name)) return success();
  return kitError(QStringLiteral("script name must be letters, digits, . _ - and end in .js, like \"") +
                  QString::fromLatin1(example) + QLatin1Char('"'));
}

Result<void> shaderName(const QString& name, const char* example) {
  if (isShaderFileName(name)) return success();
  return kitError(QStringLiteral("shader name must be letters, digits, . _ - and end in .metal, like \"") +
                  QString::fromLatin1(example) + QLatin1Char('"'));
}

// Calling an empty `std::function` throws, so an unset check is turned into a refusal first.
Result<void> runCheck(const std::function<std::optional<QString>(const QString&)>& check, const QString& source) {
  if (!check) return kitError(QStringLiteral("this check is not available here"));
  return checkedText(check(source));
}

}  // namespace

Result<KitLibrary::VideoAsset> KitLibrary::addVideo(const QString& package, const QByteArray& bytes, const QString& name) {
  if (!isVideoFileName(name))
    return kitError(QStringLiteral("video name must be letters, digits, . _ - with a video extension (mp4, mov, m4v)"));
  // Exactly 40 MiB, 41,943,040 bytes, still passes; one byte more is refused.
  if (bytes.size() > 40 * kAssetMiB) return kitError(QStringLiteral("video is %1 MB; at most 40 MB").arg(wholeMiB(bytes.size())));
  // Asked before the temporary file is written, so a full package costs no probing.
  if (auto room = assetRoom(package, name); !room) return room.failure();
  // Must stay in scope until the video has been read; its destructor then removes the file on
  // every return path.
  const ProbeFile probe(name, bytes);
  if (probe.error()) return *probe.error();
  const auto info = AnimatedMedia::videoInfo(probe.path());
  // NaN fails every comparison and would pass both duration limits, so finiteness is tested on its
  // own. This also keeps the whole-second cast below in range.
  if (!info || !std::isfinite(info->duration) || info->duration <= 0) return kitError(QStringLiteral("not a readable video"));
  if (info->duration > kMaxVideoSeconds)
    return kitError(QStringLiteral("the video is %1 s long; at most %2 s (it loops)")
                        .arg(int64_t(info->duration))
                        .arg(int64_t(kMaxVideoSeconds)));
  // Both the sides and the area count. 3840×2160 fits 4096 on each side but has 8,294,400 pixels
  // and is refused; 1920×3456 is exactly 6,635,520 and passes.
  if (info->width > 4096 || info->height > 4096 || int64_t(info->width) * info->height > 6'635'520)
    return kitError(QStringLiteral("the video is %1×%2; at most 4096 px on a side and 1920×3456 pixels in all "
                                   "(1920×1080 for a scene)")
                        .arg(info->width)
                        .arg(info->height));
  // The bytes are stored as they came; probing does not re-encode them.
  if (auto written = writeAsset(package, name, bytes); !written) return written.failure();
  return VideoAsset{name, info->duration, info->width, info->height};
}

namespace {

// An OBJ or MTL file is lines of statements; a text of anything else under
// such a name (a key, a configuration) is no model and must not be packaged.
bool isObjText(const QString& text) {
  // One list serves both formats, so material statements are accepted in an .obj file and geometry
  // in an .mtl. The match is case-sensitive: "Kd" passes, "kd" does not.
  static const QSet<QString> statements{
      QStringLiteral("v"),      QStringLiteral("vt"),     QStringLiteral("vn"),     QStringLiteral("vp"),
      QStringLiteral("f"),      QStringLiteral("l"),      QStringLiteral("p"),      QStringLiteral("o"),
      QStringLiteral("g"),      QStringLiteral("s"),      QStringLiteral("mg"),     QStringLiteral("mtllib"),
      QStringLiteral("usemtl"), QStringLiteral("newmtl"), QStringLiteral("Ka"),     QStringLiteral("Kd"),
      QStringLiteral("Ks"),     QStringLiteral("Ke"),     QStringLiteral("Ns"),     QStringLiteral("Ni"),
      QStringLiteral("d"),      QStringLiteral("Tr"),     QStringLiteral("Tf"),     QStringLiteral("illum"),
      QStringLiteral("bump"),   QStringLiteral("disp"),   QStringLiteral("decal"),  QStringLiteral("refl"),
      QStringLiteral("norm"),   QStringLiteral("Pr"),     QStringLiteral("Pm"),     QStringLiteral("Ps"),
      QStringLiteral("Pc"),     QStringLiteral("Pcr"),    QStringLiteral("aniso"),  QStringLiteral("anisor"),
      QStringLiteral("sharpness"), QStringLiteral("cstype"), QStringLiteral("deg"), QStringLiteral("curv"),
      QStringLiteral("curv2"),  QStringLiteral("surf"),   QStringLiteral("parm"),   QStringLiteral("end")};
  int found = 0;
  for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
    // Trimming also drops the carriage return of Windows line ends and any indentation before the
    // statement.
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    qsizetype end = 0;
    while (end < line.size() && !line[end].isSpace()) ++end;
    // Only the first word is judged: "v 1.0 2.0 0.5" gives "v" and passes, "map_Kd wood.png"
    // passes by its prefix, and "name=value" refuses the whole text.
    const QString word = line.left(end).toString();
    if (!statements.contains(word) && !word.startsWith(QLatin1String("map_"))) return false;
    ++found;
  }
  // A text of nothing but blank lines and comments has no statement and is refused too.
  return found > 0;
}

}  // namespace

Result<KitLibrary::SoundAsset> KitLibrary::addSound(const QString& package, const QByteArray& bytes, const QString& name) {
  if (!isSoundFileName(name))
    return kitError(
        QStringLiteral("sound name must be letters, digits, . _ - with a sound extension (wav, m4a, mp3, aiff, aif, caf)"));
  if (bytes.size() > 12 * kAssetMiB) return kitError(QStringLiteral("sound is %1 MB; at most 12 MB").arg(wholeMiB(bytes.size())));
  if (auto room = assetRoom(package, name); !room) return room.failure();
  const ProbeFile probe(name, bytes);
  if (probe.error()) return *probe.error();
  const Result<Clip> clip = loadClip(probe.path(), QStringLiteral("sınama"), 1.0f, 60);
  // The loader's own message becomes the refusal, so the agent reads why the sound could not be
  // loaded.
  if (!clip) return kitError(clip.failure().message);
  if (auto written = writeAsset(package, name, bytes); !written) return written.failure();
  // Frames are counted at 48,000 a second: 96,000 frames give 2.0 seconds. A clip without samples
  // reports 0.
  return SoundAsset{name, clip->samples ? double(clip->samples->frames()) / 48000.0 : 0};
}

Result<KitLibrary::ImageAsset> KitLibrary::addImage(const QString& package, const QByteArray& bytes, const QString& name) {
  // Fonts come first because they share this operation but not the image rules; a font name that
  // went on would have to pass the image name check.
  if (isFontFileName(name)) {
    if (bytes.size() > 2 * kAssetMiB)
      return kitError(QStringLiteral("font is %1 KB; at most 2 MB").arg(int64_t(bytes.size()) / 1024));
    // Only read, never registered: drafts do not change the studio's fonts.
    if (!isReadableFont(bytes))
      return kitError(QStringLiteral("not a TrueType or OpenType font this computer can read"));
    if (auto room = assetRoom(package, name); !room) return room.failure();
    // Fonts create the folder themselves, and only after the font has been opened and room found.
    if (auto made = makeAssetsDir(package); !made) return made.failure();
    if (auto written = writeAsset(package, name, bytes); !written) return written.failure();
    return ImageAsset{name, 0, 0};
  }
  if (!isImageFileName(name))
    return kitError(QStringLiteral(
        "asset name must be letters, digits, . _ - with an image extension (png, jpg, jpeg, heic, webp, gif, tiff), a "
        "video extension (mp4, mov, m4v) or a sound extension (wav, m4a, mp3, aiff, aif, caf), like \"logo.png\""));
  if (bytes.size() > kMaxImageMiB * kAssetMiB)
    return kitError(QStringLiteral("image is %1 MB; at most %2 MB").arg(wholeMiB(bytes.size())).arg(kMaxImageMiB));
  bool oversize = false;
  const auto size = decodeImage(bytes, name, oversize);
  if (!size) return kitError(QStringLiteral("not a readable image"));
  // The flag covers a HEIC picture whose decoding was skipped; the comparisons cover every other
  // format, measured after decoding. A side of exactly 8192 passes.
  if (oversize || size->width > 8192 || size->height > 8192)
    return kitError(QStringLiteral("image is %1×%2; at most 8192 px on a side").arg(size->width).arg(size->height));
  if (auto room = assetRoom(package, name); !room) return room.failure();
  if (auto written = writeAsset(package, name, bytes); !written) return written.failure();
  return ImageAsset{name, size->width, size->height};
}

Result<int> KitLibrary::addLUT(const KitLibraryServices& checks, const QString& package, const QByteArray& bytes,
                               const QString& name) {
  if (!isLUTFileName(name))
    return kitError(QStringLiteral("LUT name must be letters, digits, . _ - and end in .cube, like \"film.cube\""));
  if (bytes.size() > 12 * kAssetMiB)
    return kitError(
        QStringLiteral("the LUT is %1 MB; at most 12 MB (a 33-point cube is about 1 MB)").arg(wholeMiB(bytes.size())));
  // Stateless makes a sequence cut off at the end count as an error instead of being held back for
  // a next call.
  auto utf8 = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8(bytes);
  // Every byte sequence is ISO Latin-1 text, so the second reading never fails.
  if (utf8.hasError()) text = QString::fromLatin1(bytes);
  const auto& parse = checks.parseCube;
  if (!parse) return kitError(QStringLiteral("this check is not available here"));
  const Result<int> cube = parse(text);
  if (!cube) return kitError(cube.failure().message);
  if (auto room = assetRoom(package, name); !room) return room.failure();
  // The text that was parsed is what gets stored, as UTF-8, not the original bytes. A Latin-1
  // title with the byte E9 is written as C3 A9, so later readers need to know only one encoding.
  if (auto written = writeAsset(package, name, text.toUtf8()); !written) return written.failure();
  return *cube;
}

Result<QString> KitLibrary::addModelFile(const QString& package, const QByteArray& bytes, const QString& name) {
  if (!isModelFileName(name))
    return kitError(QStringLiteral("file name must be letters, digits, . _ - with one of: bin, glb, gltf, hdr, heic, jpeg, "
                                   "jpg, json, mtl, obj, otf, png, ttf, webp"));
  if (bytes.size() > kMaxModelFileMiB * kAssetMiB)
    return kitError(QStringLiteral("the file is %1 MB; at most %2 MB").arg(wholeMiB(bytes.size())).arg(kMaxModelFileMiB));
  const QString ext = QFileInfo(name).suffix().toLower();
  // A GLB file opens with a 12-byte header and an 8-byte chunk header, so anything under 20 bytes
  // cannot be one. The marker "glTF" is compared exactly, capitals included.
  if (ext == QLatin1String("glb") && (bytes.size() < 20 || !bytes.startsWith("glTF")))
    return kitError(name + QStringLiteral(" is not a binary glTF (GLB) file"));
  if (ext == QLatin1String("gltf") || ext == QLatin1String("json")) {
    // This tests JSON syntax and that the top level is an object or an array; no glTF member is
    // looked at.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !(doc.isObject() || doc.isArray()))
      return kitError(name + QStringLiteral(" is not valid JSON"));
  }
  if (ext == QLatin1String("hdr") && !bytes.startsWith("#?"))
    return kitError(name + QStringLiteral(" is not a Radiance HDR file (#?RADIANCE)"));
  if (ext == QLatin1String("obj") || ext == QLatin1String("mtl")) {
    auto utf8 = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(bytes);  // the decoding runs when the result is taken
    // Unlike a LUT, a model text gets no second reading as Latin-1: one invalid byte refuses it.
    if (utf8.hasError()) return kitError(name + QStringLiteral(" is not UTF-8 text"));
    if (!isObjText(decoded))
      return kitError(name + QStringLiteral(" is not an OBJ or MTL file: a line is not one of their statements"));
  }
  if (ext == QLatin1String("bin")) {
    // A glTF buffer holds numbers, which never read as plain text; a text
    // file named .bin is something else.
    auto utf8 = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(bytes);
    // Either sign is enough to count as binary: an invalid UTF-8 sequence or a zero byte. The
    // 32-bit float 1.0, stored as 00 00 80 3F, has zeros. An empty file shows neither sign and is
    // refused.
    if (!utf8.hasError() && !bytes.contains('\0'))
      return kitError(name + QStringLiteral(" reads as text, not as the binary buffer of a glTF model"));
  }
  if (auto made = makeAssetsDir(package); !made) return made.failure();
  if (auto room = assetRoom(package, name); !room) return room.failure();
  if (auto written = writeAsset(package, name, bytes); !written) return written.failure();
  return name;
}

// Checks only the asset count; name, length and content are the caller's to check before calling,
// as the script and shader operations below do.
Result<void> KitLibrary::writeTextAsset(const QString& package, const QString& text, const QString& name) {
  if (auto room = assetRoom(package, name); !room) return room.failure();
  if (auto written = writeAsset(package, name, text.toUtf8()); !written) return written.failure();
  // The next load of this file compiles what was just written.
  const QString path = assetsDir(package) + QLatin1Char('/') + name;
  // Done after the write: forgetting earlier would let a load in between bring the old text back.
  // Both spellings of the path are dropped, since a load may have used the relative or the
  // absolute one. Scripts pass through here too.
  KitShader::forget(path);
  if (const QString full = QFileInfo(path).absoluteFilePath(); full != path) KitShader::forget(full);
  return success();
}

Result<void> KitLibrary::addPageScript(const KitLibraryServices& checks, const QString& package, const QString& source,
                                       const QString& name) {
  if (auto ok = scriptName(name, "page.js"); !ok) return ok;
  // The check sees the source exactly as it will be stored, so what was accepted and what is
  // written cannot differ.
  if (auto ok = runCheck(checks.pageScriptError, source); !ok) return ok;
  return writeTextAsset(package, source, name);
}

Result<void> KitLibrary::addInteractionScript(const QString& package, const QString& source, const QString& name) {
  if (auto ok = scriptName(name, "poll.js"); !ok) return ok;
  // Length is taken from `graphemeCount`, not from bytes or the string's own size, and tested
  // before the syntax so that an overlong script is never parsed. Exactly 300,000 passes.
  const qsizetype length = graphemeCount(source);
  if (length > 300'000) return kitError(QStringLiteral("the script is %1 characters; at most 300000").arg(length));
  // Called directly, without the services, so this script kind has no unavailable case.
  if (auto ok = checkedText(scriptSyntaxError(source)); !ok) return ok;
  return writeTextAsset(package, source, name);
}

Result<void> KitLibrary::addAlertScript(const KitLibraryServices& checks, const QString& package, const QString& source,
                                        const QString& name) {
  if (auto ok = scriptName(name, "alert.js"); !ok) return ok;
  // Alert scripts have their own check; using the page or chat one here would apply another kind's
  // rules.
  if (auto ok = runCheck(checks.alertScriptError, source); !ok) return ok;
  return writeTextAsset(package, source, name);
}

Result<void> KitLibrary::addChatScript(const KitLibraryServices& checks, const QString& package, const QString& source,
                                       const QString& name) {
  if (auto ok = scriptName(name, "chat.js"); !ok) return ok;
  if (auto ok = runCheck(checks.chatScriptError, source); !ok) return ok;
  return writeTextAsset(package, source, name);
}

Result<KitLibrary::BackgroundShaderKind> KitLibrary::addBackgroundShader(const KitLibraryServices& checks,
                                                                         const QString& package, const QString& source,
                                                                         const QString& name) {
  if (auto ok = shaderName(name, "aurora.metal"); !ok) return ok.failure();
  // The search only picks the compiler; the compiler gets the source as written.
  static const QRegularExpression strandEntry(QStringLiteral("\\bKitPoint\\s+point\\s*\\("));
  // "KitPoint point(" anywhere outside comments means strands, with any spacing between the parts.
  // Comments are stripped for the search, so an entry that is commented out does not switch the
  // compiler. "KitPoint pointAt(" does not match.
  const bool strands = strandEntry.match(stripShaderComments(source)).hasMatch();
  const auto& compile = checks.compileBackground;
  if (!compile) return kitError(QStringLiteral("this check is not available here"));
  // The boolean in a successful result is not success itself; it is handed on below as
  // `reactsToSound`.
  const Result<bool> compiled = compile(source, strands);
  if (!compiled) return kitError(compiled.failure().message);
  if (auto written = writeTextAsset(package, source, name); !written) return written.failure();
  return BackgroundShaderKind{strands, *compiled};
}

Result<void> KitLibrary::addLensShader(const KitLibraryServices& checks, const QString& package, const QString& source,
                                       const QString& name) {
  if (auto ok = shaderName(name, "holo.metal"); !ok) return ok;
  // Success says only that the check raised no objection; no compiled object comes back from here.
  if (auto ok = runCheck(checks.lensShaderError, source); !ok) return ok;
  return writeTextAsset(package, source, name);
}

Result<void> KitLibrary::addTransitionShader(const KitLibraryServices& checks, const QString& package, const QString& source,
                                             const QString& name) {
  if (auto ok = shaderName(name, "wipe.metal"); !ok) return ok;
  // As with the lens shader, a refusal returns before the write, so an earlier file of the same
  // name stays in use.
  if (auto ok = runCheck(checks.transitionShaderError, source); !ok) return ok;
  return writeTextAsset(package, source, name);
}

Result<std::shared_ptr<const KitShader>> KitLibrary::addEffectShader(const QString& package, const QString& source,
                                                                     const QString& name) {
  if (auto ok = shaderName(name, "wave.metal"); !ok) return ok.failure();
  KitShader::Compiled compiled = KitShader::compile(source);
  // The result holds either an error text or the shader. Ruling out the text here is what keeps
  // the `std::get` at the end from throwing.
  if (const QString* error = std::get_if<QString>(&compiled)) return kitError(*error);
  if (auto written = writeTextAsset(package, source, name); !written) return written.failure();
  // This is the object compiled from `source` before the write. Forgetting the path does not end
  // it, because the shared pointer keeps it alive for the caller.
  return std::get<std::shared_ptr<const KitShader>>(compiled);
}

}  // namespace pellavo
