#pragma once
// validate_lens, preview_lens and save_lens: a camera lens rendered over the
// stand-in camera and put through its quality check by every tool, drawn on
// its six-frame sheet, and stored with its item picture into a draft.

#include <QJsonObject>

namespace pellavo {

QJsonObject validateLens(const QJsonObject& arguments);
QJsonObject previewLens(const QJsonObject& arguments);
QJsonObject saveLens(const QJsonObject& arguments);

}  // namespace pellavo
