// Topic "pages": page view kits.

#include "kits/overlays/guide/GuideParts.h"

#include "kits/page/PageCheck.h"
#include "kits/page/PageItem.h"
#include "kits/page/PageScript.h"
#include "kits/validation/KitReport.h"

namespace pellavo::guide {

namespace {

// Only $[version], $[images], $[baseMs], $[animatedMs] and $[timeLimit] are filled in; the
// character limits 24, 160 and 18 are plain text and must be kept in step with the checks by hand.
// The two values of `aspect` are height over width: 9 / 16 = 0.5625 for the landscape output and
// 16 / 9, rounded to 1.78, for the portrait one. Swapped, they would lead script writers to lay
// out the page for the wrong output.
const char* const kPages = R"md(A page view pulls the live stream back into a drawn web page of a platform:
the program shrinks into the page's player, the host's channel, numbers and
chat appear around it, and a cursor moves in to click Like, Subscribe or to
write a comment, all on air. The streamer opens it from Sayfa Görünümü (Page
View). The kit draws the page; the program moves the cursor and plays the
clicks.

## The document

```json
{"kit": $[version], "type": "page", "name": {"tr": "İzleme sayfası", "en": "Watch page"},
 "note": {"tr": "…", "en": "…"}, "symbol": "macwindow", "tint": "#FF3B30",
 "source": "youtube", "script": {"asset": "watch.js"}, "images": ["logo.png"],
 "labels": {"like": {"tr": "Beğen", "en": "Like"}, "subscribe": {"tr": "Abone ol", "en": "Subscribe"},
            "comment": {"tr": "Yorum yaz", "en": "Comment"}}}
```

- `name`: 1…24 characters; `note`: at most 160; `symbol`, `tint`.
- `source`: whose numbers and chat the page shows: youtube, x, kick, twitch
  or all (default).
- `script` (required): a .js file of this draft.
- `images`: at most $[images] images of this draft the script may draw.
- `labels`: the button names (up to 18 characters each), in both languages.

## The script

The script defines plain functions that the program calls. `c` is the
drawing object, `d` the page data, `L` the layout that `layout` returned:

- `layout(d, aspect)` returns the rectangles of the page, in page points:
  `player` (where the program is shown; keep it 16:9 on the wide page),
  `chat`, `list`, `inputBar`, `send`, `sub`, `pill`, `like`, `dislike` and
  the areas `likeCanvas`, `subCanvas`, `subArea`, `subDone`, `focusChat`,
  `focusMeta`. `aspect` is 0.5625 for the 16:9 output and 1.78 for 9:16.
- `base(c, d, L)`: the still page (header, channel, description, related
  videos). Drawn once when the page opens.
- `sub(c, L, state, d)` and `input(c, L, state, d)`: the subscribe button and
  the comment bar, redrawn while they animate.
- `list(rows, width)`: the chat rows; returns `{height, draw: function (c)
  {…}}`.
- Optional: `like(c, L, state, d)` (state: liked, t, hover), `overlay(c, d,
  L)` and `mine(d, text, n)`, which returns the author and handle of the
  host's own comment.

### Data

`d` holds `channel` (title, handle, avatar, verified, subscribers, joined),
`title`, `category`, `viewers`, `views`, `likes`, `minutes` on air, `details`
and `related` (thumb, title, views, age), and the chat (author, text, color,
avatar, owner). Numbers may be missing: draw without them.

### Drawing

`c` is the canvas of chat looks and alerts: rectangles, rounded rectangles,
circles, paths, gradients, text with fonts and weights, images by name
(`c.image("logo.png", …)`), avatars by address and the studio's symbols by
name. Coordinates are page points; the program scales the page to the
output.

## Rules the validator measures

Every save draws the page at both outputs. `base` must take well under half a
second ($[baseMs] ms draws a warning); each animated layer must take under
$[animatedMs] ms, because it is redrawn every frame while it moves. The
script has $[timeLimit] s per call.

## What makes one good

It reads as the platform at a glance (its colours, spacing, the order of its
parts) without copying its logos: draw your own marks. Keep the player large.
Leave the buttons where the cursor can reach them.

## Steps

Add the script with add_script and the images with add_asset, save the page,
look at both pictures, fix, save again; then tell the user it is under Sayfa
Görünümü (Page View).
)md";

}  // namespace

// The prose opens with a plain paragraph and has no title of its own. versionHeading supplies it,
// and the blank line at its end keeps the Markdown title and the first paragraph apart.
QString pagesText() {
  // The units are part of the prose: the two warning limits are followed by "ms" and the script's
  // time limit by "s", and the constants go through num without conversion. A constant that
  // changes its unit therefore needs its sentence changed too. "Half a second" for `base` is also
  // fixed wording beside $[baseMs], so read the two together when that limit moves. In the JSON
  // example $[version] stands without quotes, so that the printed value reads as a JSON number.
  return versionHeading(QStringLiteral("Page views")) +
         fill(kPages, {{"version", num(kKitFormatVersion)},
                       {"images", num(double(PageItem::kMaxImages))},
                       {"baseMs", num(kPageBaseWarnMs)},
                       {"animatedMs", num(kPageAnimatedWarnMs)},
                       {"timeLimit", num(PageScript::kTimeLimit)}});
}

}  // namespace pellavo::guide
