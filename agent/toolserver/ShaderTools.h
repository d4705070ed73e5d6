#pragma once
// add_shader: a kit shader the agent wrote, sorted into its kind by the
// functions it defines, compiled by that kind's compiler and stored in the
// draft's assets; an effect is first drawn and timed over a stand-in frame.

#include "agent/toolserver/ToolState.h"

#include <QJsonObject>
#include <QString>

namespace pellavo {

enum class ShaderKind { background, lens, transition, effect };

// The kind a source is stored as, by the entry points it names (comments
// count: the search reads the source as written).
ShaderKind shaderKind(const QString& source);

QJsonObject addShader(const QJsonObject& arguments, const ToolState& state);

// The answer's first sentence and warning for an effect that costs `ms` per
// 1080p frame; none when it is too slow to store.
std::optional<QString> effectCostText(const QString& name, double ms);

}  // namespace pellavo
