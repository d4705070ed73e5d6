/*
 * Moves layers through the clipboard as JSON and turns foreign content into new layers. Copying
 * narrows the scene to the selection, encodes it and hands it to the clipboard along with any
 * plain text. Reading tries the studio's own type first, then image files, a bitmap and text, and
 * the first kind that applies decides the result. Images end up as files in the media folder
 * before a layer refers to them, so reading can write to disk.
 */
#include "engine/sceneedits/LayerClipboard.h"

#include "engine/sceneedits/NewLayers.h"
#include "engine/model/LayerPresentation.h"
#include "engine/model/SceneJson.h"
#include "support/JsonFile.h"
#include "support/Localized.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QMimeData>
#include <QMimeDatabase>
#include <QTextBoundaryFinder>
#include <QUrl>
#include <QUuid>

namespace pellavo::LayerClipboard {

namespace {

// All or nothing: one item that does not parse rejects the whole array, so a paste never brings in
// part of what was copied. An empty array is valid and gives no layers.
std::optional<std::vector<Layer>> layersFrom(const QJsonValue& value) {
  if (!value.isArray()) return std::nullopt;
  std::vector<Layer> out;
  for (const QJsonValue& item : value.toArray()) {
    Result<Layer> layer = fromJson<Layer>(item);
    if (!layer) return std::nullopt;
    out.push_back(std::move(*layer));
  }
  return out;
}

bool isImageFile(const QUrl& url) {
  if (!url.isLocalFile()) return false;
  static const QMimeDatabase types;
  return types.mimeTypeForFile(url.toLocalFile()).name().startsWith(QLatin1String("image/"));
}

// Each file that loads and copies into the media folder becomes a centred picture layer.
std::vector<Layer> imageFileLayers(const QList<QUrl>& files) {
  std::vector<Layer> out;
  for (const QUrl& url : files) {
    const QString path = url.toLocalFile();
    // The reader gets the size without decoding the picture; the full load after it catches files
    // whose header is fine but whose data is not. A file that fails either test is skipped before
    // anything is copied.
    const QSize size = QImageReader(path).size();
    if (!size.isValid() || QImage(path).isNull()) continue;
    Result<QString> copy = importMediaFile(path);
    if (!copy) continue;
    out.push_back(newlayers::picture(QFileInfo(path).completeBaseName(), *copy, size, std::nullopt));
  }
  return out;
}

std::optional<Layer> bitmapLayer(const QImage& image) {
  if (image.isNull()) return std::nullopt;
  // Part of a random UUID keeps one pasted bitmap from overwriting another. The file is written
  // straight into the media folder, so it needs no import as picture files do.
  const QString name = QStringLiteral("yapistir-") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8) +
                       QStringLiteral(".png");
  const QString path = mediaFolder() + QLatin1Char('/') + name;
  if (!image.save(path, "PNG")) return std::nullopt;
  return newlayers::picture(localized("Görsel"), path, image.size(), std::nullopt);
}

}  // namespace

Result<QByteArray> encode(const Payload& payload) {
  QJsonArray layers;
  for (const Layer& layer : payload.layers) layers.append(toJson(layer));
  QJsonArray groups;
  for (const LayerGroup& group : payload.groups) groups.append(toJson(group));
  return encodeJson(QJsonObject{{QStringLiteral("layers"), layers}, {QStringLiteral("groups"), groups}}, false);
}

std::optional<Payload> decode(const QByteArray& bytes) {
  Result<QJsonValue> json = decodeJson(bytes);
  if (!json) return std::nullopt;
  // A bare array is taken as layers alone. An object must have both keys, even when there are no
  // groups, or it is refused.
  if (json->isArray()) {
    if (auto layers = layersFrom(*json)) return Payload{std::move(*layers), {}};
    return std::nullopt;
  }
  if (!json->isObject()) return std::nullopt;
  const QJsonObject object = json->toObject();
  if (!object.contains(QLatin1String("layers")) || !object.contains(QLatin1String("groups"))) return std::nullopt;
  std::optional<std::vector<Layer>> layers = layersFrom(object.value(QLatin1String("layers")));
  const QJsonValue groupsJson = object.value(QLatin1String("groups"));
  if (!layers || !groupsJson.isArray()) return std::nullopt;
  Payload payload{std::move(*layers), {}};
  for (const QJsonValue& item : groupsJson.toArray()) {
    Result<LayerGroup> group = fromJson<LayerGroup>(item);
    if (!group) return std::nullopt;
    payload.groups.push_back(std::move(*group));
  }
  return payload;
}

bool copy(const Selection& selection, const StudioScene& scene) {
  const std::vector<QUuid> ids = scene.selectedLayerIDs(selection);
  if (ids.empty()) return false;
  const QSet<QUuid> chosen(ids.begin(), ids.end());
  std::vector<Layer> layers;
  // Walking the scene rather than the ids keeps the layers in scene order, whatever order they
  // were selected in. A group is added just when it is selected itself, so a layer picked alone
  // travels without its group.
  for (const Layer& layer : scene.layers)
    if (chosen.contains(layer.id)) layers.push_back(layer);
  std::vector<LayerGroup> groups;
  for (const LayerGroup& group : scene.groups)
    if (selection.contains(group.id)) groups.push_back(group);
  return write(layers, groups);
}

bool write(const std::vector<Layer>& layers, const std::vector<LayerGroup>& groups) {
  Result<QByteArray> bytes = encode(Payload{layers, groups});
  // Reporting success here would leave the user pasting an older copy.
  if (!bytes) return false;
  // Created after encoding has succeeded, so the early return has nothing to free. The clipboard
  // takes ownership in setMimeData, which is why it is not deleted here.
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(kMimeType), *bytes);
  QStringList texts;
  for (const Layer& layer : layers)
    if (const auto* text = layer.kind.as<LayerKind::Text>()) texts << text->text;
  if (!texts.isEmpty()) data->setText(texts.join(QLatin1Char('\n')));
  QGuiApplication::clipboard()->setMimeData(data);
  return true;
}

Payload read(const QMimeData& data) {
  const QString own = QString::fromLatin1(kMimeType);
  if (data.hasFormat(own)) {
    // Data of the studio's type that does not decode is not an error: reading goes on to the other
    // kinds.
    if (std::optional<Payload> payload = decode(data.data(own))) return *payload;
  }
  QList<QUrl> images;
  for (const QUrl& url : data.urls())
    if (isImageFile(url)) images.append(url);
  // Image files settle the matter even if none of them loads; the payload is then empty, and a
  // bitmap or text offered beside them is not tried.
  if (!images.isEmpty()) return Payload{imageFileLayers(images), {}};
  if (data.hasImage()) {
    if (std::optional<Layer> layer = bitmapLayer(qvariant_cast<QImage>(data.imageData()))) return Payload{{*layer}, {}};
  }
  const QString text = data.text().trimmed();
  if (!text.isEmpty()) return Payload{{newlayers::textLayer(textLayerName(text), text)}, {}};
  return {};
}

Payload read() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data ? read(*data) : Payload{};
}

QString textLayerName(const QString& text) {
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  // toNextBoundary returns −1 past the end, so a shorter text leaves the loop and is returned
  // whole. Counting graphemes keeps an emoji or a combined letter from being cut in half, though
  // position() itself is in UTF-16 units.
  while (graphemes.toNextBoundary() >= 0) {
    if (++count == 24) return text.left(graphemes.position());
  }
  return text;
}

}  // namespace pellavo::LayerClipboard
