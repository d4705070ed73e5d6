/*
 * Builds the validate, preview and save tool definitions for five kit kinds: backgrounds, page
 * views, interactions, chat looks and alerts. Each public function fills one Family with the
 * kind's row function, titles and agent-facing texts, and entries() turns it into three
 * definitions in a fixed order. Names and argument keys come from the row's id, so a kind's three
 * tools always agree on them. Nothing is kept between calls: each call builds a new array from
 * literals and the shared schema helpers.
 */
#include "agent/toolserver/ToolCatalogue.h"
#include "agent/toolserver/ToolCatalogueParts.h"
#include "kits/background/BackgroundLibrary.h"
#include "kits/interactions/InteractionLibrary.h"
#include "kits/overlays/alerts/AlertLibrary.h"
#include "kits/overlays/chatlooks/ChatLibrary.h"
#include "kits/page/PageLibrary.h"

namespace pellavo {

namespace {

// Filled by position, so titles and descriptions must both run check, preview, save; entries()
// picks them by index 0, 1 and 2. A missing text still compiles and leaves a null title or an
// empty description.
struct Family {
  KitKind (*row)();  // its id is the document argument and the tools' suffix
  // Read as Latin-1, so a character outside that set would come out garbled here; the descriptions
  // are QStrings and have no such limit.
  const char* titles[3];
  // The third text must end as a full sentence without a trailing space, because entries() appends
  // one space and the publishing note.
  QString descriptions[3];  // the save text without the publishing note
  // Argument name to schema, added to the preview tool only. These arguments stay optional because
  // entries() never puts them in the required list.
  QJsonObject previewExtras;
};

// An id of "abc" gives validate_abc, preview_abc and save_abc, each requiring the arguments "abc"
// and "draft_id". Changing a row's id therefore renames the tools and their document argument
// together.
QJsonArray entries(const Family& family) {
  const KitKind row = family.row();
  // Refers into the local row, which has to stay alive until the array is built.
  const QString& kind = row.id;
  const QJsonObject document = documentSchema(row);
  QJsonObject checkProperties{{kind, document}, {QStringLiteral("draft_id"), draftIdSchema()}};
  // A copy, so the extras inserted below don't reach the validate schema.
  QJsonObject previewProperties = checkProperties;
  // insert() replaces an existing key, so an extra named "draft_id" or like the kind's id would
  // overwrite that argument's schema.
  for (auto it = family.previewExtras.begin(); it != family.previewExtras.end(); ++it)
    previewProperties.insert(it.key(), it.value());
  const QStringList required{kind, QStringLiteral("draft_id")};
  // Validate and preview carry the read-only hints; save carries the replacing ones, since saving
  // under the same name replaces the earlier version. Save also names draft_id first in its
  // required list, while the other two name the document first.
  return QJsonArray{
      tool(QStringLiteral("validate_") + kind, QString::fromLatin1(family.titles[0]), family.descriptions[0],
           objectSchema(checkProperties, required), readOnlyHints()),
      tool(QStringLiteral("preview_") + kind, QString::fromLatin1(family.titles[1]), family.descriptions[1],
           objectSchema(previewProperties, required), readOnlyHints()),
      tool(QStringLiteral("save_") + kind, QString::fromLatin1(family.titles[2]),
           family.descriptions[2] + QLatin1Char(' ') + publishingNote(),
           objectSchema(QJsonObject{{QStringLiteral("draft_id"), draftIdSchema()}, {kind, document}},
                        {QStringLiteral("draft_id"), kind}),
           replacingHints()),
  };
}

}  // namespace

// The one family here with a preview extra: its preview tool takes the document, draft_id and an
// optional "settings" object, while validate and save take only the first two. The save text also
// shows the agent the exact JSON a scene needs to use the saved background, so it has to change
// along with that scene format.
QJsonArray backgroundEntries() {
  return entries(
      {&backgroundKitKind,
       {"Check an animated background", "Draw an animated background", "Save an animated background into a draft"},
       {QStringLiteral("Checks a background document and measures its shader: it must draw something, move, still "
                       "move half an hour in, follow the user's two colors, and draw one 1080p frame fast enough for "
                       "a live stream. Returns errors and warnings."),
        QStringLiteral("Draws the background and returns a sheet of six pictures: 1-3 three moments with sound "
                       "playing (the third on a beat), 4 silence, 5 half an hour in, 6 with a light base color picked "
                       "by the user. Look at every tile before saving: you cannot see motion, so read the three "
                       "moments."),
        QStringLiteral("Validates the background, stores it in the draft and returns the sheet. A background with "
                       "errors is not saved. Saving under the same name replaces the earlier version. A scene in the "
                       "same draft can then use it: \"background\": {\"type\": \"animated\", \"item\": \"<its "
                       "name>\"}.")},
       QJsonObject{{QStringLiteral("settings"),
                    openObjectSchema(QStringLiteral(
                        "Try the background with these values for its user settings. Not saved."))}}});
}

// The empty last initializer means no preview extras, so validate and preview accept the same two
// arguments.
QJsonArray pageEntries() {
  return entries(
      {&pageKitKind,
       {"Check a page view", "Draw a page view", "Save a page view into a draft"},
       {QStringLiteral("Checks a page document and runs its script with sample data in both outputs (16:9 and "
                       "9:16): the layout must fill the frame, every region must be on the page, every layer must "
                       "draw without an error and fast enough. Returns errors and warnings."),
        QStringLiteral("Runs the page in the real engine with sample data and a stand-in camera, and returns a "
                       "sheet: the stream shrinking into the player, the whole page, the cursor liking (if the page "
                       "has a like button), subscribing, typing a comment, the comment in the chat, and the portrait "
                       "(9:16) output. Look at every tile before saving."),
        QStringLiteral("Validates the page, stores it in the draft and returns the sheet. A page with errors is not "
                       "saved. Saving under the same name replaces the earlier version.")},
       {}});
}

// The times in these texts are plain words that nothing here ties to the simulation: validate
// promises 14 seconds of chat, and the preview's last moment is also 14 s. Change them together
// with the code that plays it.
QJsonArray interactionEntries() {
  return entries(
      {&interactionKitKind,
       {"Check an interaction", "Draw an interaction", "Save an interaction into a draft"},
       {QStringLiteral("Checks an interaction document, starts its script with the default settings and asks it for "
                       "a view. Then plays 14 seconds of simulated chat (the document's \"sim\") and reports script "
                       "errors, how many viewers joined and the data it publishes."),
        QStringLiteral("Plays the interaction in the real engine with simulated chat over a sample stream and "
                       "returns a sheet: 1 s, 4 s, 8 s, the portrait (9:16) output, 1.5 s after the streamer presses "
                       "the first action (if any) and 14 s; then the same in English. Look at every tile before "
                       "saving."),
        QStringLiteral("Validates the interaction, stores it in the draft and returns the sheet. An interaction with "
                       "errors is not saved. Saving under the same name replaces the earlier version.")},
       {}});
}

// The tools' suffix comes from the id in chatLookKitKind's row, not from this function's name.
QJsonArray chatEntries() {
  return entries(
      {&chatLookKitKind,
       {"Check a chat look", "Draw a chat look", "Save a chat look into a draft"},
       {QStringLiteral("Checks a chat look document and draws every sample message with its script (messages, "
                       "follows, subscriptions, Super Chats, gifts). Returns errors and warnings."),
        QStringLiteral("Runs the chat look in the real engine over a sample stream while sample messages arrive, and "
                       "returns a sheet: three moments, a message entering, the chat aligned right and the portrait "
                       "(9:16) output; then the same in English. Look at every tile before saving."),
        QStringLiteral("Validates the chat look, stores it in the draft and returns the sheet. A chat look with "
                       "errors is not saved. Saving under the same name replaces the earlier version.")},
       {}});
}

// The event types in the validate text are typed by hand, six of them from follow to tip, so a new
// alert event has to be added here too or the agent won't be told of it.
QJsonArray alertEntries() {
  return entries(
      {&alertKitKind,
       {"Check an alert", "Draw an alert", "Save an alert into a draft"},
       {QStringLiteral("Checks an alert document and runs its script for every event type (follow, subscription, "
                       "gift, member, Super Chat, tip). Returns errors and warnings."),
        QStringLiteral("Shows the alert in the real engine over a sample stream and returns a sheet: every event "
                       "type in place, the follow alert entering, the subscription alert leaving and the portrait "
                       "(9:16) output; then the same in English. Look at every tile before saving."),
        QStringLiteral("Validates the alert, stores it in the draft and returns the sheet. An alert with errors is "
                       "not saved. Saving under the same name replaces the earlier version.")},
       {}});
}

}  // namespace pellavo
