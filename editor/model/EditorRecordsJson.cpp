// The field tables of the edit's records. The scene model's reader and writer
// run them, so the rules (required, optional, defaults, strict enumerations,
// UUID case) are the same for scenes and edits.

#include "editor/model/EditorJsonCoding.h"  // first: it declares before the scene coding's templates

#include <QRegularExpression>
#include <QTimeZone>

namespace pellavo::scenejson {

// ---- Small values

void read(Decoder& d, const QJsonValue& v, QJsonObject& out) {
  if (!v.isObject()) return mismatch(d, "Dictionary<String, Any>", v);
  out = v.toObject();
}

QJsonValue write(const QJsonObject& v) { return v; }

void read(Decoder& d, const QJsonValue& v, QDateTime& out) {
  if (!v.isString()) return mismatch(d, "String", v);
  // Qt alone would also take fractions and offsets; the documents hold whole seconds in UTC.
  static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z$"));
  const QString text = v.toString();
  QDateTime parsed;
  if (form.match(text).hasMatch()) parsed = QDateTime::fromString(text, Qt::ISODate);
  if (!parsed.isValid()) {
    d.fail(QStringLiteral("dataCorrupted"), QStringLiteral("Expected date string to be ISO8601-formatted."));
    return;
  }
  out = parsed.toUTC();
}

QJsonValue write(const QDateTime& v) {
  return v.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

// ---- Records

using E = EditorEdit;

template <>
struct Fields<E::AudioMix> {
  static constexpr auto list = std::tuple{
      required("gain", &E::AudioMix::gain),
      required("fadeIn", &E::AudioMix::fadeIn),
      required("fadeOut", &E::AudioMix::fadeOut),
      required("muted", &E::AudioMix::muted),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(E::AudioMix)

template <>
struct Fields<E::LaneMix> {
  static constexpr auto list = std::tuple{
      required("muted", &E::LaneMix::muted),
      required("gain", &E::LaneMix::gain),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(E::LaneMix)

template <>
struct Fields<E::MediaItem> {
  static constexpr auto list = std::tuple{
      required("id", &E::MediaItem::id),
      required("path", &E::MediaItem::path),
      required("name", &E::MediaItem::name),
      required("duration", &E::MediaItem::duration),
      required("width", &E::MediaItem::width),
      required("height", &E::MediaItem::height),
      required("fps", &E::MediaItem::fps),
      required("hasVideo", &E::MediaItem::hasVideo),
      required("hasAudio", &E::MediaItem::hasAudio),
      optional("transform", &E::MediaItem::transform),
      optional("image", &E::MediaItem::image),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(E::MediaItem)

template <>
struct Fields<E::MusicItem> {
  static constexpr auto list = std::tuple{
      required("id", &E::MusicItem::id),         required("file", &E::MusicItem::file),
      required("title", &E::MusicItem::title),   required("start", &E::MusicItem::start),
      required("offset", &E::MusicItem::offset), required("length", &E::MusicItem::length),
      required("mix", &E::MusicItem::mix),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(E::MusicItem)

// Every member may be missing; an unreadable accent or preset is its default,
// any other mistyped member fails the document. All eight are always written.
template <>
struct Fields<E::CaptionStyle> {
  static constexpr auto list = std::tuple{
      orDefault("hidden", &E::CaptionStyle::hidden),
      orDefault("y", &E::CaptionStyle::y),
      orDefault("scale", &E::CaptionStyle::scale),
      lenient("accent", &E::CaptionStyle::accent),
      orDefault("upper", &E::CaptionStyle::upper),
      orDefault("keepCase", &E::CaptionStyle::keepCase),
      orDefault("emphasis", &E::CaptionStyle::emphasis),
      lenient("preset", &E::CaptionStyle::preset),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(E::CaptionStyle)

template <>
struct Fields<E::Transition> {
  static constexpr auto list = std::tuple{
      optional("id", &E::Transition::id),
      required("duration", &E::Transition::duration),
      optional("p", &E::Transition::p),
      optional("settings", &E::Transition::settings),
      optional("text", &E::Transition::text),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(E::Transition)

template <>
struct Fields<E::MotionKey> {
  static constexpr auto list = std::tuple{
      required("t", &E::MotionKey::t),
      required("frame", &E::MotionKey::frame),
      required("opacity", &E::MotionKey::opacity),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(E::MotionKey)

template <>
struct Fields<E::Clip> {
  static constexpr auto list = std::tuple{
      required("id", &E::Clip::id),
      required("segment", &E::Clip::segment),
      optional("media", &E::Clip::media),
      required("a", &E::Clip::a),
      required("b", &E::Clip::b),
      optional("transition", &E::Clip::transition),
      required("audio", &E::Clip::audio),
      optional("speed", &E::Clip::speed),
      optional("frame", &E::Clip::frame),
      optional("crop", &E::Clip::crop),
      optional("opacity", &E::Clip::opacity),
      optional("keys", &E::Clip::keys),
      optional("scene", &E::Clip::scene),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(E::Clip)

template <>
struct Fields<E::Overlay> {
  static constexpr auto list = std::tuple{
      required("id", &E::Overlay::id),
      required("media", &E::Overlay::media),
      required("a", &E::Overlay::a),
      required("b", &E::Overlay::b),
      optional("anchor", &E::Overlay::anchor),
      required("at", &E::Overlay::at),
      required("frame", &E::Overlay::frame),
      required("fit", &E::Overlay::fit),
      required("opacity", &E::Overlay::opacity),
      required("radius", &E::Overlay::radius),
      required("fadeIn", &E::Overlay::fadeIn),
      required("fadeOut", &E::Overlay::fadeOut),
      required("mix", &E::Overlay::mix),
      optional("lane", &E::Overlay::lane),
      optional("clip", &E::Overlay::clip),
      optional("speed", &E::Overlay::speed),
      optional("crop", &E::Overlay::crop),
      optional("keys", &E::Overlay::keys),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(E::Overlay)

template <>
struct Fields<E::PageAct> {
  static constexpr auto list = std::tuple{
      required("t", &E::PageAct::t),
      required("kind", &E::PageAct::kind),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(E::PageAct)

template <>
struct Fields<E::Card> {
  static constexpr auto list = std::tuple{
      required("kind", &E::Card::kind),     required("platform", &E::Card::platform),
      required("author", &E::Card::author), required("text", &E::Card::text),
      required("detail", &E::Card::detail),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(E::Card)

template <>
struct Fields<E::TitleItem> {
  static constexpr auto list = std::tuple{
      required("id", &E::TitleItem::id),
      required("text", &E::TitleItem::text),
      required("preset", &E::TitleItem::preset),
      required("style", &E::TitleItem::style),
      required("x", &E::TitleItem::x),
      required("y", &E::TitleItem::y),
      required("width", &E::TitleItem::width),
      optional("background", &E::TitleItem::background),
      optional("anchor", &E::TitleItem::anchor),
      required("at", &E::TitleItem::at),
      required("length", &E::TitleItem::length),
      required("motion", &E::TitleItem::motion),
      required("motionTime", &E::TitleItem::motionTime),
      optional("lane", &E::TitleItem::lane),
      optional("clip", &E::TitleItem::clip),
      optional("adjust", &E::TitleItem::adjust),
      optional("amount", &E::TitleItem::amount),
      optional("page", &E::TitleItem::page),
      optional("acts", &E::TitleItem::acts),
      optional("card", &E::TitleItem::card),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(E::TitleItem)

template <>
struct Fields<E::MomentItem> {
  static constexpr auto list = std::tuple{
      required("id", &E::MomentItem::id),
      required("moment", &E::MomentItem::moment),
      required("start", &E::MomentItem::start),
      optional("media", &E::MomentItem::media),
      optional("length", &E::MomentItem::length),
      optional("recorded", &E::MomentItem::recorded),
      optional("lane", &E::MomentItem::lane),
      optional("clip", &E::MomentItem::clip),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(E::MomentItem)

template <>
struct Fields<E::LookItem> {
  static constexpr auto list = std::tuple{
      required("id", &E::LookItem::id),
      required("kind", &E::LookItem::kind),
      required("effect", &E::LookItem::effect),
      required("amount", &E::LookItem::amount),
      required("a", &E::LookItem::a),
      required("b", &E::LookItem::b),
      optional("media", &E::LookItem::media),
      optional("lane", &E::LookItem::lane),
      optional("clip", &E::LookItem::clip),
      optional("overlay", &E::LookItem::overlay),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(E::LookItem)

// The top level: every member may be missing. Lists and maps are always
// written; the four optional members only when set.
template <>
struct Fields<EditorEdit> {
  static constexpr auto list = std::tuple{
      orDefault("version", &E::version),
      orDefault("clips", &E::clips),
      orDefault("moments", &E::moments),
      orDefault("looks", &E::looks),
      orDefault("lanes", &E::lanes),
      orDefault("music", &E::music),
      orDefault("media", &E::media),
      orDefault("overlays", &E::overlays),
      orDefault("titles", &E::titles),
      optional("background", &E::background),
      optional("captions", &E::captions),
      optional("captionMedia", &E::captionMedia),
      optional("captionStyle", &E::captionStyle),
  };
};
static_assert(distinctKeys<EditorEdit>(), "a key is listed twice in Fields<EditorEdit>");

// An edit file without a version is the second shape, not the current one.
void read(Decoder& d, const QJsonValue& v, EditorEdit& out) {
  out = EditorEdit{};
  out.version = 2;
  In in(d, v);
  std::apply([&](const auto&... field) { (in.read(field, out), ...); }, Fields<EditorEdit>::list);
}
QJsonValue write(const EditorEdit& value) { return writeFields(value); }

template <>
struct Fields<ProjectInfo> {
  static constexpr auto list = std::tuple{
      required("format", &ProjectInfo::format),   required("title", &ProjectInfo::title),
      required("created", &ProjectInfo::created), required("output", &ProjectInfo::output),
      required("fps", &ProjectInfo::fps),         optional("formatChosen", &ProjectInfo::formatChosen),
  };
};
PELLAVO_SCENE_JSON_FROM_FIELDS(ProjectInfo)

}  // namespace pellavo::scenejson
