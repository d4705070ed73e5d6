#pragma once
// The settings screen, the page of the main window's settings section: the
// searchable sidebar and the chosen pane's page under its title and note. The
// page is made afresh for each pane and cross-fades in.

#include "app/settings/SettingsPane.h"
#include "app/settings/SettingsServices.h"

#include <QWidget>

#include <functional>

class QScrollArea;

namespace pellavo {

class SettingsRoute;
class SettingsSidebar;
class Switcher;
struct SettingsServices;

// Replaces any maker the pane had among `neighbours`' pages; an empty maker removes it. Output,
// transition, privacy and general are built in, and remote once its server is
// among the neighbours; a pane without a page shows a short notice.
void registerSettingsPage(SettingsServices& neighbours, SettingsPane pane, SettingsPageMaker maker);
bool hasSettingsPage(SettingsPane pane, const SettingsServices& neighbours);
QWidget* makeSettingsPage(SettingsPane pane, Switcher& sw, SettingsServices& neighbours, QWidget* parent);

// How other screens open the settings at a pane.
void openSettings(Switcher& sw, SettingsPane pane, SettingsRoute& route);
// The store action handed to the panes that offer more in the store.
void openStore(Switcher& sw);

class AppSettingsView : public QWidget {
  Q_OBJECT
 public:
  AppSettingsView(Switcher& sw, SettingsRoute& route, SettingsServices& neighbours, QWidget* parent = nullptr);

  SettingsSidebar* sidebar() const { return sidebar_; }
  // The page on show and the pane it belongs to.
  QWidget* page() const { return page_; }
  SettingsPane shownPane() const { return shownPane_; }
  QWidget* accountSlot() const { return account_; }
  // Moves the route to the first pane needing attention; the screen does this each time it is shown.
  void applyAttention();

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showPane();
  void placeAccount();

  Switcher& sw_;
  SettingsRoute& route_;
  SettingsServices& n_;
  SettingsSidebar* sidebar_;
  QWidget* host_;
  QWidget* page_ = nullptr;
  QWidget* account_;
  SettingsPane shownPane_;
};

}  // namespace pellavo
