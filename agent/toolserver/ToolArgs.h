#pragma once
// Argument readers and result builders every tool handler shares. A tool
// answers every problem with a refusal: one text item and "isError" true.

#include "kits/previews/KitPreview.h"
#include "kits/scenes/KitScene.h"
#include "engine/model/values/Graphemes.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pellavo {

// {"content": [{"type": "text", "text": text}], "isError": isError}.
QJsonObject toolText(const QString& text, bool isError);
// The object under the key, or the object a text under the key holds as JSON;
// nothing for anything else.
std::optional<QJsonObject> documentArgument(const QJsonObject& arguments, const QString& key);

// The "draft_id" argument: the draft's folder, or the refusal text; neither
// when the draft is optional and no id was given.
struct DraftArgument {
  std::optional<QString> folder;
  std::optional<QString> refusal;
};
DraftArgument draftArgument(const QJsonObject& arguments, bool required);

// A two-language text: "tr" and "en" both texts, each non-empty once white
// space and line breaks are trimmed from both ends; the trimmed pair.
struct BilingualText {
  QString tr;
  QString en;
};
std::optional<BilingualText> bilingualPair(const QJsonValue& value);
// The texts under the language of a tags object: at most the first eight,
// each lower-cased and cut to 24 characters; empty when the list is missing
// or holds anything but texts.
QStringList bilingualWords(const QString& language, const QJsonValue& tags);

// The text when the argument is one, else empty.
QString textArgument(const QJsonObject& arguments, const QString& key);

// {"type": "image", "data": Base64, "mimeType": "image/jpeg"}.
QJsonObject imageItem(const QByteArray& jpeg);
// The one image item, or nothing without bytes.
QJsonArray imageContent(const std::optional<QByteArray>& jpeg);
// One kit item's preview frames on a contact sheet: the first nine of ten or more.
std::optional<QByteArray> previewSheet(std::vector<CaptionedPicture> frames);
// {"content": items, "isError": isError}.
QJsonObject toolContent(const QJsonArray& items, bool isError);

// English kit texts while it lives; Turkish again however the scope ends.
class EnglishTexts {
 public:
  EnglishTexts();
  ~EnglishTexts();
  EnglishTexts(const EnglishTexts&) = delete;
  EnglishTexts& operator=(const EnglishTexts&) = delete;
};

// The scene read a second time with English texts: every warning of that
// reading the first report lacks (same path, same message) joins it as
// "[English] " + the message; errors of the English reading stay out. The kit
// text language is "tr" again on every way out.
std::optional<KitSceneResult> englishCheck(const QJsonValue& document, const KitBinding& binding, KitReport& report);
// Whether some {"tr", "en"} text of the document reads differently in English.
bool hasDifferentEnglish(const QJsonValue& document);

// "Scene \"name\": 3 layer(s) · 1 camera slot(s) · 0 screen slot(s) · uses: … · assets: …."
QString sceneFacts(const KitSceneResult& result);
// ", computed " + the height with its fraction dropped + " px tall".
QString computedHeightNote(double height);

}  // namespace pellavo
