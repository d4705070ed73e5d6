/*
 * Pins down how a node of a view is read from JSON that a script produced. Reading is lenient: a
 * node is refused for a bad id, type or shape, while other odd values are clamped to a range or
 * replaced by a default. The tests go through a small helper that turns text into an object, or
 * build the object directly, and colours are also read on their own.
 */
#include "kits/interactions/InteractionNode.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace pellavo::interaction {
namespace {

std::optional<InteractionNode> parse(const char* json) {
  return InteractionNode::parse(QJsonDocument::fromJson(QByteArray(json)).object());
}

TEST(InteractionNode, RejectsOnlyWhatItMust) {
  struct Case {
    const char* json;
    bool accepted;
  } cases[] = {
      {R"({"type": "rect"})", false},
      {R"({"id": "", "type": "rect"})", false},
      {R"({"id": "a", "type": "Rect"})", false},
      {R"({"id": "a", "type": "star"})", false},
      {R"({"id": "a"})", false},
      {R"({"id": "a", "type": "poly", "points": [[0,0],[1,1]]})", false},
      {R"({"id": "a", "type": "poly", "points": [[0,0],[1,1],[1,0,3],[0,"x"],[0,1]]})", true},
      {R"({"id": 7, "type": "text"})", true},
  };
  // Types are matched by exact case. A poly needs at least three points; malformed ones in the
  // list do not refuse it while three good pairs, here [0,0], [1,1] and [0,1], remain.
  for (const Case& c : cases) EXPECT_EQ(parse(c.json).has_value(), c.accepted) << c.json;
  EXPECT_FALSE(InteractionNode::parse(std::nullopt));
  EXPECT_EQ(parse(R"({"id": 7, "type": "text"})")->id, QStringLiteral("7"));
  // Long ids are cut to 80 characters and not refused.
  EXPECT_EQ(InteractionNode::parse(QJsonObject{{"id", QString(100, 'x')}, {"type", "rect"}})->id.size(), 80);
}

TEST(InteractionNode, ClampsAndDefaults) {
  const auto n = parse(R"({"id": "a", "type": "text", "w": -10, "x": -10, "y": "12", "opacity": 1.5, "line": 100,
                          "blur": 200, "sy": -100, "size": 1, "weight": 50, "ease": -1, "align": "Center",
                          "dir": "H", "color": "red", "shine": 1, "user": {"avatar": "https://a/b.png"}})");
  ASSERT_TRUE(n);
  EXPECT_EQ(n->w, 0);
  // A position may be negative, while a width stops at 0.
  EXPECT_EQ(n->x, -10);
  // Text is not converted: "12" counts as no number and gives the default, not 12.
  EXPECT_EQ(n->y, 0);
  EXPECT_EQ(n->opacity, 1);
  EXPECT_EQ(n->line, 40);
  EXPECT_EQ(n->blur, 80);
  EXPECT_EQ(n->sy, -40);
  EXPECT_EQ(n->size, 4);
  EXPECT_EQ(n->weight, 100);
  EXPECT_EQ(n->ease, 0);
  // Words are compared by exact case too, so "Center" and "H" below fall back to the defaults.
  EXPECT_EQ(n->align, QStringLiteral("left"));
  EXPECT_EQ(n->dir, QStringLiteral("v"));
  // An unreadable text colour becomes opaque white, whereas a bad fill means no fill at all.
  EXPECT_EQ(n->color, 0xFFFFFFFFu);
  // A number does not stand in for true.
  EXPECT_FALSE(n->shine);
  EXPECT_FALSE(n->userName);
  EXPECT_EQ(n->userAvatar, QStringLiteral("https://a/b.png"));
  const auto m = parse(R"({"id": "b", "type": "rect", "weight": 650.7, "ease": 30, "size": 900})");
  // The fraction is cut off; rounding would give 651.
  EXPECT_EQ(m->weight, 650);
  EXPECT_EQ(m->ease, 10);
  EXPECT_EQ(m->size, 400);
  const auto p = parse(R"({"id": "c", "type": "poly", "points": [[2,-1],[0,0],[1,1]]})");
  // Points may lie up to half a box outside it: 2 becomes 1.5 and -1 becomes -0.5.
  EXPECT_EQ(p->points.front(), std::make_pair(1.5, -0.5));
  QJsonArray thirty;
  for (int i = 0; i < 30; ++i) thirty.append(QJsonArray{0.01 * i, 0.5});
  // Points beyond 24 are dropped and the node is kept.
  EXPECT_EQ(InteractionNode::parse(QJsonObject{{"id", "d"}, {"type", "poly"}, {"points", thirty}})->points.size(), 24u);
}

TEST(InteractionNode, Colors) {
  struct Case {
    const char* text;
    std::optional<uint32_t> color;
  } cases[] = {
      {"#12abEF", 0x12ABEFFFu}, {"#12345678", 0x12345678u}, {" \t#102030\t", 0x102030FFu},
      {"#123", std::nullopt},   {"red", std::nullopt},       {"#102030\n", std::nullopt},
      {"#", std::nullopt},      {"#GG0000", std::nullopt},  {"#+1234567", std::nullopt},
  };
  // Channels are packed with alpha last, and six digits get FF for it. Spaces and tabs around the
  // text are ignored but a line break is not, and a sign does not pass for a digit.
  for (const Case& c : cases) EXPECT_EQ(InteractionNode::parseColor(QString::fromLatin1(c.text)), c.color) << c.text;
  EXPECT_FALSE(parse(R"({"id": "a", "type": "rect", "fill": 255})")->fill);
}

}  // namespace
}  // namespace pellavo::interaction
