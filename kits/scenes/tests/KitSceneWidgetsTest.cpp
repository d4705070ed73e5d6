// Ticker, chat, captions, metric and 3D layers, with the saved chat looks and
// 3D items of a draft.

#include "kits/scenes/tests/KitSceneTesting.h"

#include "support/Localized.h"

namespace pellavo {
namespace {

using namespace pellavo::testing;

// Checks how a scene with one widget layer is read: the members of a layer are wrapped into a full
// scene, run through check, and the outcome is compared with the expected issues and parsed
// content. An issue is matched by its JSON path and message, and the content is read even after
// errors, because a rejected field still leaves a usable fallback. Chat looks and 3D items are
// also looked up in a draft, so those documents are checked with and without a binding. The
// members are joined to the shared ones by a comma, so they must not be empty or end in one.
QByteArray layer(const QByteArray& members) { return "{" + members + ", " + kSmall + "}"; }

// The result of as is dereferenced at once, so the layer must have been read as the kind asked
// for, even in a document with errors.
const TickerContent& tickerOf(const Checked& c) { return c.layer().kind.as<LayerKind::Ticker>()->content; }
const ChatBox& chatOf(const Checked& c) { return c.layer().kind.as<LayerKind::Chat>()->box; }
const CaptionBox& captionsOf(const Checked& c) { return c.layer().kind.as<LayerKind::Caption>()->box; }
const Metric& metricOf(const Checked& c) { return c.layer().kind.as<LayerKind::Metric>()->metric; }
const ThreeBox& threeOf(const Checked& c) { return c.layer().kind.as<LayerKind::Three>()->box; }

TEST(KitSceneWidgets, TickerItems) {
  QByteArrayList many;
  // 21 items is one above the limit of 20, the smallest list that is refused for its length.
  for (int i = 0; i < 21; ++i) many << "\"x\"";
  struct Case {
    QByteArray members;
    const char* path;
    const char* message;
  };
  const Case cases[] = {
      {R"("type": "ticker", "items": [])", "layers[0].items", "needs at least one item"},
      {R"("type": "ticker")", "layers[0].items", "required"},
      {R"("type": "ticker", "items": [)" + many.join(",") + "]", "layers[0].items", "too many items (21, at most 20)"},
      {R"("type": "ticker", "items": ["a", "b {{yayin.sure"])", "layers[0].items[1]", "has \"{{\" without a closing \"}}\""},
  };
  // The failing case is named in the output by its members, since the loop shares one expectation.
  for (const Case& t : cases) {
    const Checked c = check(scene(layer(t.members)));
    EXPECT_TRUE(c.hasError(t.path, t.message)) << t.members.constData() << "\n" << c.summary();
    // A fault of the list as a whole replaces it with the single item "Pellavo". The unclosed "{{"
    // is reported at items[1] instead, and nothing is asserted about the items left in that case.
    // The QByteArray makes this a comparison of text, not of pointers.
    if (QByteArray(t.path) == "layers[0].items") {
      EXPECT_EQ(tickerOf(c).items, std::vector<QString>{"Pellavo"});
    }
  }
  const Checked ok = check(scene(layer(R"("type": "ticker", "items": ["a", "b"], "speed": 300, "separator": " | ",
      "background": "#102030", "style": {"size": 48})")));
  EXPECT_TRUE(ok.report->issues.empty()) << ok.summary();
  EXPECT_EQ(tickerOf(ok).items, (std::vector<QString>{"a", "b"}));
  EXPECT_EQ(tickerOf(ok).separator, " | ");
  EXPECT_DOUBLE_EQ(tickerOf(ok).speed, 300);
  EXPECT_DOUBLE_EQ(tickerOf(ok).style.size, 48);
  // No name is among the members above, so the layer is called by the localized word for its kind.
  EXPECT_EQ(ok.layer().name, localized("Kayan Yazı"));
}

TEST(KitSceneWidgets, SavedChatLooks) {
  // One document is checked in four settings: no draft, a draft without the look, a draft that has
  // it, and a draft with an unreadable manifest.
  const QByteArray neon = scene(layer(R"("type": "chat", "look": "neon")"));
  const Checked alone = check(neon);
  // Without a draft the name cannot be looked up, which is a warning and not an error: the report
  // stays valid and the look falls back to cards.
  EXPECT_TRUE(alone.hasWarning("layers[0].look", "cannot check the chat look \"neon\" without a draft_id"))
      << alone.summary();
  EXPECT_EQ(chatOf(alone).look, ChatBox::Look::cards);
  EXPECT_TRUE(alone.report->isValid());

  const QString none =
      "\"cards\", \"bubbles\", \"clean\" or the name of a chat look saved in this draft with save_chat (none is "
      "called \"neon\")";
  Draft absent;
  EXPECT_TRUE(check(neon, absent.binding()).hasError("layers[0].look", none));

  Draft present(QStringLiteral("local.neon-pack"));
  // The look is found by its file name, and an empty object is enough content for it to count as
  // saved.
  present.write("chats/neon.json", "{}");
  const Checked saved = check(neon, present.binding());
  EXPECT_TRUE(saved.report->issues.empty()) << saved.summary();
  // A saved look is held in pack as the draft's id and the file's stem, while look stays at cards.
  // Code that only reads look would therefore miss it.
  EXPECT_EQ(chatOf(saved).pack, "kit:local.neon-pack/neon");
  EXPECT_EQ(chatOf(saved).look, ChatBox::Look::cards);
  EXPECT_TRUE(saved.result->features.contains("chatlook"));
  EXPECT_TRUE(saved.result->features.contains("chat"));

  Draft broken;
  // The look file is there, but the manifest is not JSON, and the answer is the same error as for
  // a look that was never saved.
  broken.write("chats/neon.json", "{}");
  broken.write("manifest.json", "{not json");
  EXPECT_TRUE(check(neon, broken.binding()).hasError("layers[0].look", none));
}

TEST(KitSceneWidgets, ChatFields) {
  const Checked platforms = check(scene(layer(R"("type": "chat", "platform": ["youtube", "facebook"])")));
  EXPECT_TRUE(platforms.hasError("layers[0].platform[1]", "must be one of: youtube, twitch, kick, x"))
      << platforms.summary();
  // One bad entry drops the whole list: "youtube" is valid but is not kept either.
  EXPECT_TRUE(chatOf(platforms).platforms.empty());

  const Checked full = check(scene(layer(R"("type": "chat", "look": "bubbles", "platform": ["twitch", "kick"],
      "events": false, "size": 40, "alignRight": true, "life": 30, "icons": false, "background": 0.5)")));
  EXPECT_TRUE(full.report->issues.empty()) << full.summary();
  const ChatBox& box = chatOf(full);
  EXPECT_EQ(box.look, ChatBox::Look::bubbles);
  EXPECT_EQ(box.platforms, (std::vector<QString>{"twitch", "kick"}));
  EXPECT_FALSE(box.events);
  EXPECT_DOUBLE_EQ(box.size, 40);
  EXPECT_TRUE(box.alignRight);
  EXPECT_DOUBLE_EQ(box.life, 30);
  EXPECT_FALSE(box.icons);
  EXPECT_DOUBLE_EQ(box.background, 0.5);
  // The document does not set values, so this pins its default, unlike the fields above.
  EXPECT_FALSE(box.values);
  EXPECT_EQ(full.layer().name, localized("Sohbet"));
}

TEST(KitSceneWidgets, Captions) {
  // Two inputs are adjusted without an issue: the accent loses its alpha digits and is put in
  // upper case, and 3.9 lines are cut down to 3, not rounded to 4.
  const Checked accent = check(scene(layer(R"("type": "captions", "accent": "#ffd43b80", "lines": 3.9,
      "look": "highlight", "align": "leading", "show": "translation", "hold": 8, "size": 50, "background": 0.3)")));
  EXPECT_TRUE(accent.report->issues.empty()) << accent.summary();
  const CaptionBox& box = captionsOf(accent);
  EXPECT_EQ(box.accent, "#FFD43B");
  EXPECT_EQ(box.lines, 3);
  EXPECT_EQ(box.look, CaptionBox::Look::highlight);
  EXPECT_EQ(box.align, CaptionBox::Align::leading);
  EXPECT_EQ(box.show, CaptionBox::Show::translation);
  EXPECT_DOUBLE_EQ(box.hold, 8);
  EXPECT_TRUE(accent.result->features.contains("captions"));

  const Checked gold = check(scene(layer(R"("type": "captions", "accent": "gold")")));
  EXPECT_TRUE(gold.hasError("layers[0].accent", "must be a hex color like \"#FFD43B\"")) << gold.summary();
  // A refused accent falls back to this colour. It equals the accent of the first document, but
  // here it cannot come from the input.
  EXPECT_EQ(captionsOf(gold).accent, "#FFD43B");
  EXPECT_EQ(gold.layer().name, localized("Altyazı"));
}

TEST(KitSceneWidgets, MetricDefaults) {
  // With no style member, a metric gets its own text defaults: bold, centred and size 96.
  const Checked bare = check(scene(layer(R"("type": "metric", "path": "yayin.izleyici.toplam")")));
  EXPECT_TRUE(bare.report->issues.empty()) << bare.summary();
  const Metric& m = metricOf(bare);
  EXPECT_EQ(m.style.weight, TextStyle::Weight::bold);
  EXPECT_EQ(m.style.align, TextStyle::Align::center);
  EXPECT_DOUBLE_EQ(m.style.size, 96);
  EXPECT_EQ(m.format, "kisa");
  EXPECT_EQ(bare.layer().name, localized("Sayaç"));
  EXPECT_TRUE(bare.result->features.contains("liveData"));

  // An empty style object already counts as a style, so the metric's defaults give way to semibold
  // and leading. The label also becomes the layer's name.
  const Checked styled = check(scene(layer(R"("type": "metric", "path": "yayin.sure", "style": {}, "label": "Süre",
      "format": "yuzde", "display": "ring", "goal": 50)")));
  EXPECT_EQ(metricOf(styled).style.weight, TextStyle::Weight::semibold);
  EXPECT_EQ(metricOf(styled).style.align, TextStyle::Align::leading);
  EXPECT_EQ(metricOf(styled).display, Metric::Display::ring);
  EXPECT_EQ(styled.layer().name, "Süre");

  // Both faults are reported by one check, so an empty path does not stop the format from being
  // read.
  const Checked empty = check(scene(layer(R"("type": "metric", "path": "", "format": "tarih")")));
  EXPECT_TRUE(empty.hasError("layers[0].path", "has an empty data path")) << empty.summary();
  EXPECT_TRUE(empty.hasError("layers[0].format", "must be one of: \"\", \"tam\", \"2\", \"kisa\", \"yuzde\""));
}

TEST(KitSceneWidgets, ThreeItems) {
  // The values hold a number, a flag, a text and a list. The list has no matching kind of value
  // and is left out below without an issue.
  const QByteArray doc = scene(layer(R"("type": "3d", "item": "Kupa Oyunu", "values": {"speed": 2, "on": true,
      "title": "abc", "list": [1]})"));
  const Checked alone = check(doc);
  EXPECT_TRUE(alone.hasWarning("layers[0].item", "cannot check the 3D item \"Kupa Oyunu\" without a draft_id"));
  // Without a draft the item keeps the name as written and the values stay unset, so nothing
  // unverified is passed on.
  EXPECT_EQ(threeOf(alone).item, "Kupa Oyunu");
  EXPECT_FALSE(threeOf(alone).values);
  EXPECT_EQ(alone.layer().name, "Kupa Oyunu");

  Draft draft(QStringLiteral("local.oyun"));
  // "Kupa Oyunu" is matched to this file by its lower-case, hyphenated form.
  draft.write("interactions/kupa-oyunu.json", "{}");
  const Checked found = check(doc, draft.binding());
  EXPECT_TRUE(found.report->issues.empty()) << found.summary();
  EXPECT_EQ(threeOf(found).item, "kit:local.oyun/kupa-oyunu");
  EXPECT_EQ(threeOf(found).path, draft.path("interactions/kupa-oyunu.json"));
  const KitValues expected{{"speed", KitValue::number(2)}, {"on", KitValue::flag(true)}, {"title", KitValue::text("abc")}};
  EXPECT_EQ(threeOf(found).values, expected);
  EXPECT_TRUE(found.result->features.contains("3d"));

  Draft other;
  const Checked missing = check(doc, other.binding());
  EXPECT_TRUE(missing.hasError("layers[0].item", "the name of a 3D interaction saved in this draft with "
                                                  "save_interaction (none is called \"Kupa Oyunu\")"));
  // When the item is not found, its values and path stay unset, even though the values themselves
  // could be read.
  EXPECT_FALSE(threeOf(missing).values);
  EXPECT_FALSE(threeOf(missing).path);

  const Checked badValues = check(scene(layer(R"("type": "3d", "item": "x", "values": [1])")), draft.binding());
  EXPECT_TRUE(badValues.hasError("layers[0].values", "an object of the 3D item's setting ids and values"));
}

TEST(KitSceneWidgets, ThreeTextValuesAreCutByCharacters) {
  Draft draft;
  draft.write("interactions/kupa.json", "{}");
  // 399 letters then emoji made of surrogate pairs: the cut keeps whole characters.
  const QString text = QString(399, QLatin1Char('a')) + QStringLiteral("😀😀😀");
  const QByteArray doc =
      scene(layer(QStringLiteral(R"("type": "3d", "item": "Kupa", "values": {"t": "%1"})").arg(text).toUtf8()));
  const Checked c = check(doc, draft.binding());
  // This must be an ASSERT, because the next line reads through the optional.
  ASSERT_TRUE(threeOf(c).values);
  const QString kept = std::get<QString>(threeOf(c).values->value("t").value);
  // The input has 402 characters and is cut to 400: 399 letters and one emoji. That is 401 UTF-16
  // units, so a cut at 400 units would have split the emoji's pair.
  EXPECT_EQ(kept, QString(399, QLatin1Char('a')) + QStringLiteral("😀"));
}

}  // namespace
}  // namespace pellavo
