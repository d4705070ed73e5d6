// A chat quiz: each question runs for a set time; viewers answer with the
// letter of a choice (or "!cevap <letter>"), one answer a viewer a question.
// A right answer scores more the sooner it comes; between questions the
// right choice lights up and the leaders are listed.
var questions = [
  {q: "Türkiye'nin başkenti hangisidir?", c: ["İstanbul", "Ankara", "İzmir", "Bursa"], a: 1},
  {q: "Bir yılda kaç ay vardır?", c: ["10", "11", "12", "13"], a: 2},
  {q: "Gökkuşağında kaç renk vardır?", c: ["5", "6", "7", "8"], a: 2},
  {q: "Suyun kaynama noktası kaç derecedir?", c: ["90", "100", "110", "120"], a: 1},
  {q: "Hangisi bir gezegen değildir?", c: ["Mars", "Venüs", "Ay", "Jüpiter"], a: 2}
];
var letters = ["a", "b", "c", "d"];
var length = 12, reveal = 4, index = 0, phase = "ask", phaseStart = 0;
var answers = {}, counts = [0, 0, 0, 0], scores = {}, names = {};

function start(s) {
  length = Math.max(5, Number(s.sure) || 12);
  begin(0);
}

function begin(i) {
  index = i % questions.length;
  phase = "ask";
  phaseStart = S.time;
  answers = {};
  counts = [0, 0, 0, 0];
}

function answer(user, name, text) {
  if (phase !== "ask" || answers[user] !== undefined) return;
  var k = letters.indexOf(text);
  if (k < 0) return;
  answers[user] = k;
  counts[k]++;
  names[user] = name;
  if (k === questions[index].a) {
    var left = Math.max(0, length - (S.time - phaseStart));
    scores[user] = (scores[user] || 0) + 100 + Math.round(left * 10);
  }
}

function message(e) {
  var text = S.lower(String(e.text).trim());
  if (e.command && (e.command.name === "cevap" || e.command.name === "answer") && e.command.args.length)
    text = S.lower(e.command.args[0]);
  answer(e.user.id, String(e.user.name || e.user.id), text);
}

function leaders() {
  return Object.keys(scores).sort(function (x, y) { return scores[y] - scores[x] || (x < y ? -1 : 1); }).slice(0, 3);
}

function tick(dt) {
  var spent = S.time - phaseStart;
  if (phase === "ask" && spent >= length) {
    phase = "reveal";
    phaseStart = S.time;
    var right = questions[index].a;
    S.say(S.t("Doğru cevap: ", "Right answer: ") + letters[right].toUpperCase() + ") " + questions[index].c[right]);
  } else if (phase === "reveal" && spent >= reveal) {
    begin(index + 1);
  }
}

function action(id) {
  if (id === "sonraki") begin(index + 1);
}

function view(box) {
  var q = questions[index], w = box.w;
  var head = 132, rowH = 78, board = 150;
  var h = Math.min(box.h, head + 4 * rowH + board);
  var y0 = S.align(box, h);
  var total = counts[0] + counts[1] + counts[2] + counts[3];
  var spent = S.time - phaseStart;
  var left = phase === "ask" ? Math.max(0, length - spent) : 0;
  var nodes = [
    {id: "panel", type: "rect", x: 0, y: y0, w: w, h: h, r: 26, fill: "#141821F0", fill2: "#1E2433F0",
     shadow: "#00000090", blur: 18, sy: -6, stroke: "#FFFFFF22", line: 1.5},
    {id: "number", type: "text", x: 28, y: y0 + 18, w: w - 56, h: 26, size: 18, weight: 700, color: "#FFC93C",
     text: S.t("Soru ", "Question ") + (index + 1) + "/" + questions.length},
    {id: "question", type: "text", x: 28, y: y0 + 48, w: w - 56, h: 64, text: q.q, size: 26, weight: 800, color: "#FFFFFF"},
    {id: "time-track", type: "rect", x: 28, y: y0 + head - 14, w: w - 56, h: 6, r: 3, fill: "#FFFFFF14"},
    {id: "time", type: "rect", x: 28, y: y0 + head - 14, w: Math.max(6, (w - 56) * left / length), h: 6, r: 3,
     fill: "#FFC93C", fill2: "#FF7A3C", dir: "h", ease: 0.1}
  ];
  q.c.forEach(function (choice, k) {
    var y = y0 + head + k * rowH;
    var share = total > 0 ? counts[k] / total : 0;
    var right = phase === "reveal" && k === q.a;
    nodes.push({id: "choice-" + k, type: "rect", x: 28, y: y, w: w - 56, h: rowH - 14, r: 14,
                fill: right ? "#1F7A4DF0" : "#FFFFFF10", stroke: right ? "#5BE49B" : "#FFFFFF1F", line: 1.5});
    nodes.push({id: "share-" + k, type: "rect", x: 28, y: y, w: Math.max(14, (w - 56) * share), h: rowH - 14, r: 14,
                fill: "#0A84FF40", fill2: "#5E5CE640", dir: "h", ease: 0.5});
    nodes.push({id: "letter-" + k, type: "circle", x: 44, y: y + 12, w: 40, h: 40,
                fill: right ? "#5BE49B" : "#0A84FF"});
    nodes.push({id: "letter-text-" + k, type: "text", x: 44, y: y + 18, w: 40, h: 30, align: "center",
                text: letters[k].toUpperCase(), size: 22, weight: 800, color: "#FFFFFF"});
    nodes.push({id: "choice-text-" + k, type: "text", x: 100, y: y + 18, w: w - 230, h: 30, text: choice,
                size: 22, weight: 700, color: "#E8ECF4"});
    nodes.push({id: "count-" + k, type: "text", x: w - 150, y: y + 20, w: 106, h: 28, align: "right",
                text: String(counts[k]), size: 20, weight: 600, color: "#AEB6C6"});
  });
  var by = y0 + head + 4 * rowH + 6;
  nodes.push({id: "board-title", type: "text", x: 28, y: by, w: w - 56, h: 26, size: 18, weight: 700, color: "#AEB6C6",
              text: phase === "ask" ? S.t("Harfi yaz · ", "Type the letter · ") + S.clock(left) : S.t("Lider tablosu", "Leaders")});
  leaders().forEach(function (user, i) {
    nodes.push({id: "leader-" + user, type: "text", x: 28, y: by + 34 + i * 32, w: w - 56, h: 28, size: 20,
                weight: i === 0 ? 800 : 600, color: i === 0 ? "#FFC93C" : "#E8ECF4",
                text: (i + 1) + ". " + names[user] + " · " + scores[user]});
  });
  return {nodes: nodes, data: {soru: index + 1, cevap: total}};
}
