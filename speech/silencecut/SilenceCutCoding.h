#pragma once
// The JSON form of the silence-cut records inside the scene model's strict
// reader and writer, so a document that holds spans (an edit, an analysis
// cache) reads them with the same rules. The declarations must come before the
// scene model's templates: include this header before engine/model/JsonCoding.h.

#include "speech/silencecut/SilenceCut.h"

#include <QJsonValue>

namespace pellavo::scenejson {

class Decoder;

// A float is written as the double nearest its shortest text (0.1f as 0.1).
void read(Decoder& d, const QJsonValue& v, float& out);
QJsonValue write(float v);
void read(Decoder& d, const QJsonValue& v, SilenceCut::Span& out);
QJsonValue write(const SilenceCut::Span& value);
void read(Decoder& d, const QJsonValue& v, SilenceCut::Analysis& out);
QJsonValue write(const SilenceCut::Analysis& value);

}  // namespace pellavo::scenejson
