#pragma once
// What a destination card shows, decided from the go-live engine's state:
// which destinations are listed, each card's status line and tint, its
// border, and whether its switch may be used.

#include "platforms/account/Platform.h"

#include <QList>
#include <QString>

#include <optional>

namespace pellavo {

class LiveCenter;
class PlatformAccount;

enum class CardTint { none, live, warning };

struct CardStatus {
  QString text;
  CardTint tint = CardTint::none;
  bool operator==(const CardStatus&) const = default;
};

enum class CardBorder { live, warning, enabled, disabled };

// The listed destinations: ready or switched on, in platform order.
QList<PlatformAccount*> shownAccounts(const LiveCenter& lc);
// "3/5 açık" while not live; the live hint while live.
QString stripCountText(const LiveCenter& lc);

// "X (Twitter)" for X, the custom server's name, else the platform's name.
QString cardName(Platform platform);
// "Özel sunucu" for the custom server, else the card's name.
QString destinationName(Platform platform);
// The card's title: the account's name when it publishes through it.
QString cardTitle(const PlatformAccount& a);

bool cardFailed(const LiveCenter& lc, const PlatformAccount& a);
bool cardOnAir(const LiveCenter& lc, const PlatformAccount& a);
CardStatus cardStatus(const LiveCenter& lc, const PlatformAccount& a);
CardBorder cardBorder(const LiveCenter& lc, const PlatformAccount& a);
// The only destination on air cannot be switched off here: the stream ends from the bar.
bool switchLocked(const LiveCenter& lc, const PlatformAccount& a);
QString switchHelp(const PlatformAccount& a);

}  // namespace pellavo
