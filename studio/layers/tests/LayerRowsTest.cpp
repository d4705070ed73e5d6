// The rows the panel lists, how they look, the eye in both layouts, and the layer glyph.

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/layers/LayerGlyph.h"
#include "studio/layers/LayerRows.h"

#include <gtest/gtest.h>

using namespace pellavo;

namespace {

// Tests the list's logic as plain data, without a widget or a switcher: a LayerListing over layers
// A, B, C, D with B and C in group G. A test changes the scene, the folding or the selection, then
// reads the result through rows(), which gives the order, and looks(), which gives one look per
// row at the same index. The toggles write into the listing's own scene, so the next look() shows
// their effect. Click selection is a free function over a row and the scene, and the glyph tests
// need neither.
struct Abcd {
  LayerListing listing;
  QUuid a, b, c, d, g;
  Abcd() {
    for (const char* n : {"A", "B", "C", "D"})
      listing.scene.layers.push_back(Layer::make(QString::fromLatin1(n), LayerKind::Shape{}, NRect{0, 0, 0.1, 0.1}));
    g = QUuid::createUuid();
    listing.scene.groups = {LayerGroup{g, QStringLiteral("G"), true, false}};
    listing.scene.layers[1].group = g;
    listing.scene.layers[2].group = g;
    a = listing.scene.layers[0].id;
    b = listing.scene.layers[1].id;
    c = listing.scene.layers[2].id;
    d = listing.scene.layers[3].id;
  }
  // The id must belong to a layer of the scene; a group's id has no layer to dereference.
  Layer& layer(const QUuid& id) { return *listing.scene.layerWithID(id); }
  // The id must have a row at the moment, so a member of a folded group cannot be asked for.
  LayerRow rowOf(const QUuid& id) const { return *listing.row(id); }
  // Rows and looks are computed afresh on each call, with nothing selected, so a change made just
  // before is always seen. An id without a row gives a default look instead of failing.
  LayerRowLook look(const QUuid& id, bool vertical) const {
    const std::vector<LayerRow> rows = listing.rows();
    const std::vector<LayerRowLook> looks = listing.looks(rows, {}, vertical);
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].id == id) return looks[i];
    return {};
  }
};

}  // namespace

TEST(LayerRows, TopmostFirstWithMembersUnderTheirGroupAndFolding) {
  Abcd s;
  // The fields are id, group or not, depth and parent group. Layers are stored bottom to top, so
  // D, the last one, comes first, and G stands directly above its topmost member C.
  EXPECT_EQ(s.listing.rows(), (std::vector<LayerRow>{{s.d, false, 0, std::nullopt},
                                                     {s.g, true, 0, std::nullopt},
                                                     {s.c, false, 1, s.g},
                                                     {s.b, false, 1, s.g},
                                                     {s.a, false, 0, std::nullopt}}));
  // Folding is kept in the listing, not in the scene: the members lose their rows but remain in
  // the group.
  s.listing.collapsed.insert(s.g);
  EXPECT_EQ(s.listing.rows(), (std::vector<LayerRow>{{s.d, false, 0, std::nullopt},
                                                     {s.g, true, 0, std::nullopt},
                                                     {s.a, false, 0, std::nullopt}}));
  EXPECT_FALSE(s.look(s.g, false).expanded);
}

// Tint 2 marks a row selected itself, 1 a member tinted because its group is selected.
// Neighbouring rows join wherever both are tinted, whatever the strength. In the last case B (1)
// joins C above and A below, giving 3, although A is outside the group.
TEST(LayerRows, TintAndJoinedCorners) {
  Abcd s;
  struct Case {
    const char* name;
    Selection selection;
    std::vector<int> tints;           // D, G, C, B, A
    std::vector<int> joins;           // 1 top, 2 bottom, 3 both
  };
  const Case cases[] = {
      {"group and its members form one block", {s.g}, {0, 2, 1, 1, 0}, {0, 2, 3, 1, 0}},
      {"a lone selected row keeps all corners", {s.d}, {2, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
      {"a selected member next to its selected group", {s.g, s.c, s.a}, {0, 2, 2, 1, 2}, {0, 2, 3, 3, 1}},
  };
  for (const Case& c : cases) {
    const std::vector<LayerRowLook> looks = s.listing.looks(s.listing.rows(), c.selection, false);
    for (size_t i = 0; i < looks.size(); ++i) {
      EXPECT_EQ(looks[i].tint, c.tints[i]) << c.name << " row " << i;
      // Packs the two flags into one number for the table: top is 1 and bottom is 2, so a row
      // joined on both sides gives 3.
      EXPECT_EQ((looks[i].joinTop ? 1 : 0) | (looks[i].joinBottom ? 2 : 0), c.joins[i]) << c.name << " row " << i;
    }
  }
}

// A row's lock and eye show the item's own state, so a click on them has a clear meaning; only the
// dimming takes the group into account.
TEST(LayerRows, NamesSymbolsLocksAndDimming) {
  Abcd s;
  s.listing.scene.groups[0].visible = false;
  s.listing.scene.groups[0].locked = true;
  s.layer(s.a).kind = LayerKind::Text{QStringLiteral("x"), TextStyle{}};
  s.layer(s.a).locked = true;
  EXPECT_EQ(s.look(s.g, false).symbol, "square.dashed");
  EXPECT_EQ(s.look(s.g, false).name, "G");
  EXPECT_TRUE(s.look(s.g, false).locked);
  EXPECT_FALSE(s.look(s.g, false).visible);
  EXPECT_FALSE(s.look(s.b, false).locked);  // its own lock, not the group's
  EXPECT_TRUE(s.look(s.b, false).visible);  // its own visibility ...
  EXPECT_TRUE(s.look(s.b, false).dimmed);   // ... drawn dim under the hidden group
  EXPECT_EQ(s.look(s.a, false).symbol, "textformat");
  EXPECT_TRUE(s.look(s.a, false).locked);
}

// The eye while the 9:16 layout is edited and while it is not.
TEST(LayerRows, EyeInBothLayouts) {
  // The second field of VerticalPlacement, when true, hides a layer in the tall layout only; the
  // first is its optional tall frame. A placement with neither is dropped, so the layer goes back
  // to having none.
  struct Case {
    const char* name;
    void (*setUp)(Abcd&);
    bool group;      // the eye of G, else of B
    bool vertical;   // the 9:16 layout is edited
    bool shownBefore, shownAfter;  // the row's eye state
    void (*check)(Abcd&);
  };
  // A layer shows in the tall layout only if it is visible in the main one and not hidden in the
  // tall one, so showing it there may have to turn the main flag back on. A group has no tall
  // state of its own: it counts as shown while at least one member is, and its eye writes to the
  // members and leaves the group's own flag alone.
  const Case cases[] = {
      {"a visible layer hides in the tall layout only", [](Abcd&) {}, false, true, true, false,
       [](Abcd& s) {
         EXPECT_TRUE(s.layer(s.b).visible);
         EXPECT_EQ(s.layer(s.b).vertical, (VerticalPlacement{std::nullopt, true}));
       }},
      {"showing again without a tall frame drops the placement",
       [](Abcd& s) { s.layer(s.b).vertical = VerticalPlacement{std::nullopt, true}; }, false, true, false, true,
       [](Abcd& s) { EXPECT_EQ(s.layer(s.b).vertical, std::nullopt); }},
      {"showing again keeps a tall frame",
       [](Abcd& s) { s.layer(s.b).vertical = VerticalPlacement{NRect{0, 0, 1, 0.5}, true}; }, false, true, false, true,
       [](Abcd& s) { EXPECT_EQ(s.layer(s.b).vertical, (VerticalPlacement{NRect{0, 0, 1, 0.5}, std::nullopt})); }},
      {"hiding keeps the tall frame", [](Abcd& s) { s.layer(s.b).vertical = VerticalPlacement{NRect{0, 0, 1, 0.5}, {}}; },
       false, true, true, false,
       [](Abcd& s) { EXPECT_EQ(s.layer(s.b).vertical, (VerticalPlacement{NRect{0, 0, 1, 0.5}, true})); }},
      {"a layer hidden in the main layout shows again there", [](Abcd& s) { s.layer(s.b).visible = false; }, false,
       true, false, true,
       [](Abcd& s) {
         EXPECT_TRUE(s.layer(s.b).visible);
         EXPECT_EQ(s.layer(s.b).vertical, std::nullopt);
       }},
      {"a partly hidden group shows visible and hides all its members",
       [](Abcd& s) { s.layer(s.b).vertical = VerticalPlacement{std::nullopt, true}; }, true, true, true, false,
       [](Abcd& s) {
         EXPECT_EQ(s.layer(s.c).vertical, (VerticalPlacement{std::nullopt, true}));
         EXPECT_TRUE(s.listing.scene.groups[0].visible);
       }},
      {"a group hidden there shows hidden only in the tall layout",
       [](Abcd& s) {
         s.layer(s.b).vertical = VerticalPlacement{std::nullopt, true};
         s.layer(s.c).vertical = VerticalPlacement{std::nullopt, true};
       },
       true, false, true, false, [](Abcd& s) { EXPECT_FALSE(s.listing.scene.groups[0].visible); }},
      {"in the main layout the eye flips the layer", [](Abcd&) {}, false, false, true, false,
       [](Abcd& s) {
         EXPECT_FALSE(s.layer(s.b).visible);
         EXPECT_EQ(s.layer(s.b).vertical, std::nullopt);
       }},
  };
  for (const Case& c : cases) {
    // A new listing for each case, as toggleEye() changes the scene in place.
    Abcd s;
    c.setUp(s);
    const QUuid id = c.group ? s.g : s.b;
    // The state before is checked too, which proves that setUp produced the situation the case is
    // named after.
    EXPECT_EQ(s.look(id, c.vertical).visible, c.shownBefore) << c.name;
    EXPECT_TRUE(s.listing.toggleEye(id, c.group, c.vertical)) << c.name;
    EXPECT_EQ(s.look(id, c.vertical).visible, c.shownAfter) << c.name;
    c.check(s);
  }
  Abcd s;  // an item no longer in the scene changes nothing
  // The ids are freshly made and match nothing; false tells the caller that there is no change to
  // record.
  EXPECT_FALSE(s.listing.toggleEye(QUuid::createUuid(), false, false));
  EXPECT_FALSE(s.listing.toggleLock(QUuid::createUuid(), true));
  EXPECT_FALSE(s.listing.rename(QUuid::createUuid(), false, QStringLiteral("x")));
}

// A plain click ignores what was selected before. A toggle adds or removes the row, and when it
// adds one it also removes whatever overlaps: the group of a member, or the members of a group. So
// {B, D} with G toggled becomes {G, D}, with D untouched.
TEST(LayerRows, SelectionClicks) {
  Abcd s;
  const StudioScene& scene = s.listing.scene;
  struct Case {
    const char* name;
    Selection before;
    QUuid row;
    bool toggle;
    Selection after;
  };
  const Case cases[] = {
      {"a plain click selects the row alone", {s.a, s.d}, s.b, false, {s.b}},
      {"toggling adds", {s.d}, s.a, true, {s.d, s.a}},
      {"toggling removes", {s.d, s.a}, s.a, true, {s.d}},
      {"a member replaces its group", {s.g}, s.b, true, {s.b}},
      {"a selected group leaves alone", {s.g, s.d}, s.g, true, {s.d}},
      {"a group replaces its members", {s.b, s.d}, s.g, true, {s.g, s.d}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(clickedSelection(c.before, s.rowOf(c.row), scene, c.toggle), c.after) << c.name;
}

TEST(LayerGlyph, TextIsTheLetterTAndEveryKindHasASymbol) {
  const LayerGlyph text{QStringLiteral("textformat"), 11};
  EXPECT_EQ(text.letter(), "T");
  // The letter is set larger than the glyph's nominal size: 11 gives a 12.5 font.
  EXPECT_EQ(text.letterFont(), gfx::uiFont(12.5));
  EXPECT_TRUE((LayerGlyph{QStringLiteral("video"), 11}.letter().isEmpty()));

  // Text is left out because its glyph is drawn as a letter. A new layer kind has to be added here
  // by hand to be covered.
  const std::vector<LayerKind> kinds = {
      LayerKind::Source{QStringLiteral("av:1")}, LayerKind::Source{QStringLiteral("screen:1")}, LayerKind::Image{},
      LayerKind::Shape{}, LayerKind::Ticker{}, LayerKind::Clock{}, LayerKind::List{}, LayerKind::Metric{},
      LayerKind::Chat{}, LayerKind::Caption{}, LayerKind::Three{}};
  for (const LayerKind& kind : kinds) {
    const QString symbol = Layer::make(QStringLiteral("x"), kind, {}).symbolName();
    // An empty file name means there is no drawing for that symbol, so this catches a kind whose
    // symbol name has no matching file.
    EXPECT_FALSE(gfx::symbolFile(symbol).isEmpty()) << symbol.toStdString();
  }
  // These names do not come from a layer's kind, so the loop above would not notice if one of them
  // had no file.
  for (const char* fixed : {"square.dashed", "square", "chevron.right", "lock.fill", "lock.open", "eye", "eye.slash"})
    EXPECT_FALSE(gfx::symbolFile(QString::fromLatin1(fixed)).isEmpty()) << fixed;
}
