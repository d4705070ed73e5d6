#!/usr/bin/env python3
"""The ffmpeg tool's side of bench/shorts-export.sh doing the short the export
does: read from the short's edit.json, its clips in order (each its own stretch
of the talk and its own upright crop, joined end to end with their sound), its
title with the fade it has, and its captions phrase by phrase with the spoken
word lit and each phrase popping in, as ShortCaptions draws them.

    shorts-reference.py EDIT.json START FONT FILTER_OUT ASS_OUT

START is the source second the tool's input is cut from (-ss before -i), so
the trims count from there. Writes the filter graph (for -filter_complex_script)
and the captions as ASS; prints the short's length in seconds."""

import json
import sys

W, H = 1080, 1920


def phrases(words):
    """Words grouped as the captions group them: at most three words and 18
    characters, a new line after a pause of a quarter second."""
    lines, line, chars = [], [], 0
    for w in words:
        text = w.get("text") or ""
        if not text:
            continue
        if line:
            first, last = line[0], line[-1]
            if (w["start"] - last["end"] > 0.25 or len(line) >= 3 or chars + 1 + len(text) >= 19
                    or (len(line) == 2 and w["end"] - first["start"] > 1.2)):
                lines.append(line)
                line, chars = [], 0
        chars += len(text) if not line else 1 + len(text)
        line.append(w)
    if line:
        lines.append(line)
    return lines


def ass_time(t):
    cs = max(0, int(round(t * 100)))
    return "%d:%02d:%02d.%02d" % (cs // 360000, cs // 6000 % 60, cs // 100 % 60, cs % 100)


def ass_text(text):
    return text.replace("\\", "\\\\").replace("{", "(").replace("}", ")")


def main():
    edit_path, start, font, filter_out, ass_out = sys.argv[1:6]
    start = float(start)
    edit = json.load(open(edit_path, encoding="utf-8"))
    clips = edit["clips"]
    media = {m["id"]: m for m in edit["media"]}

    # Where each clip lands on the short's own clock.
    placed, at = [], 0.0
    for clip in clips:
        placed.append((clip, at))
        at += clip["b"] - clip["a"]
    length = at

    def story_time(source, media_id):
        for clip, offset in placed:
            if clip["media"] == media_id and clip["a"] - 1e-6 <= source <= clip["b"] + 1e-6:
                return offset + source - clip["a"]
        return None

    graph = []
    n = len(clips)
    graph.append("[0:v]split=%d%s" % (n, "".join("[s%d]" % i for i in range(n))))
    graph.append("[0:a]aresample=48000,aformat=channel_layouts=stereo,asplit=%d%s"
                 % (n, "".join("[t%d]" % i for i in range(n))))
    for i, clip in enumerate(clips):
        m = media[clip["media"]]
        c = clip.get("crop", {"x": 0, "y": 0, "w": 1, "h": 1})
        cw, ch = c["w"] * m["width"], c["h"] * m["height"]
        cx, cy = c["x"] * m["width"], c["y"] * m["height"]
        a, b = clip["a"] - start, clip["b"] - start
        graph.append("[s%d]trim=start=%.4f:end=%.4f,setpts=PTS-STARTPTS,crop=%d:%d:%d:%d,"
                     "scale=%d:%d:flags=bilinear,setsar=1[v%d]" % (i, a, b, cw, ch, cx, cy, W, H, i))
        graph.append("[t%d]atrim=start=%.4f:end=%.4f,asetpts=PTS-STARTPTS[a%d]" % (i, a, b, i))
    graph.append("%sconcat=n=%d:v=1:a=1[joined][aout]" % ("".join("[v%d][a%d]" % (i, i) for i in range(n)), n))

    # The titles as drawn text in a box, faded in and out over their motion time.
    last = "joined"
    for k, title in enumerate(edit.get("titles", [])):
        at = story_time(title["at"], title["anchor"])
        if at is None:
            continue
        end = at + title["length"]
        fade = max(0.01, title.get("motionTime", 0.18)) if title.get("motion") == "fade" else 0.0
        alpha = ("min(1\\,min((t-%.3f)/%.3f\\,(%.3f-t)/%.3f))" % (at, fade, end, fade)) if fade else "1"
        bg = title.get("background", {"r": 0, "g": 0, "b": 0, "a": 0})
        colour = "0x%02x%02x%02x@%.2f" % (int(bg["r"] * 255), int(bg["g"] * 255), int(bg["b"] * 255), bg["a"])
        text = title["text"].replace("\\", "\\\\\\\\").replace("'", "’").replace(":", "\\:").replace("%", "\\%")
        size = int(round(title["style"].get("size", 64) * 1.05))
        graph.append("[%s]drawtext=fontfile=%s:text='%s':fontsize=%d:fontcolor=white:box=1:boxcolor=%s:"
                     "boxborderw=24:x=(w-tw)/2:y=h*%.3f-th/2:alpha='%s':enable='between(t\\,%.3f\\,%.3f)'[title%d]"
                     % (last, font, text, size, colour, title.get("y", 0.5), alpha, at, end, k))
        last = "title%d" % k

    style = edit.get("captionStyle", {})
    y = style.get("y", 0.65)
    lit = "&H33D6FF&"  # the accent yellow, as ASS writes colours (blue, green, red)
    events = []
    if not style.get("hidden") and edit.get("captions"):
        lines = phrases(edit["captions"])
        for p, line in enumerate(lines):
            following = lines[p + 1][0]["start"] if p + 1 < len(lines) else None
            shown_to = line[-1]["end"] + 0.3
            if following is not None:
                shown_to = min(shown_to, following)
            for w, word in enumerate(line):
                a = word["start"] - 0.02 if w else line[0]["start"] - 0.02
                b = line[w + 1]["start"] - 0.02 if w + 1 < len(line) else shown_to
                sa, sb = story_time(max(a, line[0]["start"]), edit["captionMedia"]), story_time(b, edit["captionMedia"])
                if sa is None or sb is None or sb <= sa:
                    continue
                parts = []
                for j, other in enumerate(line):
                    text = ass_text(other["text"].upper() if style.get("upper") else other["text"])
                    parts.append("{\\c%s}%s{\\c&HFFFFFF&}" % (lit, text) if j == w else text)
                pop = "{\\fscx95\\fscy95\\alpha&HFF&\\t(0,110,\\fscx100\\fscy100\\alpha&H00&)}" if w == 0 else ""
                events.append("Dialogue: 0,%s,%s,Caption,,0,0,0,,{\\pos(%d,%d)}%s%s"
                              % (ass_time(sa), ass_time(sb), W // 2, int(y * H), pop, " ".join(parts)))
    with open(ass_out, "w", encoding="utf-8") as f:
        f.write("[Script Info]\nScriptType: v4.00+\nPlayResX: %d\nPlayResY: %d\nWrapStyle: 2\n\n" % (W, H))
        f.write("[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
                "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, "
                "Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n")
        f.write("Style: Caption,Inter,88,&H00FFFFFF,&H00FFFFFF,&H00101010,&H80000000,-1,0,0,0,100,100,0,0,1,5,2,5,"
                "0,0,0,1\n\n")
        f.write("[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n")
        f.write("\n".join(events) + "\n")
    graph.append("[%s]subtitles=filename=%s[vout]" % (last, ass_out.replace(":", "\\:")))
    with open(filter_out, "w", encoding="utf-8") as f:
        f.write(";\n".join(graph) + "\n")
    print("%.3f" % length)


if __name__ == "__main__":
    main()
