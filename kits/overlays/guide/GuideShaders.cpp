// Topic "shaders": the kit shader language, its settings and its rules.

#include "kits/overlays/guide/GuideParts.h"

#include "kits/library/KitSetting.h"
#include "kits/moments/Moment.h"
#include "kits/shader/KitShader.h"
#include "kits/shader/KitShaderRules.h"
#include "kits/validation/KitReport.h"
#include "vision/tracking/FrameHistory.h"

namespace pellavo::guide {

namespace {

const char* const kShaders = R"md(A shader is a small program run for every pixel of the picture. Pellavo's kit
shaders are written in a Metal-like language (float2, float3, float4, mix,
smoothstep, sampler) that the program translates for the graphics card. One
shader file (name.metal) holds one effect function and any helper functions
you write.

## The effect function

```
$[signature]
```

- `uv`: the pixel's place, 0…1 from the top-left.
- `size`: the picture's size in pixels.
- `time`: seconds since the effect started.
- `amount`: 0…1, how strongly the effect applies (a moment's `amount` track
  in its `shader` object, a layer's `amount`). At 0 return the picture
  unchanged.
- `p`: four numbers for your own use: a layer's `"p": [ … ]`, or a moment's
  tracks `a`, `b`, `c`, `d` in its `shader` object.
- `sound`: the loudness of the program sound, 0…1.
- `PIC(uv)`: the picture at a place, as float4 (use it instead of sampling
  `src` yourself; it stays inside the picture's edges).

Helpers you may call: kitRand(a, b), kitHash(float2), kitNoise(float2),
kitFbm(float2), kitHSV(h, s, v) (a colour from hue, saturation, value),
kitToHSV(float3), kitLuma(float3).

## Settings the user can change

A moment's `settings` list shows sliders, choices, toggles and colours to the
user (at most $[settings]). Each has an `id` (up to 20 characters), a `name`
(up to 30, in both languages), a `type` (slider with min, max and default;
choice with up to 6 options; toggle; color) and an optional `note`. To read
them in the shader, add `KitSet s` as the last parameter of `effect`: values
arrive in s.v[0] … s.v[15] in the order of the list, a colour takes three
places (read it with SETC(s, i)). Switches that follow the sound come by
themselves.

A setting can also drive the moment without any shader code: `"drives":
["zoom"]` multiplies that track by the setting's value; a choice gives one
factor per option (`{"target": "zoom", "values": [0.5, 1, 2]}`). Factors lie in
0…$[factor] (a flash can only be made weaker: 0…1). Number targets:
$[numbers]. Emitters and sprites are driven as emitters.rate, sprites.size and
so on (emitters[0].rate for one of them); colour settings drive tint,
text.color, text.outline, emitters.tint and sprites.tint.

## Following the face and hands, and reading the past

Add `KitMore k` after `sound` to get tracking and past frames:

```
$[extended]
```

KitMore holds eyeL, eyeR, mouth, mouthOpen, face, faceSize, faceOn (0 or 1),
hand1, hand2, tip1, tip2, hand1On, hand2On, pinch1 and pinch2, all as `uv`
places. PAST1(k, uv), PAST2(k, uv) and PAST3(k, uv) read the picture as it was
a moment ago: the tracks `past1` … `past3` in the moment's `shader` object
say how far back, 0…$[past] s (keys over time, like
`"past1": [{"t": 0, "v": 1.5}]`). Past frames are kept for up to $[history] s at
$[historyWidth]×$[historyHeight], $[historyRate] a second, so they are softer than the
live picture.

## Rules, checked before compiling

- No preprocessor lines (#define, #include, #if), no attributes ([[…]]), no
  names containing "__", no references inside structs.
- No `while`, `do` or `goto`. Every loop has the form
  `for (int i = 0; i < N; i++)` with numbers, never variables, and does not
  change its counter inside. A loop runs at most $[loopRuns] times, and one
  pixel runs at most $[loopSteps] loop steps in all: nested loops multiply,
  loops one after another add, and a function called inside a loop counts
  with its own loops.
- A shader file is at most $[characters] characters.
- A 1080p frame slower than 25 ms is refused; slower than 6 ms draws a warning.
  Keep it cheap: the effect runs on every frame of a live stream.

## Workflow

add_shader checks and compiles the file and returns a test picture of it over
the placeholder camera. Read the errors (each has its line), fix, add again.
Then use it: in a moment (`"shader": {"asset": "wave.metal"}`), as a scene
background (`{"type": "shader", "asset": …}`) or as a filter on one picture
layer (`"shader": {"asset": …, "amount": 1}`).

## Examples

A soft pulse of the picture to the sound:

```
float4 effect(sampler src, float2 size, float2 uv, float time, float amount, float4 p, float sound) {
  float2 c = uv - 0.5;
  float z = 1.0 - 0.04 * amount * sound;
  float4 pic = PIC(0.5 + c * z);
  return float4(pic.rgb * (1.0 + 0.15 * amount * sound), 1.0);
}
```

A colour setting tints the edges (settings: one colour, then one slider):

```
float4 effect(sampler src, float2 size, float2 uv, float time, float amount, float4 p, float sound, KitSet s) {
  float4 pic = PIC(uv);
  float edge = smoothstep(0.3, 0.75, length(uv - 0.5)) * s.v[3];
  return float4(mix(pic.rgb, SETC(s, 0), edge * amount), 1.0);
}
```
)md";

}  // namespace

// The signatures, limits and target names are asked of the classes that own them when the text is
// built, so the manual follows them when they change. The frame times of 25 ms and 6 ms, the
// setting name and id lengths and the s.v[0] … s.v[15] range are plain prose and do not follow.
QString shadersText() {
  // A local list, because the names from two calls have to become one sentence in the prose;
  // adding to it leaves whatever KitDrive keeps unchanged.
  QStringList numbers = KitDrive::numberTargets();
  // This has to come before fill, since joined turns the list into its final text there. The voice
  // targets land after the number targets, and the reader sees both under "Number targets" without
  // a mark between them.
  numbers << KitDrive::voiceTargets();
  // Names that begin alike, such as "history", "historyWidth" and "historyRate", cannot disturb
  // each other whatever their order, because fill searches for the whole token with its closing
  // bracket: $[history] does not occur inside $[historyWidth]. The "settings" value is the limit
  // for moments, which is what that section describes; the transitions topic uses the same token
  // name with its own limit, as every call to fill has its own table. The history figures come
  // from FrameHistory, so the size and rate shown are the ones it declares.
  return versionHeading(QStringLiteral("Shaders")) +
         fill(kShaders, {{"signature", KitShader::entrySignature()},
                         {"extended", KitShader::extendedSignature()},
                         {"settings", num(KitSetting::Limits::moment().maxSettings)},
                         {"factor", num(KitDrive::kMaxFactor)},
                         {"numbers", joined(numbers)},
                         {"past", num(kMomentLongestPast)},
                         {"history", num(FrameHistory::kLongestDelay)},
                         {"historyWidth", num(FrameHistory::kWidth)},
                         {"historyHeight", num(FrameHistory::kHeight)},
                         {"historyRate", num(FrameHistory::kPerSecond)},
                         {"loopRuns", num(double(kitrules::kMaxLoopRuns))},
                         {"loopSteps", num(double(kitrules::kMaxLoopSteps))},
                         {"characters", num(kitrules::kMaxSourceCharacters)}});
}

}  // namespace pellavo::guide
