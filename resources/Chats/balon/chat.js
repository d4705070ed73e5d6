// Light speech bubbles beside the platform badge; new ones pop in.
var ACCENT = [1, 0.55, 0.25, 1];

function clamp(v, a, b) { return Math.min(b, Math.max(a, v)); }

function textStack(parts, width, gap) {
  var items = [], w = 0, h = 0;
  parts.forEach(function (p) {
    if (!p || !p.text) return;
    var lineH = p.st.size * 1.21 * (p.multiple || 1);
    var lines = K.lines([K.attributed(p.text, p.st)], width, width, p.max || 1);
    var lw = 0;
    lines.forEach(function (l) { lw = Math.max(lw, l.width); });
    if (items.length) h += gap;
    items.push({ lines: lines, st: p.st, top: h, lineH: lineH });
    h += lines.length * lineH;
    w = Math.max(w, Math.min(lw, width));
  });
  return {
    width: Math.ceil(w), height: Math.ceil(h),
    draw: function (c, x, y) {
      items.forEach(function (it) {
        it.lines.forEach(function (l, i) {
          var top = y + it.top + i * it.lineH + (it.lineH - it.st.size * 1.21) / 2;
          K.draw(c, l, x, K.baseline(it.st, top));
        });
      });
    }
  };
}

// A darkened form of the author's colour reads on the light bubble.
function nameColor(m) {
  var n = m.color ? parseInt(String(m.color).replace("#", ""), 16) : NaN;
  if (isNaN(n)) return [0.35, 0.35, 0.4, 1];
  return [((n >> 16) & 255) / 255 * 0.6, ((n >> 8) & 255) / 255 * 0.6, (n & 255) / 255 * 0.6, 1];
}

// A rounded corner from the current point to (x2, y2) around (cx, cy).
function corner(c, x1, y1, cx, cy, x2, y2) {
  var k = 0.5523;
  c.addCurve(x1 + (cx - x1) * k, y1 + (cy - y1) * k, x2 + (cx - x2) * k, y2 + (cy - y2) * k, x2, y2);
}

function motion(s) { return { gap: 8, enter: { from: "pop" } }; }

function row(m, W, s) {
  var size = clamp(s.size || 30, 8, 200);
  var icons = s.icons !== false;
  var icon = icons ? 1.2 * size : 0, iconGap = icons ? 0.35 * size : 0;
  var tail = 0.3 * size, hp = 0.5 * size, vp = 0.32 * size;
  var textW = Math.max(1, W - icon - iconGap - tail - 2 * hp);
  var isEvent = m.kind !== "message";
  var stack = textStack([
    { text: m.author, st: { size: 0.62 * size, weight: 700, inter: true, color: nameColor(m) } },
    m.title ? { text: m.title, st: { size: 0.62 * size, weight: 700, inter: true, color: [0.85, 0.38, 0.1, 1] } } : null,
    m.text ? { text: m.text, st: { size: 0.92 * size, weight: 400, inter: true, color: [0.08, 0.08, 0.1, 1] }, max: 6, multiple: 1.1 } : null
  ], textW, 0.08 * size);
  var bubbleW = stack.width + 2 * hp, bubbleH = stack.height + 2 * vp;
  var cardW = Math.min(W, bubbleW + icon + iconGap + tail);
  var cardH = Math.max(bubbleH, icon);
  var bg = clamp(s.background === undefined ? 0.8 : s.background, 0, 1);
  return {
    width: cardW, height: cardH,
    draw: function (c) {
      var right = !!s.alignRight;
      var bx = right ? cardW - (icon + iconGap + tail) - bubbleW : icon + iconGap + tail;
      var by = cardH - bubbleH, r = Math.min(0.55 * size, bubbleH / 2);
      var bottom = cardH, L = bx, R = bx + bubbleW;
      if (icons) K.platform(c, m.platform, rect(right ? cardW - icon : 0, cardH - icon, icon, icon), true);
      // One outline: the bubble with its tail pointing at the badge from the lower corner.
      function outline() {
      c.move(L + r, by);
      c.addLine(R - r, by);
      corner(c, R - r, by, R, by, R, by + r);
      if (right) {
        c.addLine(R, bottom - 0.45 * size);
        c.addLine(R + tail, bottom);
        c.addLine(L + r, bottom);
        corner(c, L + r, bottom, L, bottom, L, bottom - r);
      } else {
        c.addLine(R, bottom - r);
        corner(c, R, bottom - r, R, bottom, R - r, bottom);
        c.addLine(L - tail, bottom);
        c.addLine(L, bottom - 0.45 * size);
      }
      c.addLine(L, by + r);
      corner(c, L, by + r, L, by, L + r, by);
      c.closePath();
      }
      var alpha = 0.55 + 0.45 * bg;
      c.setFillColor(isEvent ? [1, 0.93, 0.84, alpha] : [0.97, 0.97, 0.98, alpha]);
      outline();
      c.fillPath();
      if (isEvent) {
        c.setStrokeColor(ACCENT);
        c.setLineWidth(1.5);
        outline();
        c.strokePath();
      }
      stack.draw(c, bx + hp, by + vp);
    }
  };
}
