// Topic "chats": chat-look kits. A fixed text.

#include "kits/overlays/guide/GuideParts.h"

namespace pellavo::guide {

namespace {

// Whoever writes a script without row is sent to this topic by the failure text of ChatScript, so
// the contract of row(m, W, s) has to stay explained here. The text brings its own title and is
// not a template; the braces of the samples need no escaping. Its limits are typed by hand and
// must be kept in step with the checks: the 1…28 characters of name, for one, are also in the
// message the document parser reports. The advice on cost follows from the cached row pictures: a
// still row is painted once and then moved, while an animated one runs draw again for each frame.
const char* const kChats = R"md(# Chat looks

A chat look decides how every message of the chat layer looks on air: its
card, its name line, its badges, how rows stack and move. A scene's chat layer
names it with `"look": "<name>"` (see "layers"); the user can also pick it in
the chat layer's settings. The look is a script: for every message it answers
a height and a drawing.

## Steps

1. Add fonts (.ttf or .otf, at most 2 MB each) and images with add_asset if
   the look needs them.
2. Add the script with add_chat_script.
3. Save the chat look. The save runs the script on sample messages of every
   platform and every event kind and shows the pictures. Fix and save again.
4. Use it in a scene's chat layer and preview the scene.

## Document

```json
{"kit": 1, "type": "chat", "name": {"tr": "Cam", "en": "Glass"},
 "note": {"tr": "…", "en": "…"}, "script": {"asset": "cam.js"},
 "images": ["badge.png"], "fonts": ["Display.ttf"],
 "settings": [{"id": "accent", "name": {"tr": "Vurgu", "en": "Accent"}, "type": "color", "default": "#30D158"}]}
```

`name` 1…28 characters, `note` at most 160; up to 16 settings (of them up to 4
texts of up to 80 characters).

## Script

`row(m, W, s)` is called once per message and returns
`{height: …, draw: function (c) { … }}`: the row's height in points for the
width W, and the function that draws it into `c`. `m` is the message:
`m.author`, `m.text`, `m.platform` (youtube, twitch, kick, x), `m.color` and
`m.nameColor`, `m.avatar`, `m.mod`, `m.owner`, `m.kind` (message, follow,
subscription, gift, member, superchat, tip, raid) with `m.title`, `m.detail`,
`m.amount`, `m.currency`, `m.tier` and `m.eventColor` for events. `s` holds
the settings by id, and the chat layer's size, colours and alignment.

`c` is a drawing context: `c.setFillColor`, `c.setStrokeColor`,
`c.setLineWidth`, `c.setLineCap`, `c.setLineJoin`, `c.move`, `c.addLine`,
`c.addArc`, `c.addCurve`, `c.closePath`, `c.addPath`, `c.fillPath`,
`c.strokePath`, `c.fill(rect)`, `c.clip`, `c.saveGState` and
`c.restoreGState`, `c.translateBy`, `c.scaleBy`, `c.rotate`, `c.setAlpha`,
`c.setShadow` and `c.clearShadow`, `c.drawLinearGradient` and
`c.drawRadialGradient`. `K` holds the helpers: `K.color(0x30D158, a)`,
`K.white(a)`, `K.gray(v, a)`; `K.rounded` and `K.ellipse` (paths),
`K.path`; `K.text`, `K.lines` and `K.attributed` (laid-out text, every
script, emoji and right-to-left text), `K.width` and `K.count` to measure,
`K.baseline`; `K.image(name, …)`, `K.avatar`, `K.platform` (the platform's
mark), `K.icon` and `K.symbol` (the studio's symbols by name); `K.upper`,
`K.lower` and `K.t(tr, en)` for the user's language; `K.ease`, `K.easeOut`
and `K.ramp` for timing. `rect(x, y, w, h)` makes a Rect (with `insetBy`,
`offsetBy`, `union`, `contains`).

An animated card returns `draw: function (c, t)`: it is drawn again while t
(seconds since the row arrived) is below its animation time.

## Motion

The optional `motion(s)` returns how rows stack and move: `stack` "bottom"
or "top", `gap` between rows, `life` (seconds a row stays; 0 keeps it), `max`
rows, `enter` {from: below, above, left, right, side, none or pop, duration,
fade}, `exit` {to: fade, up, down, left, right or shrink, duration},
`fadeTop` (rows fade out at the top edge), `always` (show the frame without
messages) and `frameLive` (the frame is redrawn every frame).

## Effects over the chat

The optional `effects(c, …)` draws a free layer over the rows: sparkles on a
new gift, a glow on a highlighted message. It may spill up to 240 points
outside the chat box.

## Cost, not limits

There is no fixed limit on how much a row draws, but each call has 0.25 s and
rows are drawn as messages arrive during a live show. Cache what you can:
rows are drawn once and moved, so an expensive row costs once; an animated row
costs every frame while it moves.

## Recipes

- A clean line: the name in the platform's colour, the text in white, no card.
- Cards: a rounded rectangle with a soft shadow, the avatar on the left.
- Events: a wider card with `m.eventColor` for follows, gifts and tips.

## Rules

- Draw inside the row's rectangle (effects excepted).
- Draw user text only through the `K` text helpers: they handle every
  script, emoji and right-to-left text.
- Both languages: the look's own words through `K.t(tr, en)` or settings.
)md";

}  // namespace

// Returns the text whole, without the version heading that the backgrounds, data and design topics
// put in front; adding one here would give the topic two titles. The text must be decoded as
// UTF-8, because it holds … and – style signs and Turkish letters. A limit cannot be written as
// $[name] unless this function first passes the text through fill, as backgroundsText() does.
QString chatsText() { return QString::fromUtf8(kChats); }

}  // namespace pellavo::guide
