// A watch page of the X look: player, title, channel row with the
// subscribe button, a chat column with its comment field.
var T = {"name": "X", "platform": "x", "brand": "", "like": false, "radius": 16, "subWidth": 100, "subDoneWidth": 130, "bg": [0, 0, 0, 1], "header": [0, 0, 0, 1], "panel": [0.03, 0.03, 0.03, 1], "field": [0.1, 0.11, 0.12, 1], "fieldHover": [0.16, 0.17, 0.18, 1], "line": [0.18, 0.2, 0.22, 1], "text": [0.91, 0.92, 0.93, 1], "dim": [0.44, 0.46, 0.5, 1], "accent": [0.91, 0.92, 0.93, 1], "accentHover": [0.8, 0.8, 0.82, 1], "onAccent": [0, 0, 0, 1], "owner": [0.11, 0.61, 0.94, 1], "live": [0.96, 0.13, 0.35, 1], "listTop": true, "joinedRow": false, "followers": "takipçi", "chatTitle": "Sohbet", "subLabel": "Takip et", "subDone": "Takip ediliyor", "welcome": "", "placeholder": "Yorum yap"};
function st(size, weight, color) { return {size: size, weight: weight, color: color, line: size * 1.35}; }
function round(c, r, radius, color) { c.setFillColor(color); c.addPath(K.rounded(r, radius)); c.fillPath(); }
function count(n) {
  if (n === undefined || n === null) return "—";
  if (n >= 1000000) return (Math.floor(n / 100000) / 10) + (K.lang === "en" ? "M" : " Mn");
  if (n >= 1000) return (Math.floor(n / 100) / 10) + (K.lang === "en" ? "K" : " B");
  return String(n);
}
function layout(d, aspect) {
  var W = 1695, H = Math.round(W * aspect);
  var tall = aspect > 1;
  var pw = tall ? W - 48 : 1120, ph = Math.round(pw * 9 / 16);
  var player = rect(24, 72, pw, ph);
  var rowY = player.maxY + 74;
  var sub = rect(24 + 56 + 260, rowY + 6, T.subWidth, 40);
  var chatX = tall ? 24 : player.maxX + 24, chatY = tall ? rowY + 90 : 72;
  var chat = rect(chatX, chatY, W - chatX - 24, H - chatY - 24);
  var bar = rect(chat.x, chat.maxY - 64, chat.width, 64);
  var out = {size: {width: W, height: H}, player: player, playerRadius: T.radius, sub: sub,
             subDone: rect(sub.x, sub.y, T.subDoneWidth, 40), chat: chat,
             list: rect(chat.x, chat.y + 52, chat.width, chat.height - 52 - 64), inputBar: bar,
             pill: rect(bar.x + 56, bar.y + 12, bar.width - 56 - 64, 40), send: rect(bar.maxX - 56, bar.y + 12, 44, 40),
             focusMeta: tall ? rect(0, Math.max(0, rowY - 500), W, Math.round(W * aspect * 0.5))
                             : rect(0, Math.max(0, H - Math.round(1160 * aspect)), 1160, Math.round(1160 * aspect)),
             focusChat: tall ? rect(0, bar.y - 700, W, Math.round(W * aspect * 0.45))
                             : rect(W - 1024, Math.max(0, Math.min(H, bar.maxY + 12) - 576), 1024, 576),
             listTop: T.listTop, joinedRow: T.joinedRow, sendNeedsText: true};
  if (T.like) {
    out.like = rect(pw + 24 - 250, rowY + 6, 130, 40);
    out.dislike = rect(pw + 24 - 120, rowY + 6, 70, 40);
  }
  return out;
}
function base(c, d, L) {
  var W = L.size.width, H = L.size.height;
  c.setFillColor(T.bg); c.fill(rect(0, 0, W, H));
  c.setFillColor(T.header); c.fill(rect(0, 0, W, 56));
  K.platform(c, T.platform, rect(24, 14, 28, 28), false);
  K.text(c, T.brand, st(20, 700, T.text), 60, 15);
  round(c, rect(W / 2 - 300, 10, 600, 36), 18, T.field);
  K.text(c, K.t("Ara", "Search"), st(15, 400, T.dim), W / 2 - 280, 19);
  var P = L.player;
  c.setFillColor([0, 0, 0, 1]); c.addPath(K.rounded(P, L.playerRadius)); c.fillPath();
  K.text(c, d.title, st(22, 700, T.text), P.x, P.maxY + 16, P.width);
  var y = P.maxY + 80;
  K.avatar(c, d.avatar, d.channel, rect(P.x, y - 2, 48, 48));
  var w = K.text(c, d.channel, st(17, 600, T.text), P.x + 56, y, 250);
  if (d.verified) K.symbol(c, "checkmark.seal.fill", rect(P.x + 60 + w, y + 2, 16, 16), T.accent);
  K.text(c, (d.handle ? d.handle + " · " : "") + count(d.subscribers) + " " + T.followers, st(13, 400, T.dim), P.x + 56, y + 25, 250);
  var info = count(d.viewers) + K.t(" izliyor · ", " watching · ") + d.minutes + K.t(" dk. önce başladı", " min ago");
  if (d.category) info += " · " + d.category;
  round(c, rect(P.x, y + 64, P.width, H - y - 88 > 120 ? 120 : Math.max(40, H - y - 88)), 12, T.field);
  K.text(c, info, st(14, 600, T.text), P.x + 14, y + 74, P.width - 28);
  var lines = K.lines(K.attributed(d.details || "", st(14, 400, T.text)), P.width - 28, P.width - 28, 3);
  for (var i = 0; i < lines.length; i++) K.draw(c, lines[i], P.x + 14, y + 116 + i * 19);
  var C = L.chat;
  round(c, C, 12, T.panel);
  K.text(c, T.chatTitle, st(16, 600, T.text), C.x + 16, C.y + 15);
  c.setFillColor(T.line); c.fill(rect(C.x, C.y + 51, C.width, 1));
}
function sub(c, L, s, d) {
  var done = s.t >= 0;
  var r = done ? L.subDone : L.sub;
  var k = s.press ? 0.96 : 1;
  var rr = rect(r.x + r.width * (1 - k) / 2, r.y + r.height * (1 - k) / 2, r.width * k, r.height * k);
  var fill = done ? T.field : T.accent;
  if (s.hover && !done) fill = T.accentHover;
  round(c, rr, 20, fill);
  var label = done ? T.subDone : T.subLabel;
  var tw = K.width(label, st(15, 600, done ? T.text : T.onAccent));
  K.text(c, label, st(15, 600, done ? T.text : T.onAccent), rr.midX - tw / 2, rr.y + 10);
  if (done && s.t < 0.6) { c.setAlpha(1 - s.t / 0.6); round(c, rr.insetBy(-6 * s.t, -6 * s.t), 24, [1, 1, 1, 0.18]); c.setAlpha(1); }
}
function like(c, L, s, d) {
  var r = L.like.union(L.dislike);
  round(c, r, 20, s.hover ? T.fieldHover : T.field);
  c.setFillColor(T.line); c.fill(rect(L.like.maxX, r.y + 8, 1, r.height - 16));
  var pop = s.t >= 0 ? 1 + 0.35 * Math.sin(Math.min(1, s.t / 0.4) * Math.PI) : 1;
  var ic = 20 * pop;
  K.symbol(c, s.liked ? "hand.thumbsup.fill" : "hand.thumbsup", rect(L.like.x + 22 - ic / 2, L.like.midY - ic / 2, ic, ic), T.text);
  K.text(c, count((d.likes || 0) + (s.liked ? 1 : 0)), st(15, 600, T.text), L.like.x + 40, L.like.y + 10);
  K.symbol(c, "hand.thumbsdown", rect(L.dislike.midX - 10, L.dislike.midY - 10, 20, 20), T.text);
}
function list(rows, width) {
  var items = [], y = 8;
  for (var i = 0; i < rows.length; i++) {
    var r = rows[i];
    if (r.joined) { items.push({y: y, joined: true}); y += 40; continue; }
    var name = r.author + (r.verified ? " ✓" : "");
    var nw = K.width(name, st(14, 600, T.dim)) + 8;
    var lines = K.lines([K.attributed(r.text, st(14, 400, T.text))], width - 64 - nw, width - 64, 4);
    items.push({y: y, r: r, nw: nw, lines: lines});
    y += Math.max(30, lines.length * 20 + 10);
  }
  return {height: y + 4, draw: function (c) {
    for (var i = 0; i < items.length; i++) {
      var it = items[i];
      if (it.joined) { K.text(c, T.welcome, st(13, 400, T.dim), 16, it.y + 10, width - 32); continue; }
      K.avatar(c, it.r.avatar, it.r.author, rect(14, it.y + 2, 26, 26));
      var color = it.r.owner ? T.owner : (it.r.color ? K.color(parseInt(it.r.color.replace("#", ""), 16)) : T.dim);
      K.text(c, it.r.author + (it.r.verified ? " ✓" : ""), st(14, 600, color), 50, it.y + 6, width - 64);
      for (var j = 0; j < it.lines.length; j++) K.draw(c, it.lines[j], j === 0 ? 50 + it.nw : 50, it.y + 21 + j * 20);
    }
  }};
}
function input(c, L, s, d) {
  var B = L.inputBar;
  c.setFillColor(T.panel); c.fill(B);
  c.setFillColor(T.line); c.fill(rect(B.x, B.y, B.width, 1));
  K.avatar(c, null, d.viewer, rect(B.x + 14, B.y + 18, 30, 30));
  round(c, L.pill, 20, s.focused ? T.fieldHover : T.field);
  var textStyle = st(15, 400, s.text.length ? T.text : T.dim);
  var shown = s.text.length ? s.text : T.placeholder;
  var w = K.text(c, shown, textStyle, L.pill.x + 16, L.pill.y + 10, L.pill.width - 32);
  if (s.caret) { c.setFillColor(T.text); c.fill(rect(L.pill.x + 17 + (s.text.length ? w : 0), L.pill.y + 9, 2, 22)); }
  var on = s.text.length > 0;
  var k = s.press ? 0.9 : 1;
  round(c, rect(L.send.midX - 18 * k, L.send.midY - 18 * k, 36 * k, 36 * k), 18 * k,
        on ? (s.hover ? T.accentHover : T.accent) : T.field);
  K.symbol(c, "paperplane.fill", rect(L.send.midX - 9, L.send.midY - 9, 18, 18), on ? T.onAccent : T.dim);
}
function overlay(c, d, L) {
  var P = L.player;
  round(c, rect(P.x + 16, P.y + 16, 74, 28), 6, T.live);
  K.text(c, K.t("CANLI", "LIVE"), st(14, 700, [1, 1, 1, 1]), P.x + 26, P.y + 21);
}
function mine(d, text, n) { return {author: d.viewer, owner: false}; }
