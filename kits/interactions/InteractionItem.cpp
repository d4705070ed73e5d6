/*
 * Turns an interaction's JSON document into an InteractionItem and the text of its script.
 * InteractionItem::parse runs the read helpers one after another over the same KitObject; each
 * fills its part of the item and adds problems to one shared KitReport instead of stopping, so a
 * single pass can list many of them. Asset names are checked for form first and then turned into
 * paths by a lookup the caller may leave out. The order matters at the end: the render mode is set
 * before images are read, and testRun comes last because it starts the script only if the report
 * holds no errors.
 */
#include "kits/interactions/InteractionItem.h"

#include "kits/interactions/InteractionScript.h"
#include "kits/validation/AssetNames.h"
#include "support/KitLanguage.h"
#include "kits/validation/KitDocumentHead.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace pellavo::interaction {

namespace {

// Bound through the function and not to a static member, so the list is built on first use and
// does not depend on the order in which source files initialise their globals.
const QStringList& kAnchors = InteractionItem::anchors();
// The order here is free: readFiles sorts a copy for its error message.
const QStringList kFileExtensions = {QStringLiteral("glb"),  QStringLiteral("gltf"), QStringLiteral("bin"),
                                     QStringLiteral("obj"),  QStringLiteral("mtl"),  QStringLiteral("hdr"),
                                     QStringLiteral("json"), QStringLiteral("png"),  QStringLiteral("jpg"),
                                     QStringLiteral("jpeg"), QStringLiteral("webp"), QStringLiteral("heic"),
                                     QStringLiteral("ttf"),  QStringLiteral("otf")};
const QStringList kImageExtensions = {QStringLiteral("png"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                      QStringLiteral("heic"), QStringLiteral("webp"), QStringLiteral("gif"),
                                      QStringLiteral("tiff")};
const QStringList kSoundExtensions = {QStringLiteral("wav"),  QStringLiteral("m4a"), QStringLiteral("mp3"),
                                      QStringLiteral("aiff"), QStringLiteral("aif"), QStringLiteral("caf")};

QString notInAssets(const QString& name) { return name + QStringLiteral(" is not in the package's assets/"); }

// Gives the script text, or nothing after a failed step. From the name check onwards each failure
// is reported under "script.asset"; parse then carries on with an empty source, so the rest of the
// document is still checked.
std::optional<QString> readScript(KitObject& doc, const InteractionItem::AssetPath* assetPath, KitReport& report) {
  auto script = doc.object(QStringLiteral("script"), true);
  if (!script) return std::nullopt;
  auto name = script->text(QStringLiteral("asset"), true, std::nullopt, 64);
  if (!name) return std::nullopt;
  const QString path = QStringLiteral("script.asset");
  if (!isScriptFileName(*name)) {
    KitObject::error(report, path, QStringLiteral("a .js file name in assets/ (letters, digits, . _ -)"));
    return std::nullopt;
  }
  // Without a lookup the script counts as not found and an error is reported, unlike files, images
  // and sounds, whose lookup is then skipped silently.
  const auto file = assetPath ? (*assetPath)(*name) : std::nullopt;
  if (!file) {
    KitObject::error(report, path, notInAssets(*name));
    return std::nullopt;
  }
  QFile f(*file);
  QString text;
  // A file that cannot be opened leaves the text empty and so ends in the same error as an empty
  // one.
  if (f.open(QIODevice::ReadOnly)) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    text = decoder.decode(f.readAll());
    // Invalid UTF-8 would otherwise come through as replacement characters and reach the script
    // engine as altered source.
    if (decoder.hasError()) text.clear();
  }
  if (text.isEmpty()) {
    KitObject::error(report, path, *name + QStringLiteral(" is empty or not UTF-8 text"));
    return std::nullopt;
  }
  // The limit is in graphemes, but a text never has more graphemes than UTF-16 units. The cheap
  // size test therefore clears most lengths, and the full count is made only for a text that might
  // be too long.
  if (text.size() > InteractionScript::kMaxSource) {
    const qsizetype length = graphemeCount(text);
    if (length > InteractionScript::kMaxSource) {
      KitObject::error(report, path,
                       QStringLiteral("the script is %1 characters; at most %2").arg(length).arg(InteractionScript::kMaxSource));
      return std::nullopt;
    }
  }
  return text;
}

// Overwrites only the fields that were read successfully; the others keep the values from
// defaultPlace(), so a partial "place" object is enough.
void readPlace(KitObject& doc, InteractionPlace& place) {
  auto o = doc.object(QStringLiteral("place"), false);
  if (!o) return;
  if (auto at = o->text(QStringLiteral("at"), false, kAnchors, 200)) place.at = *at;
  if (auto w = o->number(QStringLiteral("w"), false, InteractionItem::kMinPlaceSize, InteractionItem::kMaxPlaceSize)) place.w = *w;
  if (auto h = o->number(QStringLiteral("h"), false, InteractionItem::kMinPlaceSize, InteractionItem::kMaxPlaceSize)) place.h = *h;
  if (auto m = o->number(QStringLiteral("margin"), false, 0, InteractionItem::kMaxPlaceMargin)) place.margin = *m;
}

// Reads the action list. An action with a bad or repeated id is still appended, because the error
// in the report is what marks the document as failed.
void readActions(KitObject& doc, InteractionItem& item) {
  // One letter and up to 19 more characters make at most 20, the same figure passed to the text
  // read below. "vote_2" matches; "2vote" and "Vote" do not.
  static const QRegularExpression idPattern(QStringLiteral("^[a-z][a-z0-9_]{0,19}$"));
  auto list = doc.objects(QStringLiteral("actions"), false, InteractionItem::kMaxActions);
  if (!list) return;
  QSet<QString> seen;
  for (size_t i = 0; i < list->size(); ++i) {
    KitObject& a = (*list)[i];
    InteractionAction action;
    const QString idPath = a.childPath(QStringLiteral("id"));
    if (auto id = a.text(QStringLiteral("id"), true, std::nullopt, 20)) {
      action.id = *id;
      if (!idPattern.match(*id).hasMatch())
        KitObject::error(a.report(), idPath, QStringLiteral("lowercase letters, digits and _ (starting with a letter)"));
      else if (seen.contains(*id))
        KitObject::error(a.report(), idPath, QStringLiteral("used twice"));
      // Inserted even after an error, so a third use of the same id is reported again.
      seen.insert(*id);
    }
    action.title = a.text(QStringLiteral("name"), true, std::nullopt, 28).value_or(QString()).trimmed();
    // A missing or blank name falls back to the id, which can itself be empty if it was not read.
    if (action.title.isEmpty()) action.title = action.id;
    action.symbol = a.text(QStringLiteral("symbol"), false, std::nullopt, 60).value_or(QStringLiteral("circle.fill"));
    item.actions.push_back(action);
  }
}

// Checks the names of the 3D files, maps each to its path and adds up their sizes. A bad entry is
// reported by its index and skipped, so the entries after it are still checked.
void readFiles(KitObject& doc, InteractionItem& item, const InteractionItem::AssetPath* assetPath, bool three) {
  const QStringList names = doc.strings(QStringLiteral("files"), std::nullopt, 40, 64).value_or(QStringList());
  QStringList sorted = kFileExtensions;
  sorted.sort();
  qint64 total = 0;
  for (qsizetype i = 0; i < names.size(); ++i) {
    const QString path = QStringLiteral("files[%1]").arg(i);
    if (!isAssetFileName(names[i], kFileExtensions)) {
      KitObject::error(doc.report(), path, QStringLiteral("a file name in assets/ (") + sorted.join(QStringLiteral(", ")) + QLatin1Char(')'));
      continue;
    }
    // With no lookup only the form of the name can be checked; the item then gets no paths and the
    // total stays 0.
    if (!assetPath) continue;
    const auto file = (*assetPath)(names[i]);
    if (!file) {
      KitObject::error(doc.report(), path, notInAssets(names[i]));
      continue;
    }
    item.files.insert(names[i], *file);
    total += std::max<qint64>(QFileInfo(*file).size(), 0);
  }
  // The limit of 83886080 bytes is 80 × 1048576, so the message divides by the same unit. The
  // division drops the fraction: 90000000 bytes are shown as 85 MB.
  if (total > InteractionItem::kMaxFileBytes)
    KitObject::error(doc.report(), QStringLiteral("files"),
                     QStringLiteral("the files are %1 MB together; at most 80 MB").arg(total / 1048576));
  // Tested after the loop, so a 2D document that lists files gets this error as well as those for
  // single names.
  if (!names.isEmpty() && !three)
    KitObject::error(doc.report(), QStringLiteral("files"), QStringLiteral("files are for 3D interactions (\"render\": \"3d\")"));
}

// Decodes each listed image, shrinks it to the side limit and keeps it in memory under its file
// name. For 3D items it also adds the path to item.files, so it has to run after readFiles and
// after item.three is set.
void readImages(KitObject& doc, InteractionItem& item, const InteractionItem::AssetPath* assetPath) {
  const QStringList names = doc.strings(QStringLiteral("images"), std::nullopt, 24, 64).value_or(QStringList());
  for (qsizetype i = 0; i < names.size(); ++i) {
    const QString path = QStringLiteral("images[%1]").arg(i);
    if (!isAssetFileName(names[i], kImageExtensions)) {
      KitObject::error(doc.report(), path, QStringLiteral("an image file name in assets/ (.png, .jpg, .heic, .webp)"));
      continue;
    }
    if (!assetPath) continue;
    const auto file = (*assetPath)(names[i]);
    if (!file) {
      KitObject::error(doc.report(), path, notInAssets(names[i]));
      continue;
    }
    QImageReader reader(*file);
    // Applies the orientation stored in the file, such as a camera's EXIF rotation, while reading.
    reader.setAutoTransform(true);
    // Scaling during the read avoids holding the full picture: 4000 × 3000 becomes 1024 × 768. The
    // size is that before rotation, which does no harm because the bounding box is square.
    const QSize size = reader.size();
    if (size.isValid() && std::max(size.width(), size.height()) > InteractionItem::kMaxImageSide)
      reader.setScaledSize(size.scaled(InteractionItem::kMaxImageSide, InteractionItem::kMaxImageSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull()) {
      KitObject::error(doc.report(), path, names[i] + QStringLiteral(" could not be read as an image"));
      continue;
    }
    // Catches images whose size the reader could not tell in advance and which were therefore
    // decoded at full size.
    if (std::max(image.width(), image.height()) > InteractionItem::kMaxImageSide)
      image = image.scaled(InteractionItem::kMaxImageSide, InteractionItem::kMaxImageSide, Qt::KeepAspectRatio,
                           Qt::SmoothTransformation);
    item.assets.insert(names[i], image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    // A 3D script can load a listed image as a file too. An entry already made by readFiles is
    // kept.
    if (item.three && !item.files.contains(names[i])) item.files.insert(names[i], *file);
  }
}

// Loads each sound into a clip under its file name; a failed load is reported with the loader's
// own message and leaves no entry.
void readSounds(KitObject& doc, InteractionItem& item, const InteractionItem::AssetPath* assetPath) {
  const QStringList names = doc.strings(QStringLiteral("sounds"), std::nullopt, 12, 64).value_or(QStringList());
  for (qsizetype i = 0; i < names.size(); ++i) {
    const QString path = QStringLiteral("sounds[%1]").arg(i);
    if (!isAssetFileName(names[i], kSoundExtensions)) {
      KitObject::error(doc.report(), path,
                       QStringLiteral("a sound file name in assets/ (") + kSoundExtensions.join(QStringLiteral(", ")) + QLatin1Char(')'));
      continue;
    }
    if (!assetPath) continue;
    const auto file = (*assetPath)(names[i]);
    if (!file) {
      KitObject::error(doc.report(), path, notInAssets(names[i]));
      continue;
    }
    // The string holds the item id as well as the file name, so equal file names in two items
    // differ. fillHead has to run before this.
    auto clip = loadClip(*file, QStringLiteral("interaction:") + item.id + QLatin1Char('/') + names[i], 1.0f,
                         InteractionItem::kMaxSoundSeconds);
    if (!clip)
      KitObject::error(doc.report(), path, names[i] + QStringLiteral(": ") + clip.failure().message);
    else
      item.sounds[names[i]] = *clip;
  }
}

// Runs the script as a trial: create, start(), then three frames in 3D or one view() in 2D. The
// first failure is reported and ends the trial.
void testRun(const InteractionItem& item, const QString& source, KitReport& report, bool fullTest) {
  // Errors from the earlier readers stop the trial, since the script would run with incomplete
  // settings or assets.
  if (source.isEmpty() || !report.errors().empty()) return;
  // 3D scripts are started only when the caller asks for the full test.
  if (item.three && !fullTest) return;
  const QString at = QStringLiteral("script");
  std::optional<three::ThreeLayer::Setup> setup;
  if (item.three) setup = three::ThreeLayer::Setup::withFiles(item.files);
  auto script = InteractionScript::create(source, kitLanguage(), 1, item.three, std::move(setup));
  if (!script) {
    KitObject::error(report, at, QStringLiteral("JavaScript could not be started"));
    return;
  }
  if (auto e = script->takeError()) {
    KitObject::error(report, at, *e);
    return;
  }
  // No stored values are passed, so start() sees each setting's default.
  script->call(QStringLiteral("start"), {InteractionItem::settingsValues(item.settings, {})});
  if (auto e = script->takeError()) {
    KitObject::error(report, at, QStringLiteral("start(): ") + *e);
    return;
  }
  if (script->three) {
    // Three frames a thirtieth apart at half the pixels of the place, each
    // given half a second on the GPU.
    script->three->resize(1920 * item.place.w, 1080 * item.place.h, 0.5);
    bool drawn = false;
    for (int n = 0; n < 3; ++n) {
      // The |= does not short-circuit, so renderFrame runs in all three passes even once something
      // has been drawn.
      drawn |= script->three->renderFrame(500000, n / 30.0, 1 / 30.0);
      if (auto e = script->takeError()) {
        KitObject::error(report, at, QStringLiteral("frame %1: ").arg(n) + *e);
        return;
      }
    }
    // An image already present counts as drawn, even if each renderFrame call returned false.
    if (!drawn && !script->three->currentImage())
      KitObject::error(report, at,
                       QStringLiteral("nothing was drawn in 3 frames: add objects to S.scene, or render with your own renderer"));
  } else if (!script->view(640, 540, QStringLiteral("center")) && !script->lastError) {
    // Reached only when view() gave nothing usable and no script error is pending. A pending error
    // is reported below with its own text instead.
    KitObject::error(report, at, QStringLiteral("view(box) must return an object: {nodes: [...], data: {...}}"));
  }
  if (auto e = script->takeError()) KitObject::error(report, at, QStringLiteral("view(): ") + *e);
}

}  // namespace

const QStringList& InteractionItem::anchors() {
  static const QStringList names{QStringLiteral("topLeft"),    QStringLiteral("top"),    QStringLiteral("topRight"),
                                 QStringLiteral("left"),       QStringLiteral("center"), QStringLiteral("right"),
                                 QStringLiteral("bottomLeft"), QStringLiteral("bottom"), QStringLiteral("bottomRight")};
  return names;
}

QVariantMap InteractionItem::settingsValues(const std::vector<KitSetting>& settings, const QJsonObject& stored) {
  return kitSettingValues(settings, stored);
}

// Uses only the part after the last slash, in lower case, with "_" for each character outside a-z,
// 0-9 and "_". For example "games/My Poll-1" gives "etkilesim.my_poll_1".
QString InteractionItem::dataKey(const QString& id) {
  const QStringList parts = id.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  const QString last = parts.isEmpty() ? id : parts.last();
  QString slug;
  for (const QChar c : last.toLower())
    slug += (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                    c == QLatin1Char('_')
                ? c
                : QLatin1Char('_');
  // Happens only for an empty id, as other characters are replaced and not dropped.
  if (slug.isEmpty()) slug = QStringLiteral("etkilesim");
  return QStringLiteral("etkilesim.") + slug;
}

// Builds the item inside the callback given to readKitDocument. Problems in single fields do not
// make the result empty, so a caller has to look at the report to learn whether the item passed.
std::optional<std::pair<InteractionItem, QString>> InteractionItem::parse(const QJsonValue& json, const QString& id,
                                                                          const AssetPath* assetPath, KitReport& report,
                                                                          bool fullTest) {
  using Read = std::pair<InteractionItem, QString>;
  return readKitDocument<Read>(
      json, {"interaction", "the interaction", InteractionItem::kMaxNameLength, InteractionItem::kMaxNoteLength}, report,
      [&](KitObject& doc, const KitObject::Head& head) -> std::optional<Read> {
    InteractionItem item;
    fillHead(item, id, head);
    if (auto symbol = doc.text(QStringLiteral("symbol"), false, std::nullopt, 60)) item.symbol = *symbol;
    QString source = readScript(doc, assetPath, doc.report()).value_or(QString());
    item.settings = KitSetting::validate(doc, std::nullopt, KitSetting::Limits::interaction());
    readActions(doc, item);
    readPlace(doc, item.place);
    // "sim" is optional; when it is absent or not an object, the item keeps a default
    // SimulatorPlan.
    if (auto sim = doc.value(QStringLiteral("sim"))) {
      if (!sim->isObject())
        KitObject::error(doc.report(), QStringLiteral("sim"), QStringLiteral("must be an object: {say, join, rate, support, viewers}"));
      else
        item.sim = SimulatorPlan::parse(*sim);
    }
    const QStringList kinds = {QStringLiteral("chat"), QStringLiteral("moments"), QStringLiteral("polls")};
    for (const QString& p : doc.strings(QStringLiteral("permissions"), kinds, 3, 200).value_or(QStringList()))
      item.permissions.insert(p);
    // Set before the three asset readers: readFiles takes it as an argument, and readImages and
    // testRun read it from the item. An absent or rejected value means 2D.
    item.three = doc.text(QStringLiteral("render"), false, QStringList{QStringLiteral("2d"), QStringLiteral("3d")}, 200)
                     .value_or(QStringLiteral("2d")) == QLatin1String("3d");
    readFiles(doc, item, assetPath, item.three);
    readImages(doc, item, assetPath);
    readSounds(doc, item, assetPath);
    // Last, because it needs the settings, place and files already in the item and the full list
    // of errors. It must also come before the moves below, which empty both objects.
    testRun(item, source, doc.report(), fullTest);
    return std::make_pair(std::move(item), std::move(source));
  });
}

}  // namespace pellavo::interaction
