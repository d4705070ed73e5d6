// A chat poll: viewers vote by typing a choice (or "!oy <choice>"); one vote
// per viewer, the last one counts. The bars follow the votes; at the end the
// leader is announced in chat.
var choices = [], votes = {}, voters = {}, title = "", length = 60, done = false, counted = 0;

function start(s) {
  title = String(s.soru || S.t("Hangisi?", "Which one?"));
  choices = String(s.secenekler || "evet,hayır").split(",")
    .map(function (c) { return S.lower(c.trim()); })
    .filter(function (c) { return c.length > 0; })
    .slice(0, 5);
  if (choices.length < 2) choices = ["evet", "hayır"];
  length = Number(s.sure) || 60;
  reset();
}

function reset() {
  votes = {}; voters = {}; done = false; counted = 0;
  choices.forEach(function (c) { votes[c] = 0; });
}

function leader() {
  var best = null;
  choices.forEach(function (c) { if (best === null || votes[c] > votes[best]) best = c; });
  return best;
}

function vote(user, text) {
  if (done || votes[text] === undefined) return;
  var before = voters[user];
  if (before === text) return;
  if (before !== undefined) votes[before]--; else counted++;
  voters[user] = text;
  votes[text]++;
  if (counted % 10 === 1) S.sound("oy.wav");
}

function message(e) {
  var text = S.lower(String(e.text).trim());
  if (e.command && (e.command.name === "oy" || e.command.name === "vote") && e.command.args.length)
    text = S.lower(e.command.args[0]);
  vote(e.user.id, text);
}

function finish() {
  if (done) return;
  done = true;
  var best = leader();
  S.say(S.t("Anket bitti! Kazanan: ", "The poll is over! Winner: ") + best + " (" + votes[best] + ")");
}

function tick(dt) { if (!done && S.time >= length) finish(); }

function action(id) {
  if (id === "bitir") finish();
}

// Turkish writes the sign before the figure ("%71"), English after it ("71%").
function percent(share) {
  var n = Math.round(share * 100);
  return S.t("%" + n, n + "%");
}

function view(box) {
  var total = 0;
  choices.forEach(function (c) { total += votes[c]; });
  var rowH = 74, head = 96, foot = 56;
  var h = Math.min(box.h, head + choices.length * rowH + foot);
  var y0 = S.align(box, h), w = box.w;
  var nodes = [
    {id: "panel", type: "rect", x: 0, y: y0, w: w, h: h, r: 26, fill: "#141821F0", fill2: "#1E2433F0",
     shadow: "#00000090", blur: 18, sy: -6, stroke: "#FFFFFF22", line: 1.5},
    {id: "title", type: "text", x: 28, y: y0 + 22, w: w - 56, h: 44, text: title, size: 30, weight: 800, color: "#FFFFFF"},
    {id: "accent", type: "rect", x: 28, y: y0 + 72, w: 64, h: 5, r: 2.5, fill: "#FFC93C", fill2: "#FF7A3C", dir: "h"}
  ];
  var lead = leader();
  choices.forEach(function (c, i) {
    var y = y0 + head + i * rowH;
    var share = total > 0 ? votes[c] / total : 0;
    var full = w - 56;
    nodes.push({id: "label-" + c, type: "text", x: 28, y: y, w: full - 120, h: 30, text: c.toUpperCase(), size: 22,
                weight: 700, color: c === lead && total > 0 ? "#FFC93C" : "#E8ECF4"});
    nodes.push({id: "count-" + c, type: "text", x: w - 148, y: y, w: 120, h: 30, align: "right",
                text: percent(share) + " · " + votes[c], size: 20, weight: 600, color: "#AEB6C6"});
    nodes.push({id: "track-" + c, type: "rect", x: 28, y: y + 36, w: full, h: 22, r: 11, fill: "#FFFFFF14"});
    nodes.push({id: "bar-" + c, type: "rect", x: 28, y: y + 36, w: Math.max(22, full * share), h: 22, r: 11,
                fill: i % 2 ? "#5E5CE6" : "#0A84FF", fill2: i % 2 ? "#BF5AF2" : "#30B0C7", dir: "h", ease: 0.6});
  });
  var left = Math.max(0, length - S.time);
  nodes.push({id: "footer", type: "text", x: 28, y: y0 + h - foot + 8, w: w - 56, h: 32, size: 19, weight: 500,
              color: "#AEB6C6", text: done ? S.t("Anket bitti", "Poll closed")
                                          : S.t("Yazarak oy ver · ", "Type to vote · ") + S.clock(left) + " · " + total + S.t(" oy", " votes")});
  return {nodes: nodes, data: {toplam: total, _lider: lead}};
}
