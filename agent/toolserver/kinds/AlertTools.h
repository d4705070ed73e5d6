#pragma once
// validate_alert, preview_alert and save_alert: an alert look's script asked
// for its plan of a sample event and, when it draws every frame, timed; its
// card for every sample event on a sheet in Turkish and in English; and the
// document stored with its cover into a draft.

#include <QJsonObject>

namespace pellavo {

QJsonObject validateAlert(const QJsonObject& arguments);
QJsonObject previewAlert(const QJsonObject& arguments);
QJsonObject saveAlert(const QJsonObject& arguments);

}  // namespace pellavo
