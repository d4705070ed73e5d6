#include "editor/panels/EditorLibraryPanel.h"

#include "editor/document/EditorDocument.h"
#include "editor/panels/EditorMediaShelf.h"
#include "editor/panels/EffectTile.h"
#include "editor/panels/FadingScroll.h"
#include "editor/panels/LibraryLists.h"
#include "editor/panels/PanelLook.h"
#include "editor/window/EditorTitleShelf.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace pellavo {

using namespace panellook;

namespace {

QString tabTitle(int tab) {
  switch (tab) {
    case EditorLibraryPanel::media: return localized("Medya");
    case EditorLibraryPanel::titles: return localized("Yazı");
    case EditorLibraryPanel::effects: return localized("Efektler");
    case EditorLibraryPanel::recording: return localized("Kayıt");
    default: return {};
  }
}

std::optional<EditorEffects::Kind> effectKind(EditorLibraryPanel::Category c) {
  switch (c) {
    case EditorLibraryPanel::Category::transition: return EditorEffects::Kind::transition;
    case EditorLibraryPanel::Category::moment: return EditorEffects::Kind::moment;
    case EditorLibraryPanel::Category::look: return EditorEffects::Kind::look;
    case EditorLibraryPanel::Category::lens: return EditorEffects::Kind::lens;
    default: return std::nullopt;
  }
}

QLabel* note(const QString& text, double px, const QColor& color, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  l->setFont(gfx::uiFont(px));
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, color);
  l->setPalette(pal);
  return l;
}

QScrollArea* quietScroll(QWidget* parent) {
  auto* s = new QScrollArea(parent);
  s->setFrameShape(QFrame::NoFrame);
  s->setWidgetResizable(true);
  s->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  s->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  s->viewport()->setAutoFillBackground(false);
  return s;
}

}  // namespace

QString EditorLibraryPanel::title(Category category) {
  if (const auto kind = effectKind(category)) return EditorEffects::title(*kind);
  switch (category) {
    case Category::page: return localized("Sayfa");
    case Category::chat: return localized("Sohbet");
    case Category::audio: return localized("Ses");
    default: return {};
  }
}

// The tab row on its rounded plate.
class EditorLibraryPanel::TabBar final : public QWidget {
 public:
  explicit TabBar(EditorLibraryPanel* panel) : QWidget(panel), panel_(panel) {
    setFixedHeight(34);
    setObjectName(QStringLiteral("libraryTabs"));
  }
  std::vector<QRectF> boxes() const {
    const std::vector<int> tabs = panel_->tabs();
    std::vector<QRectF> out;
    const QRectF inner = QRectF(rect()).adjusted(3, 3, -3, -3);
    if (tabs.size() < 4) {
      const double w = (inner.width() - 2 * double(tabs.size() - 1)) / double(tabs.size());
      for (size_t i = 0; i < tabs.size(); ++i) out.emplace_back(inner.left() + double(i) * (w + 2), inner.top(), w, 28);
      return out;
    }
    // Four tabs: each as wide as its title and 8 points a side, the gaps shared out.
    const QFontMetricsF m(gfx::uiFont(12, gfx::UiWeight::semibold));
    std::vector<double> widths;
    double sum = 0;
    for (int t : tabs) {
      widths.push_back(m.horizontalAdvance(tabTitle(t)) + 16);
      sum += widths.back();
    }
    const double gap = std::max(0.0, (inner.width() - sum) / 3);
    double x = inner.left();
    for (double w : widths) {
      out.emplace_back(x, inner.top(), w, 28);
      x += w + gap;
    }
    return out;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const PanelTones& pal = panel_->p_;
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), 11, 11);
    p.fillPath(plate, rowFill(pal));
    const std::vector<int> tabs = panel_->tabs();
    const std::vector<QRectF> b = boxes();
    for (size_t i = 0; i < tabs.size(); ++i) {
      const bool on = tabs[i] == panel_->tab_;
      if (on) {
        QPainterPath pill;
        pill.addRoundedRect(b[i], 8, 8);
        p.fillPath(pill, selectedPill(pal));
      }
      p.setFont(gfx::uiFont(12, on ? gfx::UiWeight::semibold : gfx::UiWeight::medium));
      p.setPen(on ? strong(pal) : muted(pal));
      p.drawText(b[i], Qt::AlignCenter, tabTitle(tabs[i]));
    }
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    const std::vector<int> tabs = panel_->tabs();
    const std::vector<QRectF> b = boxes();
    for (size_t i = 0; i < tabs.size(); ++i)
      if (b[i].contains(e->position())) panel_->setTab(tabs[i]);
  }

 private:
  EditorLibraryPanel* panel_;
};

// One category of the rail.
class EditorLibraryPanel::Chip final : public PressButton {
 public:
  Chip(Category c, EditorLibraryPanel* panel, QWidget* parent) : PressButton(0.95, parent), category_(c), panel_(panel) {
    const QFontMetricsF m(gfx::uiFont(11, gfx::UiWeight::medium));
    setFixedSize(int(std::ceil(m.horizontalAdvance(EditorLibraryPanel::title(c)) + 14)), 24);
    connect(this, &QAbstractButton::clicked, this, [this] { panel_->setCategory(category_); });
  }
  Category category() const { return category_; }

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override {
    const bool on = panel_->category_ == category_;
    const PanelTones& pal = panel_->p_;
    if (on) {
      QPainterPath pill;
      pill.addRoundedRect(box, 6, 6);
      p.fillPath(pill, selectedPill(pal));
    }
    p.setFont(gfx::uiFont(11, gfx::UiWeight::medium));
    p.setPen(on ? strong(pal) : muted(pal));
    p.drawText(box, Qt::AlignCenter, EditorLibraryPanel::title(category_));
  }

 private:
  Category category_;
  EditorLibraryPanel* panel_;
};

EditorLibraryPanel::EditorLibraryPanel(EditorDocument& doc, PanelTones p, EditorEffects& fx, EditorKitItems& items,
                                       EditorLibraryRequests& requests, QWidget* parent)
    : QWidget(parent), doc_(&doc), p_(p), fx_(fx), items_(items), requests_(requests) {
  setObjectName(QStringLiteral("libraryPanel"));
  tab_ = doc.reader() ? effects : media;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  bar_ = new TabBar(this);
  auto* barRow = new QHBoxLayout;
  barRow->setContentsMargins(10, 10, 10, 0);
  barRow->addWidget(bar_);
  column->addLayout(barRow);
  stack_ = new QStackedLayout;
  column->addLayout(stack_, 1);

  shelf_ = new EditorMediaShelf(doc, p_, this);
  auto* titles = quietScroll(this);
  titles->setWidget(new EditorTitleShelf(doc, p_));
  titles->widget()->setAutoFillBackground(false);  // setWidget turns it on
  titlesPage_ = titles;
  effectsPage_ = new QWidget(this);
  auto* recording = quietScroll(this);
  recording->setWidget(new LibraryRecordingList(doc, p_));
  recording->widget()->setAutoFillBackground(false);  // setWidget turns it on
  recordingPage_ = recording;
  buildEffects();
  // Stack order follows the tab numbers.
  stack_->addWidget(shelf_);
  stack_->addWidget(effectsPage_);
  stack_->addWidget(recordingPage_);
  stack_->addWidget(titlesPage_);
  stack_->setCurrentIndex(tab_);
  connect(&fx_, &EditorEffects::changed, this, [this] {
    problem_->setVisible(fx_.problem().has_value());
    problem_->setText(fx_.problem().value_or(QString()));
    if (effectKind(category_)) rebuildCategory();
  });
}

std::vector<int> EditorLibraryPanel::tabs() const {
  std::vector<int> out = {media, titles, effects};
  if (doc_ && doc_->reader()) out.push_back(recording);
  return out;
}

void EditorLibraryPanel::setTab(int tab) {
  if (tab == recording && !(doc_ && doc_->reader())) return;
  if (tab < 0 || tab > 3 || tab == tab_) return;
  tab_ = tab;
  stack_->setCurrentIndex(tab);
  bar_->update();
}

void EditorLibraryPanel::buildEffects() {
  auto* column = new QVBoxLayout(effectsPage_);
  column->setContentsMargins(0, 8, 0, 0);
  column->setSpacing(8);
  railRow_ = new QWidget;
  auto* row = new QHBoxLayout(railRow_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  for (Category c : kCategories) {
    auto* chip = new Chip(c, this, railRow_);
    chip->setObjectName(QStringLiteral("chip-") + QString::number(int(c)));
    chips_.push_back(chip);
    row->addWidget(chip);
  }
  railRow_->adjustSize();
  railScroll_ = new FadingScroll(railRow_, effectsPage_);
  railScroll_->setFadeColor(p_.sidePanel());
  auto* railLine = new QHBoxLayout;
  railLine->setContentsMargins(10, 0, 10, 0);
  railLine->addWidget(railScroll_);
  column->addLayout(railLine);

  search_ = new QLineEdit(effectsPage_);
  search_->setObjectName(QStringLiteral("librarySearch"));
  search_->setClearButtonEnabled(true);
  styleSearch();
  connect(search_, &QLineEdit::textChanged, this, [this] { rebuildCategory(); });
  problem_ = note({}, 11, warning(p_), effectsPage_);
  problem_->setObjectName(QStringLiteral("libraryProblem"));
  problem_->setVisible(false);
  auto* fields = new QVBoxLayout;
  fields->setContentsMargins(12, 0, 12, 0);
  fields->setSpacing(6);
  fields->addWidget(search_);
  fields->addWidget(problem_);
  column->addLayout(fields);

  contentScroll_ = quietScroll(effectsPage_);
  column->addWidget(contentScroll_, 1);
  rebuildCategory();
}

QString EditorLibraryPanel::query() const { return search_->text(); }

void EditorLibraryPanel::setQuery(const QString& query) { search_->setText(query); }

bool EditorLibraryPanel::searchShown() const { return effectKind(category_).has_value(); }

void EditorLibraryPanel::setCategory(Category category) {
  category_ = category;
  {
    const QSignalBlocker quiet(search_);
    search_->clear();
  }
  refreshChips();
  rebuildCategory();
}

void EditorLibraryPanel::refreshChips() {
  for (Chip* c : chips_) {
    c->update();
    if (c->category() == category_) railScroll_->ensureWidgetVisible(c, 30, 0);
  }
}

void EditorLibraryPanel::rebuildCategory() {
  search_->setVisible(searchShown());
  search_->setPlaceholderText(localized("%@ içinde ara", title(category_)));
  problem_->setVisible(fx_.problem().has_value());
  problem_->setText(fx_.problem().value_or(QString()));
  emptyText_.clear();
  offlineShown_ = false;
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(10);
  if (const auto kind = effectKind(category_)) {
    const auto tiles = fx_.tiles(*kind, search_->text());
    if (!tiles.empty()) {
      auto* grid = new QGridLayout;
      grid->setHorizontalSpacing(8);
      grid->setVerticalSpacing(10);
      for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);
      for (size_t i = 0; i < tiles.size(); ++i)
        grid->addWidget(new EffectTile(tiles[i], *doc_, p_, fx_, hover_, content), int(i / 3), int(i % 3), Qt::AlignTop);
      column->addLayout(grid);
    } else {
      emptyText_ = fx_.loading()              ? localized("Yükleniyor…")
                   : !search_->text().isEmpty() ? localized("Sonuç yok.")
                                                : localized("Bu kategoride efekt yok.");
      column->addSpacing(6);
      column->addWidget(note(emptyText_, 11.5, muted(p_), content));
    }
    if (fx_.offline()) {
      offlineShown_ = true;
      column->addWidget(note(localized("Mağazaya ulaşılamadı: yalnız bu bilgisayarda kurulu efektler görünüyor."), 11,
                             muted(p_), content));
    } else if (!fx_.hasStore()) {
      // No store client in this build: say where its kits would be.
      column->addWidget(note(localized("Mağazadaki efektler burada görünecek; şimdilik yalnız bu bilgisayarda kurulu "
                                       "efektler listeleniyor."),
                             11, hint(p_), content));
    }
  } else if (category_ == Category::page) {
    column->addWidget(new LibraryPageGrid(*doc_, p_, items_, content));
  } else if (category_ == Category::chat) {
    column->addWidget(new LibraryCardList(*doc_, p_, content));
  } else {
    column->addWidget(new LibrarySoundList(*doc_, p_, requests_, content));
  }
  column->addStretch(1);
  QWidget* old = contentScroll_->takeWidget();
  contentScroll_->setWidget(content);
  contentScroll_->widget()->setAutoFillBackground(false);  // setWidget turns it on
  if (old) old->deleteLater();
}

QString EditorLibraryPanel::emptyText() const { return emptyText_; }

bool EditorLibraryPanel::offlineShown() const { return offlineShown_; }

bool EditorLibraryPanel::railScrolls() const { return railRow_->width() > railScroll_->viewport()->width(); }

void EditorLibraryPanel::styleSearch() {
  const auto rgba = [](const QColor& c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
  };
  search_->setFont(gfx::uiFont(12));
  search_->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 6px; "
                                        "padding: 3px 6px; color: %3; }")
                             .arg(rgba(rowFill(p_)), rgba(hairline(p_)), rgba(strong(p_))));
  QPalette pal = search_->palette();
  pal.setColor(QPalette::PlaceholderText, muted(p_));
  search_->setPalette(pal);
}

void EditorLibraryPanel::setDark(bool dark) {
  if (p_.dark() == dark) return;
  p_.appearance = dark ? Appearance::dark : Appearance::light;
  styleSearch();
  railScroll_->setFadeColor(p_.sidePanel());
  QPalette pal = problem_->palette();
  pal.setColor(QPalette::WindowText, warning(p_));
  problem_->setPalette(pal);
  shelf_->setDark(dark);
  for (auto* list : findChildren<LibraryList*>()) list->setDark(dark);
  for (auto* titles : findChildren<EditorTitleShelf*>()) titles->setDark(dark);
  rebuildCategory();
  update();
}

void EditorLibraryPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The catalogue decides whether its store lists are stale.
  fx_.load();
}

void EditorLibraryPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  railScroll_->updateEnds();
}

}  // namespace pellavo
