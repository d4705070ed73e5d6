/*
 * Builds the sheet from which a package draft is sent to the store, and keeps it current while the
 * library, the shop or the account changes. Their signals land in refresh(), which joins the shown
 * state into a key and calls build() only when that key differs. build() replaces the whole
 * content, so typed notes live in notes_ and not in the field. A click on the send button goes
 * through send() to the coroutine sendDraft(), which closes the sheet on success; on failure it
 * refreshes, and the shop's recorded problem appears as a notice.
 */
#include "store/views/item/PublishSheet.h"

#include "platforms/account/BrowserOpener.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "store/views/StoreVocabulary.h"
#include "studio/widgets/HeaderButton.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"

#include <QCoroTask>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {

namespace {

constexpr int kWidth = 600;

// Plain text is forced because titles and summaries come from the package, and QLabel would
// otherwise guess whether a string is rich text. The colour is written with its alpha, since
// palette colours can be translucent.
QLabel* text(const QString& s, double px, gfx::UiWeight weight, const QColor& color, bool wrap, QWidget* parent) {
  auto* label = new QLabel(s, parent);
  label->setFont(gfx::uiFont(px, weight));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(wrap);
  label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
  return label;
}

bool isSheetKind(const QString& type) { return type == QLatin1String("moment") || type == QLatin1String("transition"); }

// Tests by exclusion, so an unknown type counts as a scene, in line with sceneKindTitle(), which
// falls back to "Sahne".
bool isSceneType(const QString& type) {
  static const QStringList others{"moment", "transition", "look", "lens", "background", "page", "interaction", "chat",
                                  "alert"};
  return !others.contains(type);
}

// A rounded picture tile: the picture scaled to fill, or a symbol on the dark base.
class Tile final : public QWidget {
 public:
  Tile(QImage image, QSize size, double radius, bool symbolWhenEmpty, QWidget* parent)
      : QWidget(parent), image_(std::move(image)), radius_(radius), symbol_(symbolWhenEmpty) {
    setFixedSize(size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const Appearance a = appearanceOf(this);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), radius_, radius_);
    p.setClipPath(clip);
    p.fillRect(rect(), QColor::fromRgbF(0.09, 0.09, 0.09));
    if (!image_.isNull()) {
      // Scales until both sides are covered and centres the overflow, which the clip cuts off. A
      // 320 × 240 picture in a 224 × 126 tile becomes 224 × 168 and is drawn from y = −21.
      const QSizeF scaled = QSizeF(image_.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
      p.drawImage(QRectF(QPointF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled), image_);
    } else if (symbol_) {
      const double side = gfx::symbolBoxForText(18);
      gfx::drawSymbol(p, QRectF((width() - side) / 2, (height() - side) / 2, side, side), QStringLiteral("photo"),
                      Palette::tertiary(a));
    }
    p.setClipping(false);
    p.setPen(QPen(Palette::primary(a, 0.1), 1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
  }

 private:
  QImage image_;
  double radius_;
  bool symbol_;
};

// A rounded card on a faint fill with a faint border.
class Card final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = appearanceOf(this);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(Palette::primary(a, 0.08), 1));
    p.setBrush(Palette::primary(a, 0.035));
    p.drawRoundedRect(box, 12, 12);
  }
};

// The package and notes are copies, as the library's list and the sheet may change or vanish
// during the wait. shop is a bare pointer and has to outlive the send. If the sheet is gone when
// the answer comes, dismiss isn't called either, and nothing touches the sheet after dismiss(),
// which may delete it.
QCoro::Task<> sendDraft(QPointer<PublishSheet> sheet, StoreCenter* shop, KitLibrary::Package package, QString notes,
                        std::function<void()> dismiss) {
  const bool sent = co_await shop->publishDraft(std::move(package), std::move(notes));
  if (!sheet) co_return;
  if (sent && dismiss) {
    dismiss();
  } else {
    sheet->refresh();
  }
}

}  // namespace

// Without storeKnowsIt the draft's own number is shown as the next one, so draft 1.3.0 over
// published 1.2.0 reads "1.2.0 → 1.3.0". With it, the next number is derived from both versions
// through laterVersion() and nextPatchVersion().
QString publishVersionLine(const QString& draft, const QString& published, bool storeKnowsIt) {
  const QString next =
      storeKnowsIt ? StoreCenter::nextPatchVersion(StoreCenter::laterVersion(draft, published)) : draft;
  return published + QStringLiteral(" → ") + next;
}

// For sheet kinds it cuts the last of four columns from the top half, and of that half's height
// keeps 270 parts in 300. A 1920 × 600 preview gives a 480 × 270 picture from x = 1440, y = 0. The
// divisions are whole-number ones, so a preview under 4 pixels wide or high yields no frame and is
// returned whole. A null preview gives a null image, which Tile accepts.
QImage publishCoverImage(const KitLibrary::Scene& item) {
  const QImage& preview = item.preview;
  if (preview.isNull()) return {};
  if (!isSheetKind(item.item.type)) return preview;
  const int w = preview.width(), h = preview.height();
  const QRect frame(3 * (w / 4), 0, w / 4, ((h / 2) * 270) / 300);
  if (frame.width() < 1 || frame.height() < 1) return preview;
  return preview.copy(frame);
}

PublishSheet::PublishSheet(QString id, std::function<void()> dismiss, KitLibrary& lib, StoreCenter& shop,
                           AccountCenter& account, QWidget* parent)
    : QWidget(parent), id_(std::move(id)), dismiss_(std::move(dismiss)), lib_(lib), shop_(shop), account_(account) {
  setObjectName(QStringLiteral("publishSheet"));
  setFixedWidth(kWidth);
  setAutoFillBackground(true);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  connect(&shop_, &StoreCenter::changed, this, [this] { refresh(); });
  connect(&lib_, &KitLibrary::packagesChanged, this, [this] { refresh(); });
  connect(&account_, &AccountCenter::changed, this, [this] { refresh(); });
  refresh();
}

PublishSheet::~PublishSheet() {
  // A later opening for the same draft starts without this one's failure.
  shop_.clearProblem(busyKey());
}

// Looks the draft up by id on each call, as the library can change its list while the sheet is
// open. The pointer goes into that list, so the methods here use it at once and don't store it;
// null means the draft is gone.
const KitLibrary::Package* PublishSheet::package() const {
  for (const KitLibrary::Package& p : lib_.packages())
    if (p.manifest.id == id_) return &p;
  return nullptr;
}

std::optional<AccountCenter::User> PublishSheet::user() const {
  if (labUser) return labUser;
  return account_.signedInUser();
}

// An empty result means there is nothing to update from: the draft is missing or its state isn't
// Changed. build() and versionText() take emptiness as a first publication. labPublished comes
// before the lookup and wins even over a missing draft.
QString PublishSheet::publishedVersion() const {
  if (labPublished) return *labPublished;
  const KitLibrary::Package* p = package();
  if (!p) return {};
  const StoreCenter::DraftState state = shop_.draftState(*p);
  if (const auto* changed = std::get_if<store::draft::Changed>(&state)) return changed->record.version;
  return {};
}

QString PublishSheet::versionText() const {
  const KitLibrary::Package* p = package();
  if (!p) return {};
  const QString published = publishedVersion();
  if (published.isEmpty()) return p->manifest.version;
  const StoreCenter::DraftState state = shop_.draftState(*p);
  // The state is asked again because labPublished can supply a published version while the shop
  // doesn't regard the draft as Changed.
  return publishVersionLine(p->manifest.version, published, std::holds_alternative<store::draft::Changed>(state));
}

// Blocks on a missing draft, a send already running, no signed-in user, or a single item without a
// preview. send() asks it again, so a state that changed after the button was built still stops
// the send.
bool PublishSheet::sendDisabled() const {
  const KitLibrary::Package* p = package();
  if (!p || shop_.busy().contains(busyKey()) || !user()) return true;
  for (const auto& item : p->manifest.contents)
    if (!item.preview) return true;
  return false;
}

// The key spares needless rebuilds, since build() makes a new notes field and would lose its
// cursor and focus whenever one of the signals fires. A value outside the key shows its change
// only at the next rebuild, so anything new in build() that can change should be added here. Item
// titles carry a plus or minus for their preview, so a preview that is added turns "Intro-" into
// "Intro+" and triggers a rebuild.
void PublishSheet::refresh() {
  const KitLibrary::Package* p = package();
  QStringList key;
  key << QString::number(p != nullptr) << versionText() << QString::number(sendDisabled())
      << QString::number(shop_.busy().contains(busyKey())) << shop_.problems().value(busyKey())
      << QString::number(shop_.needsTerms()) << (user() ? user()->name + user()->handle.value_or(QString()) : QString());
  if (p) key << p->manifest.title << QString::number(p->scenes.size());
  for (const auto& i : p ? p->manifest.contents : std::vector<KitManifest::Item>{})
    key << i.title + (i.preview ? QStringLiteral("+") : QStringLiteral("-"));
  // The separator keeps neighbouring fields apart; without it "ab" and "c" would give the same key
  // as "a" and "bc".
  const QString joined = key.join(QChar(0x1F));
  if (joined == shownKey_) return;
  shownKey_ = joined;
  build();
}

void PublishSheet::build() {
  // One content widget, made again whole: nothing of the last one stays behind.
  if (content_) {
    // Hidden and detached now so that the column holds the new content alone, but deleted later: a
    // click on the send button reaches this point from inside that button's own signal.
    content_->hide();
    content_->setParent(nullptr);
    content_->deleteLater();
  }
  content_ = new QWidget(this);
  column_->addWidget(content_);
  auto* layout = new QVBoxLayout(content_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Both point into the content just discarded, and the missing-draft branch below returns without
  // making new ones.
  notesField_ = nullptr;
  sendButton_ = nullptr;
  const Appearance a = appearanceOf(content_);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Palette::raised.in(a));
  setPalette(pal);
  auto line = [&] {
    auto* l = new QWidget(content_);
    l->setFixedHeight(1);
    l->setAutoFillBackground(true);
    QPalette lp = l->palette();
    lp.setColor(QPalette::Window, Palette::track.in(a));
    l->setPalette(lp);
    layout->addWidget(l);
  };
  const KitLibrary::Package* p = package();
  // Reached, for one, when the draft is removed from the library while the sheet is open; closing
  // is then the only action offered.
  if (!p) {
    QLabel* missing = text(localized("Taslak bulunamadı."), 13, gfx::UiWeight::regular, Palette::secondary(a), false, content_);
    missing->setContentsMargins(30, 30, 30, 30);
    layout->addWidget(missing);
    line();
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(18, 12, 18, 12);
    footer->addStretch(1);
    auto* close = new HeaderButton(localized("Kapat"), {}, false, content_);
    connect(close, &QAbstractButton::clicked, this, [this] {
      if (dismiss_) dismiss_();
    });
    footer->addWidget(close);
    layout->addLayout(footer);
    return;
  }
  const bool update = !publishedVersion().isEmpty();
  const QString lang = runningLanguage();
  QString title = p->manifest.title, summary = p->manifest.summary;
  // Title and summary are replaced separately, so a locale entry with only a title keeps the
  // manifest's summary.
  if (p->manifest.locales) {
    const auto it = p->manifest.locales->find(lang);
    if (it != p->manifest.locales->end()) {
      if (it->second.title) title = *it->second.title;
      if (it->second.summary) summary = *it->second.summary;
    }
  }

  auto* scroll = new QScrollArea(content_);
  scroll->setObjectName(QStringLiteral("publishScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* body = new QWidget(scroll);
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);

  // Header: cover, what is being sent, the title, the contents, the version.
  auto* header = new QHBoxLayout;
  header->setContentsMargins(24, 24, 24, 24);
  header->setSpacing(20);
  // The first scene with a preview becomes the cover, and failing that the first item of any type
  // with one. Given a transition with a preview, a scene without and a scene with, the last is
  // taken. If none has a preview, the tile stays dark without a symbol.
  const KitLibrary::Scene* coverItem = nullptr;
  for (const auto& s : p->scenes)
    if (isSceneType(s.item.type) && !s.preview.isNull()) {
      coverItem = &s;
      break;
    }
  if (!coverItem)
    for (const auto& s : p->scenes)
      if (!s.preview.isNull()) {
        coverItem = &s;
        break;
      }
  header->addWidget(new Tile(coverItem ? publishCoverImage(*coverItem) : QImage(), {224, 126}, 12, false, body));
  auto* words = new QVBoxLayout;
  words->setSpacing(6);
  words->addWidget(text(update ? localized("Güncellemeyi mağazaya gönder") : localized("Mağazaya gönder"), 12,
                        gfx::UiWeight::semibold, Palette::secondary(a), false, body));
  QLabel* titleLabel = text(title, 24, gfx::UiWeight::bold, Palette::primary(a), true, body);
  titleLabel->setObjectName(QStringLiteral("publishTitle"));
  words->addWidget(titleLabel);
  words->addWidget(text(packageContentsSummary(*p, lib_.services.kinds), 12.5, gfx::UiWeight::regular, Palette::secondary(a), true, body));
  QLabel* version = text(versionText(), 11.5, gfx::UiWeight::medium, Palette::primary(a), false, body);
  version->setObjectName(QStringLiteral("publishVersion"));
  QFont mono = version->font();
  mono.setFamily(QStringLiteral("monospace"));
  mono.setStyleHint(QFont::Monospace);
  version->setFont(mono);
  version->setStyleSheet(version->styleSheet() + QStringLiteral(" background: %1; border-radius: 10px; padding: 4px 9px;")
                                                       .arg(Palette::primary(a, 0.07).name(QColor::HexArgb)));
  words->addSpacing(4);
  words->addWidget(version, 0, Qt::AlignLeft);
  header->addLayout(words, 1);
  v->addLayout(header);

  if (!summary.isEmpty()) {
    QLabel* s = text(summary, 14, gfx::UiWeight::regular, Palette::primary(a), true, body);
    s->setContentsMargins(24, 0, 24, 22);
    v->addWidget(s);
  }

  // Contents: one card per item.
  auto* heading = new QHBoxLayout;
  heading->setContentsMargins(24, 0, 24, 12);
  heading->setSpacing(6);
  heading->addWidget(text(localized("İçerik"), 13, gfx::UiWeight::semibold, Palette::primary(a), false, body));
  heading->addWidget(text(QString::number(p->scenes.size()), 12, gfx::UiWeight::medium, Palette::secondary(a), false, body));
  heading->addStretch(1);
  v->addLayout(heading);
  auto* strip = new QScrollArea(body);
  strip->setFrameShape(QFrame::NoFrame);
  strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  strip->viewport()->setAutoFillBackground(false);
  auto* cards = new QWidget(strip);
  auto* ch = new QHBoxLayout(cards);
  ch->setContentsMargins(24, 0, 24, 0);
  ch->setSpacing(14);
  for (const auto& s : p->scenes) {
    auto* card = new QWidget(cards);
    auto* cv = new QVBoxLayout(card);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(8);
    cv->addWidget(new Tile(publishCoverImage(s), {176, 99}, 9, true, card));
    QLabel* t = text(s.item.title, 12.5, gfx::UiWeight::medium, Palette::primary(a), false, card);
    // Fixed to the picture's width, so a long title is cut instead of widening the card.
    t->setFixedWidth(176);
    cv->addWidget(t);
    cv->addWidget(text(sceneKindTitle(s.item.type), 11.5, gfx::UiWeight::regular, Palette::secondary(a), false, card));
    ch->addWidget(card, 0, Qt::AlignTop);
  }
  ch->addStretch(1);
  strip->setWidget(cards);
  strip->setWidgetResizable(true);
  // Measured only after the cards are in, so that the strip is as tall as its tallest card.
  strip->setFixedHeight(cards->sizeHint().height());
  v->addWidget(strip);

  // Release notes.
  auto* notesBox = new QVBoxLayout;
  notesBox->setContentsMargins(24, 24, 24, 0);
  notesBox->setSpacing(10);
  notesBox->addWidget(text(localized("Yenilikler"), 13, gfx::UiWeight::semibold, Palette::primary(a), false, body));
  notesField_ = new QPlainTextEdit(body);
  notesField_->setObjectName(QStringLiteral("publishNotes"));
  notesField_->setPlaceholderText(localized("Bu sürümde ne değişti? (mağazada görünür)"));
  notesField_->setFont(gfx::uiFont(13));
  // Restores what was typed before the rebuild. It runs before textChanged is connected, so
  // setting the text doesn't write back into notes_.
  notesField_->setPlainText(notes_);
  notesField_->setStyleSheet(
      QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 10px; padding: 10px 12px; "
                     "color: %3; }")
          .arg(Palette::inputWell.in(a).name(QColor::HexArgb), Palette::primary(a, 0.09).name(QColor::HexArgb),
               Palette::primary(a).name(QColor::HexArgb)));
  notesField_->setFixedHeight(int(std::ceil(QFontMetricsF(notesField_->font()).lineSpacing() * 3 + 24)));
  connect(notesField_, &QPlainTextEdit::textChanged, this, [this] { notes_ = notesField_->toPlainText(); });
  notesBox->addWidget(notesField_);
  v->addLayout(notesBox);

  // The information card: price and publisher.
  auto* info = new Card(body);
  auto* iv = new QVBoxLayout(info);
  iv->setContentsMargins(0, 0, 0, 0);
  iv->setSpacing(0);
  auto infoRow = [&](const QString& label, const QString& value, const QString& note) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(16);
    QLabel* l = text(label, 13, gfx::UiWeight::regular, Palette::secondary(a), false, info);
    l->setFixedWidth(96);
    row->addWidget(l, 0, Qt::AlignTop);
    auto* col = new QVBoxLayout;
    col->setSpacing(3);
    col->addWidget(text(value, 13, gfx::UiWeight::medium, Palette::primary(a), false, info));
    col->addWidget(text(note, 11.5, gfx::UiWeight::regular, Palette::secondary(a), true, info));
    row->addLayout(col, 1);
    iv->addLayout(row);
  };
  infoRow(localized("Fiyat"), localized("Ücretsiz"), localized("Ücretli satış, ödeme altyapısıyla birlikte açılacak."));
  if (const auto u = user()) {
    StoreCenter::Creator as;
    as.name = u->name;
    as.handle = u->handle;
    // A name or a handle is enough to count as named. The hint to add one belongs to the unnamed
    // case alone, as the + binds tighter than the conditional.
    const bool named = !u->name.isEmpty() || u->handle;
    infoRow(localized("Yayımlayan"), as.displayName(),
            named ? localized("Mağazada bu adla görünürsün; e-postan gösterilmez.")
                  : localized("Mağazada adın görünür; e-postan gösterilmez.") + QChar(' ') +
                        localized("Bir ad eklemek için web sitesindeki hesap sayfana git."));
  }
  auto* infoPad = new QVBoxLayout;
  infoPad->setContentsMargins(24, 24, 24, 0);
  infoPad->addWidget(info);
  v->addLayout(infoPad);

  // At most one notice: items without previews, else the last failure.
  QStringList missing;
  for (const auto& i : p->manifest.contents)
    if (!i.preview) missing << i.title;
  const QString failure = shop_.problems().value(busyKey());
  if (!missing.isEmpty() || !failure.isEmpty()) {
    auto* notice = new Card(body);
    notice->setObjectName(QStringLiteral("publishNotice"));
    auto* nh = new QHBoxLayout(notice);
    nh->setContentsMargins(14, 14, 14, 14);
    nh->setSpacing(12);
    auto* mark = new Tile({}, {22, 22}, 0, false, notice);
    mark->hide();
    auto* col = new QVBoxLayout;
    col->setSpacing(4);
    const QString titleText = missing.isEmpty() ? localized("Gönderilemedi") : localized("Önizlemesi olmayan öğe var");
    const QString message = missing.isEmpty()
                                ? failure
                                : localized("Önizlemesi olmayan öğe var (%@). Mağazada her öğenin önizlemesi olmalı; "
                                            "yapay zekandan önizlemeyi yeniden üretmesini iste.",
                                            QStringList(missing.mid(0, 3)).join(QStringLiteral(", ")));
    QLabel* warnTitle = text(QStringLiteral("⚠  ") + titleText, 13, gfx::UiWeight::semibold, Palette::primary(a), false,
                             notice);
    warnTitle->setObjectName(QStringLiteral("publishNoticeTitle"));
    col->addWidget(warnTitle);
    QLabel* msg = text(message, 12.5, gfx::UiWeight::regular, Palette::secondary(a), true, notice);
    msg->setObjectName(QStringLiteral("publishNoticeMessage"));
    col->addWidget(msg);
    // Offered only beside a failure, as opening the terms would do nothing for an item without a
    // preview.
    if (missing.isEmpty() && shop_.needsTerms()) {
      auto* terms = new HeaderButton(localized("Geliştirici Sözleşmesini Aç"), {}, false, notice);
      terms->setObjectName(QStringLiteral("publishTerms"));
      connect(terms, &QAbstractButton::clicked, this, [this] {
        QUrl url = account_.websiteURL();
        QString path = url.path();
        // The slash is added first so that the site's own path is kept: "/app" becomes
        // "/app/tr/gelistirici", and an empty path "/tr/gelistirici".
        if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
        url.setPath(path + QStringLiteral("tr/gelistirici"));
        // Only the maker's site, over https (or the stand-in on loopback).
        (void)openInBrowser(url, LoopbackHttp::allow);
      });
      col->addSpacing(6);
      col->addWidget(terms, 0, Qt::AlignLeft);
    }
    nh->addLayout(col, 1);
    auto* pad = new QVBoxLayout;
    pad->setContentsMargins(24, 16, 24, 0);
    pad->addWidget(notice);
    v->addLayout(pad);
  }
  v->addSpacing(24);
  scroll->setWidget(body);
  // Long content scrolls inside 480 pixels, and shorter content sets the height itself: a body of
  // 300 stays 300, one of 620 is held to 480. The explanation and the buttons are laid out below
  // the scroll area and so don't scroll away.
  scroll->setFixedHeight(std::min(480, body->sizeHint().height()));
  layout->addWidget(scroll);
  line();

  auto* how = new QHBoxLayout;
  how->setContentsMargins(24, 16, 24, 0);
  how->setSpacing(11);
  auto* howText = new QVBoxLayout;
  howText->setSpacing(3);
  howText->addWidget(text(localized("Nasıl yayına girer"), 12.5, gfx::UiWeight::semibold, Palette::primary(a), false, content_));
  howText->addWidget(text(localized("Gönderim önce otomatik denetimlerden geçer; yeni geliştiricilerin paketini Pellavo "
                                    "ekibi inceler, onaylanınca yayına girer. Ücretsiz edinilir; istediğin zaman "
                                    "kaldırabilirsin."),
                          12, gfx::UiWeight::regular, Palette::secondary(a), true, content_));
  how->addLayout(howText, 1);
  layout->addLayout(how);

  auto* footer = new QHBoxLayout;
  footer->setContentsMargins(24, 14, 24, 18);
  footer->setSpacing(10);
  footer->addStretch(1);
  auto* cancel = new HeaderButton(localized("Vazgeç"), {}, false, content_);
  cancel->setObjectName(QStringLiteral("publishCancel"));
  connect(cancel, &QAbstractButton::clicked, this, [this] {
    if (dismiss_) dismiss_();
  });
  footer->addWidget(cancel);
  // sendDisabled() is true during a send as well, so this flag tells a running send from a blocked
  // one, and it takes precedence in the label.
  const bool sending = shop_.busy().contains(busyKey());
  sendButton_ = new HeaderButton(sending  ? localized("Gönderiliyor…")
                                 : update ? localized("Güncellemeyi Gönder")
                                          : localized("İncelemeye Gönder"),
                                 {}, true, content_);
  sendButton_->setObjectName(QStringLiteral("publishSend"));
  sendButton_->setEnabled(!sendDisabled());
  if (sendDisabled() && !sending) {
    // Blocked reads as faint; while sending it stays whole beside its label.
    auto* faint = new QGraphicsOpacityEffect(sendButton_);
    faint->setOpacity(0.45);
    sendButton_->setGraphicsEffect(faint);
  }
  connect(sendButton_, &QAbstractButton::clicked, this, [this] { send(); });
  footer->addWidget(sendButton_);
  layout->addLayout(footer);
  // Comes last, since the hint is complete only with the footer in place; the sheet grows or
  // shrinks with its content.
  setFixedHeight(content_->sizeHint().height());
}

void PublishSheet::send() {
  const KitLibrary::Package* p = package();
  if (!p || sendDisabled()) return;
  // sendDraft() starts running within this call and can finish in it, in which case dismiss_ may
  // already have deleted the sheet. The guard is tested before refresh() for that reason.
  QPointer<PublishSheet> self(this);
  (void)sendDraft(self, &shop_, *p, notes_, dismiss_);
  // The store marks the send at once; show it without waiting for its next change.
  if (self) refresh();
}

}  // namespace pellavo
