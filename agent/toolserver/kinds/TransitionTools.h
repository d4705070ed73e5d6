#pragma once
// validate_transition, preview_transition and save_transition: a scene
// transition kit checked (its parse plays it through the quality check),
// drawn as eight frames between two stand-in scenes, and stored with that
// sheet into a draft.

#include <QJsonObject>

namespace pellavo {

QJsonObject validateTransition(const QJsonObject& arguments);
QJsonObject previewTransition(const QJsonObject& arguments);
QJsonObject saveTransition(const QJsonObject& arguments);

}  // namespace pellavo
