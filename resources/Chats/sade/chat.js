// No card: the name and the text on the picture itself, with a soft dark
// halo for legibility; lines slide in from the side.
// "#RRGGBB" as a colour the canvas reads.
function hexColor(hex, a) {
  var n = parseInt(String(hex).replace("#", ""), 16);
  if (isNaN(n)) return K.white(a === undefined ? 1 : a);
  return K.color(n, a);
}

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

function motion(s) { return { gap: 6, enter: { from: "side" } }; }

function row(m, W, s) {
  var size = clamp(s.size || 30, 8, 200);
  var pad = 0.3 * size;  // room for the halo
  var icons = s.icons !== false;
  var icon = icons ? 0.85 * size : 0, iconGap = icons ? 0.3 * size : 0;
  var textW = Math.max(1, W - icon - iconGap);
  var isEvent = m.kind !== "message";
  var body = m.text;
  if (m.title) body = m.text ? m.title + " · " + m.text : m.title;
  var stack = textStack([
    { text: m.author, st: { size: 0.8 * size, weight: 700, inter: true, color: m.color ? hexColor(m.nameColor) : [0.75, 0.85, 1, 1] } },
    body ? { text: body, st: { size: size, weight: isEvent ? 600 : 500, inter: true, color: isEvent ? [1, 0.78, 0.55, 1] : K.white(1) }, max: 6, multiple: 1.1 } : null
  ], textW, 0);
  var cardW = Math.min(W, stack.width + icon + iconGap);
  var cardH = Math.max(stack.height, icon);
  var bg = clamp(s.background === undefined ? 0.8 : s.background, 0, 1);
  return {
    width: cardW, height: cardH, pad: pad,
    draw: function (c) {
      var right = !!s.alignRight;
      var x = right ? cardW - icon - iconGap - stack.width : icon + iconGap;
      // The halo: the text's own shape, darkened and spread, under the text.
      c.setShadow(0, 0, 0.16 * size, [0, 0, 0, Math.min(1, 0.55 + 0.6 * bg)]);
      if (icons) K.platform(c, m.platform, rect(right ? cardW - icon : 0, 0.08 * size, icon, icon), true);
      stack.draw(c, x, 0);
      c.clearShadow();
    }
  };
}
