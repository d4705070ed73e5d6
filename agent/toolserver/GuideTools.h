#pragma once
// The guide tool: one topic of the kit manual as the agent's reading.

#include <QJsonObject>

namespace pellavo {

QJsonObject getGuide(const QJsonObject& arguments);

}  // namespace pellavo
