#pragma once
// validate_interaction, preview_interaction and save_interaction: an
// interaction kit played for 14 s against simulated chat (who joined, what
// it said and published, whether it ended), its sheet in Turkish and in
// English (a script that fails in English is refused), and the document
// stored with its store cover into a draft. 3D interactions are refused as
// not drawable until 3D drawing is part of the tool server.

#include <QJsonObject>

namespace pellavo {

QJsonObject validateInteraction(const QJsonObject& arguments);
QJsonObject previewInteraction(const QJsonObject& arguments);
QJsonObject saveInteraction(const QJsonObject& arguments);

}  // namespace pellavo
