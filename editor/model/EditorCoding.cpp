/*
 * Turns the edit, its single records and the project info into JSON and back, with the
 * member-by-member work left to the scenejson templates. Bytes are parsed to a JSON value first
 * and decoded second, and a failure at either step is returned instead of a partial result. A
 * whole edit gets one more pass that cleans its captions; single records and project info skip it.
 */
#include "editor/model/EditorJsonCoding.h"  // first: it declares before the scene coding's templates

#include "editor/model/EditorCoding.h"
#include "editor/model/ProjectInfo.h"
#include "speech/whisper/WhisperWords.h"
#include "support/JsonFile.h"

namespace pellavo {

namespace {

// Recognisers write a subtitle credit over silence; a stored word list that
// holds one is cleaned whenever it is read, and the next save keeps it clean.
void cleanCaptions(EditorEdit& edit) {
  if (!edit.captions) return;
  for (const SilenceCut::Span& word : *edit.captions) {
    if (normalizedWord(word.text.value_or(QString())) == QStringLiteral("altyazı")) {
      // The assignment replaces the list the loop is walking, so the function must return at once.
      // One call is handed the whole list, so there is no need to look for a second match.
      edit.captions = dropHallucinations(*edit.captions, *edit.captions, true);
      return;
    }
  }
}

// Fills in a code only where the decoder gave none; an existing code and the rest of the failure
// pass through.
Failure unreadable(const Failure& inner) {
  Failure f = inner;
  if (f.code.isEmpty()) f.code = QStringLiteral("dataCorrupted");
  return f;
}

}  // namespace

Result<EditorEdit> editFromJson(const QJsonValue& json) {
  auto edit = scenejson::decodeWith<EditorEdit>(json);
  if (!edit) return unreadable(edit.failure());
  cleanCaptions(*edit);
  return edit;
}

// A parse failure is returned with its own code; the fallback code is applied only to failures
// from decoding the parsed value.
Result<EditorEdit> decodeEdit(const QByteArray& bytes) {
  auto json = decodeJson(bytes);
  if (!json) return json.failure();
  return editFromJson(*json);
}

QJsonObject toJson(const EditorEdit& edit) { return scenejson::write(edit).toObject(); }

Result<QByteArray> encodeEdit(const EditorEdit& edit) { return encodeJson(toJson(edit), true); }

Result<ProjectInfo> decodeProjectInfo(const QByteArray& bytes) {
  auto json = decodeJson(bytes);
  if (!json) return json.failure();
  return scenejson::decodeWith<ProjectInfo>(*json);
}

QJsonObject toJson(const ProjectInfo& info) { return scenejson::write(info).toObject(); }

Result<QByteArray> encodeProjectInfo(const ProjectInfo& info) { return encodeJson(toJson(info), true); }

// The template bodies are visible only in this source file, so other files can link only against
// the record types instantiated below. A new record type needs its own line in that list, or its
// users fail at link time.
template <class T>
Result<T> editRecordFromJson(const QJsonValue& json) {
  return scenejson::decodeWith<T>(json);
}

template <class T>
QJsonObject editRecordToJson(const T& record) {
  return scenejson::write(record).toObject();
}

#define PELLAVO_EDIT_RECORD(T)                                          \
  template Result<T> editRecordFromJson<T>(const QJsonValue& json); \
  template QJsonObject editRecordToJson<T>(const T& record);
PELLAVO_EDIT_RECORD(EditorEdit::AudioMix)
PELLAVO_EDIT_RECORD(EditorEdit::LaneMix)
PELLAVO_EDIT_RECORD(EditorEdit::MediaItem)
PELLAVO_EDIT_RECORD(EditorEdit::MusicItem)
PELLAVO_EDIT_RECORD(EditorEdit::CaptionStyle)
PELLAVO_EDIT_RECORD(EditorEdit::Transition)
PELLAVO_EDIT_RECORD(EditorEdit::MotionKey)
PELLAVO_EDIT_RECORD(EditorEdit::Clip)
PELLAVO_EDIT_RECORD(EditorEdit::Overlay)
PELLAVO_EDIT_RECORD(EditorEdit::PageAct)
PELLAVO_EDIT_RECORD(EditorEdit::Card)
PELLAVO_EDIT_RECORD(EditorEdit::TitleItem)
PELLAVO_EDIT_RECORD(EditorEdit::MomentItem)
PELLAVO_EDIT_RECORD(EditorEdit::LookItem)
#undef PELLAVO_EDIT_RECORD

std::optional<EditorEdit::CaptionStyle::Preset> captionPresetFromString(const QString& text) {
  return enumFromString<EditorEdit::CaptionStyle::Preset>(text);
}
std::optional<EditorEdit::CaptionStyle::Accent> captionAccentFromString(const QString& text) {
  return enumFromString<EditorEdit::CaptionStyle::Accent>(text);
}
std::optional<EditorEdit::LookItem::Kind> lookKindFromString(const QString& text) {
  return enumFromString<EditorEdit::LookItem::Kind>(text);
}

}  // namespace pellavo
