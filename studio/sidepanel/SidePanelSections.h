#pragma once
// What the stage's side panel is made of: the sections other subsystems
// put in (an absent one takes no room), the actions the panel hands them,
// and the hooks the application fills for what studio code cannot reach (the
// settings route, the on-air chat card).

#include "support/UnsetNames.h"
#include "studio/sidepanel/StageChatLine.h"
#include "engine/switcher/AppSection.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>

class QMenu;
class QWidget;

namespace pellavo {

class AudioCenter;
class StageChat;
class Switcher;

enum class SideSection { guests, sound, moments, page, interactions };

// The panel's actions, each leading to another section of the main window.
struct SidePanelActions {
  std::function<void()> guestOptions;
  std::function<void()> configureMoments;
  std::function<void()> momentsStore;
  std::function<void()> configurePage;
  std::function<void()> configureInteractions;
};

struct SidePanelContext {
  Switcher& sw;
  AudioCenter& audio;
  StageChat& chat;
  SidePanelActions actions;
};

using SideSectionFactory = std::function<QWidget*(const SidePanelContext&, QWidget* parent)>;

// Filled by the wiring in the studio's one (StageServices::sidePanel), which
// every stage's panel is handed.
struct SidePanelServices {
  // The sections the subsystems put into the panel; the sound section is built in.
  std::map<SideSection, SideSectionFactory> sections;
  // The factory of `section`, or an empty one while it is absent.
  SideSectionFactory section(SideSection which) const {
    const auto it = sections.find(which);
    return it == sections.end() ? SideSectionFactory{} : it->second;
  }

  // Shows the settings at a pane named by its stored text ("moments", "page", "interactions").
  std::function<void(const QString& pane)> setSettingsPane;
  // Asks the live section to open on the guests; the panel then shows the section.
  std::function<void()> routeToGuests;

  // The chat's moderation, which lives above the studio: the entries of a
  // line's context menu (none added: no menu opens), the notice row and the
  // composer of the chat section (none made: no room taken), and the
  // permanent-ban question that the panel hosts over the chat section.
  std::function<void(QMenu& menu, const StageChatLine& line)> fillChatMenu;
  std::function<QWidget*(QWidget* parent)> makeChatNotice;
  std::function<QWidget*(QWidget* parent)> makeChatComposer;
  std::function<void(QWidget* host)> confirmChatBans;
  // The members still empty, for the start-up wiring check.
  QStringList unset() const {
    return unsetNames({{"setSettingsPane", bool(setSettingsPane)},
                       {"routeToGuests", bool(routeToGuests)},
                       {"fillChatMenu", bool(fillChatMenu)},
                       {"makeChatNotice", bool(makeChatNotice)},
                       {"makeChatComposer", bool(makeChatComposer)},
                       {"confirmChatBans", bool(confirmChatBans)}});
  }
};

// The one way a side-panel control changes section: leave scene editing
// first, then show `section`.
void showSection(Switcher& sw, AppSection section);


}  // namespace pellavo
