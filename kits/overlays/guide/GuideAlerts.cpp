// Topic "alerts": alert-look kits. A fixed text.

#include "kits/overlays/guide/GuideParts.h"

namespace pellavo::guide {

namespace {

// The raw string ends only at its md delimiter, so the JSON and JavaScript samples can hold
// quotes, brackets and line breaks unescaped. The title and the figures, such as 12 s and 16
// settings, are typed by hand: a limit changed in the code must be changed here too. In the sample
// document a follow plays ding.wav and the other events fall to "*", pop.wav. The two plans differ
// in cost: a free drawing of 5 s may call draw 150 times, a card once.
const char* const kAlerts = R"md(# Alerts

An alert is the card that flies in on air when something happens on the
stream: a follow, a subscription, a gift, a membership, a super chat, a tip, a
raid. An alert look decides how every alert looks and moves; the user picks
one look for all alerts.

## Steps

1. Add images, fonts and sounds with add_asset.
2. Add the script with add_alert_script.
3. Save the alert look: the save plans and draws every event kind on the wide
   and the tall output and shows the pictures. Fix and save again.

## Document

```json
{"kit": 1, "type": "alert", "name": {"tr": "Parıltı", "en": "Sparkle"},
 "note": {"tr": "…", "en": "…"}, "script": {"asset": "parilti.js"},
 "sounds": {"follow": "ding.wav", "*": "pop.wav"},
 "settings": [{"id": "accent", "name": {"tr": "Vurgu", "en": "Accent"}, "type": "color", "default": "#FFD60A"}]}
```

`sounds` maps an event (follow, subscription, gift, member, superchat, tip,
raid, or "*" for the rest) to a sound file of at most 12 s. Up to 16
settings.

## Script

`alert(e, W, H, s)` returns the plan of one alert. `e` is the event (the
message fields of "chats": author, platform, kind, title, detail, amount,
currency, tier, avatar), W × H the output in 1080-line units (1920 × 1080
wide, 1080 × 1920 tall), `s` the settings. The plan is either

- a card: `{card: {width, height, pad, draw: function (c) {…}}, at: {anchor,
  x, y}, enter: {from, distance, duration, scale}, exit: {to, duration},
  duration, glass}`: the card is drawn once and the overlay moves it; or
- a free drawing: `{box: {x, y, width, height}, duration, draw: function (c,
  t) {…}}`: draw(c, t) is called up to 30 times a second with t in seconds
  since the alert began.

The drawing helpers are those of chat looks.

## Design

- On screen for 4 to 7 s; in within 0.5 s, out within 0.4 s.
- Big enough to read on a phone: names at least 40 px.
- Away from faces: a top or bottom band, not the middle.
- One animation idea per look; the sound matches it.
)md";

}  // namespace

// Decoded as UTF-8 because the text holds signs beyond ASCII, such as ı, … and ×. Nothing is
// substituted here, so a $[name] added to the text would be shown as it stands.
QString alertsText() { return QString::fromUtf8(kAlerts); }

}  // namespace pellavo::guide
