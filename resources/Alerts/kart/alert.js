// The built-in alert card: a dark rounded card with a band in the event's
// colour, the author's name and the event line, over frosted glass, sliding
// in from the top.
function labelFor(e) {
  if (e.line) return e.line;
  if (e.title) return e.title;
  return K.t("yeni olay", "new event");
}

function alert(e, W, H, s) {
  var accent = e.eventColor || "#4F8BFF";
  var author = e.author || "";
  var line = labelFor(e);
  var text = e.text || "";
  var nameStyle = { size: 34, weight: 700, color: K.white(1) };
  var lineStyle = { size: 24, weight: 600, color: hexColor(accent, 1) };
  var textStyle = { size: 22, weight: 400, color: K.white(0.82) };
  var inner = Math.max(K.width(author, nameStyle), K.width(line, lineStyle), text ? Math.min(K.width(text, textStyle), 560) : 0);
  var width = Math.min(Math.max(inner + 150, 420), 760);
  var height = text ? 150 : 112;
  return {
    duration: s.seconds || 5.5,
    glass: true,
    at: { y: s.top === undefined ? 64 : s.top },
    enter: { from: "top", duration: 0.45, distance: 40, scale: 0.96 },
    exit: { to: "up", duration: 0.35 },
    card: {
      width: width, height: height, pad: 4,
      draw: function (c) {
        c.setFillColor([0.07, 0.08, 0.11, 0.82]);
        c.addPath(K.rounded(rect(0, 0, width, height), 26));
        c.fillPath();
        c.setFillColor(hexColor(accent, 1));
        c.addPath(K.rounded(rect(18, 18, 8, height - 36), 4));
        c.fillPath();
        c.setFillColor(hexColor(accent, 0.22));
        c.addPath(K.ellipse(rect(44, 26, 60, 60)));
        c.fillPath();
        K.platform(c, e.platform, rect(56, 38, 36, 36), true);
        K.text(c, author, nameStyle, 122, 22, width - 150);
        K.text(c, line, lineStyle, 122, 64, width - 150);
        if (text) K.text(c, text, textStyle, 44, 104, width - 72);
        c.setStrokeColor(K.white(0.08));
        c.setLineWidth(1.5);
        c.addPath(K.rounded(rect(0.75, 0.75, width - 1.5, height - 1.5), 25.5));
        c.strokePath();
      }
    }
  };
}

function hexColor(hex, a) {
  var n = parseInt(String(hex).replace("#", ""), 16);
  if (isNaN(n)) n = 0x4F8BFF;
  return K.color(n, a);
}
