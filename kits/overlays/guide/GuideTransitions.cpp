// Topic "transitions": scene transition kits.

#include "kits/overlays/guide/GuideParts.h"

#include "kits/library/KitSetting.h"
#include "kits/shader/KitShaderRules.h"
#include "kits/transition/KitTransitionCompiler.h"
#include "kits/transition/KitTransitionItem.h"
#include "kits/transition/KitTransitionVideoFile.h"
#include "kits/validation/AssetNames.h"
#include "kits/validation/KitReport.h"

namespace pellavo::guide {

namespace {

// In the example, m is the share of FROM, so TO enters from the left. The explicit returns at both
// ends are needed. At progress 0 the edge is -0.1 and the blend runs from -0.18 to -0.02, but the
// top-left corner has the value -0.05, so m is only about 0.91 there. At progress 1 the edge is
// 1.1 and the bottom-right corner, at 1.05, would still keep about 0.09 of FROM. Without those
// returns the example would break the manual's own rule that the ends are exactly FROM and TO.
const char* const kTransitions = R"md(A transition is what the audience sees while the program changes from one
scene to the next: a shader that mixes the outgoing picture (FROM) into the
incoming one (TO) over a short time, with an optional sound and an optional
pre-rendered video. The user picks transitions under Geçişler (Transitions).

## The document

```json
{"kit": $[version], "type": "transition", "name": {"tr": "Süpürme", "en": "Sweep"},
 "note": {"tr": "…", "en": "…"}, "duration": 0.8,
 "shader": {"asset": "sweep.metal", "p": [0.1, 0, 0, 0]},
 "sound": {"asset": "swish.wav", "volume": 0.8}}
```

- `name`: $[nameMin]…$[nameMax] characters; `note`: at most $[noteMax].
- `duration`: $[shortest]…$[longest] s (default 0.8).
- `shader` (required): `asset` (a .metal file of this draft), `p` (up to four
  numbers for your own use), `past1` … `past3` (below).
- `settings`: as for moments (see "shaders"), at most $[settings].
- `sound`: `asset` and `volume` 0…1; at most $[sound] s of it is played.
  Sound files: $[sounds].
- `video`: `{"asset": "burst.mov"}`, a pre-rendered video the shader reads
  (mov, mp4 or m4v).

## The shader

```
$[signature]
```

`progress` runs from 0 to 1 over the duration; `time` is in seconds. FROM(uv)
and TO(uv) read the two pictures; the helpers of "shaders" (kitNoise,
kitHSV, …) are there too.

## Reading the previous frame

Add `sampler prev` after `to` and PREV(uv) reads the frame this transition
drew last, for trails and feedback. At the first frame it holds FROM.

## A video the shader reads

Add `sampler video` (after `prev` when both are used):

```
$[videoSignature]
```

VIDEO(uv) reads the video's current frame and VIDEOP its place in the clip
(0…1). The video runs over the whole duration; it has $[minFrames]…$[maxFrames]
frames and at most $[maxSide] px on a side. Use light passes (glows, streaks,
ink) with an alpha channel and mix them over FROM and TO; the video's first
frame must leave FROM as it is and its last must leave TO.

## Following the face and hands, and reading the past

Add `KitMore a, KitMore b` after `p`: `a` holds the tracking of the outgoing
picture, `b` of the incoming one (the fields are listed in "shaders"). PAST1(a,
uv) … PAST3(a, uv) read the program as it was a moment ago: set `past1` …
`past3` in the shader object to seconds, 0…$[past], or to keys
`[{"t": 0, "v": 0}, {"t": 1, "v": 2}]` over the transition's time. There is no
tracking on the 9:16 output: there a and b read as "nothing found".

## Text the user types

One setting may be `{"type": "text", "id": "title", "name": {…}, "default":
"…", "max": 20}`: `max` 1…$[textMax] characters, `upper` (true: upper case),
`empty`: "scene" (an empty text shows the incoming scene's name) or "none",
`font` and `size` 0.02…0.3 of the picture's height. The shader takes
`KitSet s` and draws it with TEXTN(s) (its length), TEXTW(s) (its width),
TEXTSIZE(s), TEXTX(s, i) and TEXTADV(s, i) (where letter i sits and how far
it advances), TEXTGLYPH(s, i, q) (letter i's coverage at q, 0…1),
TEXTSOFT(s, i, q) (a soft copy for glows) and TEXTLINE(s, q) (the whole line).

## Rules

- At progress 0 the picture is exactly FROM, at 1 exactly TO. The check
  compares both ends and fails a transition that jumps.
- At most three flashes in any one second.
- Under 25 ms a 1080p frame, as for every shader; loops at most $[loopRuns]
  steps each and $[loopSteps] per pixel.

## Craft

Short is better: 0.5 to 1 s for a cut between talking scenes, up to 1.5 s for
a show opener. Move the eye in one direction. Ease in and out (smoothstep on
progress). A transition is seen hundreds of times in a stream: keep it quiet.

## An example

```
float4 transition(sampler from, sampler to, float2 size, float2 uv, float progress, float time, float4 p) {
  float edge = smoothstep(0.0, 1.0, progress) * 1.2 - 0.1;
  float m = smoothstep(edge - 0.08, edge + 0.08, uv.x + 0.1 * (uv.y - 0.5));
  float4 c = mix(TO(uv), FROM(uv), m);
  return progress <= 0.0 ? FROM(uv) : (progress >= 1.0 ? TO(uv) : c);
}
```

## Workflow

Add the shader with add_shader, add a sound or video with add_asset, save the
transition: the save plays it between two test pictures and reports the end
checks, flashes and cost. Fix and save again; then tell the user it is under
Geçişler (Transitions).
)md";

}  // namespace

// The limits come from the classes that declare them: KitTransitionItem for the document,
// KitTransitionVideoFile for the clip, KitSetting for the settings and kitrules for the loops.
// Changing a constant there updates the manual with the next build. Some figures are fixed wording
// and need a hand edit: the default duration of 0.8 s, the four numbers of `p`, the text size
// range 0.02…0.3, the three flashes a second and the 25 ms per frame. The video extensions are
// typed in the prose too, while the sound extensions come from soundFileExtensions().
QString transitionsText() {
  // Similar names are kept apart by the full token: $[sound] is the longest playing time and
  // $[sounds] the list of file extensions, and $[signature] does not match inside
  // $[videoSignature]. The smallest name length is a literal 1, not a shared constant. Settings
  // and text length use the transition limits, not the moment limits shown in the shaders topic,
  // although the prose refers there for how settings work. The loop limits are the same kitrules
  // constants as in that topic, so the two texts agree. Both signatures stand inside code fences,
  // where line breaks and symbols are shown as they are.
  return versionHeading(QStringLiteral("Scene transitions")) +
         fill(kTransitions, {{"version", num(kKitFormatVersion)},
                             {"nameMin", num(1)},
                             {"nameMax", num(double(KitTransitionItem::kMaxNameLength))},
                             {"noteMax", num(double(KitTransitionItem::kMaxNoteLength))},
                             {"shortest", num(KitTransitionItem::kShortestSeconds)},
                             {"longest", num(KitTransitionItem::kLongestSeconds)},
                             {"settings", num(KitSetting::Limits::transition().maxSettings)},
                             {"sound", num(KitTransitionItem::kLongestSoundSeconds)},
                             {"sounds", joined(soundFileExtensions())},
                             {"signature", KitTransitionCompiler::baseSignature()},
                             {"videoSignature", KitTransitionItem::takesVideoSignature()},
                             {"minFrames", num(KitTransitionVideoFile::kMinFrames)},
                             {"maxFrames", num(KitTransitionVideoFile::kMaxFrames)},
                             {"maxSide", num(KitTransitionVideoFile::kMaxSide)},
                             {"past", num(KitTransitionItem::kLongestPast)},
                             {"textMax", num(KitSetting::Limits::transition().singleLineLimit)},
                             {"loopRuns", num(double(kitrules::kMaxLoopRuns))},
                             {"loopSteps", num(double(kitrules::kMaxLoopSteps))}});
}

}  // namespace pellavo::guide
