// Topic "start": what a scene kit is, the workflow and the canvas.

#include "kits/overlays/guide/GuideParts.h"

#include "kits/overlays/guide/KitDocs.h"
#include "kits/validation/KitReport.h"

namespace pellavo::guide {

namespace {

// The topic names listed here are typed by hand and must match the keys of kTopics in KitDocs.cpp,
// because a reader asks for a topic by that exact name. The square rule follows from the canvas: h
// 0.4 is 0.4 × 1080 = 432 pixels, and w 0.4 × 9/16 = 0.225 is 0.225 × 1920 = 432 pixels. In the
// example scene the shape comes before the text so that the text lies in front, and the text's
// frame, from 0.075 to 0.345, stays inside the shape's, from 0.06 to 0.36.
const char* const kStart = R"md(You design kits for Pellavo, a live-production studio: the program a streamer
uses to go live with cameras, screens, overlays and effects. A **scene** is one
arrangement of the picture the audience sees: cameras, screen captures, images,
texts and widgets, layered back to front over a background. The streamer
switches between scenes while live.

You work on **drafts**. A draft lives in the user's packages folder and never
touches what is on air: nothing you create, preview or save changes the running
show until the user adds it themselves.

## Other topics

Read the topic that matches the task before you start (ask the guide tool for it
by name): layers, design, data, moments, shaders, transitions, looks, lenses,
backgrounds, pages, interactions, 3d, chats, alerts, package.

## Workflow

1. Read "layers" and "design".
2. Create a draft once; keep adding to the same draft.
3. Add the images the scene needs as assets.
4. Preview the landscape output and the portrait output. Look at both pictures,
   read every warning, and fix the scene. Two or three passes are normal.
5. Save the scene.
6. Tell the user where to find it: in the Store window (Mağaza) under My
   Creations (Ürettiklerim), where "Ekle" adds it to their scenes (Sahneler).

## The user's language

$[languageNote]

## The canvas

- The canvas is 16:9, 1920×1080 pixels.
- Positions and sizes are fractions of the canvas, measured from the top-left
  corner: x and y of the layer's top-left corner, w and h its width and height.
  {"x": 0, "y": 0, "w": 1, "h": 1} fills the canvas.
- Because the canvas is wider than tall, a square needs w = h × 9/16
  (h 0.4 → w 0.225).
- Values in pixels (text sizes, corner radii, border widths) are pixels of the
  1080p canvas; they scale with the output.
- The first layer in the list is at the back, the last in front.
- Colours are "#RRGGBB" or "#RRGGBBAA" (alpha last, "#00000080" is half-black).

## Cameras and screens are slots

A package is installed on other people's computers, so a scene never names a
device. A camera layer names a camera slot ("slot": 1 is the user's first
camera), a screen layer a screen slot. The user's own cameras and screens fill
the slots. In previews, placeholder videos stand in: generated people talking
for cameras and a code editor for screens.

## A complete scene

```json
{
  "kit": $[version],
  "type": "scene",
  "name": {"tr": "Sohbet", "en": "Just Chatting"},
  "background": {"type": "gradient", "from": "#15161C", "to": "#262A36", "angle": 90},
  "layers": [
    {"type": "camera", "slot": 1, "frame": {"x": 0.04, "y": 0.07, "w": 0.62, "h": 0.86},
     "cornerRadius": 28, "shadow": true},
    {"type": "chat", "frame": {"x": 0.69, "y": 0.07, "w": 0.27, "h": 0.86}},
    {"type": "shape", "fill": "#111114E0", "frame": {"x": 0.06, "y": 0.8, "w": 0.3, "h": 0.09},
     "cornerRadius": 18, "group": "name"},
    {"type": "text", "text": "{{yayin.baslik}}", "group": "name",
     "frame": {"x": 0.075, "y": 0.8, "w": 0.27, "h": 0.09},
     "style": {"size": 34, "weight": "semibold", "color": "#FFFFFF", "align": "leading"}}
  ]
}
```

## Every text in two languages

Pellavo runs in Turkish and in English. Every text a viewer or the user reads
(names, notes, layer texts, ticker items, setting names, button labels) is
written as {"tr": "…", "en": "…"}. Write each language natively rather than
translating word for word. Keep live-data tokens such as {{yayin.baslik}}
exactly as they are in both. Where one item refers to another (a scene naming
a chat look, a moment naming a sound), use the Turkish name.

## Unknown fields are errors

Every object is checked field by field. A field the program does not know is an
error that lists the fields allowed in that place; a misspelt key never passes
silently. Read the error, fix the name, check again.
)md";

}  // namespace

// The note comes in as a parameter, unlike in the other topics, so this file needs no knowledge of
// the app's language. buildStart in KitDocs.cpp obtains it and passes it on, which also gives this
// topic the parameterless form the topic table requires.
QString startText(const QString& languageNote) {
  // fill replaces in table order, so the inserted note is itself searched for $[version]
  // afterwards; a note containing that token would have it replaced too. Live-data tokens such as
  // {{yayin.baslik}} survive, because double braces are not a form fill looks for, and the reader
  // has to see them exactly as a scene would contain them.
  return versionHeading(QStringLiteral("Pellavo kit: scenes")) +
         fill(kStart, {{"languageNote", languageNote}, {"version", num(kKitFormatVersion)}});
}

}  // namespace pellavo::guide
