#pragma once
// The ready-made layers the editor adds: titles, the name tag, tickers,
// clocks, shapes, pictures, cameras, guests, chat and captions. Each fills
// in every field itself, so a new layer looks the same whatever was added
// before. Names and texts are in the user's language.

#include "engine/sceneedits/InteractionPlace.h"
#include "engine/model/StudioScene.h"
#include "engine/model/values/DataFormat.h"

#include <QSize>
#include <QSizeF>
#include <QString>

#include <vector>

namespace pellavo::newlayers {

enum class TextKind { text = 0, lowerThird = 1, ticker = 2, clock = 3 };
enum class ShapeKind { box = 0, roundedBox = 1, circle = 2 };

// Unknown numbers give the plain text and the circle.
TextKind textKind(int kind);
ShapeKind shapeKind(int kind);

// The title text, also the layer a pasted plain text becomes (with its own text and name).
Layer title();
Layer textLayer(const QString& name, const QString& text);
Layer ticker();
Layer clock();
Layer shape(ShapeKind kind);

// The name tag: box, name and title layers (the box drawn below) in one group,
// stacked to end at 0.93 of the canvas height.
struct NameTag {
  std::vector<Layer> layers;
  LayerGroup group;
};
NameTag nameTag(const QString& name, const QString& title);
// The stacking alone, over name and title layers already fitted to their texts.
NameTag stackNameTag(Layer name, Layer title);

// A picture half the canvas high unless that makes it wider than 0.9 of it;
// `top` none centres it vertically.
NRect pictureFrame(QSize pictureSize, std::optional<double> top);
Layer picture(const QString& name, const QString& path, QSize pictureSize, std::optional<double> top);

Layer camera(const QString& name, const QString& sourceID);
// A moving picture that needs no camera.
Layer testPattern();
Layer guest(int slot);
Layer chat();
Layer caption();
// The caption layer for a scene holding `others`: in the lower third, unless
// a text there (a name tag, a title, a ticker) would sit under it; then the
// nearest height where it covers no text, the lower third when none is free.
Layer caption(const std::vector<Layer>& others);
// A capture, placed by the shape of what it shows when it knows its sizes.
Layer screen(const QString& id, const QString& name, std::optional<QSizeF> contentSize,
             std::optional<QSizeF> displaySize);

// A 3D item, placed where the item's box sits on the wide canvas; `folder`
// is where its files are, when the interaction library knows it.
Layer three(const QString& itemID, const QString& title, const InteractionPlace& place,
            const std::optional<QString>& folder);

// A pick from the live data: a value as text, a metric, a picture or a list.
struct DataPick {
  enum class Kind { value, metric, image, list };
  Kind kind = Kind::value;
  QString path;
  DataFormat format = DataFormat::plain;              // value
  Metric::Display display = Metric::Display::number;  // metric
};
// The last piece of a dotted path (empty pieces dropped); the whole path when it has none.
QString dataPathLabel(const QString& path);
// `textField` and `imageField`: what live data knows of a list's rows.
Layer dataLayer(const DataPick& pick, const std::optional<QString>& textField = std::nullopt,
                const std::optional<QString>& imageField = std::nullopt);

}  // namespace pellavo::newlayers
