#pragma once
// The decisions of a destination's set-up, apart from its widgets: how the
// account connects, which sections show, the picture it receives and the
// fixed texts that depend on the platform. Main thread only (they read the
// account and the engine).

#include "platforms/account/Platform.h"
#include "output/settings/OutputSettings.h"

#include <QString>
#include <optional>

namespace pellavo {

class LiveCenter;
class PlatformAccount;

enum class ConnectionMethod { builtInApp, developerApp, streamKey };

// The outside addresses the set-up shows or opens, in one place.
struct SetupAddresses {
  QString youtubeIngest;
  QString twitchIngest;
  QString kickIngestPattern;
  QString xIngestPattern;
  QString kickDomain;
  QString twitchDeveloperHost;
  QString xDeveloperHost;
  QString makerSite;
  static const SetupAddresses& standard();
};

// Which of the three kinds of platform: signed-in, key with a guide, own server.
enum class PlatformFamily { account, key, custom };
PlatformFamily platformFamily(Platform platform);

// "X (Twitter)" for X, the display name otherwise.
QString shownName(Platform platform);

bool hasBuiltInApp(const PlatformAccount& a);
ConnectionMethod connectionMethod(const PlatformAccount& a);
ConnectionMethod defaultMethod(const PlatformAccount& a);
// Clears the error, then writes useAccount (and ownApp); each write saves.
void setConnectionMethod(PlatformAccount& a, ConnectionMethod method);
QString methodTitle(ConnectionMethod method);
QString methodSubtitle(ConnectionMethod method);
QString methodSymbol(ConnectionMethod method);

// Signed in and publishing through the account (never for a custom server).
bool isConnected(const PlatformAccount& a);
// The disclosure of the other methods: account platforms that are not connected.
bool showsMethodBlock(const PlatformAccount& a);
bool chooserShown(const PlatformAccount& a, bool others);
bool chevronTurned(const PlatformAccount& a, bool others);

// The picture this destination receives while both go out.
bool dualAllowed(const PlatformAccount& a);
OutputFormat destinationPicture(const PlatformAccount& a, bool dual);
void setDestinationPicture(PlatformAccount& a, bool dual, OutputFormat choice);
std::optional<QString> pictureNote(const PlatformAccount& a, bool dual);
bool showsOrientationCard(const LiveCenter& lc, const PlatformAccount& a);

// The set-up cannot be changed while this destination is on air.
bool setupLocked(const LiveCenter& lc, Platform platform);

// What the set-up panel shows, slot by slot.
struct SetupComposition {
  enum class Header { summary, account };
  enum class Method { keyGuide, keyFields, ownApp, signIn, none };
  Header header = Header::summary;
  Method method = Method::none;
  bool methodBlock = false;
  bool orientation = false;
  std::optional<QString> failure;
  std::optional<QString> error;
  bool operator==(const SetupComposition&) const = default;
};
SetupComposition composeSetup(const LiveCenter& lc, const PlatformAccount& a);

// Fixed texts by platform, already in the user's language.
QString setupTitle(Platform platform);
QString platformSummary(Platform platform);
QString serverPlaceholder(Platform platform);
QString keyHint(Platform platform);
QString capabilityLine(Platform platform);
QString continueTitle(Platform platform);
QString connectTitle(Platform platform);
QString consentLine(Platform platform);  // Markdown; empty where there is no sign-in
QString privacyAddress();
QString ownAppHint(Platform platform);
QString secretLabel(Platform platform);  // empty: no secret field (Twitch)
bool connectEnabled(const PlatformAccount& a);

// The guide's second fact row shows a standing picture for these.
bool portraitFacts(Platform platform);

}  // namespace pellavo
