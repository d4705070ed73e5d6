// The caption box's part style section: rows per look, overrides that snap
// back to none, the shared open choice, its folded badge, and the locale of
// its values.

#include "studio/widgets/inspector/InspectorBlocks.h"
#include "studio/widgets/partstyle/PartStyleEditor.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/StudioSlider.h"
#include "studio/widgets/SwitchRow.h"
#include "support/Defaults.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontMetricsF>
#include <QTemporaryDir>

using namespace pellavo;

namespace {

class PartStyleTest : public ::testing::Test {
 protected:
  PartStyleTest() : defaults(dir.filePath(QStringLiteral("d.json")), {}) { StudioMotion::setInstant(true); }
  ~PartStyleTest() override { StudioMotion::setInstant(false); }
  ValueBinding<std::optional<PartStyle>> binding() {
    return {[this] { return style; }, [this](const std::optional<PartStyle>& s) { style = s; }};
  }
  QTemporaryDir dir;
  Defaults defaults;
  std::optional<PartStyle> style;
};

}  // namespace

TEST_F(PartStyleTest, RowsFollowTheLook) {
  (void)defaults.set(QStringLiteral("editor.partStyleOpen"), true);
  struct Case {
    CaptionBox::Look look;
    QStringList rows;
    double thickness;
  } cases[] = {
      {CaptionBox::Look::box, {"Yazı Tipi", "Kalınlık", "Yazı", "Çeviri", "Şerit", "Köşe", "Gölge", "Büyük harf"}, 0},
      {CaptionBox::Look::clean,
       {"Yazı Tipi", "Kalınlık", "Yazı", "Çeviri", "Dış Çizgi", "Çizgi Kalınlığı", "Gölge", "Büyük harf"}, 3.5},
      {CaptionBox::Look::highlight,
       {"Yazı Tipi", "Kalınlık", "Yazı", "Çeviri", "Dış Çizgi", "Çizgi Kalınlığı", "Gölge", "Büyük harf"}, 8.0},
  };
  for (const Case& c : cases) {
    PartStyleEditor editor(c.look, binding(), defaults, nullptr);
    EXPECT_EQ(editor.rowTitles(), c.rows);
    if (c.thickness > 0) {
      ASSERT_NE(editor.thickness(), nullptr);
      EXPECT_EQ(editor.thickness()->value(), c.thickness);
    }
  }
}

// The folded badge stands beside the reset capsule: in a narrow column it is
// cut short with an ellipsis inside its row instead of running under the capsule.
TEST_F(PartStyleTest, TheFoldedBadgeIsCutToItsRow) {
  style = PartStyle{};
  style->uppercase = true;
  const QString badge = QStringLiteral("Özelleştirildi");
  for (const int width : {360, 200}) {
    PartStyleEditor editor(CaptionBox::Look::box, binding(), defaults, nullptr);
    // A customised box opens its section; the badge shows once it is folded.
    editor.toggleOpen();
    ASSERT_FALSE(editor.isOpen());
    editor.resize(width, editor.sizeHint().height());
    editor.show();
    QApplication::processEvents();
    const FoldToggle* toggle = editor.toggleButton();
    ASSERT_NE(toggle, nullptr);
    ASSERT_NE(editor.resetButton(), nullptr);
    EXPECT_LE(toggle->geometry().right(), editor.resetButton()->geometry().left()) << width;
    const QString shown = toggle->shownSummary();
    if (width == 360) {
      EXPECT_EQ(shown, badge);
    } else {
      EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
      EXPECT_LT(shown.size(), badge.size());
    }
  }
}

TEST_F(PartStyleTest, OverridesSnapBackToNoneAndTheSectionRemembersItsChoice) {
  PartStyleEditor editor(CaptionBox::Look::box, binding(), defaults, nullptr);
  EXPECT_FALSE(editor.isOpen());
  EXPECT_EQ(editor.resetButton(), nullptr);
  editor.toggleOpen();
  EXPECT_EQ(defaults.boolean(QStringLiteral("editor.partStyleOpen")), true);
  ASSERT_NE(editor.corner(), nullptr);
  emit editor.corner()->valueEdited(0.503);
  EXPECT_FALSE(style);
  emit editor.corner()->valueEdited(0.51);
  ASSERT_TRUE(style);
  EXPECT_EQ(style->radius, 0.51);
  editor.reset();
  EXPECT_FALSE(style);
  // "Gölge" off stores false; on again clears the field and with it the style.
  editor.shadow()->click();
  ASSERT_TRUE(style);
  EXPECT_EQ(style->shadow, false);
  editor.refresh();
  EXPECT_NE(editor.resetButton(), nullptr);
  editor.shadow()->click();
  EXPECT_FALSE(style);
  // Weight entries: "İnce" is regular, "Otomatik" none.
  editor.weight()->setCurrentIndex(2);
  emit editor.weight()->activated(2);
  EXPECT_EQ(style->weight, TextStyle::Weight::regular);
  emit editor.weight()->activated(0);
  EXPECT_FALSE(style);
  // Closing a customised section shows the badge; a new one for a customised box opens.
  editor.setField([](PartStyle& s) { s.uppercase = true; });
  editor.refresh();
  editor.toggleOpen();
  EXPECT_TRUE(editor.showsBadge());
  EXPECT_NE(editor.resetButton(), nullptr);
  PartStyleEditor fresh(CaptionBox::Look::box, binding(), defaults, nullptr);
  EXPECT_TRUE(fresh.isOpen());
  style.reset();
  PartStyleEditor plain(CaptionBox::Look::box, binding(), defaults, nullptr);
  EXPECT_FALSE(plain.isOpen());

  EXPECT_EQ(PartStyleEditor::sliderValue(3.5 + 0.047, 3.5, 0, 12), std::nullopt);
  EXPECT_EQ(PartStyleEditor::sliderValue(3.5 + 0.05, 3.5, 0, 12), 3.55);
}
