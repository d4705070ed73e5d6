#pragma once
// Internal to the editor model: the editor's records join the scene model's
// strict reader and writer (engine/model/JsonCoding.h), so one decoder with
// one set of rules reads both documents and the scene records inside them.
// The readers and writers of the editor's records are declared here, before
// the scene model's templates, so that those templates find them.
// Include this header before any other that includes the scene model's coding.

#include "editor/model/EditorEdit.h"
#include "editor/model/ProjectInfo.h"
#include "speech/silencecut/SilenceCutCoding.h"  // the spans inside an edit

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>

namespace pellavo::scenejson {

class Decoder;

void read(Decoder& d, const QJsonValue& v, QJsonObject& out);
QJsonValue write(const QJsonObject& v);
// Only yyyy-MM-ddTHH:mm:ssZ; written the same, in UTC.
void read(Decoder& d, const QJsonValue& v, QDateTime& out);
QJsonValue write(const QDateTime& v);

#define PELLAVO_EDITOR_JSON_RECORD(T)                 \
  void read(Decoder& d, const QJsonValue& v, T& out); \
  QJsonValue write(const T& value);
PELLAVO_EDITOR_JSON_RECORD(EditorEdit::AudioMix)
PELLAVO_EDITOR_JSON_RECORD(EditorEdit::LaneMix)
PELLAVO_EDITOR_JSON_RECORD(EditorEdit::MediaItem)
PELLAVO_EDITOR_JSON_RECORD(EditorEdit::MusicItem)
PELLAVO_EDITOR_JSON_RECORD(EditorEdit::CaptionStyle)
PELLAVO_EDITOR_JSON_RECORD(EditorEdit::Transition)
PELLAVO_EDITOR_JSON_RECORD(EditorEdit::MotionKey)
PELLAVO_EDITOR_JSON_RECORD(EditorEdit::Clip)
PELLAVO_EDITOR_JSON_RECORD(EditorEdit::Overlay)
PELLAVO_EDITOR_JSON_RECORD(EditorEdit::PageAct)
PELLAVO_EDITOR_JSON_RECORD(EditorEdit::Card)
PELLAVO_EDITOR_JSON_RECORD(EditorEdit::TitleItem)
PELLAVO_EDITOR_JSON_RECORD(EditorEdit::MomentItem)
PELLAVO_EDITOR_JSON_RECORD(EditorEdit::LookItem)
PELLAVO_EDITOR_JSON_RECORD(EditorEdit)
PELLAVO_EDITOR_JSON_RECORD(ProjectInfo)
#undef PELLAVO_EDITOR_JSON_RECORD

}  // namespace pellavo::scenejson

#include "engine/model/JsonCoding.h"
