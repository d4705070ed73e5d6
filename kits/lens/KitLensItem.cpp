// The reader of lens documents. Every field is read and reported before the
// result is decided, so one run lists every problem; the consistency notes
// between the document and its shader come last and never withhold the item.

#include "kits/lens/KitLensItem.h"

#include "kits/library/KitLibrary.h"
#include "kits/validation/AssetNames.h"
#include "kits/validation/KitDocumentHead.h"
#include "platform/gfx/Symbols.h"
#include "support/Localized.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace pellavo {

namespace {

QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

bool hasErrors(const KitReport& report) { return !report.errors().empty(); }

// Accepts a bare file name of at most 64 characters: the first is a letter or digit, the rest may
// also be dots, underscores or hyphens. No path separator fits the pattern and two dots in a row
// are refused separately, so an accepted name never carries a path. The extension is compared in
// lower case, so Hat.PNG passes.
bool isLensImageName(const QString& name) {
  static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,63}$"));
  if (!shape.match(name).hasMatch() || name.contains(QLatin1String(".."))) return false;
  const QString ext = name.section(QLatin1Char('.'), -1).toLower();
  // Needed because section returns the whole text when there is no dot: a file called just png
  // would otherwise count as its own extension.
  if (!name.contains(QLatin1Char('.'))) return false;
  static const QStringList allowed{"png", "jpg", "jpeg", "heic", "webp", "gif", "tiff"};
  return allowed.contains(ext);
}

// Clamps before scaling so that an out-of-range component cannot spill into its neighbour's byte
// when the tint is packed: 1.2 gives 255, and 0.5 gives 128 (127.5 rounded away from zero).
uint32_t channel(double v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

}  // namespace

// Fills one item field by field and settles the result at a single point near the end. The report
// must not be null, and an error already in it before the call withholds the item too. An unset
// resolve is accepted, but then a shader or image that is named cannot be read and is reported as
// an error.
std::optional<KitLensItem> KitLensItem::parse(const QJsonValue& document, const QString& id, const Resolve& resolve,
                                              const std::shared_ptr<KitReport>& report) {
  // The one early return: without an opened document there is no object to read further fields
  // from.
  auto opened = openKitDocument(document, {"lens", "the lens", 24, 160}, report);
  if (!opened) return std::nullopt;
  KitObject& root = opened->doc;
  KitLensItem item;
  fillHead(item.lens, id, opened->head);
  const QString fallbackSymbol = QStringLiteral("camera.aperture");
  item.lens.symbol = root.text(QStringLiteral("symbol"), false, std::nullopt, 60).value_or(fallbackSymbol);
  // An unknown symbol costs only a warning, so the stored name has to be replaced here; the item
  // may still be returned.
  if (gfx::symbolFile(item.lens.symbol).isEmpty()) {
    KitObject::warning(*report, QStringLiteral("symbol"),
                       quoted(item.lens.symbol) + QStringLiteral(" is not a symbol this app knows; ") +
                           quoted(fallbackSymbol) + QStringLiteral(" is used instead"));
    item.lens.symbol = fallbackSymbol;
  }
  if (const auto tint = root.color(QStringLiteral("tint"), false)) {
    // Packed as 0xRRGGBB: components 1, 0.5 and 0 give 0xFF8000. Without a usable tint the default
    // of Lens stays.
    item.lens.tint = (channel(tint->r) << 16) | (channel(tint->g) << 8) | channel(tint->b);
  }
  item.lens.slider = root.text(QStringLiteral("slider"), false, std::nullopt, 16).value_or(localized("Yoğunluk"));

  if (auto shader = root.object(QStringLiteral("shader"), true)) {
    const auto asset = shader->text(QStringLiteral("asset"), true, std::nullopt, 64);
    std::vector<float> numbers;
    if (const auto raw = shader->value(QStringLiteral("p")); raw && raw->isArray()) {
      const QJsonArray list = raw->toArray();
      if (std::all_of(list.begin(), list.end(), [](const QJsonValue& v) { return v.isDouble(); })) {
        for (const QJsonValue& v : list) numbers.push_back(static_cast<float>(v.toDouble()));
      }
    }
    if (numbers.size() >= 5) KitObject::error(*report, QStringLiteral("shader.p"), QStringLiteral("at most four numbers"));
    // The bound on k keeps the copy inside the four-element array even when the list was too long.
    // A short list leaves the rest at zero: [0.5, 2] gives 0.5, 2, 0, 0.
    for (size_t k = 0; k < 4 && k < numbers.size(); ++k) item.p[k] = numbers[k];
    shader->rejectUnknownFields();
    if (asset) {
      const QString at = QStringLiteral("shader.asset");
      if (isShaderFileName(*asset)) {
        item.assets.insert(*asset);
        std::optional<QString> path;
        std::optional<QString> source;
        // The order of the tests matters: the branch below first assigns path, and reads the file
        // only if a path came back, so source is set whenever the last branch compiles it.
        if (!resolve) {
          KitObject::error(*report, at, QStringLiteral("pass draft_id so the shader can be read"));
        } else if (path = resolve(*asset), !path || !(source = KitLibrary::readUtf8(*path))) {
          KitObject::error(*report, at, quoted(*asset) + QStringLiteral(" is not in the draft; add it with add_shader first"));
        } else {
          auto compiled = compileShader(*source);
          // compileShader returns either the shader or a failure text. The text is passed on
          // together with the expected signature, so the author sees what to write.
          if (const auto* failure = std::get_if<QString>(&compiled)) {
            KitObject::error(*report, at,
                             quoted(*asset) + QStringLiteral(" is not a lens shader:\n") + *failure +
                                 QStringLiteral("\nIt must define: ") + KitLensShader::entrySignature());
          } else {
            item.shader = std::get<std::shared_ptr<const KitLensShader>>(compiled);
          }
        }
      } else {
        KitObject::error(*report, at, QStringLiteral("a shader name ending in .metal"));
      }
    }
  }

  if (const auto names = root.strings(QStringLiteral("images"), std::nullopt, kMaxImages, 64)) {
    // A refused name is skipped, which would move later pictures up one place, but its error also
    // withholds the item. In a returned item, images therefore has the same order as the document.
    for (qsizetype i = 0; i < names->size(); ++i) {
      const QString& image = names->at(i);
      const QString at = QStringLiteral("images[%1]").arg(i);
      if (!isLensImageName(image)) {
        KitObject::error(*report, at, QStringLiteral("the name of an image in the package's assets, like \"glasses.png\""));
        continue;
      }
      item.assets.insert(image);
      std::optional<QString> path = resolve ? resolve(image) : std::nullopt;
      QImage decoded;
      if (path) {
        QImageReader reader(*path);
        // Applies the orientation stored in the file, so the size check below sees the picture as
        // it will be shown.
        reader.setAutoTransform(true);
        decoded = reader.read();
      }
      // One test covers an unset resolve, a name without a file and a file that does not decode,
      // since each leaves the image null.
      if (decoded.isNull()) {
        KitObject::error(*report, at,
                         quoted(image) + QStringLiteral(" is not in this draft's assets. Add it with add_asset first."));
        continue;
      }
      // A side of exactly 2048 passes. A larger image is still used at its full size.
      if (decoded.width() > 2048 || decoded.height() > 2048) {
        KitObject::warning(*report, at,
                           quoted(image) + QStringLiteral(" is %1×%2; a lens image is read on every frame, keep it "
                                                          "under 2048 px on a side")
                                               .arg(decoded.width())
                                               .arg(decoded.height()));
      }
      item.images.push_back(Picture::fromImage(decoded));
    }
  }

  item.settings = KitSetting::validate(root, std::nullopt, KitSetting::Limits::plain());

  if (const auto raw = root.value(QStringLiteral("blur"))) {
    // A value that is not an array becomes an empty list, so the error is reported once and the
    // loop below has nothing to visit.
    const QJsonArray list = raw->isArray() ? raw->toArray() : QJsonArray();
    if (!raw->isArray() || list.isEmpty() || list.size() > 2) {
      KitObject::error(*report, QStringLiteral("blur"),
                       QStringLiteral("one or two blurred copies of the camera, like [0.004] or [{\"size\": 0.03, "
                                      "\"lens\": true, \"background\": true}]"));
    }
    // Stops at two even when the list is longer; the count was already reported above.
    for (qsizetype i = 0; i < list.size() && i < 2; ++i) {
      const QString at = QStringLiteral("blur[%1]").arg(i);
      Blur blur;
      const QJsonValue v = list[i];
      // An entry that is neither a number nor an object keeps size 0 and is caught by the range
      // check below, as is an object without a numeric size.
      if (v.isDouble()) {
        blur.size = v.toDouble();
      } else if (v.isObject()) {
        const QJsonObject o = v.toObject();
        blur.size = o.value(QStringLiteral("size")).isDouble() ? o.value(QStringLiteral("size")).toDouble() : 0;
        blur.lens = o.value(QStringLiteral("lens")).isBool() && o.value(QStringLiteral("lens")).toBool();
        blur.background = o.value(QStringLiteral("background")).isBool() && o.value(QStringLiteral("background")).toBool();
        for (auto it = o.begin(); it != o.end(); ++it) {
          if (it.key() != QLatin1String("size") && it.key() != QLatin1String("lens") &&
              it.key() != QLatin1String("background")) {
            KitObject::error(*report, at,
                             QStringLiteral("unknown key ") + quoted(it.key()) +
                                 QStringLiteral("; a blur is {\"size\", \"lens\", \"background\"}"));
            // One unknown key is reported for each entry, then the search ends.
            break;
          }
        }
      }
      // Written as a negated range so that NaN would fail too. Both ends are allowed; 0.03 on a
      // picture 1080 pixels high is a radius of 32.4 pixels.
      if (!(blur.size >= 0.001 && blur.size <= 0.06)) {
        KitObject::error(*report, at + QStringLiteral(".size"),
                         QStringLiteral("how far it spreads, as a share of the picture's height: 0.001…0.06"));
      }
      item.blurs.push_back(blur);
    }
  }

  // Without a track field all three flags stay false, and wants() then follows the shader alone.
  if (const auto track = root.strings(QStringLiteral("track"),
                                      QStringList{QStringLiteral("face"), QStringLiteral("hands"), QStringLiteral("body")},
                                      3, 200)) {
    item.track.face = track->contains(QLatin1String("face"));
    item.track.hands = track->contains(QLatin1String("hands"));
    item.track.body = track->contains(QLatin1String("body"));
  }
  root.rejectUnknownFields();
  // The shader is tested as well as the report because the checks below dereference it. Issues
  // added after this line accompany a returned item, so a caller that needs a flawless document
  // must look at the report, not just at the result.
  if (hasErrors(*report) || !item.shader) return std::nullopt;

  const KitLensShader& shader = *item.shader;
  // Naming any track, even just the face, silences this note, although PT already turns face
  // tracking on.
  if (shader.needsPoints() && !shader.needsHands() && !item.track.any()) {
    KitObject::warning(*report, QStringLiteral("track"),
                       QStringLiteral("the shader reads points with PT(k, i): only the face points are tracked. If it "
                                      "also draws hands or the body, add \"track\": [\"hands\", \"body\"] to the "
                                      "document; if the face is all it needs, say \"track\": [\"face\"]"));
  }
  if (!item.settings.empty() && !shader.takesSet()) {
    KitObject::warning(*report, QStringLiteral("settings"),
                       QStringLiteral("the shader does not take them: add `KitSet s` as the last parameter of lens(…) "
                                      "and read s.v[i]"));
  }
  if (shader.needsBlur1() && item.blurs.empty()) {
    KitObject::error(*report, QStringLiteral("blur"),
                     QStringLiteral("the shader reads BLUR1(k, uv) but the document has no \"blur\": add \"blur\": "
                                    "[0.004] (one copy) or two entries for BLUR2 as well"));
  }
  // A shader that reads both copies gets this error and the one above when there is no blur, but
  // only this one when there is a single entry.
  if (shader.needsBlur2() && item.blurs.size() < 2) {
    KitObject::error(*report, QStringLiteral("blur"),
                     QStringLiteral("the shader reads BLUR2(k, uv): give \"blur\" two entries"));
  }
  if (!item.blurs.empty() && !shader.needsBlur1() && !shader.needsBlur2()) {
    KitObject::warning(*report, QStringLiteral("blur"),
                       QStringLiteral("the shader never reads BLUR1 or BLUR2; drop \"blur\" (each copy costs a pass)"));
  }
  return item;
}

// Each kind is wanted if either side asks: a shader reading only hand1 with a document tracking
// the face yields face and hands. The null tests keep it usable on an item that has no shader yet.
LensTrack::Wants KitLensItem::wants() const {
  LensTrack::Wants w;
  w.face = (shader && shader->needsFace()) || track.face;
  w.hands = (shader && shader->needsHands()) || track.hands;
  w.body = (shader && shader->needsBody()) || track.body;
  return w;
}

std::set<QString> KitLensItem::features() const {
  std::set<QString> out{QStringLiteral("lens"), QStringLiteral("shader")};
  if (wants().any()) out.insert(QStringLiteral("tracking"));
  // A shader that reads points also counts as needing the face, so this entry comes together with
  // tracking.
  if (shader && shader->needsPoints()) out.insert(QStringLiteral("points"));
  if (shader && shader->needsMask()) out.insert(QStringLiteral("personMatte"));
  if (!images.empty()) out.insert(QStringLiteral("images"));
  if (!settings.empty()) out.insert(QStringLiteral("settings"));
  if (!blurs.empty()) out.insert(QStringLiteral("blur"));
  return out;
}

}  // namespace pellavo
