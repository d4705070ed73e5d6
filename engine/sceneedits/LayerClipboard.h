#pragma once
// Layers on the system clipboard, so they move between scenes, editor windows
// and running copies of the studio. Copying writes the layers under the
// studio's own type and the texts of text layers as plain text; reading also
// takes image files, a bitmap and plain text from other programs, each made
// into new layers. Main thread only.

#include "engine/model/StudioScene.h"
#include "support/Result.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

class QMimeData;

namespace pellavo::LayerClipboard {

// The studio's own type; only the studio reads it.
inline constexpr const char* kMimeType = "application/x-pellavo-layers";

struct Payload {
  std::vector<Layer> layers;
  std::vector<LayerGroup> groups;
  bool operator==(const Payload&) const = default;
};

// Compact JSON {"layers", "groups"}; fails on a value JSON cannot carry.
Result<QByteArray> encode(const Payload& payload);
// The payload, or a bare JSON array of layers (no groups); none when neither reads.
std::optional<Payload> decode(const QByteArray& bytes);

// Writes the selected layers (directly or through their group) and the selected
// groups. False when no layer is selected or they cannot be encoded; the
// clipboard is then left as it was.
bool copy(const Selection& selection, const StudioScene& scene);
bool write(const std::vector<Layer>& layers, const std::vector<LayerGroup>& groups);
// What `data` offers, in this order: the studio's own type, local image files,
// a bitmap (saved as PNG in the media folder), plain text. Empty when none of
// them gives a layer.
Payload read(const QMimeData& data);
// The same from the system clipboard.
Payload read();

// The first 24 characters (whole graphemes) of a pasted text, its layer's name.
QString textLayerName(const QString& text);

}  // namespace pellavo::LayerClipboard
