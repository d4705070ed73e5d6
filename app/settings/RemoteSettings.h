#pragma once
// The remote pane: allowing the phone app to drive the studio, and the
// pairing block, which opens on pairing once a phone was paired or the remote
// is allowed, else on getting the app.

#include "app/settings/SettingsServices.h"

#include <QWidget>

namespace pellavo {

class SettingsToggle;

DeckStep deckOpeningStep(bool everPaired, bool enabled);

class RemoteSettings : public QWidget {
  Q_OBJECT
 public:
  RemoteSettings(RemoteServerServices& server, QWidget* parent = nullptr);
  SettingsToggle* allowToggle() const { return allow_; }
  DeckStep openedOn() const { return step_; }

 private:
  RemoteServerServices& server_;
  SettingsToggle* allow_;
  DeckStep step_;
};

}  // namespace pellavo
