#include "app/settings/RemoteSettings.h"

#include "app/settings/SettingsBlocks.h"
#include "support/Localized.h"

#include <QVBoxLayout>

namespace pellavo {

DeckStep deckOpeningStep(bool everPaired, bool enabled) {
  return everPaired || enabled ? DeckStep::pair : DeckStep::get;
}

RemoteSettings::RemoteSettings(RemoteServerServices& server, QWidget* parent)
    : QWidget(parent), server_(server), step_(deckOpeningStep(server.everPaired(), server.enabled())) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  auto* card = new SettingsCard(this);
  allow_ = new SettingsToggle(
      localized("Telefondan kumandaya izin ver"),
      localized("Yalnız aynı ağdaki, kodu bilen cihazlar bağlanır; bağlantı uçtan uca şifrelidir."), server.enabled(),
      card);
  card->addRow(allow_);
  column->addWidget(card);
  auto* pairing = new SettingsCard(this);
  if (QWidget* block = server.makePairingBlock(step_, pairing)) pairing->addRow(block);
  column->addWidget(pairing);
  connect(allow_, &SettingsToggle::toggled, this, [this](bool on) { server_.setEnabled(on); });
  connect(&server, &RemoteServerServices::enabledChanged, this, [this] { allow_->setOn(server_.enabled()); });
}

}  // namespace pellavo
