/*
 * Routes one tool call by name to the function that answers it and returns that function's result.
 * Names are compared in a fixed order: the guide, draft, asset, script and shader tools first,
 * then the kinds' own tools through kindCall, then interaction settings and draft reading.
 * Arguments are not looked at here; reading them is left to the handlers.
 */
#include "agent/toolserver/AssetTools.h"
#include "agent/toolserver/DraftTools.h"
#include "agent/toolserver/GuideTools.h"
#include "agent/toolserver/InteractionTools.h"
#include "agent/toolserver/ShaderTools.h"
#include "agent/toolserver/kinds/KindTools.h"
#include "agent/toolserver/Server.h"
#include "agent/toolserver/ToolArgs.h"
#include "kits/interactions/InteractionLibrary.h"
#include "kits/library/KitLibrary.h"
#include "kits/scenes/KitScene.h"
#include "kits/shader/KitProgram.h"
#include "platform/gpu/GlDevice.h"
#include "kits/library/KitLibraryServices.h"

#include <QStringList>

namespace pellavo {

namespace {

}  // namespace

// The patience object lives until the return, so it covers whichever handler runs. The name must
// match exactly, including case.
std::optional<QJsonObject> Server::callTool(const QString& name, const QJsonObject& arguments) {
  // An agent waits for its answer, and no live picture waits on these draws:
  // on a busy machine a check or a sheet drawn slowly beats one refused.
  const GlDevice::Patience patience(KitProgram::kCompileTimeout);
  if (name == QLatin1String("get_guide")) return getGuide(arguments);
  if (name == QLatin1String("create_draft")) return createDraft(arguments, client_, state_.kitServices.kinds);
  if (name == QLatin1String("add_asset")) return addAsset(arguments, state_.kitServices, state_.defaults);
  if (name == QLatin1String("add_script")) return addScript(ScriptKind::page, arguments, state_.kitServices);
  if (name == QLatin1String("add_interaction_script"))
    return addScript(ScriptKind::interaction, arguments, state_.kitServices);
  if (name == QLatin1String("add_chat_script")) return addScript(ScriptKind::chat, arguments, state_.kitServices);
  if (name == QLatin1String("add_alert_script")) return addScript(ScriptKind::alert, arguments, state_.kitServices);
  if (name == QLatin1String("add_shader")) return addShader(arguments, state_);
  // No branch here names validate_scene, preview_scene or save_scene, so they are answered only if
  // kindCall finds them in kinds_. A kind's tool named like a branch further down would win over
  // that branch.
  if (const auto call = kindCall(kinds_, name)) return runKindCall(*call, arguments, state_);
  if (name == QLatin1String("list_interactions"))
    return listInteractions(interactions(), state_.itemSettings());
  if (name == QLatin1String("set_interaction_settings"))
    return setInteractionSettings(arguments, interactions(), state_.itemSettings());
  if (name == QLatin1String("list_drafts")) return listDrafts();
  if (name == QLatin1String("get_draft")) return getDraft(arguments, state_.kitServices.kinds);
  // Nothing means the name is unknown, unlike a refusal, which is an object.
  return std::nullopt;
}

}  // namespace pellavo
