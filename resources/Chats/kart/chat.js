// Dark rounded cards with the platform badge; the name over the event's
// label over the text.
var ACCENT = [1, 0.55, 0.25, 1];

// "#RRGGBB" as a colour the canvas reads.
function hexColor(hex, a) {
  var n = parseInt(String(hex).replace("#", ""), 16);
  if (isNaN(n)) return K.white(a === undefined ? 1 : a);
  return K.color(n, a);
}

function clamp(v, a, b) { return Math.min(b, Math.max(a, v)); }

// The name, the event's label and the text, measured once and drawn from
// their top-left; `gap` apart, wrapped at `width`.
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

function row(m, W, s) {
  var size = clamp(s.size || 30, 8, 200);
  var hp = 0.55 * size, vp = 0.4 * size;
  var icons = s.icons !== false;
  var icon = icons ? 1.15 * size : 0, iconGap = icons ? 0.4 * size : 0;
  var textW = Math.max(1, W - 2 * hp - icon - iconGap);
  var isEvent = m.kind !== "message";
  var stack = textStack([
    { text: m.author, st: { size: 0.72 * size, weight: 600, inter: true, color: m.color ? hexColor(m.nameColor) : K.white(0.72) } },
    m.title ? { text: m.title, st: { size: 0.62 * size, weight: 700, inter: true, color: ACCENT } } : null,
    m.text ? { text: m.text, st: { size: size, weight: 400, inter: true, color: K.white(1) }, max: 6, multiple: 1.12 } : null
  ], textW, 0.12 * size);
  var cardW = Math.min(W, stack.width + 2 * hp + icon + iconGap);
  var cardH = Math.max(icon, stack.height) + 2 * vp;
  var bg = clamp(s.background === undefined ? 0.8 : s.background, 0, 1);
  return {
    width: cardW, height: cardH,
    draw: function (c) {
      var radius = Math.min(0.42 * size, cardH / 2);
      var shape = K.rounded(rect(0.5, 0.5, cardW - 1, cardH - 1), radius);
      c.setFillColor([0.07, 0.075, 0.09, bg]);
      c.addPath(shape);
      c.fillPath();
      c.setStrokeColor(isEvent ? [1, 0.55, 0.25, 0.6] : K.white(0.1));
      c.setLineWidth(1.2);
      c.addPath(shape);
      c.strokePath();
      var right = !!s.alignRight;
      var x = hp;
      if (icons) {
        var ix = right ? cardW - hp - icon : hp;
        K.platform(c, m.platform, rect(ix, vp, icon, icon), true);
        if (!right) x += icon + iconGap;
      }
      if (right) x = cardW - (icons ? icon + iconGap : 0) - hp - stack.width;
      stack.draw(c, x, vp + Math.max(0, (icon - stack.height) / 2));
    }
  };
}
