/*
 * Builds the studio's go-live view from a set of pane factories. Each factory holds the shared
 * links and looks up the services it needs when it is called, so a pane without moderation or a
 * sender is made with those pieces left out. The studio's hook runs on the default parts first and
 * the caller's adder after it, and only then is the view constructed with the result. The view
 * getter and the start request handler are completed last, because both need the finished view.
 */
#include "live/window/StudioLiveWindow.h"

#include "chat/hub/ChatHub.h"
#include "chat/moderation/ChatModeration.h"
#include "chat/moderation/ChatSender.h"
#include "chat/moderation/views/ChatBanConfirmation.h"
#include "chat/moderation/views/ChatComposer.h"
#include "chat/moderation/views/ChatModMenu.h"
#include "chat/moderation/views/ChatModNotice.h"
#include "platforms/feeds/CategoryCatalog.h"
#include "live/golive/LiveCenter.h"
#include "live/window/ChatPanel.h"
#include "live/window/DetailsPane.h"
#include "live/window/HubChat.h"
#include "live/window/LiveCenterView.h"
#include "live/window/LiveSettingsPanel.h"
#include "live/window/SettingsSections.h"
#include "engine/recording/RecordCenter.h"
#include "support/Defaults.h"

#include <QMenu>
#include <QPointer>

namespace pellavo {

LiveCenterView* makeLiveCenterView(LiveCenter& lc, LiveRoute& route, const StudioLiveWindowServices& studio,
                                   Switcher* sw, const QHash<QString, QString>& directives, bool ownHeader,
                                   QWidget* parent, const LivePartsAdder& addParts) {
  // The studio's chat hub, the go-live engine's neighbour.
  ChatHub& hub = *lc.services().chat;
  // Initialised on the first call only: later windows share this adapter and the hub it was given
  // then.
  static HubChat* chat = new HubChat(hub);
  // The links live as long as the view: the panes it makes keep references to them.
  auto links = std::make_shared<LiveWindowServices>(studio.links ? studio.links(lc)
                                                                  : LiveWindowServices::standard(lc, &hub));
  LiveCenterView::Parts parts;
  parts.detailsPane = [&lc, links](QWidget* p) -> QWidget* {
    return new DetailsPane(lc, *lc.services().categories, *links, [&lc] {
      ChatModeration* mod = lc.services().moderation;
      // The lambda names no return type, so both returns must have the same one. Empty means that
      // there is no moderation service to ask, which is not the same answer as false.
      if (!mod) return std::optional<bool>();
      return mod->hasScope(Platform::twitch, QStringLiteral("moderator:manage:chat_settings"));
    }, p);
  };
  parts.chatPanel = [&lc, links](QWidget* p) -> QWidget* {
    ChatPanel::Moderation moderation;
    ChatModeration* mod = lc.services().moderation;
    // Without moderation the menu and notice functions stay empty; the composer depends on the
    // sender alone.
    if (mod) {
      moderation.fillMenu = [mod](QMenu& menu, const ChatMessage& m) { ChatModMenu::fill(&menu, m, *mod); };
      moderation.notice = [mod](QWidget* parent) -> QWidget* { return new ChatModNotice(*mod, false, parent); };
    }
    if (ChatSender* sender = lc.services().sender)
      moderation.composer = [sender](QWidget* parent) -> QWidget* { return new ChatComposer(*sender, false, parent); };
    auto* panel = new ChatPanel(true, *chat, *links, moderation, p);
    if (mod) new ChatBanConfirmation(*mod, panel);
    return panel;
  };
  parts.settingsPanel = [&lc, links](QWidget* p) -> QWidget* {
    LiveSettingsPanel::Looks looks;
    // The list is asked for at each call, and a link that was never set counts as no looks.
    looks.items = [links] { return links->alertLooks ? links->alertLooks() : QList<AlertLook>{}; };
    return new LiveSettingsPanel(lc, *chat, *links, lc.environment().settings(), looks, lc.services().record, p);
  };
  parts.healthPanel = [&lc, &hub, links](QWidget* p) -> QWidget* {
    return new HealthSection(lc, *links, [&hub](Platform platform) -> std::optional<QString> {
      const auto status = hub.status();
      // value() would return an empty text for a missing platform too, so absence is checked
      // first.
      if (!status.contains(platform)) return std::nullopt;
      return status.value(platform);
    }, p);
  };
  // The hook needs a way to reach the view before there is one. This holder yields null until it
  // is filled below, and null again once the view is destroyed.
  auto made = std::make_shared<QPointer<LiveCenterView>>();
  if (studio.parts) studio.parts(parts, sw, [made] { return made->data(); });
  // Runs after the studio's hook, so it sees those parts and can replace them.
  if (addParts) addParts(parts, *links);
  auto* view = new LiveCenterView(lc, route, *chat, *links, parts, lc.environment().settings(), sw,
                                  planLinkFor(*lc.services().plans), directives, ownHeader, parent);
  *made = view;
  onStartRequest(*lc.services().plans, view, [view] { view->checkStartRequest(); });
  return view;
}

}  // namespace pellavo
