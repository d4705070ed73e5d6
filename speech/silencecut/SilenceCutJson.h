#pragma once
// The JSON documents of the silence-cut records: keys equal the field names,
// absent optionals are left out, unknown keys are ignored.

#include "speech/silencecut/SilenceCut.h"
#include "support/Result.h"

#include <QByteArray>
#include <QJsonObject>

namespace pellavo::silencecutjson {

QJsonObject toJson(const SilenceCut::Span& span);
Result<SilenceCut::Span> spanFromJson(const QJsonValue& json);
QJsonObject toJson(const SilenceCut::Analysis& analysis);
Result<SilenceCut::Analysis> analysisFromJson(const QJsonValue& json);
// Compact JSON, as the caches store it.
QByteArray encode(const SilenceCut::Analysis& analysis);
Result<SilenceCut::Analysis> decodeAnalysis(const QByteArray& data);

}  // namespace pellavo::silencecutjson
