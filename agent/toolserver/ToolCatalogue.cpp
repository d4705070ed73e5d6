#include "agent/toolserver/ToolCatalogue.h"

#include "kits/overlays/guide/KitDocs.h"

namespace pellavo {

namespace {

QJsonObject readOnlyHints() {
  return QJsonObject{{QStringLiteral("readOnlyHint"), true}, {QStringLiteral("openWorldHint"), false}};
}

QJsonObject tool(const QString& name, const QString& title, const QString& description,
                 const QJsonObject& inputSchema, const QJsonObject& annotations) {
  return QJsonObject{{QStringLiteral("name"), name},
                     {QStringLiteral("title"), title},
                     {QStringLiteral("description"), description},
                     {QStringLiteral("inputSchema"), inputSchema},
                     {QStringLiteral("annotations"), annotations}};
}

QJsonObject getGuideEntry() {
  const QJsonObject topic{
      {QStringLiteral("type"), QStringLiteral("string")},
      {QStringLiteral("enum"), QJsonArray::fromStringList(guideTopics())},
      {QStringLiteral("description"),
       QStringLiteral("start (workflow and canvas), layers (all fields), design (rules a good scene follows), "
                      "data (live data paths), moments (effects the streamer triggers), shaders (your own GPU "
                      "programs), transitions (between scenes), looks (color filters), lenses (camera effects "
                      "that follow the face), backgrounds (animated backgrounds), pages (page views: the stream "
                      "inside a drawn page), package (what a package holds).")}};
  return tool(QStringLiteral("get_guide"), QStringLiteral("Read the Pellavo kit guide"),
              QStringLiteral("The standard you design within: scene format, every layer and field, design rules, "
                             "live data, packages. Call with topic \"start\" before anything else, then "
                             "\"layers\" and \"design\"."),
              objectSchema(QJsonObject{{QStringLiteral("topic"), topic}}, {}), readOnlyHints());
}

QJsonObject listDraftsEntry() {
  return tool(QStringLiteral("list_drafts"), QStringLiteral("List draft packages"),
              QStringLiteral("The draft packages on this computer, newest first, with the scenes each one holds."),
              objectSchema({}, {}), readOnlyHints());
}

QJsonObject getDraftEntry() {
  return tool(QStringLiteral("get_draft"), QStringLiteral("Read a draft package"),
              QStringLiteral("Returns a draft's manifest, its asset names and the JSON of every scene in it, so you "
                             "can continue or revise earlier work."),
              objectSchema(QJsonObject{{QStringLiteral("draft_id"), draftIdSchema()}}, {QStringLiteral("draft_id")}),
              readOnlyHints());
}

}  // namespace

QJsonObject objectSchema(const QJsonObject& properties, const QStringList& required) {
  return QJsonObject{{QStringLiteral("type"), QStringLiteral("object")},
                     {QStringLiteral("properties"), properties},
                     {QStringLiteral("required"), QJsonArray::fromStringList(required)},
                     {QStringLiteral("additionalProperties"), false}};
}

QJsonObject bilingualTextSchema(const QString& description) {
  const QJsonObject text{{QStringLiteral("type"), QStringLiteral("string")}};
  return QJsonObject{
      {QStringLiteral("type"), QStringLiteral("object")},
      {QStringLiteral("description"),
       description + QStringLiteral(" Always both Turkish and English: {\"tr\": \"…\", \"en\": \"…\"}.")},
      {QStringLiteral("properties"), QJsonObject{{QStringLiteral("tr"), text}, {QStringLiteral("en"), text}}},
      {QStringLiteral("required"), QJsonArray{QStringLiteral("tr"), QStringLiteral("en")}}};
}

QJsonObject draftIdSchema() {
  static const QJsonObject schema{{QStringLiteral("type"), QStringLiteral("string")},
                                  {QStringLiteral("description"), QStringLiteral("The draft_id returned by create_draft.")}};
  return schema;
}

const QStringList& guideTopics() { return KitDocs::topics(); }

QJsonObject guideResource(const QString& topic) {
  return QJsonObject{{QStringLiteral("uri"), QStringLiteral("pellavo://guide/") + topic},
                     {QStringLiteral("name"), QStringLiteral("guide-") + topic},
                     {QStringLiteral("title"), QStringLiteral("Pellavo kit guide: ") + topic},
                     {QStringLiteral("mimeType"), QStringLiteral("text/markdown")}};
}

const QJsonArray& toolCatalogue() {
  // Only the tools this build answers are listed, in their catalogue order.
  static const QJsonArray catalogue{getGuideEntry(), listDraftsEntry(), getDraftEntry()};
  return catalogue;
}

}  // namespace pellavo
