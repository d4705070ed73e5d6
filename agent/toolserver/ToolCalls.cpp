#include "agent/toolserver/AssetTools.h"
#include "agent/toolserver/DraftTools.h"
#include "agent/toolserver/GuideTools.h"
#include "agent/toolserver/InteractionTools.h"
#include "agent/toolserver/ShaderTools.h"
#include "agent/toolserver/kinds/AlertTools.h"
#include "agent/toolserver/kinds/BackgroundTools.h"
#include "agent/toolserver/kinds/ChatTools.h"
#include "agent/toolserver/kinds/InteractionTools.h"
#include "agent/toolserver/kinds/LensTools.h"
#include "agent/toolserver/kinds/LookTools.h"
#include "agent/toolserver/kinds/MomentTools.h"
#include "agent/toolserver/kinds/PageTools.h"
#include "agent/toolserver/kinds/SceneTools.h"
#include "agent/toolserver/kinds/TransitionTools.h"
#include "agent/toolserver/Server.h"
#include "agent/toolserver/ToolArgs.h"
#include "kits/interactions/InteractionLibrary.h"
#include "kits/library/ItemSettings.h"
#include "kits/library/KitLibrary.h"
#include "kits/scenes/KitScene.h"

#include <QStringList>

namespace pellavo {

namespace {

// Each kind's tools read their document from the argument of the kind's name.
const QStringList& kitKinds() {
  static const QStringList kinds{QStringLiteral("scene"), QStringLiteral("moment"), QStringLiteral("transition"),
                                 QStringLiteral("look"),  QStringLiteral("lens"),   QStringLiteral("background"),
                                 QStringLiteral("page"),  QStringLiteral("interaction"), QStringLiteral("chat"),
                                 QStringLiteral("alert")};
  return kinds;
}

// The names a save writes into the draft's locales come from the document of
// this call only, never from an earlier one.
void collectItemTitles(const QJsonObject& arguments) {
  QMap<QString, QString>& titles = pendingItemTitles();
  titles.clear();
  for (const QString& kind : kitKinds()) {
    const auto document = documentArgument(arguments, kind);
    if (!document || !document->contains(QLatin1String("name"))) continue;
    const QJsonValue name = document->value(QLatin1String("name"));
    for (const char* language : {"tr", "en"})
      if (const auto text = kitLocalizedText(name, QString::fromLatin1(language)))
        titles.insert(QString::fromLatin1(language), *text);
  }
}

}  // namespace

std::optional<QJsonObject> Server::callTool(const QString& name, const QJsonObject& arguments) {
  collectItemTitles(arguments);
  if (name == QLatin1String("get_guide")) return getGuide(arguments);
  if (name == QLatin1String("create_draft")) return createDraft(arguments, client_);
  if (name == QLatin1String("add_asset")) return addAsset(arguments);
  if (name == QLatin1String("add_script")) return addScript(ScriptKind::page, arguments);
  if (name == QLatin1String("add_interaction_script")) return addScript(ScriptKind::interaction, arguments);
  if (name == QLatin1String("add_chat_script")) return addScript(ScriptKind::chat, arguments);
  if (name == QLatin1String("add_alert_script")) return addScript(ScriptKind::alert, arguments);
  if (name == QLatin1String("add_shader")) return addShader(arguments, state_);
  if (name == QLatin1String("validate_scene")) return validateScene(arguments);
  if (name == QLatin1String("preview_scene")) return previewScene(arguments);
  if (name == QLatin1String("save_scene")) return saveScene(arguments);
  if (name == QLatin1String("validate_moment")) return validateMoment(arguments);
  if (name == QLatin1String("preview_moment")) return previewMoment(arguments);
  if (name == QLatin1String("save_moment")) return saveMoment(arguments);
  if (name == QLatin1String("validate_transition")) return validateTransition(arguments);
  if (name == QLatin1String("preview_transition")) return previewTransition(arguments);
  if (name == QLatin1String("save_transition")) return saveTransition(arguments);
  if (name == QLatin1String("validate_look")) return validateLook(arguments, state_);
  if (name == QLatin1String("preview_look")) return previewLook(arguments, state_);
  if (name == QLatin1String("save_look")) return saveLook(arguments, state_);
  if (name == QLatin1String("validate_lens")) return validateLens(arguments);
  if (name == QLatin1String("preview_lens")) return previewLens(arguments);
  if (name == QLatin1String("save_lens")) return saveLens(arguments);
  if (name == QLatin1String("validate_background")) return validateBackground(arguments);
  if (name == QLatin1String("preview_background")) return previewBackground(arguments);
  if (name == QLatin1String("save_background")) return saveBackground(arguments);
  if (name == QLatin1String("validate_page")) return validatePage(arguments);
  if (name == QLatin1String("preview_page")) return previewPage(arguments);
  if (name == QLatin1String("save_page")) return savePage(arguments);
  if (name == QLatin1String("validate_interaction")) return validateInteraction(arguments);
  if (name == QLatin1String("preview_interaction")) return previewInteraction(arguments);
  if (name == QLatin1String("save_interaction")) return saveInteraction(arguments);
  if (name == QLatin1String("validate_chat")) return validateChat(arguments);
  if (name == QLatin1String("preview_chat")) return previewChat(arguments);
  if (name == QLatin1String("save_chat")) return saveChat(arguments);
  if (name == QLatin1String("validate_alert")) return validateAlert(arguments);
  if (name == QLatin1String("preview_alert")) return previewAlert(arguments);
  if (name == QLatin1String("save_alert")) return saveAlert(arguments);
  if (name == QLatin1String("list_interactions"))
    return listInteractions(interaction::InteractionLibrary::shared(), ItemSettings::shared());
  if (name == QLatin1String("set_interaction_settings"))
    return setInteractionSettings(arguments, interaction::InteractionLibrary::shared(), ItemSettings::shared());
  if (name == QLatin1String("list_drafts")) return listDrafts();
  if (name == QLatin1String("get_draft")) return getDraft(arguments);
  return std::nullopt;
}

}  // namespace pellavo
