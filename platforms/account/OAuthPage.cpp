/*
 * Builds the page a browser is left on after a platform sign-in and sends it once over the waiting
 * socket. The state variant picks the title, text, button and badge; html() joins them with the
 * inline style, favicon and script, and response() adds the HTTP headers. The script tag and the
 * policy header must carry the same nonce, so response() obtains it once and passes it to both.
 * OAuthReply answers with the first state it is given and falls back to a failure page in its
 * destructor.
 */
#include "platforms/account/OAuthPage.h"

#include "net/api/WebHelpers.h"
#include "support/Localized.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTcpSocket>

namespace pellavo {

namespace {

QString platformName(Platform p) { return p == Platform::x ? QStringLiteral("X (Twitter)") : displayName(p); }

// The product mark: two identical hooks, the second turned half a turn.
const char kMarkPath[] =
    "M300 140h210c130 0 220 90 220 210s-90 210-220 210h-90v200h-120z"
    "M420 260v180h80c55 0 100-40 100-90s-45-90-100-90z";

// Both paths use the same outline: the viewBox runs from 264 to 736 and from 100 to 900, so its
// centre is (500, 500), and the half turn about that point keeps the second hook inside the box. A
// change to the box or the outline must keep that centre.
QString markSvg(const QString& fill) {
  return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"264 100 472 800\" fill=\"%1\">"
                        "<path d=\"%2\"/><path transform=\"rotate(180 500 500)\" d=\"%2\"/></svg>")
      .arg(fill, QLatin1String(kMarkPath));
}

// Colours are custom properties, so the dark scheme only redefines the variables. While the hero
// holds an avatar without the class "gone", the :has() rules shrink the platform tile from 96px to
// a 34px corner mark and hide the badge. Once the page's script adds "gone", those rules stop
// matching and the full tile and badge return.
const char kStyle[] = R"CSS(
:root{--bg:#fff;--fg:#1d1d1f;--mid:#6e6e73;--line:rgba(0,0,0,.09);--btn:#111;--onbtn:#fff;--ring:#fff;--ok:#34c759;--bad:#ff3b30;--off:#8e8e93}
@media (prefers-color-scheme:dark){:root{--bg:#161617;--fg:#f5f5f7;--mid:#98989d;--line:rgba(255,255,255,.1);--btn:#fff;--onbtn:#111;--ring:#161617;--ok:#30d158;--bad:#ff453a;--off:#8e8e93}}
html,body{height:100%}
body{margin:0;display:grid;grid-template-rows:auto 1fr auto;background:var(--bg);color:var(--fg);font:17px/1.47 system-ui,-apple-system,"Segoe UI",Roboto,sans-serif;-webkit-font-smoothing:antialiased}
header{display:flex;align-items:center;gap:9px;padding:24px 28px;font-weight:600;letter-spacing:-.02em}
header svg{height:20px;width:auto}
main{display:flex;align-items:center;justify-content:center;padding:16px 24px 56px;text-align:center}
.in{max-width:440px}
.hero{position:relative;width:96px;height:96px;margin:0 auto 28px}
.tile svg{width:96px;height:96px;display:block}
.avatar{position:absolute;inset:0;width:96px;height:96px;border-radius:50%;object-fit:cover;background:var(--bg)}
.hero:has(.avatar:not(.gone)) .tile{position:absolute;right:-6px;bottom:-4px;z-index:1}
.hero:has(.avatar:not(.gone)) .tile svg{width:34px;height:34px;border-radius:11px;box-shadow:0 0 0 4px var(--ring)}
.hero:has(.avatar:not(.gone)) .badge{display:none}
.avatar.gone{display:none}
.badge{position:absolute;right:-9px;bottom:-9px;width:34px;height:34px;border-radius:50%;display:flex;align-items:center;justify-content:center;box-shadow:0 0 0 4px var(--ring)}
.badge.ok{background:var(--ok)}.badge.bad{background:var(--bad)}.badge.off{background:var(--off)}
.badge svg{width:24px;height:24px;fill:none;stroke:#fff;stroke-width:2.4;stroke-linecap:round;stroke-linejoin:round}
h1{font-size:34px;font-weight:700;line-height:1.12;letter-spacing:-.028em;margin:0;text-wrap:balance}
p{margin:12px 0 0;color:var(--mid);overflow-wrap:anywhere}
.btn{display:inline-block;margin-top:30px;padding:11px 24px;border-radius:999px;background:var(--btn);color:var(--onbtn);font-size:16px;font-weight:600;text-decoration:none;transition:opacity .15s}
.btn:hover{opacity:.86}.btn:active{opacity:.7}
.btn:focus-visible{outline:3px solid color-mix(in srgb,var(--fg) 35%,transparent);outline-offset:3px}
.close{font-size:14px;margin-top:16px}
footer{border-top:1px solid var(--line);padding:18px 28px 22px;font-size:13px;color:var(--mid);text-align:center}
@media (prefers-reduced-motion:no-preference){.in{animation:up .5s cubic-bezier(.2,.8,.2,1)}.badge.ok path{stroke-dasharray:20;stroke-dashoffset:20;animation:draw .35s .3s forwards}}
@keyframes up{from{transform:translateY(10px);opacity:0}to{transform:none;opacity:1}}
@keyframes draw{to{stroke-dashoffset:0}}
@media (max-width:480px){header{padding:18px 20px}h1{font-size:28px}footer{padding:16px 20px 20px}}
)CSS";

}  // namespace

// The ampersand goes first: replaced later, it would also hit the entities just written and turn
// "&lt;" into "&amp;lt;".
QString htmlEscape(QString text) {
  text.replace(QLatin1Char('&'), QLatin1String("&amp;"));
  text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
  text.replace(QLatin1Char('>'), QLatin1String("&gt;"));
  text.replace(QLatin1Char('"'), QLatin1String("&quot;"));
  text.replace(QLatin1Char('\''), QLatin1String("&#39;"));
  return text;
}

// A policy nonce may hold letters, digits, "+", "/", "-" and "_", but not "~" or ".", which a PKCE
// verifier allows, so those two become "0". The length stays the same.
QString makeScriptNonce() {
  QString nonce = makeCodeVerifier(22);
  nonce.replace(QLatin1Char('~'), QLatin1Char('0'));
  nonce.replace(QLatin1Char('.'), QLatin1Char('0'));
  return nonce;
}

// Returns plain text, which html() escapes. Declined is the case left over once the other two are
// ruled out.
QString OAuthPage::title() const {
  const QString name = platformName(platform);
  if (std::holds_alternative<Connected>(state)) return localized("%@ bağlandı", name);
  if (std::holds_alternative<Failed>(state)) return localized("%@ bağlanamadı", name);
  return localized("%@ bağlanmadı", name);
}

// An empty account name counts as no name and gets the general sentence, so the text never opens
// with a gap. A failure's reason is returned word for word and may contain markup characters;
// html() has to escape it.
QString OAuthPage::message() const {
  if (const auto* c = std::get_if<Connected>(&state)) {
    if (c->name && !c->name->isEmpty())
      return localized("%@ artık yayın hedeflerinde. Pellavo'ya dönüp yayına hazırlanabilirsin.", *c->name);
    return localized("Hesabın artık yayın hedeflerinde. Pellavo'ya dönüp yayına hazırlanabilirsin.");
  }
  if (const auto* f = std::get_if<Failed>(&state)) return f->reason;
  return localized("İzin vermedin, hesabında hiçbir şey değişmedi. İstediğin zaman Pellavo'dan yeniden bağlanabilirsin.");
}

QString OAuthPage::buttonText() const {
  if (std::holds_alternative<Connected>(state)) return localized("Pellavo'ya Dön");
  return localized("Pellavo'da Yeniden Dene");
}

// The switch has no default, so a compiler that warns about unhandled enum values points here when
// a WebPlatform is added. A platform without a web API skips it and gets a plain grey tile with no
// glyph.
QString OAuthPage::icon() const {
  QString colour = QStringLiteral("#8e8e93"), glyph, outline;
  const std::optional<WebPlatform> web = webPlatform(platform);
  if (web) switch (*web) {
    case WebPlatform::youtube:
      colour = brandColour(platform);
      glyph = QStringLiteral("<path fill=\"#fff\" d=\"M9.6 7.6v8.8l7-4.4z\"/>");
      break;
    case WebPlatform::twitch:
      colour = brandColour(platform);
      // The glyph is drawn on a 24 unit grid and centred in the 24 unit tile: scaled by .6 it is
      // 14.4 wide, which leaves 9.6, or 4.8 on each side. The X glyph follows the same sum: .65
      // gives 15.6, and 4.2 on each side.
      glyph = QStringLiteral("<path fill=\"#fff\" transform=\"translate(4.8 4.8) scale(.6)\" "
                             "d=\"M4 1 1.5 5v15h5v3h3l3-3h4l5-5V1zm16 13-3 3h-5l-3 3v-3H5V3h15zM15 6h2v6h-2zm-5 0h2v6h-2z\"/>");
      break;
    case WebPlatform::kick:
      colour = brandColour(platform);
      glyph = QStringLiteral("<path fill=\"#000\" transform=\"translate(4.8 4.8) scale(.6)\" "
                             "d=\"M2 2h6v5h2V5h2V3h2V2h6v6h-2v2h-2v4h2v2h2v6h-6v-1h-2v-2h-2v-2H8v5H2z\"/>");
      break;
    case WebPlatform::x:
      colour = QStringLiteral("#000");
      glyph = QStringLiteral("<path fill=\"#fff\" transform=\"translate(4.2 4.2) scale(.65)\" "
                             "d=\"M17.8 2h3.3l-7.2 8.3L22.4 22h-6.6l-5.2-6.8L4.7 22H1.4l7.7-8.9L1 2h6.8l4.7 6.2zm-1.2 18h1.8L7.1 3.9H5.1z\"/>");
      // A faint white edge keeps the black tile visible on the dark page. The stroke is centred on
      // its rectangle, so an inset of .1 with a width of .2 ends exactly on the tile's border.
      outline = QStringLiteral("<rect x=\".1\" y=\".1\" width=\"23.8\" height=\"23.8\" rx=\"6.1\" fill=\"none\" "
                               "stroke=\"#fff\" stroke-opacity=\".18\" stroke-width=\".2\"/>");
      break;
  }
  return QStringLiteral("<svg viewBox=\"0 0 24 24\" aria-hidden=\"true\"><rect width=\"24\" height=\"24\" rx=\"6.2\" "
                        "fill=\"%1\"/>%2%3</svg>")
      .arg(colour, glyph, outline);
}

QString OAuthPage::hero() const {
  QString out = QStringLiteral("<div class=\"hero\"><span class=\"tile\">") + icon() + QStringLiteral("</span>");
  // Only an https picture is placed, matching the img-src rule in response(). The address is
  // appended rather than passed through arg(), so a percent escape in it such as %20 cannot be
  // taken for a placeholder.
  if (const auto* c = std::get_if<Connected>(&state); c && c->avatar && c->avatar->scheme() == QLatin1String("https"))
    out += QStringLiteral("<img class=\"avatar\" src=\"") + htmlEscape(c->avatar->toString(QUrl::FullyEncoded)) +
           QStringLiteral("\" alt=\"\" referrerpolicy=\"no-referrer\">");
  // The badge is written even when there is an avatar. The stylesheet hides it, and it has to be
  // there for when the picture fails to load.
  QString kind, path;
  if (std::holds_alternative<Connected>(state)) kind = QStringLiteral("ok"), path = QStringLiteral("M6.5 12.4l3.7 3.7 7.3-7.6");
  else if (std::holds_alternative<Failed>(state)) kind = QStringLiteral("bad"), path = QStringLiteral("M12 6.8v6.4M12 16.9v.2");
  else kind = QStringLiteral("off"), path = QStringLiteral("M8 8l8 8M16 8l-8 8");
  out += QStringLiteral("<span class=\"badge %1\"><svg viewBox=\"0 0 24 24\"><path d=\"%2\"/></svg></span></div>").arg(kind, path);
  return out;
}

// The title, message, button and notes are escaped here, while hero() and markSvg() already return
// markup and go in as they are. The nonce is inserted unescaped, so it must contain no quotes or
// other markup characters.
QString OAuthPage::html(const QString& nonce) const {
  // The icon is percent-encoded because a raw "#" in its colours would start a URL fragment and
  // cut the image short. It carries its own dark scheme rule, since the page's custom properties
  // do not reach inside a separate image.
  const QString favicon = QStringLiteral("data:image/svg+xml,") +
                          QString::fromLatin1(QUrl::toPercentEncoding(
                              QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"264 100 472 800\">"
                                             "<style>path{fill:#0a0a0b}@media (prefers-color-scheme:dark){path{fill:#f5f5f7}}</style>"
                                             "<path d=\"%1\"/><path transform=\"rotate(180 500 500)\" d=\"%1\"/></svg>")
                                  .arg(QLatin1String(kMarkPath))));
  QString h;
  h += QStringLiteral("<!doctype html>\n<html lang=\"") + appLanguage() + QStringLiteral("\">\n<head>\n");
  h += QStringLiteral("<meta charset=\"utf-8\">\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n");
  h += QStringLiteral("<meta name=\"color-scheme\" content=\"light dark\">\n<meta name=\"robots\" content=\"noindex\">\n");
  h += QStringLiteral("<title>") + htmlEscape(title()) + QStringLiteral(" · Pellavo</title>\n");
  h += QStringLiteral("<link rel=\"icon\" href=\"") + htmlEscape(favicon) + QStringLiteral("\">\n");
  h += QStringLiteral("<style>") + QLatin1String(kStyle) + QStringLiteral("</style>\n</head>\n<body>\n");
  h += QStringLiteral("<header>") + markSvg(QStringLiteral("currentColor")) + QStringLiteral("<span>Pellavo</span></header>\n");
  h += QStringLiteral("<main><div class=\"in\">") + hero();
  h += QStringLiteral("<h1>") + htmlEscape(title()) + QStringLiteral("</h1>");
  h += QStringLiteral("<p>") + htmlEscape(message()) + QStringLiteral("</p>");
  h += QStringLiteral("<a class=\"btn\" href=\"pellavo://back\">") + htmlEscape(buttonText()) + QStringLiteral("</a>");
  h += QStringLiteral("<p class=\"close\">") + htmlEscape(localized("Bu sekmeyi kapatabilirsin.")) + QStringLiteral("</p>");
  h += QStringLiteral("</div></main>\n<footer>") +
       htmlEscape(localized("Bu sayfayı bilgisayarındaki Pellavo gösteriyor; 127.0.0.1 bu bilgisayarın kendi adresidir.")) +
       QStringLiteral("</footer>\n");
  // The redirect arrives with its code and state in the query; replacing the history entry with
  // the bare path takes them out of the address bar. The error handler is attached from here
  // because the policy blocks inline event attributes. The script stands after the hero, so the
  // avatar element exists when it is looked up.
  h += QStringLiteral("<script nonce=\"") + nonce +
       QStringLiteral("\">history.replaceState(null,'',location.pathname);"
                      "var a=document.querySelector('.avatar');if(a)a.addEventListener('error',function(){a.classList.add('gone')});"
                      "</script>\n</body>\n</html>\n");
  return h;
}

QByteArray OAuthPage::response() const { return response(makeScriptNonce()); }

// Failed and declined pages also go out with status 200. The length is taken from the UTF-8 bytes,
// not the characters: a letter such as "ğ" counts as two, and a shorter figure would cut off the
// end of the page.
QByteArray OAuthPage::response(const QString& nonce) const {
  const QByteArray body = html(nonce).toUtf8();
  QByteArray head = "HTTP/1.1 200 OK\r\n";
  head += "Content-Type: text/html; charset=utf-8\r\n";
  head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
  // Everything is refused except what html() uses: the inline style, the one script with this
  // nonce, https pictures for the avatar and data: for the favicon. A new kind of resource on the
  // page needs its own entry here or the browser will not load it.
  head += "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'; script-src 'nonce-" + nonce.toLatin1() +
          "'; img-src https: data:; base-uri 'none'; form-action 'none'; frame-ancestors 'none'\r\n";
  head += "Cache-Control: no-store\r\nReferrer-Policy: no-referrer\r\nX-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n";
  return head + body;
}

void OAuthPage::writeSamples(const QString& folder) {
  QDir().mkpath(folder);
  const QString name = QStringLiteral("Deniz Yayında");
  const QUrl picture(QStringLiteral("https://pellavo.app/icon.png"));
  // Covers an account with and without a picture, one with no name, a denial and a failure. The
  // markup in the failure text should show up as literal characters, which makes a missing escape
  // visible.
  const std::pair<const char*, OAuthPage> samples[] = {
      {"youtube-ok", {Platform::youtube, Connected{name, std::nullopt}}},
      {"youtube-avatar", {Platform::youtube, Connected{name, picture}}},
      {"x-ok", {Platform::x, Connected{QStringLiteral("deniz"), std::nullopt}}},
      {"kick-ok", {Platform::kick, Connected{}}},
      {"kick-declined", {Platform::kick, Declined{}}},
      {"x-failed", {Platform::x, Failed{QStringLiteral("Value passed for the authorization code was invalid. <b>test</b>")}}},
  };
  for (const auto& [sample, page] : samples) {
    // QSaveFile replaces the target only on commit, so a write that fails leaves an earlier sample
    // intact. The language in the name lets samples of several languages share a folder.
    QSaveFile file(folder + QLatin1Char('/') + QLatin1String(sample) + QLatin1Char('-') + appLanguage() + QStringLiteral(".html"));
    if (!file.open(QIODevice::WriteOnly)) continue;
    file.write(page.html(QStringLiteral("x")).toUtf8());
    (void)file.commit();
  }
}

OAuthReply::OAuthReply(QTcpSocket* connection, Platform platform) : conn_(connection), platform_(platform) {}

// The flag is read in its own block so that the lock is released before send() takes it again;
// std::mutex is not recursive, and holding it here would deadlock.
OAuthReply::~OAuthReply() {
  bool answered;
  {
    std::lock_guard guard(lock_);
    answered = done_;
  }
  if (!answered) send(OAuthPage::Failed{localized("Bağlantı tamamlanmadı. Pellavo'da yeniden deneyebilirsin.")});
}

// The first call wins and later ones return without effect. The flag is set before the socket is
// looked at, so the answer counts as given even if the browser has already gone.
void OAuthReply::send(const OAuthPage::State& state) {
  {
    std::lock_guard guard(lock_);
    if (done_) return;
    done_ = true;
  }
  const QByteArray bytes = OAuthPage{platform_, state}.response();
  // The queued call takes copies of the pointer and the bytes and nothing of this object, so it
  // can still run after the OAuthReply is destroyed. The destructor's own send() depends on that.
  QPointer<QTcpSocket> conn = conn_;
  if (!conn) return;
  // The socket lives on the listener's thread; the bytes go out there.
  QMetaObject::invokeMethod(conn.data(), [conn, bytes] {
    if (!conn) return;
    conn->write(bytes);
    conn->disconnectFromHost();  // after the written bytes have gone
  }, Qt::QueuedConnection);
}

}  // namespace pellavo
