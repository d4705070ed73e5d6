#include "speech/silencecut/SilenceCutCoding.h"  // first: it declares before the scene coding's templates
#include "speech/silencecut/SilenceCutJson.h"
#include "engine/model/JsonCoding.h"
#include "support/Localized.h"

#include <QJsonDocument>

#include <charconv>
#include <cmath>

namespace pellavo {
namespace scenejson {

void read(Decoder& d, const QJsonValue& v, float& out) {
  if (!v.isDouble()) return mismatch(d, "Float", v);
  const double x = v.toDouble();
  // A number beyond the float range would turn into infinity and never save again.
  if (std::isfinite(x) && std::fabs(x) > 3.4028234663852886e38) {
    d.fail(QStringLiteral("dataCorrupted"),
           QStringLiteral("Parsed JSON number <%1> does not fit in Float.").arg(QString::number(x, 'g', 17)));
    return;
  }
  out = static_cast<float>(x);
}

QJsonValue write(float v) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  if (ec != std::errc()) return static_cast<double>(v);
  double shortest = 0;
  std::from_chars(buffer, end, shortest);
  return shortest;
}

using Span = SilenceCut::Span;
using Analysis = SilenceCut::Analysis;

template <>
struct Fields<Span> {
  static constexpr auto list = std::tuple{
      required("start", &Span::start), required("end", &Span::end), optional("text", &Span::text),
      optional("brk", &Span::brk),     optional("glue", &Span::glue),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(Span)

template <>
struct Fields<Analysis> {
  static constexpr auto list = std::tuple{
      required("duration", &Analysis::duration),
      required("words", &Analysis::words),
      required("speech", &Analysis::speech),
      required("sounds", &Analysis::sounds),
      required("noiseFloor", &Analysis::noiseFloor),
      required("threshold", &Analysis::threshold),
      required("usedTranscript", &Analysis::usedTranscript),
      optional("version", &Analysis::version),
      optional("levels", &Analysis::levels),
      optional("vowels", &Analysis::vowels),
      optional("quiet", &Analysis::quiet),
      optional("events", &Analysis::events),
      optional("textWords", &Analysis::textWords),
      optional("textBy", &Analysis::textBy),
      optional("textLanguage", &Analysis::textLanguage),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(Analysis)

}  // namespace scenejson

namespace silencecutjson {

QJsonObject toJson(const SilenceCut::Span& span) { return scenejson::write(span).toObject(); }
Result<SilenceCut::Span> spanFromJson(const QJsonValue& json) {
  return scenejson::decodeWith<SilenceCut::Span>(json);
}
QJsonObject toJson(const SilenceCut::Analysis& analysis) { return scenejson::write(analysis).toObject(); }
Result<SilenceCut::Analysis> analysisFromJson(const QJsonValue& json) {
  return scenejson::decodeWith<SilenceCut::Analysis>(json);
}

QByteArray encode(const SilenceCut::Analysis& analysis) {
  return QJsonDocument(toJson(analysis)).toJson(QJsonDocument::Compact);
}

Result<SilenceCut::Analysis> decodeAnalysis(const QByteArray& data) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
  if (error.error != QJsonParseError::NoError)
    {
    Failure f;
    f.message = localized("Çözümleme dosyası okunamadı.");
    f.code = QStringLiteral("dataCorrupted");
    f.detail = error.errorString();
    return f;
  }
  return analysisFromJson(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue());
}

}  // namespace silencecutjson
}  // namespace pellavo
