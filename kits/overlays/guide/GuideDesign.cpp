// Topic "design": the rules of a scene watched for hours, mostly on phones.

#include "kits/overlays/guide/GuideParts.h"

namespace pellavo::guide {

namespace {

// The numbers are advice in fractions of the canvas, and some depend on each other. In rule 10 the
// range from y 0.06 to 0.87 follows from the covered strips on a height of 1920: 110 / 1920 is
// about 0.057, and (1920 - 250) / 1920 is about 0.87. If the strips change, both fractions must be
// worked out again. For a picture 1080 high, the face band of rule 4 runs from about 130 to 594
// pixels. The list is numbered by hand, so a rule put in the middle shifts the numbers after it.
const char* const kDesign = R"md(A stream is watched for hours, and most viewers watch it on a phone. A good
scene is calm, readable at a small size, and leaves the person in front of the
camera the main thing on screen. These rules are checked by eye in every
preview; several are also checked by the program and reported as warnings.

1. **One subject.** Every scene has one main thing: the camera, the game or
   the screen. Everything else is smaller and quieter.
2. **Group what belongs together.** A name plate and its text, a camera and its
   frame: give them the same `group` and keep them next to each other in the
   list, so the user moves them as one.
3. **Margins.** Keep everything at least 0.04 of the canvas from its edges.
   Televisions and phone players crop the edges.
4. **Never cover the face.** In a full-frame camera the face sits between
   y 0.12 and y 0.55. Keep texts, widgets and chats out of that band.
5. **Two text sizes plus an accent.** Use at most two sizes of text (say 34 and
   56 pixels) and one accent style. Nothing under 28 pixels: it cannot be read
   on a phone.
6. **Text over video needs a backing.** Put a shape behind it (a dark plate
   such as "#111114E0") or give the text a shadow.
7. **Neutrals and one accent colour.** Greys, near-blacks and near-whites, plus
   one colour that means "look here". Do not use a colour for every element.
8. **Shadows and borders only when they solve something**: a shadow to lift a
   card off a busy picture, a border to separate a camera from a background of
   the same tone.
9. **Sizes that work.**
   - Picture-in-picture camera over a game or screen: about 0.22–0.28 of the
     canvas wide, in a corner, inside the margins.
   - Screen plus camera side by side: the screen about 0.68 wide, the camera
     the rest.
   - Chat: about 0.25–0.3 wide, the full height inside the margins.
   - Captions: the lower third, about 0.6–0.8 wide, centred.
10. **The portrait output.** Pellavo also makes a 9:16 picture (1080×1920) for
    vertical platforms. It rearranges a scene by itself: cameras follow the
    face, other layers are stacked in the free space. Give a layer
    `"vertical": {"frame": {…}}` when you want it in a particular place there
    (fractions of 1080×1920), `"vertical": {"hidden": true}` to leave it out,
    and an image background a portrait image (`verticalAsset`). Keep texts and
    widgets between y 0.06 and y 0.87 of the portrait canvas: the platform's
    own interface covers the top 110 px and the bottom 250 px.
11. **Motion is seasoning.** A slow loop of 4 to 12 s on one or two elements is
    enough. Entrances are over within 0.8 s. Nothing blinks.
12. **Always preview, and fix every warning.** Look at the landscape and the
    portrait picture each time you change the scene.
)md";

}  // namespace

// The heading supplies the title, which is why the text starts with a plain paragraph. No fill
// runs, so the text can hold no $[name] marks; it is decoded as UTF-8 for signs such as – and ×.
QString designText() { return versionHeading(QStringLiteral("Design rules")) + QString::fromUtf8(kDesign); }

}  // namespace pellavo::guide
