/*
 * Builds the strip of controls along the top of the panel and keeps it in step with the
 * ShortsCenter. User input goes straight into the center (topic, length, engine), while searching
 * and closing are handed to the panel. refresh() carries state the other way, from the center into
 * the labels, check marks and enabled flags, and it runs as the constructor's last step because it
 * touches nearly every control. While a search is running it locks the length, engine and find
 * controls. The static functions only turn state into texts and picker entries, so they work
 * without a header.
 */
#include "shorts/panel/ShortsHeader.h"

#include "platform/gfx/Symbols.h"
#include "shorts/panel/ShortsHelpers.h"
#include "shorts/panel/ShortsPanel.h"
#include "shorts/panel/ShortsWidgets.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include <utility>

namespace pellavo::shorts {

namespace {

bool working(const ShortsCenter& c) { return c.state.kind == ShortsState::Kind::working; }

// The topic's line, its prompt drawn a little after the caret: Qt puts both
// at the text's start, and the caret then stands on the prompt's first letter.
class TopicEdit final : public QLineEdit {
 public:
  // The prompt is drawn by hand and never set as Qt's placeholder text, so it is given as the
  // accessible description for screen readers to find.
  TopicEdit(QString prompt, QWidget* parent) : QLineEdit(parent), prompt_(std::move(prompt)) {
    setAccessibleDescription(prompt_);
  }

 protected:
  // The base class paints first, so the caret and the field are there before the prompt goes
  // beside them. As soon as there is text, the prompt is skipped.
  void paintEvent(QPaintEvent* event) override {
    QLineEdit::paintEvent(event);
    if (!text().isEmpty()) return;
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::PlaceholderText));
    const int left = cursorRect().center().x() + 3;
    p.drawText(QRect(left, 0, width() - left, height()), Qt::AlignLeft | Qt::AlignVCenter,
               fontMetrics().elidedText(prompt_, Qt::ElideRight, width() - left));
  }

 private:
  QString prompt_;
};

// The faint field with the magnifying glass in front of the topic.
class TopicField final : public QWidget {
 public:
  TopicField(const PanelTones& p, QWidget* parent) : QWidget(parent), p_(p) {
    setFixedSize(220, 26);
    setToolTip(localized("Ne arıyorsun? Komik anlar, yeni özellik… Boş bırakırsan en iyileri seçilir."));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(9, 0, 9, 0);
    row->setSpacing(6);
    auto* glass = new SymbolLabel(gfx::symbol("magnifyingglass"), QString(), 11.5, dimColor(p), this);
    row->addWidget(glass);
    edit = new TopicEdit(localized("Konu ara (isteğe bağlı)"), this);
    edit->setObjectName(QStringLiteral("topic"));
    edit->setFrame(false);
    edit->setFont(gfx::uiFont(12.5));
    QPalette pal = edit->palette();
    // The line edit's own background has to be clear, or it would cover the rounded ground that
    // TopicField paints behind it.
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, inkColor(p));
    pal.setColor(QPalette::PlaceholderText, dimColor(p));
    edit->setPalette(pal);
    edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    row->addWidget(edit, 1);
  }
  // Owned by the field as its child and left public so the header can connect to it and keep a
  // pointer.
  QLineEdit* edit = nullptr;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(shade(p_, 0.085, 0.06));
    p.drawRoundedRect(rect(), 7, 7);
  }

 private:
  PanelTones p_;
};

}  // namespace

ShortsHeader::ShortsHeader(ShortsPanel& panel, QWidget* parent) : QWidget(parent), panel_(panel) {
  setObjectName(QStringLiteral("shortsHeader"));
  const PanelTones& p = panel.palette();
  // The lambdas below capture this reference, which binds them to the center itself and not to a
  // local of the constructor. They stay valid after it returns, for as long as the center lives.
  ShortsCenter& c = panel.center();
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(18, 0, 18, 0);
  row->setSpacing(10);

  auto* title = new QWidget(this);
  auto* titleCol = new QVBoxLayout(title);
  titleCol->setContentsMargins(0, 0, 0, 0);
  titleCol->setSpacing(2);
  titleCol->addWidget(makeLabel(localized("Kısa Videolar"), 15, gfx::UiWeight::semibold, inkColor(p), title));
  summary_ = makeLabel(QString(), 11.5, gfx::UiWeight::regular, secondaryColor(p), title);
  summary_->setObjectName(QStringLiteral("summary"));
  titleCol->addWidget(summary_);
  row->addWidget(title, 0, Qt::AlignVCenter);
  row->addSpacing(12);
  row->addStretch(1);

  auto* field = new TopicField(p, this);
  topic_ = field->edit;
  topic_->setText(c.query);
  // textEdited fires for the user's typing but not for setText(), so refresh() can put the query
  // into the field without it being written back here.
  connect(topic_, &QLineEdit::textEdited, this, [&c](const QString& text) { c.query = text; });
  connect(topic_, &QLineEdit::returnPressed, this, [this] { panel_.find(); });
  row->addWidget(field, 0, Qt::AlignVCenter);

  length_ = new ShortsButton(ShortsButton::Look::bordered, gfx::symbol("timer"), QString(), p, this);
  length_->setObjectName(QStringLiteral("length"));
  length_->setMetrics(12, gfx::UiWeight::medium, 26, 10, 7);
  length_->setToolTip(localized("Kısa videoların uzunluğu"));
  lengthMenu_ = new QMenu(this);
  lengthMenu_->setObjectName(QStringLiteral("lengthMenu"));
  lengthMenu_->addSection(localized("Uzunluk"));
  auto* lengths = new QActionGroup(lengthMenu_);
  for (ShortFinder::Length l : {ShortFinder::Length::auto_, ShortFinder::Length::short_, ShortFinder::Length::medium,
                                ShortFinder::Length::long_}) {
    QAction* a = lengthMenu_->addAction(ShortFinder::title(l));
    a->setCheckable(true);
    a->setData(int(l));
    lengths->addAction(a);
    // triggered comes from a choice in the menu and not from setChecked(), so the check marks set
    // by refresh() do not set the length again or emit another change.
    connect(a, &QAction::triggered, this, [&c, l] {
      c.length = l;
      emit c.changed();
    });
  }
  connect(length_, &QAbstractButton::clicked, this,
          [this] { lengthMenu_->popup(length_->mapToGlobal(QPoint(0, length_->height() + 4))); });
  row->addWidget(length_, 0, Qt::AlignVCenter);

  AIPickerInputs inputs;
  inputs.engines = pickerEngines(panel.environment().engines(), panel.environment().agentVersion);
  inputs.selected = toString(c.activeEngine());
  // An id that engineForId() does not know is dropped, and the engine stays as it was.
  inputs.select = [&c](const QString& id) {
    if (const auto e = engineForId(id)) c.setEngine(*e);
  };
  inputs.store = panel.environment().store;
  inputs.autoEffort = localized("Önerilen: okuma orta, son kurgu düşük");
  picker_ = new AIPickerButton(std::move(inputs), working(c), this);
  picker_->setObjectName(QStringLiteral("enginePicker"));
  row->addWidget(picker_, 0, Qt::AlignVCenter);

  options_ = new ShortsButton(ShortsButton::Look::bordered, gfx::symbol("slider.horizontal.3"), QString(), p, this);
  options_->setObjectName(QStringLiteral("options"));
  options_->setMetrics(12, gfx::UiWeight::medium, 26, 8, 7);
  options_->setToolTip(
      localized("Seçenekler: içeriğin türü, açılış başlığı, soğuk açılış, sessizlik kesimi, yazıya dökme"));
  buildOptions();
  connect(options_, &QAbstractButton::clicked, this, [this] {
    // The menu is brought up to date just before it opens, so it shows the settings as they are at
    // the press.
    refreshOptions();
    optionsMenu_->popup(options_->mapToGlobal(QPoint(0, options_->height() + 4)));
  });
  row->addWidget(options_, 0, Qt::AlignVCenter);

  find_ = new ShortsButton(ShortsButton::Look::bordered, QString(), QString(), p, this);
  find_->setObjectName(QStringLiteral("find"));
  find_->setMetrics(12.5, gfx::UiWeight::medium, 26, 10, 7);
  connect(find_, &QAbstractButton::clicked, this, [this] { panel_.find(); });
  row->addWidget(find_, 0, Qt::AlignVCenter);

  close_ = new ShortsButton(ShortsButton::Look::round, gfx::symbol("xmark"), QString(), p, this);
  close_->setObjectName(QStringLiteral("close"));
  close_->setColors(secondaryColor(p), faintColor(p));
  close_->setToolTip(localized("Kapat"));
  connect(close_, &QAbstractButton::clicked, this, [this] { panel_.dismiss(); });
  row->addWidget(close_, 0, Qt::AlignVCenter);
  refresh();
}

// Three of the states have a fixed line and return at once; only a finished search goes on to the
// counts. No result at all is answered first, whichever engine ran, and the number of corrected
// words is given only for engines other than the device.
QString ShortsHeader::summary(const ShortsCenter& c) {
  switch (c.state.kind) {
    case ShortsState::Kind::working:
      return localized("Aranıyor…");
    case ShortsState::Kind::failed:
      return localized("Bulunamadı.");
    case ShortsState::Kind::idle:
      return localized("Uzun videonun en iyi anları, dikey kısa videolar olarak.");
    case ShortsState::Kind::done:
      break;
  }
  const long long n = static_cast<long long>(c.results.size());
  if (n == 0) return localized("Öne çıkan bir an bulunamadı.");
  if (c.usedEngine == ShortEngine::device) return localized("%lld an · bu bilgisayarda seçildi", n);
  return localized("%lld an · %@ seçti · %lld kelime düzeltildi", n, shortsEngineName(c.usedEngine),
                   static_cast<long long>(c.fixes.size()));
}

// The same three engines are returned in the same order each time. One that is not in available
// keeps its row and just has its last field set to false.
std::vector<AIPickerEngine> ShortsHeader::pickerEngines(const std::vector<ShortEngine>& available,
                                                        const std::function<std::optional<QString>(AgentKind)>& version) {
  auto has = [&](ShortEngine e) { return std::find(available.begin(), available.end(), e) != available.end(); };
  auto subtitle = [&](AgentKind kind) -> std::optional<QString> {
    // version may be an empty std::function, and calling that would throw, so it is tested first.
    // A missing or empty version gives no subtitle; "1.2" becomes "v1.2".
    const auto v = version ? version(kind) : std::nullopt;
    if (!v || v->isEmpty()) return std::nullopt;
    return QStringLiteral("v") + *v;
  };
  return {
      {QStringLiteral("claude"), AIBrand::claude, QStringLiteral("Claude"), subtitle(AgentKind::claude),
       AgentKind::claude, has(ShortEngine::claude)},
      {QStringLiteral("codex"), AIBrand::chatgpt, QStringLiteral("ChatGPT"), subtitle(AgentKind::codex),
       AgentKind::codex, has(ShortEngine::codex)},
      {QStringLiteral("device"), AIBrand::device, localized("Bu bilgisayar"), localized("cihaz üstü"), std::nullopt,
       has(ShortEngine::device)},
  };
}

// The counterpart of the ids in pickerEngines(). An engine added there needs a branch here too, or
// choosing it would do nothing.
std::optional<ShortEngine> ShortsHeader::engineForId(const QString& id) {
  if (id == QLatin1String("claude")) return ShortEngine::claude;
  if (id == QLatin1String("codex")) return ShortEngine::codex;
  if (id == QLatin1String("device")) return ShortEngine::device;
  return std::nullopt;
}

void ShortsHeader::refresh() {
  const ShortsCenter& c = panel_.center();
  const bool busy = working(c);
  const QString line = summary(c);
  summary_->setText(line);
  // The tooltip repeats the summary and adds the choice that was used, if one is recorded.
  summary_->setToolTip(c.usedChoice.isEmpty() ? line : line + QStringLiteral(" · ") + c.usedChoice);
  length_->setLabel(gfx::symbol("timer"), ShortFinder::title(c.length));
  length_->setEnabled(!busy);
  // addSection() put a heading action in the same menu. It is not checkable and carries no data,
  // so it is passed over here and not compared as length 0.
  for (QAction* a : lengthMenu_->actions())
    if (a->isCheckable()) a->setChecked(a->data().toInt() == int(c.length));
  picker_->setEngines(pickerEngines(panel_.environment().engines(), panel_.environment().agentVersion));
  picker_->setSelected(toString(c.activeEngine()));
  picker_->setDisabled(busy);
  if (c.results.empty())
    find_->setLabel(gfx::symbol("sparkle.magnifyingglass"), localized("Anları Bul"));
  else
    find_->setLabel(gfx::symbol("arrow.clockwise"), localized("Yeniden Bul"));
  find_->setEnabled(!busy);
  // setText() moves the caret to the end even when the text is the same. While the user types, the
  // query already equals the field, so this test keeps a refresh from pulling the caret away.
  if (topic_->text() != c.query) topic_->setText(c.query);
  refreshOptions();
}

}  // namespace pellavo::shorts
