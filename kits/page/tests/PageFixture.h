#pragma once
// A page script that draws every part in flat colours, and pieces of it that
// the tests change one at a time.

#include <QString>

namespace pellavo::test {

// `layoutBody` is the body of layout(d, aspect); W and H are its page size.
inline QString pageScript(const QString& layoutBody = {}, const QString& extra = {}) {
  const QString layout = layoutBody.isEmpty() ? QStringLiteral(R"(
    var W = 1920, H = Math.round(W * aspect);
    return {size: {width: W, height: H}, player: rect(40, 40, 1280, 720), sub: rect(40, 800, 200, 48),
            like: rect(300, 800, 120, 48), list: rect(1360, 40, 520, 800), inputBar: rect(1360, 860, 520, 60),
            pill: rect(1370, 866, 420, 48), send: rect(1800, 866, 70, 48), joinedRow: true};)")
                                              : layoutBody;
  return QStringLiteral("function layout(d, aspect) {") + layout + QStringLiteral(R"(}
function base(c, d, L) { c.setFillColor([0.1, 0.1, 0.12]); c.fill(rect(0, 0, L.size.width, L.size.height)); }
function sub(c, L, s, d) { c.setFillColor(s.t >= 0 ? [0.3, 0.3, 0.3] : [1, 0, 0]); c.fill(L.sub); }
function list(rows, width) {
  return {height: rows.length * 40, draw: function (c) {
    for (var i = 0; i < rows.length; i++) { c.setFillColor(rows[i].joined ? [0, 1, 0] : [1, 1, 1]); c.fill(rect(0, i * 40, width, 36)); }
  }};
}
function input(c, L, s, d) { c.setFillColor(s.focused ? [1, 1, 1] : [0.5, 0.5, 0.5]); c.fill(L.pill); }
)") + extra;
}

}  // namespace pellavo::test
