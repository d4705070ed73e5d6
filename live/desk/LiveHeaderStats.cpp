/*
 * Shows viewers, messages and new followers, prepared as three rows of falling length for
 * FirstFitting to choose from. A change in the broadcast status or in the meter's counts discards
 * the rows and builds them again from the current values.
 */
#include "live/desk/LiveHeaderStats.h"

#include "live/desk/DeskViews.h"
#include "live/desk/LiveMeter.h"
#include "live/golive/LiveCenter.h"
#include "platform/gfx/Symbols.h"
#include "studio/widgets/FirstFitting.h"
#include "support/Localized.h"

#include <QHBoxLayout>

namespace pellavo {

QStringList LiveHeaderStats::valuesFor(std::optional<int64_t> viewers, int64_t messages, int64_t follows,
                                       const QLocale& locale) {
  // No viewer count gives a dash, which stays distinct from a real 0. In English, 1234 viewers, 56
  // messages and 7 followers read "1,234", "56" and "+7".
  return {viewers ? formatCount(*viewers, locale) : QStringLiteral("—"), formatCount(messages, locale),
          QStringLiteral("+") + formatCount(follows, locale)};
}

LiveHeaderStats::LiveHeaderStats(LiveCenter& lc, LiveMeter& meter, QWidget* parent)
    : QWidget(parent), lc_(lc), meter_(meter) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  fitting_ = new FirstFitting(this);
  row->addWidget(fitting_);
  connect(&lc_.broadcast(), &LiveBroadcast::statusChanged, this, &LiveHeaderStats::rebuild);
  connect(&meter_, &LiveMeter::messagesChanged, this, &LiveHeaderStats::rebuild);
  connect(&meter_, &LiveMeter::followsChanged, this, &LiveHeaderStats::rebuild);
  rebuild();
}

QStringList LiveHeaderStats::values() const {
  return valuesFor(lc_.broadcast().totalViewers(), meter_.totalMessages(), meter_.totalFollows(), appLocale());
}

int LiveHeaderStats::shownVariant() const { return fitting_->shownIndex(); }
QSize LiveHeaderStats::sizeHint() const { return fitting_->sizeHint(); }

void LiveHeaderStats::rebuild() {
  const QStringList v = values();
  // Symbols, tooltips and values share one index, so their order must stay the same in all three.
  const char* symbols[] = {"eye.fill", "bubble.left.fill", "person.fill.badge.plus"};
  const QString help[] = {localized("Şu an izleyen (bütün platformlar)"), localized("Bu yayındaki mesajlar"),
                          localized("Bu yayında gelen yeni takipçi")};
  fitting_->clearVariants();
  // Longest first: the order makes the variant indices 0, 1 and 2 that shownVariant reports, and
  // shorter rows lose figures from the right.
  for (int count : {3, 2, 1}) {
    auto* variant = new QWidget;
    auto* row = new QHBoxLayout(variant);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    for (int i = 0; i < count; ++i) {
      auto* figure = new QWidget(variant);
      auto* line = new QHBoxLayout(figure);
      line->setContentsMargins(0, 0, 0, 0);
      line->setSpacing(5);
      auto* icon = new SymbolView(QString::fromLatin1(symbols[i]), gfx::symbolBoxForText(10.5), secondaryTone(), {}, figure);
      icon->setWeight(gfx::UiWeight::regular);
      line->addWidget(icon);
      line->addWidget(new DeskLabel(v.at(i), 12.5, gfx::UiWeight::semibold, primaryTone(), figure));
      figure->setToolTip(help[i]);
      row->addWidget(figure);
    }
    fitting_->addVariant(variant);
  }
  // This widget's size hint comes from the fitting row, so the surrounding layout must be told to
  // ask again.
  updateGeometry();
}

}  // namespace pellavo
