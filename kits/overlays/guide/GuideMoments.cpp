// Topic "moments": effects over the whole picture for a few seconds.

#include "kits/overlays/guide/GuideParts.h"

#include "kits/moments/KitTracks.h"
#include "kits/moments/Moment.h"
#include "kits/moments/MomentOverlay.h"
#include "kits/validation/AssetNames.h"
#include "kits/validation/KitReport.h"

namespace pellavo::guide {

namespace {

// Builds the guide page for moments, short effects over the whole program picture: the document,
// tracks, sprites, emitters, sound, and a complete example. momentsText fills the $[key] markers
// of this template, and trackTable supplies the one value that is a whole Markdown table. The
// example obeys the rule stated above it that a shot ends at rest: zoom returns to 1 at 1.6 s,
// while shake reaches 0 at 0.7 s and flash at 0.4 s and then hold their last value. Keep that true
// when editing it.
const char* const kMoments = R"md(A moment is a short effect over the whole program picture: a zoom on the face,
a shake, a flash, confetti, a caption with a sound. The streamer fires it from
the Moments section (Anlar) with a click or a key, chat events can fire it, and
a held moment stays on while its key is held. Every moment, the program's own
too, comes in a package: yours sit beside them.

## Workflow

1. Create a draft (or use the one you have).
2. Add the images (sprites, particles) and sounds as assets.
3. Save the moment. Every save checks it and plays it over a placeholder
   camera video: you get a contact sheet of eight frames across its duration.
   Look at it and fix what you see.
4. Save again until it is right; saving a name again replaces it.

## Document

```json
{"kit": $[version], "type": "moment", "name": {"tr": "…", "en": "…"}, …}
```

- `name`: at most $[name] characters; `note`: at most $[note].
- `symbol`: the name of a symbol for its tile (default "sparkles").
- `mode`: "shot" (plays once, the default) or "hold" (stays while held).
- `duration`: a shot lasts $[shot] s (default 2); a hold $[hold] s (default 8),
  with `attack` and `release` fades (0.05…5 s, default 0.6 and 1.0 s) and an
  optional `loop` (0.2…60 s) that repeats its tracks while it is held.
- `text`: a caption of at most 80 characters, with `textStyle`: `font`,
  `weight`, `size` 0.4…2, `y` 0.06…0.94, `color`, `outline`, `outlineWidth`
  0…1. It is drawn through the tracks `textAlpha` and `textScale`.
- `phrase`: up to 60 characters the host can say to fire the moment.
- `on`: stream events that fire it: follow, subscription, gift, member,
  superchat, tip.
- `tracks`, `sprites` (at most $[sprites]), `emitters` (at most $[emitters]),
  `sound`, `shader`, `settings`: below.
- `voice`: the host's voice while the moment plays: `pitch` $[pitch] semitones,
  `robot` 0…1, `echo` 0…1.

## Tracks

`tracks` animates whole-picture properties over the moment's time. Each is a
list of at most $[maxKeys] keys `{"t": seconds, "v": value, "ease": "out"}` in
time order; before the first key the first value holds, after the last the
last. The ease of a key shapes the move into it: $[eases].

$[table]

Besides these: `tint` (keys whose `v` is a colour "#RRGGBB": the
colour that `tintAmount` applies), `focusX` and `focusY` (0…1, where zoom centres, always
together; without them zoom follows the face), `freeze` and `censor` (keys of
true and false: hold the picture, or pixelate the face).

A one-shot moment must end at rest: every track's last key returns to the
value that leaves the picture untouched (zoom 1, textScale 1, the others 0),
or the picture jumps when it ends.

## Sprites

An image that moves: `{"asset": "heart.png", "size": 0.2, "tracks": {…}}`.
`size` 0.01…1.5 of the picture's height; tracks `x`, `y` (−0.5…1.5, fractions
of the picture, y measured up from the bottom edge), `scale` 0…5, `rotate`
(degrees) and `opacity` 0…1. Fade a one-shot's sprites to 0 by its end.

## Emitters

Particles from an image: `{"asset": "star.png", "rate": 8, "life": 2,
"from": {"x": [0, 1], "y": [-0.1, -0.05]}, "velocity": {"x": [0, 0], "y": [0.2, 0.4]},
"size": [0.04, 0.07], "spin": [0, 0], "gravity": 0, "fadeIn": 0.15, "fadeOut": 0.4}`.
A value or a [min, max] range is picked per particle. `rate` $[rate] a second,
`life` $[life] s, and rate × life at most $[particles] particles alive at once.
`start` and `stop` limit when it emits.

## Sound

`"sound": {"asset": "whoosh.wav", "volume": 0.8}`. Sound files: $[sounds].
A shot's sound is at most $[shotSound] s, a hold's $[holdSound] s; a hold can
instead play up to $[layers] looping layers:
`"layers": [{"asset": "…", "start": "beginning" or "random", "attack": 0.2, "volume": 0.6}]`.

## A complete moment

```json
{
  "kit": $[version], "type": "moment",
  "name": {"tr": "Şok", "en": "Shock"},
  "symbol": "bolt.fill", "duration": 1.6,
  "tracks": {
    "zoom": [{"t": 0, "v": 1}, {"t": 0.12, "v": 1.35, "ease": "expoOut"}, {"t": 1.6, "v": 1, "ease": "inOut"}],
    "shake": [{"t": 0, "v": 0}, {"t": 0.1, "v": 18}, {"t": 0.7, "v": 0, "ease": "out"}],
    "flash": [{"t": 0, "v": 0}, {"t": 0.06, "v": 0.6}, {"t": 0.4, "v": 0, "ease": "out"}]
  },
  "sound": {"asset": "hit.wav", "volume": 0.8}
}
```

## What makes a good moment

- 1 to 3 s for a shot. The impact lands in the first 0.15 s.
- `dim` at most 0.5: the host must stay visible.
- At most three flashes in any one second (the check refuses more: it can
  harm viewers with photosensitive epilepsy).
- 6 to 20 particles a second look rich; more looks like noise.
- One idea per moment.
)md";

// Turns the track definitions into Markdown, one line per track with its name, its range and its
// description, so a track added to momentTrackTable appears on the page without touching the
// template. The marker stands on a line of its own with blank lines around it, which Markdown
// needs in order to see a table rather than a paragraph.
QString trackTable() {
  QStringList rows;
  // The heading and the dashed line must come first and have the same three columns as the rows
  // below, or the text is not read as a table. With no tracks defined, these two lines would be
  // the whole result.
  rows << QStringLiteral("| track | range | what it does |") << QStringLiteral("|---|---|---|");
  // Rows keep the order of momentTrackTable. Since + binds tighter than <<, each pass appends one
  // complete line. A vertical bar inside a name or description would start a new column, so those
  // texts have to do without it.
  for (const MomentTrackRow& row : momentTrackTable())
    rows << QStringLiteral("| ") + row.name + QStringLiteral(" | ") + num(row.min) + QString::fromUtf8("…") +
                num(row.max) + QStringLiteral(" | ") + row.description + QStringLiteral(" |");
  // Joining puts line breaks between the rows and none after the last; the template supplies the
  // blank line that ends the table.
  return rows.join(QLatin1Char('\n'));
}

}  // namespace

// Keys are matched by name, so the order of the list need not follow the text: `pitch` stands
// after `rate` and `life` here but appears before them on the page. The track key limit and the
// ease names come from the same sources as on the layers page, so the two pages agree on them.
QString momentsText() {
  // Ranges are written out from separate lowest and highest constants; voice pitch has one
  // constant used with both signs, so a limit of 12 would read -12…12. The particle limit applies
  // to rate × life, not to each alone: the emitter in the template, with rate 8 and life 2, keeps
  // about 16 alive at once. Raising kMaxRate or kMaxLife therefore does not by itself allow more
  // particles.
  return versionHeading(QStringLiteral("Moments")) +
         fill(kMoments, {{"version", num(kKitFormatVersion)},
                         {"name", num(double(kMomentMaxNameLength))},
                         {"note", num(double(kMomentMaxNoteLength))},
                         {"shot", num(kMomentShortestShot) + QString::fromUtf8("…") + num(kMomentLongestShot)},
                         {"hold", num(kMomentShortestHold) + QString::fromUtf8("…") + num(kMomentLongestHold)},
                         {"sprites", num(MomentOverlay::kMaxSprites)},
                         {"rate", num(MomentOverlay::kMinRate) + QString::fromUtf8("…") + num(MomentOverlay::kMaxRate)},
                         {"life", num(MomentOverlay::kMinLife) + QString::fromUtf8("…") + num(MomentOverlay::kMaxLife)},
                         {"pitch", num(-kMomentMaxPitch) + QString::fromUtf8("…") + num(kMomentMaxPitch)},
                         {"emitters", num(MomentOverlay::kMaxEmitters)},
                         {"maxKeys", num(double(kMaxTrackKeys))},
                         {"eases", joined(kitEaseNames())},
                         {"table", trackTable()},
                         {"particles", num(MomentOverlay::kMaxParticles)},
                         {"sounds", joined(soundFileExtensions())},
                         {"shotSound", num(kMaxShotSoundSeconds)},
                         {"holdSound", num(kMaxHoldSoundSeconds)},
                         {"layers", num(double(kMaxSoundLayers))}});
}

}  // namespace pellavo::guide
