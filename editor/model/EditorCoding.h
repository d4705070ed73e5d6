#pragma once
// The JSON form of `edit.json` and of every record in it. Keys are the field
// names, written sorted and pretty-printed; absent optionals are left out,
// never null, and a null reads as absent. Reading is strict: a missing or
// mistyped required member, or an enumeration text this version does not know
// (outside the caption style), fails the whole document. Unknown members are
// ignored and gone at the next save. UUIDs are written upper-case and read in
// either case.

#include "editor/model/EditorEdit.h"
#include "support/Result.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>

namespace pellavo {

// The edit as read: `version` 2 when the member is missing, the lists empty,
// and the caption words cleaned of an invented subtitle credit.
Result<EditorEdit> decodeEdit(const QByteArray& bytes);
Result<EditorEdit> editFromJson(const QJsonValue& json);
// Fails only on a number that is not finite.
Result<QByteArray> encodeEdit(const EditorEdit& edit);
QJsonObject toJson(const EditorEdit& edit);

// One record of the edit, as other stores (the clipboard, the shorts engine) embed them.
template <class T>
Result<T> editRecordFromJson(const QJsonValue& json);
template <class T>
QJsonObject editRecordToJson(const T& record);

// The raw texts of the enumerations; none for any other text (exact, case-sensitive).
std::optional<EditorEdit::CaptionStyle::Preset> captionPresetFromString(const QString& text);
std::optional<EditorEdit::CaptionStyle::Accent> captionAccentFromString(const QString& text);
std::optional<EditorEdit::LookItem::Kind> lookKindFromString(const QString& text);

}  // namespace pellavo
