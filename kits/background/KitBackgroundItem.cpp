// The reader of background documents. Every field group is read and
// reported before the result is decided, so one pass lists every problem.

#include "kits/background/KitBackgroundItem.h"

#include "kits/library/KitLibrary.h"
#include "kits/validation/AssetNames.h"
#include "kits/validation/KitDocumentHead.h"
#include "platform/gfx/Symbols.h"
#include "support/Localized.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <cmath>
#include <mutex>

namespace pellavo {

namespace {

QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// Stands in both when the document names no symbol and when it names one that has no symbol file.
const QString kDefaultSymbol = QStringLiteral("sparkles.rectangle.stack");

// Accepts 1 to 64 characters, the first a letter or digit, so a slash or a leading dot fails. The
// extra test is needed because the pattern alone would let "a..b" through.
bool plainAssetName(const QString& name) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,63}$"));
  return re.match(name).hasMatch() && !name.contains(QLatin1String(".."));
}

// Takes what follows the last dot, in lower case: "Rock.GLB" gives "glb", "a.tar.gz" gives "gz",
// and a name without a dot gives an empty string, which matches no entry of the list below.
QString extensionOf(const QString& name) {
  const int dot = static_cast<int>(name.lastIndexOf(QLatin1Char('.')));
  return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

// Entries must stay lower case, since they are compared with the lowered result of extensionOf.
// The same list is printed in the error for a refused file.
const QStringList& threeExtensions() {
  static const QStringList list{"bin", "glb",  "gltf", "hdr", "heic", "jpeg", "jpg",
                                "json", "mtl", "obj", "otf", "png",  "ttf",  "webp"};
  return list;
}

// Packs a colour as 0xRRGGBB and drops alpha: (1, 0.5, 0) becomes 255, 128, 0 and so 0xFF8000.
// Without the clamp a channel above 1 would spill into the bits of its neighbour.
uint32_t packedTint(const RGBA& c) {
  auto byte = [](double v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

// Splits text by grapheme cluster rather than by UTF-16 unit, so a letter with combining marks or
// a joined emoji stays one entry. White space is skipped and repeats are kept: "a ba" gives a, b,
// a.
QStringList perceivedCharacters(const QString& text) {
  QStringList out;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype start = 0;
  // The finder starts at 0, so each step lands on the end of the current cluster; -1 means the
  // text is used up.
  while (finder.toNextBoundary() != -1) {
    const qsizetype end = finder.position();
    const QString ch = text.mid(start, end - start).trimmed();
    if (!ch.isEmpty()) out << ch;
    start = end;
  }
  return out;
}

// Reads the whole `mesh` object into the item. A problem is reported and reading goes on, so a bad
// bloom does not hide a shader that fails to compile.
void readMesh(KitObject& mesh, KitBackgroundItem& item, QSet<QString>& assets,
              const KitBackgroundItem::Resolver& resolver, KitReport& report) {
  item.p = kitShaderVector(mesh);
  const auto vertices =
      mesh.number(QStringLiteral("vertices"), true, KitBackgroundItem::kMinVertices, KitBackgroundItem::kMaxVertices);
  const auto instances = mesh.number(QStringLiteral("instances"), true, KitBackgroundItem::kMinInstances,
                                        KitBackgroundItem::kMaxInstances);
  // Fractions are cut off, 12.9 to 12. A value that could not be read falls back to the smallest
  // one, so the product below can still be checked.
  item.meshSpec.vertices = vertices ? static_cast<int>(std::trunc(*vertices)) : 4;
  item.meshSpec.instances = instances ? static_cast<int>(std::trunc(*instances)) : 1;
  // Each count may reach 4096 on its own, which would make 16,777,216 vertices, so the product has
  // a limit too: 2000 × 1000 just passes, 2001 × 1000 does not.
  const int64_t product = int64_t{item.meshSpec.vertices} * item.meshSpec.instances;
  if (product > 2000000) {
    KitObject::error(report, QStringLiteral("mesh.instances"),
                     QStringLiteral("vertices × instances is %1; at most 2,000,000").arg(product));
  }
  // Bloom is optional; without it the sizes 3, 8 and 18 of the Mesh struct stay. They are replaced
  // as a set, so one bad number leaves all three defaults in place.
  if (const auto bloom = mesh.value(QStringLiteral("bloom"))) {
    bool ok = bloom->isArray() && bloom->toArray().size() == 3;
    std::array<float, 3> sizes{};
    if (ok) {
      const QJsonArray list = bloom->toArray();
      for (qsizetype i = 0; i < 3 && ok; ++i) {
        // The fallback of -1 lies outside the range, and isDouble refuses strings and null
        // explicitly. The loop ends at the first bad entry.
        const double v = list[i].toDouble(-1);
        ok = list[i].isDouble() && v >= 0.6 && v <= 60;
        sizes[static_cast<size_t>(i)] = static_cast<float>(v);
      }
    }
    if (ok) {
      item.meshSpec.bloom = sizes;
    } else {
      KitObject::error(report, QStringLiteral("mesh.bloom"),
                       QStringLiteral("three blur sizes in pixels at 1080p (near, mid, wide), each 0.6…60; like [3, 8, 18]"));
    }
  }
  // When no source comes back, kitShaderSource has already reported why, so the branch below deals
  // with compile failures alone.
  if (const auto source = kitShaderSource(mesh, assets, resolver)) {
    auto compiled = KitMeshShader::compile(*source);
    if (auto* shader = std::get_if<std::shared_ptr<const KitMeshShader>>(&compiled)) {
      item.mesh = *shader;
    } else {
      KitObject::error(report, QStringLiteral("mesh.asset"),
                       QStringLiteral("is not a mesh shader:\n") + std::get<QString>(compiled));
    }
  }
  mesh.rejectUnknownFields();
}

}  // namespace

// Reads the `asset` field of a `shader` or `mesh` object and returns the text of that file. Each
// way out without a text leaves an error at the field's own path, so callers need not report
// again.
std::optional<QString> kitShaderSource(KitObject& object, QSet<QString>& usedAssets,
                                       const KitBackgroundItem::Resolver& resolver) {
  const QString name = object.text(QStringLiteral("asset"), true, std::nullopt, 64).value_or(QString());
  const QString at = object.childPath(QStringLiteral("asset"));
  if (!isShaderFileName(name)) {
    KitObject::error(object.report(), at, QStringLiteral("a shader name ending in .metal"));
    return std::nullopt;
  }
  // Recorded before the file is looked up, so the name counts as used even if it cannot be
  // resolved.
  usedAssets.insert(name);
  // A shader has to be compiled to be judged, so a missing resolver is an error here, while the
  // `files` list merely skips its lookup.
  if (!resolver) {
    KitObject::error(object.report(), at, QStringLiteral("pass draft_id so the shader can be read"));
    return std::nullopt;
  }
  // A path that resolves to a file not readable as UTF-8 falls through to the same error as a name
  // that does not resolve.
  if (const auto path = resolver(name)) {
    if (auto text = KitLibrary::readUtf8(*path)) return text;
  }
  KitObject::error(object.report(), at,
                   quoted(name) + QStringLiteral(" is not in the draft; add it with add_shader first"));
  return std::nullopt;
}

// Reads the optional `p` into four floats, filling up with zeros: [1, 2] becomes 1, 2, 0, 0. A
// value that is not an array, or holds anything but numbers, gives four zeros without an error.
std::array<float, 4> kitShaderVector(KitObject& object) {
  std::array<float, 4> out{0, 0, 0, 0};
  const auto raw = object.value(QStringLiteral("p"));
  if (!raw || !raw->isArray()) return out;
  const QJsonArray list = raw->toArray();
  for (const QJsonValue& v : list) {
    if (!v.isDouble()) return out;  // anything but a list of numbers counts as empty
  }
  // Five or more numbers are an error, yet the first four are still copied so that the caller can
  // read on.
  if (list.size() > 4) KitObject::error(object.report(), object.childPath(QStringLiteral("p")),
                                        QStringLiteral("at most four numbers"));
  for (qsizetype i = 0; i < 4 && i < list.size(); ++i) out[static_cast<size_t>(i)] = static_cast<float>(list[i].toDouble());
  return out;
}

// Averages the absolute differences of the first three bytes of each pixel. For one pixel of 255,
// 0, 0 against 0, 0, 0 the sum is 255 over 3 samples, so the difference is 255 / 3 / 255, about
// 0.33.
FrameDifference frameDifference(const QByteArray& a, const QByteArray& b) {
  FrameDifference out;
  const qsizetype pixels = a.size() / 4;
  // Zero samples tells the caller that nothing was compared, which a difference of 0 alone could
  // not. A longer `b` is accepted and its extra bytes are ignored.
  if (pixels == 0 || b.size() < a.size()) return out;
  // Needs 64 bits: a 3840 × 2160 frame can reach 8,294,400 × 3 × 255, over six billion.
  int64_t sum = 0;
  const auto* pa = reinterpret_cast<const uint8_t*>(a.constData());
  const auto* pb = reinterpret_cast<const uint8_t*>(b.constData());
  for (qsizetype i = 0; i < pixels * 4; i += 4) {
    for (int c = 0; c < 3; ++c) sum += std::abs(int{pa[i + c]} - int{pb[i + c]});
  }
  out.samples = static_cast<int64_t>(pixels) * 3;
  out.difference = static_cast<double>(sum) / static_cast<double>(out.samples) / 255.0;
  return out;
}

// Fills a local item field by field while problems collect in the report, and drops the item if
// there was an error by the time all fields are read. Checks that need a valid document, mostly
// warnings, come after that point.
std::optional<KitBackgroundItem> KitBackgroundItem::parse(const QJsonValue& document, const QString& id,
                                                          const Resolver& resolver,
                                                          const std::shared_ptr<KitReport>& report) {
  auto opened = openKitDocument(document, {"background", "the background", 24, 160}, report);
  if (!opened) return std::nullopt;
  KitObject& root = opened->doc;
  KitBackgroundItem item;
  fillHead(item, id, opened->head);
  item.symbol = root.text(QStringLiteral("symbol"), false, std::nullopt, 60).value_or(kDefaultSymbol);
  // An unknown symbol is a warning, not an error, because the default can take its place.
  if (gfx::symbolFile(item.symbol).isEmpty()) {
    KitObject::warning(*report, QStringLiteral("symbol"),
                       quoted(item.symbol) + QStringLiteral(" is not a symbol this app knows; ") + quoted(kDefaultSymbol) +
                           QStringLiteral(" is used instead"));
    item.symbol = kDefaultSymbol;
  }
  if (const auto tint = root.color(QStringLiteral("tint"), false)) item.tint = packedTint(*tint);

  // Asks for the key, not for a readable object, so a `shader` that is present but malformed is
  // not also reported as missing further down.
  const bool hasShaderKey = root.dict().contains(QStringLiteral("shader"));
  if (auto shader = root.object(QStringLiteral("shader"), false)) {
    item.p = kitShaderVector(*shader);
    if (const auto source = kitShaderSource(*shader, item.assets, resolver)) {
      // The compiler returns either the shader or its message. The message goes into the report
      // with the expected signature, so the writer of the shader sees both.
      auto compiled = KitBackShader::compile(*source);
      if (auto* s = std::get_if<std::shared_ptr<const KitBackShader>>(&compiled)) {
        item.shader = *s;
      } else {
        KitObject::error(*report, QStringLiteral("shader.asset"),
                         QStringLiteral("is not a background shader:\n") + std::get<QString>(compiled) +
                             QStringLiteral("\nIt must define: ") + KitBackShader::backgroundSignature());
      }
    }
    shader->rejectUnknownFields();
  }
  if (auto mesh = root.object(QStringLiteral("mesh"), false)) {
    if (hasShaderKey) {
      KitObject::error(*report, QStringLiteral("mesh"),
                       QStringLiteral("give either `shader` (a color for every pixel) or `mesh` (strands drawn in "
                                      "space), not both"));
    }
    // Read even when `shader` is there too, so the problems inside `mesh` are listed in the same
    // pass.
    readMesh(*mesh, item, item.assets, resolver, *report);
  }
  QMap<QString, QString> threeFiles;
  const bool hasThree = root.dict().contains(QStringLiteral("three"));
  if (auto three = root.object(QStringLiteral("three"), false)) {
    // Looks at the compiled results rather than the keys, so a shader or mesh that failed to
    // compile brings its own error and not this one as well.
    if (item.shader || item.mesh) {
      KitObject::error(*report, QStringLiteral("three"), QStringLiteral("give one of `shader`, `mesh` or `three`"));
    }
    const QString name = three->text(QStringLiteral("asset"), true, std::nullopt, 64).value_or(QString());
    if (isScriptFileName(name)) {
      // Without a resolver the script stays unread and threeSource unset. The document can then
      // still be checked for other problems, but parse returns no item.
      if (resolver) {
        const auto path = resolver(name);
        const auto text = path ? KitLibrary::readUtf8(*path) : std::nullopt;
        if (!path) {
          KitObject::error(*report, QStringLiteral("three.asset"),
                           name + QStringLiteral(" is not in the package's assets/; add it with add_interaction_script"));
        } else if (!text || text->isEmpty()) {
          KitObject::error(*report, QStringLiteral("three.asset"), name + QStringLiteral(" is empty or not UTF-8 text"));
        } else {
          // The script's syntax is checked by the 3D host once it lands.
          item.threeSource = *text;
        }
      }
    } else if (!name.isEmpty()) {
      KitObject::error(*report, QStringLiteral("three.asset"), QStringLiteral("a .js file name in assets/"));
    }
    three->rejectUnknownFields();
    // `files` sits on the root beside `three`, not inside it, and is read just when there is a
    // `three` object.
    if (const auto files = root.strings(QStringLiteral("files"), std::nullopt, 40, 64)) {
      for (qsizetype i = 0; i < files->size(); ++i) {
        const QString& file = (*files)[i];
        const QString at = QStringLiteral("files[%1]").arg(i);
        if (plainAssetName(file) && threeExtensions().contains(extensionOf(file))) {
          // The name has been checked by now; without a resolver there is nowhere to look for the
          // file.
          if (!resolver) continue;
          if (const auto path = resolver(file)) {
            threeFiles.insert(file, *path);
          } else {
            KitObject::error(*report, at, file + QStringLiteral(" is not in the package's assets/"));
          }
        } else {
          KitObject::error(*report, at,
                           QStringLiteral("a file name in assets/ (") + threeExtensions().join(QStringLiteral(", ")) +
                               QLatin1Char(')'));
        }
      }
    }
  }
  if (!hasShaderKey && !root.dict().contains(QStringLiteral("mesh")) && !hasThree) {
    KitObject::error(*report, QStringLiteral("shader"),
                     QStringLiteral("required: {\"asset\": \"name.metal\"} (or `mesh` for strands drawn in space, or "
                                    "`three` for a three.js scene)"));
  }

  // The localized name goes in first; `accentName` replaces it when something is left after
  // trimming, so a blank one keeps the default.
  item.accentName = localized("Vurgu");
  if (auto colors = root.object(QStringLiteral("colors"), false)) {
    if (const auto c = colors->color(QStringLiteral("base"), false)) item.base = *c;
    if (const auto c = colors->color(QStringLiteral("accent"), false)) item.accent = *c;
    const QString accentName =
        colors->text(QStringLiteral("accentName"), false, std::nullopt, 16).value_or(QString()).trimmed();
    if (!accentName.isEmpty()) item.accentName = accentName;
    if (auto palettes = colors->objects(QStringLiteral("palettes"), false, kMaxPalettes)) {
      for (KitObject& palette : *palettes) {
        const QString name = palette.text(QStringLiteral("name"), true, std::nullopt, 16).value_or(QString()).trimmed();
        const auto base = palette.color(QStringLiteral("base"), true);
        const auto accent = palette.color(QStringLiteral("accent"), true);
        // Comes before the incomplete palettes are skipped, so that their unknown fields are
        // reported too.
        palette.rejectUnknownFields();
        if (!base || !accent || name.isEmpty()) continue;
        // Names are unique within an item. The first palette of a name wins and later ones are
        // dropped without a message.
        const bool taken = std::any_of(item.palettes.begin(), item.palettes.end(),
                                       [&](const Palette& p) { return p.name == name; });
        if (!taken) item.palettes.push_back({name, *base, *accent});
      }
    }
    colors->rejectUnknownFields();
  }
  item.speed = root.number(QStringLiteral("speed"), false, kMinSpeed, kMaxSpeed).value_or(1);
  // Both stay unset when absent, unlike speed, which becomes 1. An unset resolution lets the
  // player draw at the full height of its rectangle.
  item.resolution = root.number(QStringLiteral("resolution"), false, kMinResolution, kMaxResolution);
  item.tileScale = root.number(QStringLiteral("tileScale"), false, kMinTileScale, kMaxTileScale);

  if (auto glyphs = root.object(QStringLiteral("glyphs"), false)) {
    Glyphs g;
    if (const auto chars = glyphs->text(QStringLiteral("chars"), true, std::nullopt, 512)) {
      g.chars = perceivedCharacters(*chars);
      // Counts what is left once white space is gone, so a text of spaces alone is refused as
      // empty.
      if (g.chars.isEmpty() || g.chars.size() > 256) {
        KitObject::error(*report, QStringLiteral("glyphs.chars"), QStringLiteral("1 to 256 characters (spaces are skipped)"));
      }
    }
    if (const auto font = glyphs->text(QStringLiteral("font"), false, std::nullopt, 80)) g.font = *font;
    // Whole numbers by truncation, as for the mesh counts: 16.9 columns become 16. The fallbacks
    // here repeat the defaults of the Glyphs struct, so change both together.
    g.mirror = static_cast<int>(std::trunc(glyphs->number(QStringLiteral("mirror"), false, 0, 256).value_or(0)));
    g.columns = static_cast<int>(std::trunc(glyphs->number(QStringLiteral("columns"), false, 1, 64).value_or(16)));
    g.rows = glyphs->number(QStringLiteral("rows"), false, 6, 160).value_or(38);
    g.aspect = glyphs->number(QStringLiteral("aspect"), false, 0.3, 1.6).value_or(0.66);
    g.size = glyphs->number(QStringLiteral("size"), false, 0.3, 1).value_or(0.78);
    g.soft = glyphs->number(QStringLiteral("soft"), false, 0, 0.5).value_or(0.09);
    glyphs->rejectUnknownFields();
    item.glyphs = g;
  }
  if (const auto images = root.strings(QStringLiteral("images"), std::nullopt, kMaxImages, 64)) {
    for (qsizetype i = 0; i < images->size(); ++i) {
      const QString& name = (*images)[i];
      const QString at = QStringLiteral("images[%1]").arg(i);
      if (!plainAssetName(name) || !isImageFileName(name)) {
        KitObject::error(*report, at, QStringLiteral("the name of an image in the package's assets, like \"stars.png\""));
        continue;
      }
      // As with shaders, the name is recorded before the file is looked up and decoded.
      item.assets.insert(name);
      const auto path = resolver ? resolver(name) : std::nullopt;
      const QImage image = path ? QImage(*path) : QImage();
      if (image.isNull()) {
        KitObject::error(*report, at, quoted(name) + QStringLiteral(" is not in this draft's assets. Add it with add_asset first."));
        continue;
      }
      // An oversized image draws a warning and is still used. One side over the limit is enough:
      // 5000 × 100 is warned about.
      if (image.width() > 4096 || image.height() > 4096) {
        KitObject::warning(*report, at,
                           quoted(name) + QStringLiteral(" is %1×%2; it is read on every frame, keep it under 4096 px on a side")
                                              .arg(image.width())
                                              .arg(image.height()));
      }
      // Each image skipped above has left an error, and with an error no item is returned. So in a
      // returned item images[0] and images[1] follow the order of the document.
      item.images.push_back(Picture::fromImage(image));
    }
  }
  item.settings = KitSetting::validate(root, std::nullopt, KitSetting::Limits::plain());
  root.rejectUnknownFields();
  // The decision point: the fields have all been read by now, so the report is as full as it can
  // be before the item is given up.
  if (!report->errors().empty()) return std::nullopt;

  if (item.mesh) {
    if (item.glyphs) {
      KitObject::warning(*report, QStringLiteral("glyphs"),
                         QStringLiteral("a mesh background cannot read glyphs; they are only for `shader`"));
    }
    if (!item.images.empty()) {
      KitObject::warning(*report, QStringLiteral("images"),
                         QStringLiteral("a mesh background cannot read images; they are only for `shader`"));
    }
  }
  if (item.shader && item.shader->usesGlyphs() && !item.glyphs) {
    KitObject::error(*report, QStringLiteral("glyphs"),
                     QStringLiteral("the shader reads GLYPH(k, i, q) but the document has no `glyphs`: add "
                                    "{\"chars\": \"…\"}"));
  }
  // Gathers what the 3D scene needs under an id of its own, "bg3d:" before the item's id. The
  // script text itself stays in threeSource.
  if (item.threeSource) {
    KitBackgroundThree three{QStringLiteral("bg3d:") + id, item.title, item.note, item.symbol, item.settings,
                             threeFiles};
    // Goes back to the raw document because item.images holds decoded pictures without their
    // names. A name already in the files keeps its path.
    if (const auto images = document.toObject().value(QStringLiteral("images")).toArray(); resolver) {
      for (const QJsonValue& v : images) {
        const QString name = v.toString();
        if (three.files.contains(name) || !plainAssetName(name)) continue;
        if (const auto path = resolver(name)) three.files.insert(name, *path);
      }
    }
    item.three = three;
    // Must return here: the checks below read a shader or a mesh, and a scene has neither.
    return item;
  }
  // Reached without an error when a `three` script could not be read for want of a resolver. It
  // also guarantees that one of the two pointers is set for the line below.
  if (!item.shader && !item.mesh) return std::nullopt;
  const bool takesSet = item.shader ? item.shader->takesSet() : item.mesh->takesSet();
  if (!item.settings.empty() && !takesSet) {
    KitObject::warning(*report, QStringLiteral("settings"),
                       QStringLiteral("the shader does not take them: add `KitSet s` as the last parameter and read "
                                      "s.v[i]"));
  }
  return item;
}

namespace {

// Process-wide: a lock over process-wide state named on its own line of this list.
std::mutex& loadLock() {
  static std::mutex lock;
  return lock;
}

// Process-wide: a cache of what is decoded, compiled or loaded once and then only read, by whichever view or renderer
// asks.
QHash<QString, std::optional<KitBackgroundItem>>& loadCache() {
  // A stored none means that the path was tried and failed, which differs from a path with no
  // entry. Hold loadLock around each use of the returned reference.
  static QHash<QString, std::optional<KitBackgroundItem>> cache;
  return cache;
}

}  // namespace

// Reads and compiles outside the lock, so a slow shader does not hold up loads of other paths. Two
// threads may therefore parse the same new path at once; the later insert replaces the earlier.
// Failures are cached too, so a repaired file is not seen until forgetLoaded or clearLoadCache.
std::optional<KitBackgroundItem> KitBackgroundItem::loadPath(const QString& path) {
  {
    std::lock_guard lock(loadLock());
    if (auto it = loadCache().find(path); it != loadCache().end()) return *it;
  }
  std::optional<KitBackgroundItem> result;
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error == QJsonParseError::NoError) {
      // The package is the parent of the document's folder: for /kits/rain/background/main.json it
      // is /kits/rain, and assets are looked up from there.
      const QString package = QDir::cleanPath(QFileInfo(path).absolutePath() + QStringLiteral("/.."));
      const QJsonValue value = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
      // The report is made for this call and dropped, so a caller of loadPath learns that a
      // document failed but not why.
      result = parse(value, QStringLiteral("path:") + path,
                     [package](const QString& name) { return KitLibrary::assetURL(package, name); },
                     std::make_shared<KitReport>());
    }
  }
  std::lock_guard lock(loadLock());
  // Tested before the insert, so up to 65 entries are held; the next insert empties the cache and
  // starts again with one.
  if (loadCache().size() > 64) loadCache().clear();
  loadCache().insert(path, result);
  return result;
}

int KitBackgroundItem::loadCacheSize() {
  std::lock_guard lock(loadLock());
  return static_cast<int>(loadCache().size());
}

void KitBackgroundItem::clearLoadCache() {
  std::lock_guard lock(loadLock());
  loadCache().clear();
}

// loadPath stores paths as they were written, so both spellings go: for /kits/a/../b.json that
// entry and the one for /kits/b.json.
void KitBackgroundItem::forgetLoaded(const QString& path) {
  std::lock_guard lock(loadLock());
  loadCache().remove(path);
  loadCache().remove(QDir::cleanPath(path));
}

// Merges the scene's values by setting key and lets KitSetting turn them into the shader's vector.
// An item without settings gives an empty vector.
std::vector<float> KitBackgroundItem::settingsUniforms(const KitBackgroundItem& item, const Background& background) {
  if (item.settings.empty()) return {};
  QJsonObject values;
  if (background.itemNumbers) {
    for (auto it = background.itemNumbers->begin(); it != background.itemNumbers->end(); ++it) {
      values.insert(it.key(), it.value());
    }
  }
  // Colours go in after numbers, so a key found in both ends up with its colour.
  if (background.itemColors) {
    for (auto it = background.itemColors->begin(); it != background.itemColors->end(); ++it) {
      values.insert(it.key(), it.value());
    }
  }
  // The scene's motion switch serves as a fallback: a `multicolor` number or colour set for the
  // item itself comes first.
  if (!values.contains(QStringLiteral("multicolor")) && background.motion && background.motion->multicolor) {
    values.insert(QStringLiteral("multicolor"), *background.motion->multicolor ? 1 : 0);
  }
  const KitSet set = KitSetting::shaderValues(item.settings, values);
  return {set.begin(), set.end()};
}

// A mesh background carries both "shader" and "mesh", since everything but a `three` scene gets
// "shader".
QSet<QString> KitBackgroundItem::tags() const {
  QSet<QString> out{QStringLiteral("background")};
  out.insert(three ? QStringLiteral("3d") : QStringLiteral("shader"));
  if (mesh) out.insert(QStringLiteral("mesh"));
  if (reactsToSound()) out.insert(QStringLiteral("sound"));
  if (glyphs) out.insert(QStringLiteral("glyphs"));
  if (!images.empty()) out.insert(QStringLiteral("images"));
  if (!settings.empty()) out.insert(QStringLiteral("settings"));
  return out;
}

// The answer comes from the compiled shader or mesh. A `three` scene has neither, so it gives
// false.
bool KitBackgroundItem::reactsToSound() const {
  if (shader) return shader->reactsToSound();
  return mesh && mesh->reactsToSound();
}

}  // namespace pellavo
