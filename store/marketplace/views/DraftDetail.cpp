/*
 * Shows one draft as a sheet and rebuilds it when the library or the store reports a change.
 * refresh() finds the draft by its id, sums up the state in a signature and, only when that
 * differs from the last one, deletes the body and calls build() or buildNotFound(). Widgets inside
 * the body, such as the rows, the store band and its action, therefore live until the next rebuild
 * and no longer. Most actions leave through the caller's hooks; withdrawing a submission and
 * trashing the draft go straight to the StoreCenter and the KitLibrary, which must outlive the
 * sheet.
 */
#include "store/marketplace/views/DraftDetail.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "store/client/StoreCenter.h"
#include "store/marketplace/DraftStoreBand.h"
#include "store/marketplace/views/DraftCards.h"
#include "store/views/KitCaptions.h"
#include "store/views/StoreGetButton.h"
#include "store/views/StoreVocabulary.h"
#include "studio/widgets/HeaderButton.h"
#include "studio/widgets/InWindowSheet.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/SolidButton.h"
#include "studio/widgets/TextLink.h"
#include "support/Localized.h"
#include "support/RelativeTime.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace pellavo {

using Case = DraftStoreStatus::Case;
using gfx::uiFont;
using gfx::UiWeight;

namespace {

constexpr int kSheetWidth = 620;
constexpr int kSheetHeight = 660;

class ToneLabel : public QLabel {
 public:
  ToneLabel(const QString& text, double px, UiWeight weight, bool secondary, QWidget* parent)
      : QLabel(text, parent), secondary_(secondary) {
    setFont(uiFont(px, weight));
    // Titles and summaries come from a manifest, so markup in them is shown as typed and not
    // rendered.
    setTextFormat(Qt::PlainText);
  }

 protected:
  // The tone is resolved at each paint, so a label follows a change of appearance without being
  // told. It has to be in the palette before the base class draws the text.
  void paintEvent(QPaintEvent* e) override {
    QPalette pal = palette();
    const Appearance a = appearanceOf(this);
    pal.setColor(QPalette::WindowText, secondary_ ? Palette::secondary(a) : Palette::primary(a));
    setPalette(pal);
    QLabel::paintEvent(e);
  }

 private:
  bool secondary_;
};

// A picture letterboxed or filling a box, on a dark base.
class PictureBox : public QWidget {
 public:
  PictureBox(QImage picture, bool fill, double radius, QColor base, QWidget* parent)
      : QWidget(parent), picture_(std::move(picture)), fill_(fill), radius_(radius), base_(base) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), radius_, radius_);
    p.setClipPath(clip);
    p.fillRect(rect(), base_);
    if (!picture_.isNull()) {
      // Filling covers the box and lets the clip cut the rest; otherwise the whole picture fits
      // and the base shows beside it. A 1600 by 900 picture in a box of 620 by 270 is fitted to
      // 480 by 270, with 70 pixels of base on the left and the right.
      const QSizeF s = QSizeF(picture_.size()).scaled(size(), fill_ ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
      p.drawImage(QRectF(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s), picture_);
    }
    // A square box, such as the cover band, gets no border. For a rounded one the clip goes first,
    // so it can't shave the stroke's edge, and the half pixel inset keeps a line of width 1 inside
    // the widget.
    if (radius_ > 0) {
      p.setClipping(false);
      p.setPen(QPen(Palette::primary(appearanceOf(this), 0.09), 1));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    }
  }

 private:
  QImage picture_;
  bool fill_;
  double radius_;
  QColor base_;
};

// Paints the sheet's ground. The scroll area above it is kept transparent, so this colour is the
// one behind the texts.
class SheetFrame : public QWidget {
 public:
  explicit SheetFrame(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Palette::raised.in(appearanceOf(this)));
  }
};

class Separator : public QWidget {
 public:
  explicit Separator(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Palette::track.in(appearanceOf(this)));
  }
};

QString kindLineOf(const KitLibrary::Package& package) { return draft::contentsCaption(package); }

// Without a client the line begins with the word for a draft, so it is never empty. The age
// follows only when updatedAt() accepts the manifest's time.
QString madeByOf(const KitLibrary::Package& package) {
  QStringList parts;
  if (const auto& client = package.manifest.provenance.client)
    parts << localized("%@ ile hazırlandı", clientDisplayName(*client));
  else parts << localized("Taslak");
  if (const auto at = draft::updatedAt(package.manifest))
    parts << relativeTime(*at, QDateTime::currentDateTimeUtc(), appLocale());
  return parts.join(QStringLiteral(" · "));
}

// Carries over the fields the caption depends on. An item without an event list counts as one with
// an empty list.
QString needsOf(const KitKinds& kinds, const KitLibrary::Scene& item) {
  KitCaptionInput in = KitCaptionInput::ofType(item.item.type);
  in.events = item.item.on.value_or(QStringList{});
  in.cameras = item.item.cameras;
  in.screens = item.item.screens;
  return kitKindCaption(kinds, in);
}

}  // namespace

// --- Row

DraftRow::DraftRow(const KitLibrary::Scene& item, KitLibrary::Status status, QString needs, bool last,
                   std::function<void()> add, QWidget* parent)
    : QWidget(parent), last_(last), needs_(std::move(needs)) {
  setObjectName(QStringLiteral("draftRow"));
  setFixedHeight(78);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  // Filling, unlike the cover band: in a square this small, bars would leave little of the
  // picture.
  auto* thumb = new PictureBox(draft::itemPicture(item), true, 13, QColor::fromRgbF(0.09f, 0.09f, 0.09f), this);
  thumb->setFixedSize(58, 58);
  row->addWidget(thumb);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addStretch(1);
  auto* title = new ToneLabel(item.item.title, 13.5, UiWeight::semibold, false, this);
  title->setToolTip(item.item.title);
  // Uses needs_, as the parameter was moved into it.
  auto* caption = new ToneLabel(needs_, 11.5, UiWeight::regular, true, this);
  caption->setToolTip(needs_);
  caption->setObjectName(QStringLiteral("draftRowNeeds"));
  // Long texts are cut at the row's width instead of widening the sheet; the tooltips set above
  // hold them in full.
  for (QLabel* l : {static_cast<QLabel*>(title), static_cast<QLabel*>(caption)})
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  texts->addWidget(title);
  texts->addWidget(caption);
  texts->addStretch(1);
  row->addLayout(texts, 1);
  row->addSpacing(6);
  // Each case must set control_, which is used right after the switch without a check.
  switch (status) {
    case KitLibrary::Status::fresh:
    case KitLibrary::Status::changed: {
      const bool fresh = status == KitLibrary::Status::fresh;
      // A fresh item brings its own wording, while an update passes none and leaves the title to
      // the button.
      auto* b = new StoreGetButton(fresh ? StoreState::free : StoreState::update,
                                   fresh ? std::optional<QString>(localized("Ekle")) : std::nullopt, this);
      // Holds a copy of the callback, so the row doesn't depend on the caller's object. An empty
      // one makes the click do nothing.
      connect(b, &QAbstractButton::clicked, this, [add] {
        if (add) add();
      });
      control_ = b;
      break;
    }
    case KitLibrary::Status::added: {
      // The mark and the space are two characters, which controlText() strips again; a longer
      // prefix here needs a change there.
      auto* mark = new ToneLabel(QStringLiteral("✓ ") + localized("Eklendi"), 12.5, UiWeight::semibold, true, this);
      mark->setToolTip(addedHelp(item.item.type));
      control_ = mark;
      break;
    }
  }
  control_->setObjectName(QStringLiteral("draftRowControl"));
  row->addWidget(control_);
}

// Names the place where an added item can be found. A type that isn't listed counts as a scene.
QString DraftRow::addedHelp(const QString& type) {
  if (type == QLatin1String("moment")) return localized("Anlarında");
  if (type == QLatin1String("transition")) return localized("Geçişlerinde");
  if (type == QLatin1String("look")) return localized("Filtrelerinde");
  if (type == QLatin1String("lens")) return localized("Merceklerinde");
  if (type == QLatin1String("background")) return localized("Arka planlarında");
  if (type == QLatin1String("page")) return localized("Sayfalarında");
  if (type == QLatin1String("interaction")) return localized("Etkileşimlerinde");
  if (type == QLatin1String("chat")) return localized("Sohbet görünümlerinde");
  if (type == QLatin1String("alert")) return localized("Uyarılarında");
  return localized("Sahnelerinde");
}

// Gives the words without the mark, so an added row answers just as AddedMark::text() does on the
// card.
QString DraftRow::controlText() const {
  if (auto* get = qobject_cast<StoreGetButton*>(control_)) return get->shownTitle();
  if (auto* l = qobject_cast<QLabel*>(control_)) return l->text().mid(2);
  return {};
}

void DraftRow::paintEvent(QPaintEvent*) {
  if (last_) return;
  QPainter p(this);
  // Under the body only: the line starts after the thumbnail.
  p.fillRect(QRect(58 + 12, height() - 1, width() - 70, 1), Palette::track.in(appearanceOf(this)));
}

// --- Detail

DraftDetail::DraftDetail(QString id, Services hooks, KitLibrary& lib, StoreCenter& shop, QWidget* parent)
    : QWidget(parent), id_(std::move(id)), hooks_(std::move(hooks)), lib_(lib), shop_(shop) {
  setObjectName(QStringLiteral("draftDetail"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Connected before the first refresh(). The rebuilt() signal of that first call goes out inside
  // the constructor, before a caller can connect to it, so the initial state has to be read
  // directly.
  connect(&lib_, &KitLibrary::packagesChanged, this, &DraftDetail::refresh);
  connect(&shop_, &StoreCenter::changed, this, &DraftDetail::refresh);
  refresh();
}

void DraftDetail::refresh() {
  // Used within this call only. What handlers need later, build() copies, because the library's
  // list can change before a click.
  const KitLibrary::Package* package = nullptr;
  for (const KitLibrary::Package& p : lib_.packages())
    if (p.manifest.id == id_) {
      package = &p;
      break;
    }
  // What the sheet would show; an unchanged sheet is left as it is (and keeps its scroll).
  QStringList sig;
  // The signature holds identity, update time, title and each item's revision and status, then the
  // store state. The sheet changes only when this text does, so a value that build() starts to
  // show and that can change by itself belongs in here as well.
  if (package) {
    sig << package->manifest.id << package->manifest.provenance.updated << package->manifest.title
        << QString::number(package->scenes.size());
    for (const KitLibrary::Scene& s : package->scenes)
      sig << s.id + s.revision + QString::number(int(hooks_.status ? hooks_.status(s, *package) : KitLibrary::Status::fresh));
    const auto state = hooks_.store ? hooks_.store(*package) : std::nullopt;
    sig << (state ? QString::number(int(state->kind())) + state->versionText() + state->reason().value_or(QString()) +
                        QString::number(state->update())
                  : QStringLiteral("-"));
    // The link that withdraws a submission exists only with a review state, so its arrival or loss
    // must cause a rebuild even when the store state stays the same.
    sig << (shop_.reviewState(*package) ? QStringLiteral("r") : QStringLiteral("n"));
  } else {
    sig << QStringLiteral("missing");
  }
  const QString now = sig.join(QLatin1Char('\n'));
  // The check of body_ lets the very first call through.
  if (body_ && now == shown_) return;
  shown_ = now;
  // Takes all widgets of the old sheet with it and removes it from the layout. The pointers into
  // it are cleared at once, since build() sets storeAction_ and band_ only for some states and
  // would otherwise leave them dangling.
  delete body_;
  body_ = nullptr;
  storeAction_ = nullptr;
  band_ = nullptr;
  if (package) build(*package);
  else buildNotFound();
  layout()->addWidget(body_);
  setFixedSize(body_->sizeHint().expandedTo(found_ ? QSize(kSheetWidth, kSheetHeight) : QSize(400, 200)));
  // A found draft gets the same size whatever its body asks for, and long content scrolls instead.
  // The line before matters for the small sheet, which may grow beyond 400 by 200.
  if (found_) setFixedSize(kSheetWidth, kSheetHeight);
  // Comes last, when size, body and pointers already belong to the new sheet.
  emit rebuilt();
}

// Clearing found_ also turns askTrash() into a no-op, as there is nothing left to move. The close
// button keeps the name it has in the full sheet.
void DraftDetail::buildNotFound() {
  found_ = false;
  body_ = new QWidget(this);
  auto* column = new QVBoxLayout(body_);
  column->setSpacing(12);
  column->addStretch(1);
  auto* text = new ToneLabel(localized("Taslak bulunamadı."), 13, UiWeight::regular, true, body_);
  text->setAlignment(Qt::AlignCenter);
  column->addWidget(text, 0, Qt::AlignHCenter);
  auto* close = new HeaderButton(localized("Kapat"), {}, false, body_);
  close->setObjectName(QStringLiteral("draftClose"));
  connect(close, &QAbstractButton::clicked, this, [this] {
    if (hooks_.close) hooks_.close();
  });
  column->addWidget(close, 0, Qt::AlignHCenter);
  column->addStretch(1);
  body_->setFixedSize(400, 200);
}

// Lays out a scrolling part with cover, texts, store section and items over a footer that stays in
// place. Everything hangs from body_, so that refresh() can drop it with a single delete.
void DraftDetail::build(const KitLibrary::Package& package) {
  found_ = true;
  body_ = new SheetFrame(this);
  body_->setFixedSize(kSheetWidth, kSheetHeight);
  auto* outer = new QVBoxLayout(body_);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* scroll = new QScrollArea(body_);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Hides the bar only; the content can still be scrolled with the wheel.
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  // Has no parent until setWidget() hands it to the scroll area below.
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* coverBand = new PictureBox(draft::cover(package), false, 0, Qt::black, content);
  coverBand->setFixedHeight(270);
  column->addWidget(coverBand);

  auto* header = new QVBoxLayout;
  header->setContentsMargins(22, 18, 22, 0);
  header->setSpacing(8);
  auto* kind = new ToneLabel(kindLineOf(package), 11, UiWeight::semibold, true, content);
  kind->setObjectName(QStringLiteral("draftKind"));
  header->addWidget(kind);
  auto* title = new ToneLabel(draft::displayTitle(package.manifest), 22, UiWeight::bold, false, content);
  title->setObjectName(QStringLiteral("draftDetailTitle"));
  header->addWidget(title);
  auto* madeBy = new ToneLabel(madeByOf(package), 12, UiWeight::regular, true, content);
  madeBy->setObjectName(QStringLiteral("draftMadeBy"));
  header->addWidget(madeBy);
  const QString summary = draft::displaySummary(package.manifest);
  if (!summary.isEmpty()) {
    header->addSpacing(2);
    auto* text = new ToneLabel(summary, 13, UiWeight::regular, false, content);
    text->setWordWrap(true);
    header->addWidget(text);
  }
  column->addLayout(header);

  // Without a hook or without a state the whole store section is left out, heading included.
  if (const auto state = hooks_.store ? hooks_.store(package) : std::nullopt) {
    auto* section = new QVBoxLayout;
    section->setContentsMargins(22, 22, 22, 0);
    section->setSpacing(10);
    section->addWidget(new ToneLabel(localized("Mağaza"), 15, UiWeight::semibold, false, content));
    band_ = new DraftStoreBand(*state, content);
    QAbstractButton* action = nullptr;
    const auto publish = [this] {
      if (hooks_.publish) hooks_.publish();
    };
    // Picks at most one action. The solid buttons are connected together after the switch, while
    // the text links connect themselves here because each does something different. Sending offers
    // nothing.
    switch (state->kind()) {
      case Case::notSent:
      case Case::withdrawn: action = new SolidButton(localized("Mağazaya Gönder"), ControlSize::regular); break;
      case Case::rejected: action = new SolidButton(localized("Düzeltip Gönder"), ControlSize::regular); break;
      case Case::liveChanged: action = new SolidButton(localized("Güncellemeyi Gönder"), ControlSize::regular); break;
      case Case::live:
        action = new TextLink(localized("Mağazada Gör"), 13);
        connect(action, &QAbstractButton::clicked, this, [this] {
          if (hooks_.openListing) hooks_.openListing();
        });
        break;
      case Case::waiting:
      case Case::inReview:
        // A submission can be withdrawn only when the store knows its review, so without one the
        // band stays without a link.
        if (const auto review = shop_.reviewState(package)) {
          action = new TextLink(localized("Geri Çek"), 13);
          action->setToolTip(localized("Gönderimi incelemeden geri çeker; taslağın yerinde kalır"));
          // Copied out, because the review is a local of this block and gone by the time of the
          // click.
          const QString submission = review->submission;
          StoreCenter* shop = &shop_;
          connect(action, &QAbstractButton::clicked, this, [shop, submission] {
            (void)shop->withdrawSubmission(submission);
          });
        }
        break;
      case Case::sending: break;
    }
    // The cast also yields null for no action at all. Any further case that makes a SolidButton is
    // connected to publishing here without more code.
    if (qobject_cast<SolidButton*>(action)) connect(action, &QAbstractButton::clicked, this, publish);
    if (action) {
      action->setObjectName(QStringLiteral("draftStoreAction"));
      band_->setAction(action);
      storeAction_ = action;
    }
    section->addWidget(band_);
    column->addLayout(section);
  }

  auto* contents = new QVBoxLayout;
  contents->setContentsMargins(22, 22, 22, 18);
  contents->setSpacing(4);
  contents->addWidget(new ToneLabel(localized("İçindekiler"), 15, UiWeight::semibold, false, content));
  for (size_t i = 0; i < package.scenes.size(); ++i) {
    const KitLibrary::Scene& item = package.scenes[i];
    // The same fallback as in refresh(), so that the signature and the rows speak of the same
    // status.
    const KitLibrary::Status status = hooks_.status ? hooks_.status(item, package) : KitLibrary::Status::fresh;
    // Item and package are captured as copies, although both names are references here: the
    // library may replace its list while the row is still on screen. The last row is told so and
    // draws no line beneath itself.
    auto* row = new DraftRow(item, status, needsOf(shop_.kitKinds(), item), i + 1 == package.scenes.size(), [this, item, package] {
      if (hooks_.add) hooks_.add(item, package);
    }, content);
    contents->addWidget(row);
  }
  column->addLayout(contents);
  column->addStretch(1);
  scroll->setWidget(content);
  // Needed a second time, as setWidget() turns the filled background on and would cover the
  // sheet's colour.
  content->setAutoFillBackground(false);
  outer->addWidget(scroll, 1);
  outer->addWidget(new Separator(body_));

  auto* footer = new QHBoxLayout;
  footer->setContentsMargins(18, 12, 18, 12);
  footer->setSpacing(10);
  auto* trash = new TextLink(localized("Çöp'e Taşı"), 12, body_);
  trash->setObjectName(QStringLiteral("draftTrash"));
  trash->setToolTip(localized("Taslağı Çöp'e taşır; ondan eklediğin öğeler de kaldırılır. Sahnelerin yerinde kalır."));
  connect(trash, &QAbstractButton::clicked, this, &DraftDetail::askTrash);
  footer->addWidget(trash);
  footer->addStretch(1);
  footer->addSpacing(8);
  auto* close = new HeaderButton(localized("Kapat"), {}, false, body_);
  close->setObjectName(QStringLiteral("draftClose"));
  connect(close, &QAbstractButton::clicked, this, [this] {
    if (hooks_.close) hooks_.close();
  });
  // Belongs to the body, so a rebuild removes it; several live shortcuts on one key would be
  // ambiguous and none would fire normally. It clicks the button, which keeps a single way of
  // closing.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), body_);
  connect(escape, &QShortcut::activated, close, &QAbstractButton::click);
  footer->addWidget(close);
  outer->addLayout(footer);
}

void DraftDetail::askTrash() {
  // One question at a time, and only about a draft that is there.
  if (!found_ || confirm_) return;
  QString title;
  for (const KitLibrary::Package& p : lib_.packages())
    if (p.manifest.id == id_) title = draft::displayTitle(p.manifest);
  QPointer<DraftDetail> self(this);
  // Closing may destroy this sheet, so the handler works with its own copies and a pointer to the
  // library and doesn't touch `this`.
  KitLibrary* lib = &lib_;
  const QString id = id_;
  const auto close = hooks_.close;
  confirm_ = InWindowSheet::confirm(
      this, localized("%@ Çöp'e taşınsın mı?", title),
      localized("Bu taslaktan eklediğin anlar, geçişler, filtreler, mercekler, sohbet görünümleri ve uyarılar da "
                "kaldırılır; sahnelerin yerinde kalır. Taslağı Çöp'ten geri alabilirsin."),
      localized("Çöp'e Taşı"), [lib, id, close] {
        // The sheet goes first, so it never shows its own draft as missing.
        if (close) close();
        // Looks the draft up again by id, since the list may have changed while the question was
        // open. If it is gone, nothing happens.
        for (const KitLibrary::Package& p : lib->packages())
          if (p.manifest.id == id) {
            // The copy stays valid while trashDraft() alters the list the reference points into,
            // and the break leaves the loop before that list is read again.
            const KitLibrary::Package copy = p;
            lib->trashDraft(copy);
            break;
          }
      });
}

// Read back from the label by its name, so it tells what is shown. It is empty when the draft
// wasn't found.
QString DraftDetail::kindLine() const {
  auto* l = body_ ? body_->findChild<QLabel*>(QStringLiteral("draftKind")) : nullptr;
  return l ? l->text() : QString();
}

QString DraftDetail::madeByLine() const {
  auto* l = body_ ? body_->findChild<QLabel*>(QStringLiteral("draftMadeBy")) : nullptr;
  return l ? l->text() : QString();
}

// The cast accepts null, so a state without an action gives an empty text.
QString DraftDetail::storeAction() const {
  auto* b = qobject_cast<QAbstractButton*>(storeAction_);
  return b ? b->text() : QString();
}

// The rows come in the order build() created them, which is the order of the package's items. The
// pointers hold until the next rebuild.
std::vector<DraftRow*> DraftDetail::rows() const {
  std::vector<DraftRow*> out;
  if (!body_) return out;
  for (DraftRow* r : body_->findChildren<DraftRow*>()) out.push_back(r);
  return out;
}

}  // namespace pellavo
