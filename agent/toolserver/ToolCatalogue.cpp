/*
 * Builds the list of tools an agent is offered: for each tool a JSON object with its name, title,
 * description, argument schema and behaviour hints. Small schema builders and three sets of hints
 * feed tool(), the entry functions call it once per tool, and toolCatalogue() joins the entries
 * with what the given kinds contribute. The code here only describes; Server::callTool does the
 * routing, so a name written here must match one that is answered there. The schemas carry types,
 * required names and a few enums, while limits such as sizes and ranges stand only in the
 * description text.
 */
#include "agent/toolserver/ToolCatalogue.h"

#include "agent/toolserver/ToolCatalogueParts.h"
#include "agent/toolserver/kinds/KindTools.h"

#include "kits/library/KitKind.h"
#include "kits/library/KitLibrary.h"
#include "kits/overlays/guide/KitDocs.h"
#include "kits/shader/KitShader.h"
#include "kits/validation/AssetNames.h"
#include "kits/validation/KitReport.h"
#include "kits/lens/LensLibrary.h"
#include "kits/looks/LookLibrary.h"
#include "kits/moments/MomentKind.h"
#include "kits/transition/TransitionLibrary.h"

#include <map>

namespace pellavo {

// For tools that store nothing: the guide, the lists, get_draft and every validate_ and preview_
// entry below. A tool that begins to write must move to one of the two other sets, because a
// client may run read-only tools without asking the user. openWorldHint is spelled out because the
// protocol takes it as true when it is absent.
QJsonObject readOnlyHints() {
  return QJsonObject{{QStringLiteral("readOnlyHint"), true}, {QStringLiteral("openWorldHint"), false}};
}

// For calls that add something new each time, here create_draft and add_asset. The idempotent hint
// is left out and so counts as false: a client should not repeat such a call blindly, since a
// second create_draft makes a second draft. destructiveHint has to be written, as its absence
// would mean true.
QJsonObject addingHints() {
  return QJsonObject{{QStringLiteral("readOnlyHint"), false},
                     {QStringLiteral("destructiveHint"), false},
                     {QStringLiteral("openWorldHint"), false}};
}

// For tools that write under a name or id, where the same call made twice leaves the same result
// as once: scripts, shaders, saves and interaction settings. That is what idempotentHint tells the
// client, so a tool whose repeat would add a second copy belongs with addingHints instead.
QJsonObject replacingHints() {
  return QJsonObject{{QStringLiteral("readOnlyHint"), false},
                     {QStringLiteral("destructiveHint"), false},
                     {QStringLiteral("idempotentHint"), true},
                     {QStringLiteral("openWorldHint"), false}};
}

// A plain string without length, pattern or enum. Any limit in the description is advice to the
// agent, so the handler still has to check the value it gets.
QJsonObject textSchema(const QString& description) {
  return QJsonObject{{QStringLiteral("type"), QStringLiteral("string")}, {QStringLiteral("description"), description}};
}

// The one shape all entries share. The name is what the client sends back in a call, so renaming a
// tool here without changing the dispatch leaves it listed but unanswered. The order of the fields
// below does not reach the client, because QJsonObject keeps its keys sorted.
QJsonObject tool(const QString& name, const QString& title, const QString& description,
                 const QJsonObject& inputSchema, const QJsonObject& annotations) {
  return QJsonObject{{QStringLiteral("name"), name},
                     {QStringLiteral("title"), title},
                     {QStringLiteral("description"), description},
                     {QStringLiteral("inputSchema"), inputSchema},
                     {QStringLiteral("annotations"), annotations}};
}

// The publishing note every save description ends with, after one space.
QString publishingNote() {
  // The text has no leading space, so each caller puts one between its own last sentence and this.
  // fromUtf8 matters for the multiplication sign in the picture size: read as Latin-1, it would
  // come out as two wrong characters.
  return QString::fromUtf8(
      "When the user publishes, the app also draws this item's small looping preview video (2 to 4 seconds, 320×180, "
      "silent; it plays when the pointer is over the item in the store and in the video editor) with the same "
      "renderer as the preview, so make the motion read in the first seconds. Every item must have one and the store "
      "refuses a package without them; you do not make it.");
}

// Describes a list of points as an array of number arrays, like [[0.25, 0.7], [0.75, 0.7]]. The
// schema fixes only the nesting and the number type. How many points are allowed, that each has
// two coordinates and that they run from 0 to 1 is told by the caller's description.
QJsonObject pointListSchema(const QString& description) {
  return QJsonObject{{QStringLiteral("type"), QStringLiteral("array")},
                     {QStringLiteral("items"), QJsonObject{{QStringLiteral("type"), QStringLiteral("array")},
                                                           {QStringLiteral("items"),
                                                            QJsonObject{{QStringLiteral("type"), QStringLiteral("number")}}}}},
                     {QStringLiteral("description"), description}};
}

// The counterpart of objectSchema for objects whose keys are not known here, such as setting ids
// that differ from item to item. With additionalProperties false, a client that checks its
// arguments would reject each setting, since no properties are listed.
QJsonObject openObjectSchema(const QString& description) {
  return QJsonObject{{QStringLiteral("type"), QStringLiteral("object")},
                     {QStringLiteral("additionalProperties"), true},
                     {QStringLiteral("description"), description}};
}

namespace {

// The enum is taken from guideTopics(), so a topic added to KitDocs becomes a valid value without
// an edit here. The sentence that explains the topics is fixed text and has to be edited by hand
// to mention it.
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
  // The required list is empty, so a call without a topic fits the schema and getGuide has to cope
  // with one. The description asks for "start" first because the other tools' texts refer to guide
  // topics for their document formats.
  return tool(QStringLiteral("get_guide"), QStringLiteral("Read the Pellavo kit guide"),
              QStringLiteral("The standard you design within: scene format, every layer and field, design rules, "
                             "live data, packages. Call with topic \"start\" before anything else, then "
                             "\"layers\" and \"design\"."),
              objectSchema(QJsonObject{{QStringLiteral("topic"), topic}}, {}), readOnlyHints());
}

// Describes the tool whose result the rest of the workflow depends on: the draft_id it returns is
// the one draftIdSchema() asks for in the other entries.
QJsonObject createDraftEntry() {
  // One schema for a list of strings, used for both languages below. It limits neither the number
  // of keywords nor their length.
  const QJsonObject words{{QStringLiteral("type"), QStringLiteral("array")},
                          {QStringLiteral("items"), QJsonObject{{QStringLiteral("type"), QStringLiteral("string")}}}};
  // Both languages are required inside the object, so tags with only "en" do not fit the schema.
  // An empty list for a language does fit, because no minimum length is set.
  const QJsonObject tags{
      {QStringLiteral("type"), QStringLiteral("object")},
      {QStringLiteral("description"),
       QString::fromUtf8("A few lowercase keywords in each language: {\"tr\": [\"kış\", \"kar\"], \"en\": "
                         "[\"winter\", \"snow\"]}.")},
      {QStringLiteral("properties"), QJsonObject{{QStringLiteral("tr"), words}, {QStringLiteral("en"), words}}},
      {QStringLiteral("required"), QJsonArray{QStringLiteral("tr"), QStringLiteral("en")}}};
  // The 60 and 300 character limits appear only in these sentences. If the limits that are
  // enforced change, the wording must be changed with them, or agents will write titles and
  // summaries that get refused. bilingualTextSchema() adds the reminder about both languages, so
  // it is not repeated here.
  const QJsonObject properties{
      {QStringLiteral("title"), bilingualTextSchema(QStringLiteral("Name of the package, at most 60 characters in each "
                                                                   "language."))},
      {QStringLiteral("summary"),
       bilingualTextSchema(QStringLiteral("What it is and what the user gets, as people will read it in the store: one "
                                          "to three sentences, at most 300 characters in each language."))},
      {QStringLiteral("author"), textSchema(QStringLiteral("The user's name or channel name, if they gave one."))},
      {QStringLiteral("tags"), tags}};
  // Author is the one property missing from the required list, matching its "if they gave one".
  // The adding hints fit because each call makes another draft, which is also why the text says to
  // call once per package.
  return tool(QStringLiteral("create_draft"), QStringLiteral("Start a draft package"),
              QStringLiteral("Creates an empty draft package on this computer and returns its draft_id. A package holds "
                             "one or more items that belong together (scenes, moments, transitions, looks, lenses, "
                             "backgrounds, page views), plus their files. Call once per package. Title, summary and "
                             "tags are written in Turkish and in English, always both: the store shows each reader "
                             "their own language."),
              objectSchema(properties, {QStringLiteral("title"), QStringLiteral("summary"), QStringLiteral("tags")}),
              addingHints());
}

QJsonObject addAssetEntry() {
  // Each arg() call fills the lowest numbered marker still left, so the five calls must stay in
  // the order %1 to %5: model size, video formats, video size, sound formats, image size. Adding a
  // value in the middle means renumbering the markers after it. A filled-in text must not itself
  // contain a percent sign followed by a digit, or a later call would replace that instead. The
  // model and image sizes follow KitLibrary's constants and the sound formats follow
  // soundFileExtensions(), while the video formats, the 40 and the durations are typed here and
  // need editing by hand.
  const QString description =
      QStringLiteral("Copies an image, a video, a sound or a 3D file (glb, gltf, bin, obj, mtl, hdr, json; at most %1 MB "
                     "each, for 3D interactions, topic \"3d\") into the draft's assets. Scenes use images as "
                     "{\"type\": \"image\", \"asset\": \"<name>\"} or as an image background; an animated GIF or a "
                     "video (%2; at most 30 s and %3 MB; it loops silently) works in the same places. Moments use "
                     "images for sprites and emitters and a sound (%4; at most 60 s) as their sound. A transition can "
                     "carry a video its shader reads frame by frame (`\"video\": {\"asset\": …}`, topic "
                     "\"transitions\"). Give file_path (a file on this computer), or data_base64 with name. At most "
                     "%5 MB.")
          .arg(KitLibrary::kMaxModelFileMiB)
          .arg(QStringLiteral("mp4, mov, m4v"))
          .arg(40)
          .arg(soundFileExtensions().join(QStringLiteral(", ")))
          .arg(KitLibrary::kMaxImageMiB);
  // The two sources, a path or the bytes, are both optional properties, because a plain required
  // list cannot say "one of these". The name can be left out with a path, whose file name serves
  // as the default, but not with bytes, which bring no name along.
  const QJsonObject properties{
      {QStringLiteral("draft_id"), draftIdSchema()},
      {QStringLiteral("file_path"), textSchema(QStringLiteral("Absolute path of the image file."))},
      {QStringLiteral("data_base64"),
       textSchema(QStringLiteral("The image file's bytes, base64 encoded (when you have no file path)."))},
      {QStringLiteral("name"), textSchema(QStringLiteral("Asset name with extension, like \"logo.png\": letters, "
                                                         "digits, . _ - only. Defaults to the file's name."))}};
  // Only draft_id is required, so a call with neither source still fits the schema; the
  // description carries the rule and addAsset has to deal with such a call.
  return tool(QStringLiteral("add_asset"), QStringLiteral("Add an image to a draft"), description,
              objectSchema(properties, {QStringLiteral("draft_id")}), addingHints());
}

// Shared by the four script tools, which differ only in their wording, example name and size
// limit. A change to the arguments here changes all four together. That fits the dispatch, where
// all four names lead to addScript with a different ScriptKind.
QJsonObject scriptEntry(const QString& name, const QString& title, const QString& description, const QString& example,
                        const QString& defines, int limit) {
  // The example is placed between quotes and the limit is appended after the list of functions.
  // For the page script, the source text therefore ends in "overlay, mine). At most 400000
  // characters." This means that the defines text must end with a full stop and no space. The
  // limit is only printed, so it must be kept equal to the one addScript applies.
  const QJsonObject properties{
      {QStringLiteral("draft_id"), draftIdSchema()},
      {QStringLiteral("name"), textSchema(QStringLiteral("Asset name ending in .js, like \"") + example +
                                          QStringLiteral("\"."))},
      {QStringLiteral("source"),
       textSchema(defines + QStringLiteral(" At most ") + QString::number(limit) + QStringLiteral(" characters."))}};
  // All three arguments are required: the script needs a draft to live in, a name to be stored
  // under and its source. Storing under the same name replaces the earlier script, hence the
  // replacing hints.
  return tool(name, title, description,
              objectSchema(properties, {QStringLiteral("draft_id"), QStringLiteral("name"), QStringLiteral("source")}),
              replacingHints());
}

// The page script's tool is called plain add_script, without the word page that the other three
// names would suggest. callTool maps it to ScriptKind::page, so the two places must change
// together.
QJsonObject addScriptEntry() {
  // The functions named in the defines text are the contract the agent writes against. The first
  // five are presented as needed and the three in brackets as optional, so a function that becomes
  // mandatory has to move out of the brackets.
  return scriptEntry(QStringLiteral("add_script"), QStringLiteral("Add a page script to a draft"),
                     QStringLiteral("Stores the JavaScript that draws a page view (topic \"pages\") in the draft's "
                                    "assets. The script is loaded first: a syntax error or a missing function is "
                                    "reported with its line number and nothing is stored. The same name replaces an "
                                    "earlier version."),
                     QStringLiteral("page.js"),
                     QStringLiteral("JavaScript defining layout, base, sub, list and input (and optionally like, "
                                    "overlay, mine)."),
                     400000);
}

// Only view(box) is presented as mandatory; the other functions are optional, so a script that
// ignores chat messages can simply leave message out. The limit printed is 300000 characters,
// lower than the one for pages.
QJsonObject addInteractionScriptEntry() {
  return scriptEntry(QStringLiteral("add_interaction_script"), QStringLiteral("Add an interaction script to a draft"),
                     QStringLiteral("Stores the JavaScript that runs an interaction (topic \"interactions\": a poll, "
                                    "giveaway or chat game) in the draft's assets. The script is loaded first: a syntax "
                                    "error is reported with its line number and nothing is stored. The same name "
                                    "replaces an earlier version."),
                     QStringLiteral("poll.js"),
                     QStringLiteral("JavaScript defining view(box) and any of start, message, support, follow, tick, "
                                    "action."),
                     300000);
}

// Here row() is the mandatory function, and the description says that a script without it is
// reported and not stored. The signature is written out with its parameters because the agent has
// to define it in exactly that form.
QJsonObject addChatScriptEntry() {
  return scriptEntry(QStringLiteral("add_chat_script"), QStringLiteral("Add a chat look script to a draft"),
                     QStringLiteral("Stores the JavaScript that draws a chat look (topic \"chats\": how every chat "
                                    "message looks and moves on stream) in the draft's assets. The script is loaded "
                                    "first: a syntax error or a missing row() is reported with its line number and "
                                    "nothing is stored. The same name replaces an earlier version."),
                     QStringLiteral("matrix.js"),
                     QStringLiteral("JavaScript defining row(m, W, s) and optionally motion(s), place(r, s), frame(c, "
                                    "W, H, s)."),
                     200000);
}

// Same pattern as the chat script with alert() as the one function to define, and the same 200000
// character limit.
QJsonObject addAlertScriptEntry() {
  return scriptEntry(QStringLiteral("add_alert_script"), QStringLiteral("Add an alert script to a draft"),
                     QStringLiteral("Stores the JavaScript that draws a stream alert (topic \"alerts\": the card that "
                                    "appears on stream when someone follows, subscribes, gifts, sends a Super Chat or "
                                    "tips) in the draft's assets. The script is loaded first: a syntax error or a "
                                    "missing alert() is reported with its line number and nothing is stored."),
                     QStringLiteral("alert.js"), QStringLiteral("JavaScript defining alert(e, W, H, s)."), 200000);
}

// Takes no arguments: the empty property list together with additionalProperties false means that
// only an empty object fits. It supplies what set_interaction_settings needs, namely the
// interaction's id or name, the setting ids and each setting's type and limits, which is why the
// description asks for it to be read first.
QJsonObject listInteractionsEntry() {
  return tool(QStringLiteral("list_interactions"), QStringLiteral("List the user's installed interactions"),
              QStringLiteral("The interactions installed in the user's Pellavo (polls, giveaways, quizzes, chat games), "
                             "each with its settings: id, type, limits, what the setting expects (its note, for "
                             "example the line format of a quiz's question list) and the value it has now. Read this "
                             "before set_interaction_settings."),
              objectSchema({}, {}), readOnlyHints());
}

QJsonObject setInteractionSettingsEntry() {
  // Left open because the keys are the setting ids of whichever interaction is chosen, and the
  // type of each value depends on that setting. Leaving a key out and sending null differ: for a
  // quiz with two settings, sending one as null resets that one to the package default and keeps
  // the other as it is.
  const QJsonObject values{
      {QStringLiteral("type"), QStringLiteral("object")},
      {QStringLiteral("additionalProperties"), true},
      {QStringLiteral("description"),
       QString::fromUtf8("Setting id → value: a number for a slider, true or false for a toggle, the option's index or "
                         "its name for a choice, \"#RRGGBB\" for a color, a string for a text (several lines where the "
                         "setting allows lines). Leave a setting out to keep it; null puts it back to the package's "
                         "default.")}};
  // The interaction may be named by id or by its shown name, so this is a plain string and not an
  // enum; the installed interactions are not known when the catalogue is built.
  const QJsonObject properties{
      {QStringLiteral("interaction"),
       textSchema(QStringLiteral("The interaction's id or its name as list_interactions shows it."))},
      {QStringLiteral("values"), values}};
  // The replacing hints hold because sending the same values again ends in the same saved
  // settings. Unlike the draft tools, this one changes what the user's running app uses, so the
  // description tells the agent to act only on request and to report what it changed.
  return tool(QStringLiteral("set_interaction_settings"), QStringLiteral("Change an installed interaction's settings"),
              QString::fromUtf8("Writes settings of an interaction the user has installed, as if the user typed them in "
                                "Ayarlar › Etkileşimler: for example a quiz's question list on a topic the user asked "
                                "for, a poll's question and options, or the answer time. Values are checked against "
                                "each setting's type and limits; nothing is saved if one is wrong. The running app "
                                "picks them up at once; an interaction that is already running keeps its old values "
                                "until it is started again. After saving, the interaction is started once in the "
                                "background with the new values and what it published is returned (a quiz reports how "
                                "many questions it read), so you can see that the text was understood. Only do this "
                                "when the user asked for it, and tell them what you changed."),
              objectSchema(properties, {QStringLiteral("interaction"), QStringLiteral("values")}), replacingHints());
}

// No arguments, as with list_interactions. It lets an agent that no longer has a draft_id find
// earlier work, and get_draft then reads the draft it picks.
QJsonObject listDraftsEntry() {
  return tool(QStringLiteral("list_drafts"), QStringLiteral("List draft packages"),
              QStringLiteral("The draft packages on this computer, newest first, with the scenes each one holds."),
              objectSchema({}, {}), readOnlyHints());
}

// Takes the id alone and returns scenes as JSON, so the agent can edit a document and send it back
// through save_scene, where the same name replaces the earlier version.
QJsonObject getDraftEntry() {
  return tool(QStringLiteral("get_draft"), QStringLiteral("Read a draft package"),
              QStringLiteral("Returns a draft's manifest, its asset names and the JSON of every scene in it, so you "
                             "can continue or revise earlier work."),
              objectSchema(QJsonObject{{QStringLiteral("draft_id"), draftIdSchema()}}, {QStringLiteral("draft_id")}),
              readOnlyHints());
}

QJsonObject addShaderEntry() {
  // These numbers affect only the test picture that comes back, not the stored shader, so they
  // stay out of the required list. The limit of four and the default of 0.5 are told in words; the
  // schema accepts a longer array.
  const QJsonObject p{{QStringLiteral("type"), QStringLiteral("array")},
                      {QStringLiteral("items"), QJsonObject{{QStringLiteral("type"), QStringLiteral("number")}}},
                      {QStringLiteral("description"),
                       QStringLiteral("Up to four numbers passed as p for the test picture. Default 0.5 each.")}};
  // Also for the test picture only. The default of 1.3 is repeated here as text and must match the
  // value addShader uses when the argument is absent.
  const QJsonObject time{{QStringLiteral("type"), QStringLiteral("number")},
                         {QStringLiteral("description"), QStringLiteral("Time in seconds for the test picture. Default 1.3.")}};
  // The signature comes from KitShader::entrySignature(), so the agent is shown the same
  // declaration that KitShader holds and a change there reaches this text by itself.
  const QJsonObject properties{
      {QStringLiteral("draft_id"), draftIdSchema()},
      {QStringLiteral("name"),
       textSchema(QStringLiteral("Asset name ending in .metal, like \"wave.metal\". The same name replaces an earlier "
                                 "version."))},
      {QStringLiteral("source"),
       textSchema(QStringLiteral("Metal Shading Language source defining: ") + KitShader::entrySignature())},
      {QStringLiteral("p"), p},
      {QStringLiteral("time"), time}};
  // One tool serves several sorts of shader: the name of the function the source defines decides
  // how it is stored, so no argument for the sort exists. A source with `lens(` becomes a lens
  // shader, for example, and one with `effect(` an ordinary one. A new sort needs its function
  // name and guide topic added to this description, or agents have no way to learn of it.
  return tool(
      QStringLiteral("add_shader"), QStringLiteral("Add a shader to a draft"),
      QStringLiteral("Compiles a shader you wrote and stores it in the draft's assets. A shader is a small GPU program "
                     "that computes every pixel: use it for anything the scene and moment formats cannot express "
                     "(distortions, glitches, light, generated backgrounds). Returns compiler errors with your line "
                     "numbers, or the time one frame costs and a test picture of the shader over a stand-in camera "
                     "frame. Read get_guide topic \"shaders\" first for the contract and the rules. A source that "
                     "defines `transition(` instead of `effect(` is stored as a scene-transition shader (topic "
                     "\"transitions\"), one that defines `lens(` as a camera lens (topic \"lenses\"), and one that "
                     "defines `background(` or `point(` as an animated background (topic \"backgrounds\")."),
      objectSchema(properties, {QStringLiteral("draft_id"), QStringLiteral("name"), QStringLiteral("source")}),
      replacingHints());
}

// Only the scene is required; a scene can be checked before any draft exists. The draft_id is
// offered because a scene may refer to images by asset name, and those files are kept in a draft.
QJsonObject validateSceneEntry() {
  return tool(QStringLiteral("validate_scene"), QStringLiteral("Check a scene"),
              QStringLiteral("Checks a scene document without drawing it: unknown fields, wrong values, text that "
                             "overflows its frame (measured with the real font), layers outside the canvas, unknown "
                             "data paths. Returns errors and warnings with their JSON paths."),
              objectSchema(QJsonObject{{QStringLiteral("scene"), documentSchema(kitSceneKind())},
                                       {QStringLiteral("draft_id"), draftIdSchema()}},
                           {QStringLiteral("scene")}),
              readOnlyHints());
}

// The three format values are typed here, so a new one must be added both to this enum and to the
// code that reads the argument. Leaving the format out means both, which only the description
// says.
QJsonObject previewSceneEntry() {
  const QJsonObject format{
      {QStringLiteral("type"), QStringLiteral("string")},
      {QStringLiteral("enum"), QJsonArray{QStringLiteral("landscape"), QStringLiteral("portrait"), QStringLiteral("both")}},
      {QStringLiteral("description"),
       QStringLiteral("both (default), or only landscape or portrait while you work on one of them.")}};
  return tool(QStringLiteral("preview_scene"), QStringLiteral("Draw a scene"),
              QStringLiteral("Renders the scene exactly as the app would put it on air and returns two pictures, "
                             "landscape (16:9) and portrait (the 9:16 output for vertical platforms, which the app "
                             "lays out itself), with the validation report. Camera and screen slots show stand-in "
                             "pictures, never the user's real camera or screen. Look at both pictures, fix problems "
                             "and preview again before saving. Nothing is stored."),
              objectSchema(QJsonObject{{QStringLiteral("scene"), documentSchema(kitSceneKind())},
                                       {QStringLiteral("draft_id"), draftIdSchema()},
                                       {QStringLiteral("format"), format}},
                           {QStringLiteral("scene")}),
              readOnlyHints());
}

// Here draft_id becomes required, unlike in the two scene tools above, because saving needs a
// place to store. The other save_ entries follow the same pattern: draft and document required,
// replacing hints, and the publishing note at the end.
QJsonObject saveSceneEntry() {
  return tool(QStringLiteral("save_scene"), QStringLiteral("Save a scene into a draft"),
              QString::fromUtf8("Validates the scene, stores it in the draft together with its landscape and portrait "
                                "previews, and returns both saved pictures. A scene with errors is not saved. Saving "
                                "under the same name replaces the earlier version, so if a picture shows a problem, "
                                "fix it and save again. Afterwards the user adds it in Pellavo › Mağaza › "
                                "Ürettiklerim.") +
                  QLatin1Char(' ') + publishingNote(),
              objectSchema(QJsonObject{{QStringLiteral("draft_id"), draftIdSchema()},
                                       {QStringLiteral("scene"), documentSchema(kitSceneKind())}},
                           {QStringLiteral("draft_id"), QStringLiteral("scene")}),
              replacingHints());
}

// The settings text preview_moment and preview_transition share.
QString trySettingsText() {
  // Kept in one place so that both previews explain the settings argument in the same words. The
  // lens preview has its own shorter sentence, so a change here does not reach it.
  return QStringLiteral("Try the item with these values for its user settings, like {\"color\": \"#3AA0FF\", "
                        "\"power\": 1}. Settings you leave out keep their defaults. Not saved.");
}

// Like a scene, a moment can be checked without a draft, so only the document is required. The
// problems listed are the ones the agent should expect in the report, which lets it avoid them
// before the first call.
QJsonObject validateMomentEntry() {
  return tool(QStringLiteral("validate_moment"), QStringLiteral("Check a moment (effect)"),
              QStringLiteral("Checks a moment document without drawing it: unknown fields, values out of range, a "
                             "picture that jumps when the moment ends, too many particles, flashing that is unsafe "
                             "for photosensitive viewers. See get_guide topic \"moments\"."),
              objectSchema(QJsonObject{{QStringLiteral("moment"), documentSchema(momentKitKind())},
                                       {QStringLiteral("draft_id"), draftIdSchema()}},
                           {QStringLiteral("moment")}),
              readOnlyHints());
}

QJsonObject previewMomentEntry() {
  return tool(QStringLiteral("preview_moment"), QStringLiteral("Draw a moment (effect)"),
              QStringLiteral("Plays the moment over the stand-in camera video (a generated person who moves a little; "
                             "each frame is the video at that time) and returns a contact sheet: eight frames in time "
                             "order (read them left to right, top row first), each labelled with its time. You cannot "
                             "see video, so read the motion from the sheet: does it start with impact, read clearly "
                             "in the middle, and end back at the normal picture? Fix and preview again before saving. "
                             "Nothing is stored."),
              objectSchema(QJsonObject{{QStringLiteral("moment"), documentSchema(momentKitKind())},
                                       {QStringLiteral("draft_id"), draftIdSchema()},
                                       {QStringLiteral("hands"),
                                        pointListSchema(QStringLiteral(
                                            "For shaders that follow hands: up to two palm positions as [x, y] (0…1, "
                                            "top-left origin) to pretend hands are there, like [[0.25, 0.7], [0.75, "
                                            "0.7]]. The stand-in person shows a hand only while waving, between about "
                                            "3.5 and 5 s. Not saved."))},
                                       {QStringLiteral("settings"), openObjectSchema(trySettingsText())}},
                           {QStringLiteral("moment")}),
              readOnlyHints());
}

// The text goes on past the save itself and tells where the moment turns up, so that the agent can
// guide the user through the last step, which it cannot do through these tools. The menu names are
// Turkish because they must match what the user sees in the app.
QJsonObject saveMomentEntry() {
  return tool(QStringLiteral("save_moment"), QStringLiteral("Save a moment into a draft"),
              QString::fromUtf8("Validates the moment, stores it in the draft with its contact sheet and returns the "
                                "sheet. A moment with errors is not saved. Saving under the same name replaces the "
                                "earlier version. Afterwards the user adds it in Pellavo › Mağaza › Ürettiklerim with "
                                "\"Ekle\"; it then appears among their moments (Anlar) and on their phone remote, and "
                                "if the moment has \"on\" it also plays by itself when those stream events arrive.") +
                  QLatin1Char(' ') + publishingNote(),
              objectSchema(QJsonObject{{QStringLiteral("draft_id"), draftIdSchema()},
                                       {QStringLiteral("moment"), documentSchema(momentKitKind())}},
                           {QStringLiteral("draft_id"), QStringLiteral("moment")}),
              replacingHints());
}

// draft_id is required even for checking, unlike for scenes, moments and looks. The check measures
// the transition's shader, and shaders are stored by add_shader in a draft's assets, so the
// document alone is not enough to run it.
QJsonObject validateTransitionEntry() {
  return tool(QStringLiteral("validate_transition"), QStringLiteral("Check a scene transition"),
              QStringLiteral("Checks a transition document and measures its shader: the first and last frames must "
                             "equal the two scenes (no jump), no unsafe flashing, and one frame must be fast enough. "
                             "See get_guide topic \"transitions\"."),
              objectSchema(QJsonObject{{QStringLiteral("transition"), documentSchema(transitionKitKind())},
                                       {QStringLiteral("draft_id"), draftIdSchema()}},
                           {QStringLiteral("transition"), QStringLiteral("draft_id")}),
              readOnlyHints());
}

// The draft is needed here for the same reason as in the check. The agent is told what frames 1
// and 8 must show, which are the two scenes untouched; a difference there would be seen on stream
// as a jump when the transition starts or ends.
QJsonObject previewTransitionEntry() {
  return tool(QStringLiteral("preview_transition"), QStringLiteral("Draw a scene transition"),
              QStringLiteral("Plays the transition between two stand-in scenes and returns a contact sheet: eight "
                             "frames in time order (left to right, top row first), each labelled with its progress. "
                             "You cannot see video, so read the motion from the sheet: frame 1 must be the first "
                             "scene untouched, frame 8 the second scene untouched, and the frames between should "
                             "carry one clear idea. Fix and preview again before saving. Nothing is stored."),
              objectSchema(QJsonObject{{QStringLiteral("transition"), documentSchema(transitionKitKind())},
                                       {QStringLiteral("draft_id"), draftIdSchema()},
                                       {QStringLiteral("hands"),
                                        pointListSchema(QStringLiteral(
                                            "Up to two hand positions to try, as [x, y] in uv (0…1, top-left "
                                            "origin), like [[0.3, 0.6], [0.7, 0.6]]. The stand-in pictures show no "
                                            "hands."))},
                                       {QStringLiteral("settings"), openObjectSchema(trySettingsText())}},
                           {QStringLiteral("transition"), QStringLiteral("draft_id")}),
              readOnlyHints());
}

// Besides adding the package, the user has to pick the transition in the settings, so the
// description names both steps. An agent that told the user only about the first would leave them
// with a transition that does not play.
QJsonObject saveTransitionEntry() {
  return tool(QStringLiteral("save_transition"), QStringLiteral("Save a scene transition into a draft"),
              QString::fromUtf8("Validates the transition, stores it in the draft with its contact sheet and returns "
                                "the sheet. A transition with errors is not saved. Saving under the same name "
                                "replaces the earlier version. Afterwards the user adds it in Pellavo › Mağaza › "
                                "Ürettiklerim with \"Ekle\" and picks it in Ayarlar › Sahne Geçişi; it then plays "
                                "every time they switch scenes.") +
                  QLatin1Char(' ') + publishingNote(),
              objectSchema(QJsonObject{{QStringLiteral("draft_id"), draftIdSchema()},
                                       {QStringLiteral("transition"), documentSchema(transitionKitKind())}},
                           {QStringLiteral("draft_id"), QStringLiteral("transition")}),
              replacingHints());
}

// A look is judged mainly by numbers, so this check already returns measurements and not only
// errors. The draft is optional, as it is for scenes and moments.
QJsonObject validateLookEntry() {
  return tool(QStringLiteral("validate_look"), QStringLiteral("Check a look (color filter)"),
              QStringLiteral("Checks a look document and measures its color grade: what it does to a gray ramp, to "
                             "three skin tones and to the primaries, plus the cost of one frame. Crushed shadows, "
                             "clipped highlights, skin that shifts hue and exposure changes come back as warnings "
                             "with numbers. See get_guide topic \"looks\"."),
              objectSchema(QJsonObject{{QStringLiteral("look"), documentSchema(lookKitKind())},
                                       {QStringLiteral("draft_id"), draftIdSchema()}},
                           {QStringLiteral("look")}),
              readOnlyHints());
}

QJsonObject previewLookEntry() {
  // The range 0.1 to 1 and the default of 1 are words only; the schema would accept 5 as well. The
  // mention of 50% asks the agent for a second preview with amount 0.5, because users can weaken a
  // look with a slider.
  const QJsonObject amount{{QStringLiteral("type"), QStringLiteral("number")},
                           {QStringLiteral("description"),
                            QStringLiteral("Strength to preview, 0.1…1 (default 1). The user has a strength slider; a "
                                           "look must hold up at 50% as well.")}};
  // The two pictures answer different questions: the sheet shows how colors shift as a whole, and
  // the close-up shows fine detail that would be lost at the sheet's size. The amount applies to
  // the preview and is not an argument of save_look.
  return tool(QStringLiteral("preview_look"), QStringLiteral("Draw a look"),
              QStringLiteral("Applies the look and returns two pictures. First a sheet: two stand-in people and a "
                             "color chart (gray ramp, hue wheel at three saturations, six skin tones), original on "
                             "the top row, graded below. Second a close-up of a face, left half original, right half "
                             "graded, where grain, skin smoothing and bloom can be judged. The measured numbers come "
                             "back as text: trust them over your eyes for subtle color."),
              objectSchema(QJsonObject{{QStringLiteral("look"), documentSchema(lookKitKind())},
                                       {QStringLiteral("draft_id"), draftIdSchema()},
                                       {QStringLiteral("amount"), amount}},
                           {QStringLiteral("look")}),
              readOnlyHints());
}

// Takes no amount, since the strength belongs to the user's slider and not to the stored look. The
// last sentence sends the user to the scene editor, where a look is chosen per layer, unlike a
// transition, which is picked in the settings.
QJsonObject saveLookEntry() {
  return tool(QStringLiteral("save_look"), QStringLiteral("Save a look into a draft"),
              QString::fromUtf8("Validates the look, stores it in the draft and returns the pictures. The store "
                                "preview is drawn for you: one frame, original on the left, the look on the right. A "
                                "look with errors is not saved. Saving under the same name replaces the earlier "
                                "version. Afterwards the user adds it in Pellavo › Mağaza › Ürettiklerim with \"Ekle\" "
                                "and picks it in the scene editor: select a camera, screen or image layer › Filtre.") +
                  QLatin1Char(' ') + publishingNote(),
              objectSchema(QJsonObject{{QStringLiteral("draft_id"), draftIdSchema()},
                                       {QStringLiteral("look"), documentSchema(lookKitKind())}},
                           {QStringLiteral("draft_id"), QStringLiteral("look")}),
              replacingHints());
}

// Needs the draft like a transition does, because the lens's shader is measured as part of the
// check. The conditions in the text describe both ends a lens must handle: amount 0 leaves the
// camera picture as it was, and a frame with no face found still shows the camera.
QJsonObject validateLensEntry() {
  return tool(QStringLiteral("validate_lens"), QStringLiteral("Check a camera lens"),
              QStringLiteral("Checks a lens document and measures its shader on a stand-in camera picture: at amount "
                             "0 the camera must be untouched, it must still show the camera when no face, hands or "
                             "person mask are found, and one frame must be fast enough. See get_guide topic "
                             "\"lenses\"."),
              objectSchema(QJsonObject{{QStringLiteral("lens"), documentSchema(lensKitKind())},
                                       {QStringLiteral("draft_id"), draftIdSchema()}},
                           {QStringLiteral("lens"), QStringLiteral("draft_id")}),
              readOnlyHints());
}

// The sheet has six pictures with fixed meanings, so the description numbers them. Pictures 1 and
// 6 are the ones to compare for failures: the original, and the lens with nothing found. Hands
// passed by the agent replace the need to wait for the waving moment, which only picture 4 catches
// at 4.2 seconds.
QJsonObject previewLensEntry() {
  return tool(QStringLiteral("preview_lens"), QStringLiteral("Draw a camera lens"),
              QStringLiteral("Runs the lens on the stand-in person (a short video: the person moves a little) and "
                             "returns a sheet of six pictures: 1 the original, 2-4 full strength at three moments "
                             "(each on the video at that moment; 4 at 4.2 s while the person waves a hand), 5 half "
                             "strength, 6 with nothing found (no face, no hands, no person mask). The face, the "
                             "person mask and the waving hand are really found in every frame; pass `hands` to try "
                             "other hand positions."),
              objectSchema(QJsonObject{{QStringLiteral("lens"), documentSchema(lensKitKind())},
                                       {QStringLiteral("draft_id"), draftIdSchema()},
                                       {QStringLiteral("hands"),
                                        pointListSchema(QStringLiteral(
                                            "Up to two hand positions to try, as [x, y] in uv (0…1, top-left "
                                            "origin). The stand-in person shows a real hand only while waving "
                                            "(about 3.5 to 5 s)."))},
                                       {QStringLiteral("settings"),
                                        openObjectSchema(QStringLiteral(
                                            "Try the lens with these values for its user settings. Not saved."))}},
                           {QStringLiteral("lens"), QStringLiteral("draft_id")}),
              readOnlyHints());
}

// Same shape as the other saves. A lens is picked on a camera layer only, while a look can also go
// on a screen or image layer, so the directions at the end differ from those of save_look.
QJsonObject saveLensEntry() {
  return tool(QStringLiteral("save_lens"), QStringLiteral("Save a camera lens into a draft"),
              QString::fromUtf8("Validates the lens, stores it in the draft and returns the sheet. A lens with errors "
                                "is not saved. Saving under the same name replaces the earlier version. Afterwards "
                                "the user adds it in Pellavo › Mağaza › Ürettiklerim with \"Ekle\" and picks it in "
                                "the scene editor: select a camera layer › Mercek.") +
                  QLatin1Char(' ') + publishingNote(),
              objectSchema(QJsonObject{{QStringLiteral("draft_id"), draftIdSchema()},
                                       {QStringLiteral("lens"), documentSchema(lensKitKind())}},
                           {QStringLiteral("draft_id"), QStringLiteral("lens")}),
              replacingHints());
}

}  // namespace

// The entries stand in the order an agent works through them: check, draw, save. This function and
// the three after it return a whole array because toolCatalogue() takes each kind's tools as one
// array and adds them in the order given. They lie outside the unnamed namespace, so other sources
// can link to them.
QJsonArray momentEntries() { return {validateMomentEntry(), previewMomentEntry(), saveMomentEntry()}; }
QJsonArray transitionEntries() { return {validateTransitionEntry(), previewTransitionEntry(), saveTransitionEntry()}; }
QJsonArray lookEntries() { return {validateLookEntry(), previewLookEntry(), saveLookEntry()}; }
QJsonArray lensEntries() { return {validateLensEntry(), previewLensEntry(), saveLensEntry()}; }

namespace {

// A kind's script tool stands before its validate_, preview_ and save_.
QJsonArray withScript(const QJsonObject& script, const QJsonArray& entries) {
  // The braces make a new array with the script entry as its first element. The kind's entries are
  // then added one by one; appending the array itself would put a list inside the list, and the
  // client would find no name on that element.
  QJsonArray out{script};
  for (const QJsonValue& entry : entries) out.append(entry);
  return out;
}

}  // namespace

// Puts add_script before the page tools, as a page document needs its script in the draft first.
// The three functions below do the same for their kinds, so for each the agent reads about storing
// the script before it reads about the document that uses it.
QJsonArray pageTools() { return withScript(addScriptEntry(), pageEntries()); }
QJsonArray interactionTools() { return withScript(addInteractionScriptEntry(), interactionEntries()); }
QJsonArray chatTools() { return withScript(addChatScriptEntry(), chatEntries()); }
QJsonArray alertTools() { return withScript(addAlertScriptEntry(), alertEntries()); }

// The top-level argument schema for the tools. additionalProperties is false, so a client that
// checks arguments catches a misspelled key before the call is made. Each required name must also
// be a key in properties, which nothing checks here: a requirement of "draftid" beside a property
// "draft_id" could not be met, since the one name is demanded and at the same time not allowed. An
// empty required list makes all the properties optional.
QJsonObject objectSchema(const QJsonObject& properties, const QStringList& required) {
  return QJsonObject{{QStringLiteral("type"), QStringLiteral("object")},
                     {QStringLiteral("properties"), properties},
                     {QStringLiteral("required"), QJsonArray::fromStringList(required)},
                     {QStringLiteral("additionalProperties"), false}};
}

// A text given in both languages. The reminder is joined on with its own leading space, so the
// caller's description should end with a full stop and no space. Both keys are required, yet an
// empty string still fits the type, so blank texts have to be caught by the code that reads the
// argument.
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
  // Built on the first call and kept for the life of the program, because nearly every draft tool
  // asks for it. The return by value is cheap, as Qt shares the data until someone changes a copy,
  // and changing a returned copy leaves this one as it was.
  static const QJsonObject schema{{QStringLiteral("type"), QStringLiteral("string")},
                                  {QStringLiteral("description"), QStringLiteral("The draft_id returned by create_draft.")}};
  return schema;
}

// Describes a document argument without listing its fields. The agent is sent to the guide for the
// format, so a new field in a kind needs no change here.
QJsonObject documentSchema(const KitKind& kind) {
  // Taken from the constant so that the version the agent is told rises with the format.
  const QString version = QString::number(kKitFormatVersion);
  // Extra properties are allowed because none are listed: with false, a client that checks
  // arguments would refuse every document that is not empty. Unknown fields are instead left to
  // the validators, whose reports name the path of each problem.
  auto schema = [](const QString& description) {
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("object")},
                       {QStringLiteral("description"), description},
                       {QStringLiteral("additionalProperties"), true}};
  };
  // Scenes are split off because their format is spread over two guide topics and their text
  // mentions no "type" value. The other kinds share the sentence below, built from the kind's
  // word, id and folder, so a new kind gets a fitting description as long as its guide topic has
  // the name of its folder.
  if (kind.id == kitSceneKind().id)
    return schema(QStringLiteral("The scene document (kit version ") + version +
                  QStringLiteral("). See get_guide topics \"start\" and \"layers\"."));
  // Each kind's guide topic is named after its package folder.
  return schema(QStringLiteral("The ") + QString::fromUtf8(kind.toolWord) + QStringLiteral(" document (kit version ") +
                version + QStringLiteral(", \"type\": \"") + kind.id + QStringLiteral("\"). See get_guide topic \"") +
                kind.folder + QStringLiteral("\"."));
}

// Hands on a reference and makes no copy, so KitDocs::topics() has to return a list that stays
// alive after the call. The get_guide enum is built from the same list.
const QStringList& guideTopics() { return KitDocs::topics(); }

// Describes one guide topic as a resource the client can list and read. The topic is added to the
// address unchanged, so it should be a plain word: "layers" gives the name "guide-layers" and the
// title "Pellavo kit guide: layers".
QJsonObject guideResource(const QString& topic) {
  return QJsonObject{{QStringLiteral("uri"), QStringLiteral("pellavo://guide/") + topic},
                     {QStringLiteral("name"), QStringLiteral("guide-") + topic},
                     {QStringLiteral("title"), QStringLiteral("Pellavo kit guide: ") + topic},
                     {QStringLiteral("mimeType"), QStringLiteral("text/markdown")}};
}

// Builds the whole list anew on each call, from the fixed entries and the kinds passed in. A kind
// listed here should also be among those kindCall searches, or its tools would be offered and then
// not answered.
QJsonArray toolCatalogue(const std::vector<KindTools>& kinds) {
  QJsonArray all;
  // Adds the entries one at a time so that the result stays a single flat array. It captures the
  // array by reference, and must, as a captured copy would leave the returned list empty.
  auto add = [&all](const QJsonArray& entries) {
    for (const QJsonValue& entry : entries) all.append(entry);
  };
  // These come first because they form the basic path: read the guide, check and draw a scene,
  // create a draft, add files, save. Their order in the list is the order written here.
  add({getGuideEntry(), validateSceneEntry(), previewSceneEntry(), createDraftEntry(), addAssetEntry(),
       saveSceneEntry()});
  // The kinds follow in the order of the vector. A kind may have no catalogue function, and the
  // test skips it, because calling an empty one would fail.
  for (const KindTools& kind : kinds)
    if (kind.catalogue) add(kind.catalogue());
  // The tools that belong to no single kind close the list. A new tool of that sort needs an entry
  // here and a branch in callTool.
  add({addShaderEntry(), listInteractionsEntry(), setInteractionSettingsEntry(), listDraftsEntry(), getDraftEntry()});
  return all;
}

}  // namespace pellavo
