/*
 * Builds the sheet in which a plan is created or edited, and saves it. The fields start from form_
 * and write each change back to it, so form_ is what save() reads, not the widgets. refresh()
 * derives the visible boxes, the start text and the save button from form_, the store and the
 * clock; it runs after changes that affect them and once a second while the sheet is shown. Saving
 * is a coroutine that settles the guest room first, then schedules the plan, and it can outlive
 * the sheet.
 */
#include "live/planning/PlanSheet.h"

#include "platforms/feeds/StreamPlans.h"
#include "live/golive/LiveCenter.h"
#include "live/golive/PlatformAccount.h"
#include "live/planning/PlanLook.h"
#include "live/window/PlatformGlyph.h"
#include "studio/widgets/TintLabel.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/dataviews/PickControls.h"
#include "studio/widgets/InWindowSheet.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/SolidButton.h"
#include "studio/widgets/SpinRing.h"
#include "studio/widgets/SwitchRow.h"
#include "support/Localized.h"
#include "support/RelativeTime.h"

#include <QComboBox>
#include <QCoroTask>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {

namespace {

// One choice of reminder time. Its selection is fixed at construction: a click goes to the sheet,
// which changes the form and makes new chips. The size is measured in the weight of that state, as
// semibold text runs wider than regular.
class ReminderChip : public QAbstractButton {
 public:
  ReminderChip(const QString& title, bool selected, QWidget* parent) : QAbstractButton(parent), selected_(selected) {
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setAccessibleDescription(selected ? localized("seçili") : QString());
    const QFont f = gfx::uiFont(11, selected ? gfx::UiWeight::semibold : gfx::UiWeight::regular);
    setFixedSize(int(std::ceil(QFontMetricsF(f).horizontalAdvance(title))) + 18, 24);
  }
  bool selected() const { return selected_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    const QRectF r(rect());
    look::fillRounded(p, r, look::capsuleRadius(r), selected_ ? Palette::ink.in(a) : labelTone(a, 0.07));
    p.setFont(gfx::uiFont(11, selected_ ? gfx::UiWeight::semibold : gfx::UiWeight::regular));
    p.setPen(selected_ ? Palette::inkInverse.in(a) : labelTone(a, 0.8));
    p.drawText(rect(), Qt::AlignCenter, text());
  }

 private:
  bool selected_;
};

// One destination, with its selection fixed at construction like the reminder chips. The glyph and
// name are child widgets, while the check mark is painted by the button itself.
class TargetChip : public QAbstractButton {
 public:
  TargetChip(Platform platform, const QString& name, bool selected, QWidget* parent)
      : QAbstractButton(parent), selected_(selected) {
    setText(name);
    setCursor(Qt::PointingHandCursor);
    setAccessibleDescription(selected ? localized("seçili") : QString());
    setFixedHeight(40);
    setMinimumWidth(120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(11, 0, 11, 0);
    row->setSpacing(10);
    auto* glyph = new PlatformGlyph(platform, 22, this);
    // The glyph and the label let the mouse through, so a click on them reaches the button
    // beneath.
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(glyph);
    auto* label = new QLabel(name, this);
    label->setFont(gfx::uiFont(12.5, gfx::UiWeight::medium));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(label);
    row->addStretch(1);
    // Keeps a long name clear of the painted mark, which takes the last 15 pixels before the
    // margin. In a chip 200 wide the mark starts at 200 - 11 - 15 = 174, and the row's contents
    // end at 200 - 11 - 20 = 169 or before.
    row->addSpacing(20);
  }
  bool selected() const { return selected_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    look::fillRounded(p, r, 10, labelTone(a, selected_ ? 0.075 : 0.035));
    look::strokeInside(p, r, 10, labelTone(a, selected_ ? 0.16 : 0.07), 1);
    const QRectF mark(width() - 11 - 15, (height() - 15) / 2.0, 15, 15);
    gfx::drawSymbol(p, mark, selected_ ? gfx::symbol("checkmark.circle.fill") : gfx::symbol("circle"),
                    selected_ ? Palette::success.in(a) : Palette::tertiary(a));
  }

 private:
  bool selected_;
};

// The frame the YouTube and guest boxes share.
class OptionBox : public QWidget {
 public:
  OptionBox(const QString& title, const QString& explanation, QWidget* parent) : QWidget(parent) {
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(12, 12, 12, 12);
    row_->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* head = new QLabel(title, this);
    head->setFont(gfx::uiFont(12.5, gfx::UiWeight::medium));
    texts->addWidget(head);
    auto* body = new TintLabel(explanation, 11, TintLabel::secondary(), this);
    body->setWordWrap(true);
    texts->addWidget(body);
    row_->addLayout(texts, 1);
    row_->addSpacing(8);
  }
  // Controls line up to the right of the texts in the order they are added.
  void addControl(QWidget* control) { row_->addWidget(control, 0, Qt::AlignVCenter); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    look::fillRounded(p, r, 10, labelTone(a, 0.045));
    look::strokeInside(p, r, 10, labelTone(a, 0.07), 1);
  }

 private:
  QHBoxLayout* row_;
};

// Puts a caption over a field. Adding the content to the column makes it a child of the new box,
// whatever parent it was created with.
QWidget* section(const QString& label, QWidget* content, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(7);
  auto* title = new TintLabel(label, 11.5, TintLabel::secondary(), box, gfx::UiWeight::semibold);
  column->addWidget(title);
  column->addWidget(content);
  return box;
}

// A switch without its own caption, for boxes that already show one. The accessible name stands in
// for the missing text, so a screen reader can still say what it switches.
SwitchRow* bareSwitch(const QString& accessible, QWidget* parent) {
  auto* s = new SwitchRow(QString(), parent);
  s->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  s->setFixedSize(s->sizeHint());
  s->setAccessibleName(accessible);
  return s;
}

// The name on a destination's chip. The custom server is answered before the account lookup; for
// the others an account in use that has a name wins over the platform's own name.
QString targetName(const LiveCenter& lc, Platform p) {
  if (p == Platform::custom) return localized("Özel sunucu");
  const PlatformAccount& a = lc.destinations().account(p);
  if (a.useAccount() && a.displayName()) return *a.displayName();
  if (p == Platform::x) return QStringLiteral("X (Twitter)");
  return displayName(p);
}

}  // namespace

PlanSheet::PlanSheet(std::optional<StreamPlan> editing, StreamPlans& plans, LiveCenter& lc, std::function<void()> done,
                     Services links, QWidget* parent)
    : QWidget(parent), plans_(plans), lc_(lc), done_(std::move(done)), links_(std::move(links)) {
  // Set before the load and the widgets: the heading, the save button's title and the last row of
  // the form all depend on whether a plan is being edited.
  form_.editing = std::move(editing);
  setFixedWidth(kWidth);
  setObjectName(QStringLiteral("planSheet"));
  // The load: the details and the start the sheet opens with.
  plans_.refreshPermission();
  // Has to come before the fields are built, since they take their first values from form_.
  form_.load(lc_, lc_.plans().currentSetup(), now(), links_.zone);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QWidget(this);
  auto* headerColumn = new QVBoxLayout(header);
  headerColumn->setContentsMargins(24, 22, 24, 16);
  headerColumn->setSpacing(5);
  auto* heading = new QLabel(form_.editing ? localized("Planı düzenle") : localized("Yayın planla"), header);
  heading->setFont(gfx::uiFont(17, gfx::UiWeight::bold));
  headerColumn->addWidget(heading);
  headerColumn->addWidget(new TintLabel(localized("Zamanı gelince Pellavo hatırlatır; yayını sen başlatırsın."), 12.5,
                                        TintLabel::secondary(), header));
  column->addWidget(header);

  auto* formBox = new QWidget(this);
  auto* fields = new QVBoxLayout(formBox);
  fields->setContentsMargins(24, 0, 24, 0);
  fields->setSpacing(16);

  title_ = new QLineEdit(form_.title, formBox);
  title_->setPlaceholderText(localized("Bugün ne yayınlıyorsun?"));
  title_->setAccessibleName(localized("Başlık"));
  title_->setMinimumHeight(30);
  // Connected after the field got its text, so filling it does not count as an edit.
  connect(title_, &QLineEdit::textChanged, this, [this](const QString& t) { form_.title = t; });
  fields->addWidget(section(localized("Başlık"), title_, formBox));

  details_ = new QPlainTextEdit(form_.details, formBox);
  details_->setPlaceholderText(localized("İzleyicilere yayından kısaca bahset"));
  details_->setAccessibleName(localized("Açıklama"));
  const int line = QFontMetrics(details_->font()).lineSpacing();
  // Room for three lines of text plus 12 pixels of frame: a line spacing of 16 gives 60.
  details_->setFixedHeight(3 * line + 12);
  connect(details_, &QPlainTextEdit::textChanged, this, [this] { form_.details = details_->toPlainText(); });
  fields->addWidget(section(localized("Açıklama"), details_, formBox));

  auto* startRow = new QWidget(formBox);
  auto* startLine = new QHBoxLayout(startRow);
  startLine->setContentsMargins(0, 0, 0, 0);
  startLine->setSpacing(10);
  startPicker_ = new QDateTimeEdit(formBox);
  startPicker_->setLocale(appLocale());
  startPicker_->setTimeSpec(Qt::LocalTime);
  // The short date with the whole year: a plan months ahead is read as "1/2/2027", not "1/2/27".
  QString dateFormat = appLocale().dateFormat(QLocale::ShortFormat);
  // The check keeps a format that already has the long year from being doubled, because replacing
  // "yy" in "yyyy" would give eight letters. "d/M/yy" becomes "d/M/yyyy".
  if (!dateFormat.contains(QLatin1String("yyyy"))) dateFormat.replace(QLatin1String("yy"), QLatin1String("yyyy"));
  startPicker_->setDisplayFormat(dateFormat + QStringLiteral("  ") + appLocale().timeFormat(QLocale::ShortFormat));
  startPicker_->setCalendarPopup(true);
  // Earlier times cannot be picked, but the limit is set once, at opening. A start that passes
  // while the sheet stays open is caught by refresh(). The picker shows local time, and its
  // handler below, connected after the first value is set, stores UTC.
  startPicker_->setMinimumDateTime(now().toLocalTime());
  startPicker_->setDateTime(form_.start.toLocalTime());
  startPicker_->setAccessibleName(localized("Başlangıç"));
  connect(startPicker_, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& d) {
    form_.start = d.toUTC();
    refresh();
  });
  startLine->addWidget(startPicker_);
  startText_ = new QLabel(startRow);
  startText_->setObjectName(QStringLiteral("planStartText"));
  startText_->setFont(gfx::uiFont(12));
  startLine->addWidget(startText_);
  startLine->addStretch(1);
  fields->addWidget(section(localized("Başlangıç"), startRow, formBox));

  auto* remindWrap = new QWidget(formBox);
  auto* remindColumn = new QVBoxLayout(remindWrap);
  remindColumn->setContentsMargins(0, 0, 0, 0);
  remindColumn->setSpacing(8);
  remindersBox_ = new QWidget(remindWrap);
  reminderFlow_ = new FlowLayout(6, remindersBox_);
  reminderFlow_->setContentsMargins(0, 0, 0, 0);
  remindColumn->addWidget(remindersBox_);
  banner_ = new QWidget(remindWrap);
  auto* bannerRow = new QHBoxLayout(banner_);
  bannerRow->setContentsMargins(0, 0, 0, 0);
  bannerRow->addWidget(new TintLabel(localized("Bildirimler kapalı: Pellavo kapalıyken hatırlatılmaz."), 11.5,
                                     TintLabel::warning(), banner_));
  bannerRow->addStretch(1);
  remindColumn->addWidget(banner_);
  fields->addWidget(section(localized("Hatırlat"), remindWrap, formBox));
  // The permission was asked for at the start of the constructor; a change reported after that
  // shows or hides the banner without waiting for a tick.
  connect(&plans_, &StreamPlans::notificationsDeniedChanged, this, [this] { refresh(); });

  auto* targetsWrap = new QWidget(formBox);
  auto* targetsColumn = new QVBoxLayout(targetsWrap);
  targetsColumn->setContentsMargins(0, 0, 0, 0);
  targetsColumn->setSpacing(0);
  noTargets_ = new TintLabel(localized("Önce bir hedef bağla."), 12, TintLabel::secondary(), targetsWrap);
  targetsColumn->addWidget(noTargets_);
  targetsBox_ = new QWidget(targetsWrap);
  targetGrid_ = new QGridLayout(targetsBox_);
  targetGrid_->setContentsMargins(0, 0, 0, 0);
  targetGrid_->setHorizontalSpacing(8);
  targetGrid_->setVerticalSpacing(8);
  targetGrid_->setColumnStretch(0, 1);
  targetGrid_->setColumnStretch(1, 1);
  targetsColumn->addWidget(targetsBox_);
  fields->addWidget(section(localized("Hedefler"), targetsWrap, formBox));

  auto* youtube = new OptionBox(localized("YouTube'da yaklaşan yayın olarak göster"),
                                localized("İzleyiciler hatırlatıcı kurabilir; bağlantısını şimdiden paylaşabilirsin."),
                                formBox);
  youtubeBox_ = youtube;
  privacy_ = new QComboBox(youtube);
  privacy_->setAccessibleName(localized("Görünürlük"));
  privacy_->addItem(localized("Herkese açık"), QStringLiteral("public"));
  privacy_->addItem(localized("Liste dışı"), QStringLiteral("unlisted"));
  privacy_->addItem(runningLanguage() == QLatin1String("en") ? QStringLiteral("Private") : QStringLiteral("Özel"),
                    QStringLiteral("private"));
  // findData returns -1 for a value that is not in the list, and the picker then shows its first
  // entry.
  privacy_->setCurrentIndex(std::max(0, privacy_->findData(form_.privacy)));
  // activated fires for a choice by the user and not for setCurrentIndex, which is why
  // setPrivacy() writes the form itself.
  connect(privacy_, &QComboBox::activated, this, [this](int i) { form_.privacy = privacy_->itemData(i).toString(); });
  youtube->addControl(privacy_);
  youtubeSwitch_ = bareSwitch(localized("YouTube'da yaklaşan yayın olarak göster"), youtube);
  youtubeSwitch_->setChecked(form_.onYouTube);
  connect(youtubeSwitch_, &QAbstractButton::toggled, this, [this](bool on) {
    form_.onYouTube = on;
    refresh();
  });
  youtube->addControl(youtubeSwitch_);
  fields->addWidget(youtube);

  auto* guests = new OptionBox(localized("Konuk davet bağlantısı"),
                               localized("Konuklar bağlantıyı şimdiden alır; yayına bir saat kala kapıyı çalabilirler."),
                               formBox);
  guestBox_ = guests;
  auto* guestSwitch = bareSwitch(localized("Konuk davet bağlantısı"), guests);
  guestSwitch_ = guestSwitch;
  guestSwitch->setChecked(form_.inviteGuests);
  // Without a signed-in account the box can be seen but its switch cannot be used; whether the box
  // is shown at all is decided separately below.
  guestSwitch->setEnabled(links_.signedIn);
  connect(guestSwitch, &QAbstractButton::toggled, this, [this](bool on) { form_.inviteGuests = on; });
  guests->addControl(guestSwitch);
  guestBox_->setVisible(links_.guests);
  fields->addWidget(guests);

  if (!form_.editing) {
    auto* note = new TintLabel(localized("Kapak, etiketler, dil ve kategoriler Ayrıntılar'daki hâlleriyle plana geçer."),
                               11.5, TintLabel::secondary(), formBox);
    note->setWordWrap(true);
    fields->addWidget(note);
  } else {
    // Exists just while editing. For a new plan the pointer is not given a switch, and
    // setRefreshDetails() checks for that.
    refreshSwitch_ = new SwitchRow(localized("Kapak, etiket, dil ve kategorileri şu an Ayrıntılar'da olanlarla değiştir"),
                                   formBox);
    connect(refreshSwitch_, &QAbstractButton::toggled, this, [this](bool on) { form_.refreshDetails = on; });
    fields->addWidget(refreshSwitch_);
  }
  column->addWidget(formBox);

  auto* buttons = new QWidget(this);
  auto* buttonRow = new QHBoxLayout(buttons);
  buttonRow->setContentsMargins(24, 20, 24, 20);
  buttonRow->setSpacing(10);
  auto* cancel = new PlainButton(localized("Vazgeç"), buttons);
  connect(cancel, &QAbstractButton::clicked, this, [this] {
    if (done_) done_();
  });
  buttonRow->addWidget(cancel);
  buttonRow->addStretch(1);
  progress_ = new SpinRing(Palette::ink, buttons);
  progress_->setFixedSize(16, 16);
  progress_->hide();
  buttonRow->addWidget(progress_);
  primary_ = new SolidButton(form_.editing ? localized("Kaydet") : localized("Planla"), ControlSize::large, buttons);
  connect(primary_, &QAbstractButton::clicked, this, &PlanSheet::save);
  buttonRow->addWidget(primary_);
  column->addWidget(buttons);

  // Return saves from anywhere in the sheet except the description, where it has to start a new
  // line. The shortcut does not ask whether the save button is enabled, so save() checks the form
  // again.
  auto* enter = new QShortcut(QKeySequence(Qt::Key_Return), this);
  enter->setContext(Qt::WidgetWithChildrenShortcut);
  connect(enter, &QShortcut::activated, this, [this] {
    if (!details_->hasFocus()) save();
  });

  // Time alone can change the sheet: the relative start text moves on, and a start that was ahead
  // can fall into the past.
  tick_ = new QTimer(this);
  tick_->setInterval(1000);
  connect(tick_, &QTimer::timeout, this, &PlanSheet::refresh);
  // The chips are made before the refresh, so the size it passes on already includes them.
  rebuildReminders();
  rebuildTargets();
  refresh();
}

QDateTime PlanSheet::now() const { return links_.now ? links_.now() : QDateTime::currentDateTimeUtc(); }

void PlanSheet::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  tick_->start();
}

void PlanSheet::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  tick_->stop();
}

QString PlanSheet::startText() const { return startText_->text(); }

// isHidden() reads the flag set by refresh(), so the answer also holds before the sheet itself is
// on screen.
bool PlanSheet::youtubeBoxShown() const { return !youtubeBox_->isHidden(); }

bool PlanSheet::privacyShown() const { return youtubeBoxShown() && !privacy_->isHidden(); }

// Goes through the switch, whose toggled handler updates the form and refreshes.
void PlanSheet::setOnYouTube(bool on) { youtubeSwitch_->setChecked(on); }

bool PlanSheet::guestBoxShown() const { return !guestBox_->isHidden(); }

void PlanSheet::setInviteGuests(bool on) { guestSwitch_->setChecked(on); }

// An unknown value is ignored and leaves both the picker and the form as they were.
void PlanSheet::setPrivacy(const QString& privacy) {
  const int i = privacy_->findData(privacy);
  if (i < 0) return;
  privacy_->setCurrentIndex(i);
  form_.privacy = privacy;
}

void PlanSheet::setRefreshDetails(bool on) {
  if (refreshSwitch_) refreshSwitch_->setChecked(on);
}

// If the picker's value changes, its handler writes the start and refreshes on its own. If it
// stays the same no signal comes, so the start is stored and the refresh called here as well.
void PlanSheet::setStart(const QDateTime& start) {
  form_.start = start;
  startPicker_->setDateTime(start.toLocalTime());
  refresh();
}

void PlanSheet::toggleReminder(int minutes) {
  form_.toggleReminder(minutes);
  rebuildReminders();
}

// Besides new chips this needs a refresh, which asks the form again whether the YouTube box
// belongs on the sheet and whether the plan can be saved.
void PlanSheet::toggleTarget(Platform platform) {
  form_.toggleTarget(platform);
  rebuildTargets();
  refresh();
}

// Replaces all chips, since a chip cannot change its selection. A click on one of them leads here,
// so the old chips are hidden at once and deleted later; deleting them directly would destroy the
// button whose signal is still running.
void PlanSheet::rebuildReminders() {
  while (QLayoutItem* item = reminderFlow_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  for (int minutes : PlanForm::kReminderChoices) {
    auto* chip = new ReminderChip(PlanForm::reminderLabel(minutes), form_.reminders.contains(minutes), remindersBox_);
    connect(chip, &QAbstractButton::clicked, this, [this, minutes] { toggleReminder(minutes); });
    reminderFlow_->addWidget(chip);
    // Chips made while the sheet is on screen stay invisible until they are shown.
    chip->show();
  }
}

void PlanSheet::rebuildTargets() {
  while (QLayoutItem* item = targetGrid_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  // With nothing on offer the hint takes the place of the grid.
  const QList<Platform> offered = PlanForm::targets(lc_);
  noTargets_->setVisible(offered.isEmpty());
  targetsBox_->setVisible(!offered.isEmpty());
  int i = 0;
  for (Platform p : offered) {
    auto* chip = new TargetChip(p, targetName(lc_, p), form_.platforms.contains(p), targetsBox_);
    connect(chip, &QAbstractButton::clicked, this, [this, p] { toggleTarget(p); });
    // Two columns, filled row by row: the third chip, i = 2, goes to row 1, column 0.
    targetGrid_->addWidget(chip, i / 2, i % 2);
    chip->show();
    ++i;
  }
}

void PlanSheet::refresh() {
  // The clock is read once, so the start text and the save button judge the same moment.
  const QDateTime current = now();
  if (form_.start > current) {
    startText_->setText(startPhrase(form_.start) + QStringLiteral(" · ") + relativeTime(form_.start, current));
    // The style sheet colour overrides the palette, so the warning colour has to be cleared before
    // the placeholder colour can show again.
    startText_->setStyleSheet(QString());
    startText_->setForegroundRole(QPalette::PlaceholderText);
  } else {
    startText_->setText(localized("Geçmiş bir saat"));
    startText_->setStyleSheet(QStringLiteral("color: %1").arg(Palette::warning.of(this).name()));
  }
  banner_->setVisible(plans_.notificationsDenied());
  youtubeBox_->setVisible(form_.youtubeReady(lc_));
  // The picker sits inside the YouTube box, so it needs both the box and the switch to be seen.
  privacy_->setVisible(form_.onYouTube);
  primary_->setEnabled(form_.canSave(current) && !saving_);
  progress_->setVisible(saving_);
  // Tells the layouts above that the size hint has changed before the nearest enclosing sheet is
  // asked to refit. Outside such a sheet the walk ends without doing more.
  updateGeometry();
  // The sheet grows and shrinks with its boxes: the window's sheet follows.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* host = qobject_cast<InWindowSheet*>(w)) {
      host->refit();
      break;
    }
}

// The width is fixed and the wrapped texts make the height depend on it, so the height is asked
// for at exactly that width.
QSize PlanSheet::sizeHint() const {
  QLayout* column = layout();
  if (!column) return QWidget::sizeHint();
  const int h = column->hasHeightForWidth() ? column->totalHeightForWidth(kWidth) : column->totalSizeHint().height();
  return QSize(kWidth, h);
}

// Called by the button and by Return. saving_ stays set until the coroutine is done, so a second
// call in between returns at once and the same plan is not scheduled twice.
void PlanSheet::save() {
  if (saving_ || !form_.canSave(now())) return;
  // The plan and both choices are copied now, so edits made while the save is running do not reach
  // it.
  const StreamPlan plan = form_.plan(lc_.plans().currentSetup());
  const bool youtube = form_.onYouTube;
  const bool invite = form_.inviteGuests;
  saving_ = true;
  refresh();
  // The save runs to its end even when the sheet closes meanwhile; the store outlives it.
  auto task = [](StreamPlans* plans, StreamPlan plan, bool youtube, bool invite, Services links,
                 QPointer<PlanSheet> sheet, std::function<void()> done) -> QCoro::Task<> {
    // The invitation room follows the plan's title and start; a room that
    // could not be made leaves the plan without one.
    const QString title = plan.titleOrDefault();
    // A room that links.hasRoom knows is updated in place, otherwise a new one is made and its
    // result replaces the stored one, even when that is empty. With invitations wanted but
    // links.guests off, neither branch runs and the plan keeps the room it had.
    if (invite && links.guests) {
      if (plan.guestRoom && links.hasRoom && links.hasRoom(*plan.guestRoom)) {
        if (links.updateRoom) co_await links.updateRoom(*plan.guestRoom, title, plan.start);
      } else if (links.createRoom) {
        plan.guestRoom = co_await links.createRoom(title, plan.start);
      }
    } else if (!invite && plan.guestRoom && links.deleteRoom) {
      co_await links.deleteRoom(*plan.guestRoom);
      // Cleared once the room has been deleted, so the plan is not stored with a room that no
      // longer exists.
      plan.guestRoom.reset();
    }
    // Comes after the room steps because the plan is stored with their result. The plan is moved
    // away here, so it must not be read below.
    co_await plans->schedule(std::move(plan), youtube);
    // The pointer is null if the sheet was destroyed during one of the waits. The sheet is updated
    // before done() is called, as done() may close it, and done() is called in either case.
    if (sheet) {
      sheet->saving_ = false;
      sheet->refresh();
    }
    if (done) done();
  };
  // The lambda captures nothing and receives everything as parameters. Parameters are kept in the
  // coroutine's own frame, while captures would live in the lambda object, which is gone once
  // save() returns at the first wait. The store is the context object because the sheet may be
  // destroyed first.
  QCoro::connect(task(&plans_, plan, youtube, invite, links_, QPointer<PlanSheet>(this), done_), &plans_, [] {});
}

}  // namespace pellavo
