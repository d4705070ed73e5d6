/*
 * Answers the set-up's questions from the account and the engine without keeping state of its own.
 * connectionMethod reduces the account's useAccount and ownApp flags, plus the presence of a
 * built-in app, to one of three methods, and the chooser, chevron and connect rules build on it.
 * composeSetup brings the rules together into one comparable value for the panel. The text
 * functions sort platforms by webPlatform and keyGuide: custom has its own texts, key platforms
 * mostly read their guide, and the four web platforms are switched over one by one. Only
 * setConnectionMethod and setDestinationPicture change an account.
 */
#include "live/sheet/SetupRules.h"

#include "platforms/account/OAuth.h"
#include "live/golive/LiveCenter.h"
#include "live/golive/PlatformAccount.h"
#include "platforms/webapi/KeyGuide.h"
#include "support/Localized.h"

namespace pellavo {

// Built on the first call and shared from then on. The values are matched to the fields of
// SetupAddresses by position, and all of them are strings, so a field added or moved there must be
// added or moved here too; the compiler would not notice two swapped addresses.
const SetupAddresses& SetupAddresses::standard() {
  static const SetupAddresses addresses{
      *builtInIngest(Platform::youtube),
      QStringLiteral("rtmps://ingest.global-contribute.live-video.net/app"),
      QStringLiteral("rtmps://…global-contribute.live-video.net:443/app/"),
      QStringLiteral("rtmps://…pscp.tv:443/x"),
      QStringLiteral("kick.com"),
      QStringLiteral("dev.twitch.tv"),
      QStringLiteral("developer.x.com"),
      QStringLiteral("https://pellavo.app"),
  };
  return addresses;
}

PlatformFamily platformFamily(Platform platform) {
  // Custom is settled before isKeyOnly is asked, so a server of the user's own never lands in the
  // key family, whose set-up relies on a guide.
  if (platform == Platform::custom) return PlatformFamily::custom;
  return isKeyOnly(platform) ? PlatformFamily::key : PlatformFamily::account;
}

QString shownName(Platform platform) {
  return platform == Platform::x ? QStringLiteral("X (Twitter)") : displayName(platform);
}

bool hasBuiltInApp(const PlatformAccount& a) { return a.builtInOAuthConfig().has_value(); }

// useAccount is asked first, so a stored ownApp has no effect in key mode: useAccount false with
// ownApp true is streamKey. In account mode a platform without a built-in app gives developerApp
// even when ownApp is false, because no other sign-in is possible there.
ConnectionMethod connectionMethod(const PlatformAccount& a) {
  if (!a.useAccount()) return ConnectionMethod::streamKey;
  if (a.ownApp() || !hasBuiltInApp(a)) return ConnectionMethod::developerApp;
  return ConnectionMethod::builtInApp;
}

// The default is one of the two sign-in methods and never the stream key. chooserShown compares
// against it, so an account on the key method always counts as having left the default.
ConnectionMethod defaultMethod(const PlatformAccount& a) {
  return hasBuiltInApp(a) ? ConnectionMethod::builtInApp : ConnectionMethod::developerApp;
}

// Choosing builtInApp for a platform that has none still clears ownApp, but connectionMethod then
// reads back developerApp. A caller that needs the effective method should ask connectionMethod
// afterwards instead of keeping the value it passed in.
void setConnectionMethod(PlatformAccount& a, ConnectionMethod method) {
  a.setError(std::nullopt);
  switch (method) {
    case ConnectionMethod::builtInApp:
      a.setUseAccount(true);
      a.setOwnApp(false);
      break;
    case ConnectionMethod::developerApp:
      a.setUseAccount(true);
      a.setOwnApp(true);
      break;
    case ConnectionMethod::streamKey:
      // ownApp is left as it was, so turning useAccount back on alone returns to the sign-in
      // method used before.
      a.setUseAccount(false);
      break;
  }
}

QString methodTitle(ConnectionMethod method) {
  switch (method) {
    case ConnectionMethod::builtInApp: return localized("Pellavo ile tek tıkla");
    case ConnectionMethod::developerApp: return localized("Kendi geliştirici uygulamamla");
    case ConnectionMethod::streamKey: return localized("Yayın anahtarıyla");
  }
  return {};
}

QString methodSubtitle(ConnectionMethod method) {
  switch (method) {
    case ConnectionMethod::builtInApp: return localized("Önerilen: kurulum yok");
    case ConnectionMethod::developerApp: return localized("Kendi istemci kimliğin ve kotanla");
    case ConnectionMethod::streamKey: return localized("Yalnız görüntü gider; sohbet ve başlık gelmez");
  }
  return {};
}

QString methodSymbol(ConnectionMethod method) {
  switch (method) {
    case ConnectionMethod::builtInApp: return QStringLiteral("sparkles");
    case ConnectionMethod::developerApp: return QStringLiteral("hammer");
    case ConnectionMethod::streamKey: return QStringLiteral("key");
  }
  return {};
}

// A token alone is not enough. An account that signed in and then moved to the stream key keeps
// its token but counts as not connected, so the key fields and the method block come back.
bool isConnected(const PlatformAccount& a) {
  return a.token().has_value() && a.useAccount() && a.platform() != Platform::custom;
}

bool showsMethodBlock(const PlatformAccount& a) {
  return platformFamily(a.platform()) == PlatformFamily::account && !isConnected(a);
}

// `others` is the caller's state for the opened disclosure. A method other than the default keeps
// the chooser visible even when `others` is false, so the current choice cannot be folded away out
// of sight.
bool chooserShown(const PlatformAccount& a, bool others) {
  return others || connectionMethod(a) != defaultMethod(a);
}

// Differs from chooserShown where there is no built-in app: with the stream key chosen there and
// `others` false, the chooser is shown but the chevron is not turned.
bool chevronTurned(const PlatformAccount& a, bool others) {
  return others || (hasBuiltInApp(a) && connectionMethod(a) != ConnectionMethod::builtInApp);
}

bool dualAllowed(const PlatformAccount& a) { return a.platform() == Platform::youtube && a.useAccount(); }

// `dual` says whether two pictures are permitted, usually the answer of dualAllowed; the account's
// own dual() is only the stored wish. With dual() and vertical() both true and `dual` false, the
// result is tall.
OutputFormat destinationPicture(const PlatformAccount& a, bool dual) {
  if (dual && a.dual()) return OutputFormat::both;
  return a.vertical() ? OutputFormat::tall : OutputFormat::wide;
}

// Both flags are written on every call, so the stored pair never holds dual and vertical together
// after it. Choosing both clears vertical; choosing both without permission clears both flags and
// ends up as wide.
void setDestinationPicture(PlatformAccount& a, bool dual, OutputFormat choice) {
  a.setDual(dual && choice == OutputFormat::both);
  a.setVertical(choice == OutputFormat::tall);
}

// Three outcomes need telling apart: nullopt for the wide picture, an empty string for a tall
// picture that has nothing to add (Twitch and LinkedIn), and a text otherwise. Testing only for a
// value would treat the empty string as a note.
std::optional<QString> pictureNote(const PlatformAccount& a, bool dual) {
  // Must come before the vertical test: a dual choice stores vertical as false, so the next line
  // would return without a note.
  if (dual && a.dual())
    return localized("Yatay yayın kanalında, dikey yayın Shorts akışında ayrı birer canlı yayın olarak açılır. "
                     "İki sohbet burada tek akışta birleşir.");
  if (!a.vertical()) return std::nullopt;
  switch (a.platform()) {
    case Platform::youtube:
      return localized("Telefonda tam ekran, 1080 × 1920. YouTube dikey canlı yayını Shorts akışında da gösterir.");
    case Platform::kick:
    case Platform::x:
      return localized("Telefonda tam ekran, 1080 × 1920. Bilgisayarda izleyenler görüntüyü yanları boş görür.");
    case Platform::instagram: return localized("Telefonda tam ekran, 720 × 1280 (Instagram'ın istediği ölçü).");
    case Platform::twitch:
    case Platform::linkedin: return QString();
    case Platform::tiktok:
    case Platform::facebook:
    case Platform::telegram:
    case Platform::rumble:
    case Platform::custom: return localized("Telefonda tam ekran, 1080 × 1920.");
  }
}

// With a single format going out there is nothing to choose per destination. Custom is excluded by
// name, whatever allowsVertical answers for it.
bool showsOrientationCard(const LiveCenter& lc, const PlatformAccount& a) {
  return lc.format() == OutputFormat::both && allowsVertical(a.platform()) && a.platform() != Platform::custom;
}

// The lock is per platform. While the broadcast is live, a destination that is not itself
// streaming can still be changed.
bool setupLocked(const LiveCenter& lc, Platform platform) {
  return lc.broadcast().phase().isLive() && lc.broadcast().isStreaming(platform);
}

SetupComposition composeSetup(const LiveCenter& lc, const PlatformAccount& a) {
  SetupComposition c;
  const bool connected = isConnected(a);
  c.header = connected ? SetupComposition::Header::account : SetupComposition::Header::summary;
  // The guide is checked before the account's state, so a key platform shows it even when
  // useAccount is on. TikTok in account mode gives keyGuide and no method block, although
  // connectionMethod would say developerApp.
  if (keyGuide(a.platform())) {
    c.method = SetupComposition::Method::keyGuide;
  } else if (a.platform() == Platform::custom) {
    c.method = SetupComposition::Method::keyFields;
  } else if (!connected) {
    switch (connectionMethod(a)) {
      case ConnectionMethod::streamKey: c.method = SetupComposition::Method::keyFields; break;
      case ConnectionMethod::developerApp: c.method = SetupComposition::Method::ownApp; break;
      case ConnectionMethod::builtInApp: c.method = SetupComposition::Method::signIn; break;
    }
    c.methodBlock = true;
  }
  c.orientation = showsOrientationCard(lc, a);
  // The broadcast can hold a status for a destination that should not show one. Its text is taken
  // only when destinationStatus reports something for the platform, and a platform without a
  // stored status leaves failure empty.
  if (lc.destinations().destinationStatus(a.platform())) {
    const auto it = lc.broadcast().status().find(a.platform());
    if (it != lc.broadcast().status().end()) c.failure = it->second.text;
  }
  // Independent of failure: a rejected key and an account error can appear at the same time.
  c.error = a.error();
  return c;
}

QString setupTitle(Platform platform) {
  if (platform == Platform::custom) return localized("Özel sunucu");
  return shownName(platform);
}

QString platformSummary(Platform platform) {
  if (platform == Platform::custom)
    return localized("Kendi RTMP sunucun ya da listede olmayan bir platform: sunucu adresi ve yayın anahtarıyla.");
  // Platforms without a web API share a single summary, so a new key platform needs no text here.
  // The web platforms each need a case in the switch below.
  const std::optional<WebPlatform> web = webPlatform(platform);
  if (!web) {
    return localized("Yayın anahtarıyla bağlanır: görüntü ve ses gider. Başlığı orada girersin; sohbet ve izleyici "
                     "sayısı buraya gelmez.");
  }
  switch (*web) {
    case WebPlatform::youtube:
      return localized("Yayını Pellavo açar ve bitirir. Sohbet, Süper Sohbet ve izleyici sayısı buraya gelir.");
    case WebPlatform::twitch:
      return localized("Başlık ve kategori kendiliğinden güncellenir. Sohbet, takip, abonelik ve baskınlar buraya gelir.");
    case WebPlatform::kick:
      return localized("Başlık ve kategori kendiliğinden güncellenir. Sohbet, takip ve abonelikler buraya gelir.");
    case WebPlatform::x: return localized("Yayın X'te kendiliğinden başlar ve biter. Sohbet ve yeni takipçiler buraya gelir.");
  }
}

QString serverPlaceholder(Platform platform) {
  const SetupAddresses& s = SetupAddresses::standard();
  if (platform == Platform::custom) return localized("rtmp://sunucu/uygulama");
  const std::optional<WebPlatform> web = webPlatform(platform);
  // Key platforms take the hint from their guide; one without a guide gets an empty placeholder.
  // keyHint follows the same order with the guide's note.
  if (!web) {
    const auto guide = keyGuide(platform);
    return guide ? guide->serverHint : QString();
  }
  switch (*web) {
    case WebPlatform::youtube: return s.youtubeIngest;
    case WebPlatform::twitch: return s.twitchIngest;
    // Kick and X show a pattern with a gap in the host name instead of a usable address, so the
    // user has to paste their own server.
    case WebPlatform::kick: return s.kickIngestPattern;
    case WebPlatform::x: return s.xIngestPattern;
  }
}

QString keyHint(Platform platform) {
  if (platform == Platform::custom)
    return localized("Kendi RTMP sunucun ya da listede olmayan bir platform (CHZZK, SOOP, Picarto, Odysee, Steam, "
                     "Substack gibi). Adresi ve anahtarı o platformun yayın ayarlarından alırsın.");
  const std::optional<WebPlatform> web = webPlatform(platform);
  if (!web) {
    const auto guide = keyGuide(platform);
    return guide ? guide->keyNote : QString();
  }
  switch (*web) {
    case WebPlatform::youtube:
      return localized("YouTube Studio › Canlı yayın › \"Yayın ayarları\"ndan kopyala. Başlığı YouTube'da ayarlarsın.");
    case WebPlatform::twitch:
      return localized("Twitch › İçerik Üretici Panosu › Ayarlar › Yayın'daki birincil yayın anahtarı. Sunucu adresi "
                       "hazır gelir (en yakın sunucuya Twitch yönlendirir). Başlığı Twitch'te ayarlarsın.");
    case WebPlatform::kick:
      return localized("%@ › Kontrol Paneli › Ayarlar › Yayın URL'si ve anahtarı.", SetupAddresses::standard().kickDomain);
    case WebPlatform::x: return localized("X Live Studio'da bir kaynak oluştur; görüntü gidince yayını orada başlat.");
  }
}

QString capabilityLine(Platform platform) {
  switch (platform) {
    case Platform::youtube: return localized("Yayın, sohbet, Süper Sohbet");
    case Platform::twitch: return localized("Yayın, sohbet, baskın, abonelik");
    case Platform::kick: return localized("Yayın, sohbet, takip");
    case Platform::x: return localized("Yayın, sohbet, takipçiler");
    case Platform::tiktok: return localized("Dikey");
    case Platform::instagram: return localized("Dikey · 1 saat");
    case Platform::facebook: return localized("Sayfa, grup");
    case Platform::linkedin: return localized("Yatay · etkinlik");
    case Platform::telegram: return localized("Kanal, grup");
    case Platform::rumble: return localized("Yatay");
    case Platform::custom: return QString();
  }
  return {};
}

// Custom has no brand name to put in the sentence, so it gets the bare wording. X appears as "X
// (Twitter)" through shownName, here and in connectTitle.
QString continueTitle(Platform platform) {
  if (platform == Platform::custom) return localized("Devam Et");
  return localized("%@ ile Devam Et", shownName(platform));
}

QString connectTitle(Platform platform) { return localized("%@ ile Bağlan", shownName(platform)); }

// Only the exact language code "en" leads to the English page; every other running language gets
// the Turkish one.
QString privacyAddress() {
  const QString site = SetupAddresses::standard().makerSite;
  return runningLanguage() == QLatin1String("en") ? site + QStringLiteral("/en/privacy") : site + QStringLiteral("/tr/gizlilik");
}

// The privacy address is filled in as the target of a Markdown link, so the label showing this
// line has to render Markdown and a translation must keep %@ inside the parentheses.
QString consentLine(Platform platform) {
  const std::optional<WebPlatform> web = webPlatform(platform);
  if (!web) return QString();
  switch (*web) {
    case WebPlatform::youtube:
      return localized("Bağlanarak [YouTube Hizmet Şartları](https://www.youtube.com/t/terms)'nı ve Pellavo "
                       "[Gizlilik Politikası](%@)'nı kabul etmiş olursun.", privacyAddress());
    case WebPlatform::twitch:
      return localized("Bağlanarak [Twitch Hizmet Şartları](https://www.twitch.tv/p/legal/terms-of-service/)'nı ve "
                       "Pellavo [Gizlilik Politikası](%@)'nı kabul etmiş olursun.", privacyAddress());
    case WebPlatform::kick:
      return localized("Bağlanarak [Kick Hizmet Şartları](https://kick.com/terms-of-service)'nı ve Pellavo "
                       "[Gizlilik Politikası](%@)'nı kabul etmiş olursun.", privacyAddress());
    case WebPlatform::x:
      return localized("Bağlanarak X [Hizmet Şartları](https://x.com/tos)'nı ve Pellavo [Gizlilik Politikası](%@)'nı "
                       "kabul etmiş olursun.", privacyAddress());
  }
}

QString ownAppHint(Platform platform) {
  const SetupAddresses& s = SetupAddresses::standard();
  const std::optional<WebPlatform> web = webPlatform(platform);
  if (!web) return QString();
  switch (*web) {
    case WebPlatform::youtube:
      return localized("Google Cloud Console'da bir proje aç, YouTube Data API v3'ü etkinleştir ve \"Masaüstü "
                       "uygulaması\" türünde OAuth istemcisi oluştur. Şifren Pellavo'ya girmez; onay tarayıcıda verilir.");
    case WebPlatform::twitch:
      return localized("%@/console › Applications › Register Your Application: bir ad ver, OAuth Redirect URL'ye "
                       "http://localhost yaz, Category: Broadcaster Suite, Client Type: Public seç (Twitch hesabında iki "
                       "adımlı doğrulama açık olmalı). Oluşan Client ID'yi yukarı yapıştır; gizli anahtar gerekmez. "
                       "Şifren Pellavo'ya girmez: tarayıcıda Twitch'in onay sayfası açılır.",
                       s.twitchDeveloperHost);
    case WebPlatform::kick:
      // The redirect address is read from OAuth instead of being written into the text, so the
      // instructions follow a change made there. It is the last argument for both Kick and X.
      return localized("%@ › Ayarlar › Geliştirici'de uygulama oluştur (iki adımlı doğrulama gerekir). Yönlendirme "
                       "adresi: %@", s.kickDomain, OAuth::redirectURI());
    case WebPlatform::x:
      return localized("%@'da uygulama oluştur, OAuth 2.0'ı aç (Native App), geri dönüş adresi: %@", s.xDeveloperHost,
                       OAuth::redirectURI());
  }
}

// An empty result means that no secret field belongs in the form, which covers Twitch as well as
// every platform without a web API.
QString secretLabel(Platform platform) {
  const std::optional<WebPlatform> web = webPlatform(platform);
  if (!web) return QString();
  switch (*web) {
    case WebPlatform::youtube: return localized("Gizli anahtar (isteğe bağlı)");
    case WebPlatform::kick: return localized("Gizli anahtar (Client Secret)");
    case WebPlatform::x: return localized("Gizli anahtar (yalnız gizli istemcide)");
    case WebPlatform::twitch: return QString();
  }
}

// A running sign-in disables the button before anything else is looked at. The client ID matters
// only for the user's own app, and it is trimmed first, so an ID of three spaces counts as
// missing.
bool connectEnabled(const PlatformAccount& a) {
  if (a.busy()) return false;
  return !(connectionMethod(a) == ConnectionMethod::developerApp && a.clientID().trimmed().isEmpty());
}

bool portraitFacts(Platform platform) {
  // Facebook and Rumble are left out by name, even where allowsVertical accepts them.
  return allowsVertical(platform) && platform != Platform::facebook && platform != Platform::rumble;
}

}  // namespace pellavo
