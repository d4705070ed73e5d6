// The panel's intro before anything is searched: what the feature does, the
// three steps of working with it, the start button with its hints, and the
// shorts already made from this recording.

#include "platform/gfx/Symbols.h"
#include "shorts/panel/ShortsHelpers.h"
#include "shorts/panel/ShortsPanel.h"
#include "shorts/panel/ShortsWidgets.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace pellavo::shorts {

namespace {

// The upper-case heading, drawn with its letters spaced.
class SectionHeader final : public QLabel {
 public:
  // The colour goes into the WindowText role, which is the one a QLabel draws its text with.
  SectionHeader(const QString& title, const PanelTones& p, QWidget* parent) : QLabel(parent), title_(title) {
    QFont f = gfx::uiFont(10.5, gfx::UiWeight::semibold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    f.setCapitalization(QFont::AllUppercase);
    setFont(f);
    setText(title);  // the case change is the font's, the text stays as looked up
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, dimColor(p));
    setPalette(pal);
  }

 private:
  QString title_;
};

// Builds one step of the explanation: the symbol on the left, the title and its wrapping text on
// the right. The row belongs to parent, and its labels belong to the row.
QWidget* howItWorksRow(const QString& symbol, const QString& title, const QString& text, const PanelTones& p,
                       QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(14);
  auto* icon = new SymbolLabel(symbol, QString(), 19, inkColor(p), row);
  // A fixed width makes the titles of the rows start at the same x, however wide each symbol is.
  icon->setFixedWidth(26);
  // Top alignment keeps the symbol beside the title when the text wraps to several lines.
  h->addWidget(icon, 0, Qt::AlignTop);
  auto* col = new QVBoxLayout();
  col->setSpacing(3);
  col->addWidget(makeLabel(title, 13.5, gfx::UiWeight::semibold, inkColor(p), row));
  auto* body = makeLabel(text, 12, gfx::UiWeight::regular, secondaryColor(p), row, true);
  body->setObjectName(QStringLiteral("howItWorksText"));
  col->addWidget(body);
  h->addLayout(col, 1);
  return row;
}

// One made short: its title, its length and the arrow that opens it.
class CreatedRow final : public PressButton {
 public:
  // The length is that of the range from a to b, turned to text once here. The title is also set
  // as the button's text although paintLabel draws from title_, and the tooltip gives it in full
  // where the drawing has to shorten it.
  CreatedRow(const ListedShort& s, const PanelTones& p, QWidget* parent)
      : PressButton(0.95, parent), title_(s.info.title), length_(formatMinutesSeconds(s.info.b - s.info.a)), p_(p) {
    setFixedHeight(36);
    setCursor(Qt::PointingHandCursor);
    setText(title_);
    setToolTip(title_);
  }
  QString lengthText() const { return length_; }

 protected:
  // Lays the row out from both ends: the symbol from the left, the arrow and then the length from
  // the right, and the title in what remains. In a 400 wide box, with a symbol box of 16, an arrow
  // of 12 and a length 30 wide, the length spans 336 to 366 and the title 38 to 326.
  void paintLabel(QPainter& painter, const QRectF& box) override {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade(p_, 0.085, 0.06));
    painter.drawRoundedRect(box, 8, 8);
    const QRectF in = box.adjusted(12, 0, -12, 0);
    const double icon = gfx::symbolBoxForText(13);
    gfx::drawSymbol(painter, QRectF(in.left(), in.center().y() - icon / 2, icon, icon), gfx::symbol("rectangle.portrait"),
                    secondaryColor(p_));
    const double arrow = gfx::symbolBoxForText(10);
    gfx::drawSymbol(painter, QRectF(in.right() - arrow, in.center().y() - arrow / 2, arrow, arrow),
                    gfx::symbol("arrow.up.forward"), dimColor(p_), gfx::UiWeight::semibold);
    // The same font measures the length and draws it, so the box fits the digits.
    const QFont digits = gfx::uiFont(11.5);
    const double lengthW = gfx::digitTextWidth(digits, length_);
    const double lengthRight = in.right() - arrow - 10;
    painter.setFont(digits);
    painter.setPen(secondaryColor(p_));
    gfx::drawDigitText(painter, QRectF(lengthRight - lengthW, box.top(), lengthW, box.height()),
                       Qt::AlignVCenter | Qt::AlignRight, length_);
    const QFont font = gfx::uiFont(13);
    painter.setFont(font);
    painter.setPen(inkColor(p_));
    // The lower bound of 0 keeps the width from going negative in a very narrow row.
    const QRectF titleBox(in.left() + icon + 10, box.top(), std::max(0.0, lengthRight - lengthW - 10 - in.left() - icon - 10),
                          box.height());
    // The title is shortened with the metrics of the font set above; measuring with another font
    // would cut it too early or let it run over the length.
    painter.drawText(titleBox, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font).elidedText(title_, Qt::ElideRight, int(titleBox.width())));
  }

 private:
  QString title_, length_;
  // A copy, so the row can paint without depending on the life of the palette it was given.
  PanelTones p_;
};

}  // namespace

// Gives other source files the heading, whose class is local to this one; the candidate list uses
// it too.
QWidget* makeSectionHeader(const QString& title, const PanelTones& p, QWidget* parent) {
  return new SectionHeader(title, p, parent);
}

// Builds the whole page from the state at the moment of the call. The engine, the speech model's
// phase and the made shorts are read once and nothing here follows them later, so a change shows
// only when the page is built again. The content goes into the sheet's column, while the outer
// page is what the caller gets.
QWidget* makeIntro(ShortsPanel& panel, QWidget* parent) {
  const PanelTones& p = panel.palette();
  ShortsCenter& c = panel.center();
  const ShortEngine engine = c.activeEngine();
  const StartPage sheet = makeStartPage(QStringLiteral("intro"), 460, 24, parent);
  QWidget* page = sheet.page;
  QWidget* body = sheet.body;
  QVBoxLayout* col = sheet.column;

  auto* heading = new QVBoxLayout();
  heading->setSpacing(6);
  heading->addWidget(makeLabel(localized("Uzun videodan kısa videolar"), 22, gfx::UiWeight::semibold, inkColor(p), body));
  heading->addWidget(makeLabel(localized("En iyi anlar bulunur, dikey kadraja ve altyazıya hazır gelir."), 13,
                               gfx::UiWeight::regular, secondaryColor(p), body, true));
  col->addLayout(heading);

  // The two texts differ in what leaves the computer, so the branch must follow the active engine.
  // The device also has no name to put into the second text: shortsEngineName returns an empty
  // string for it.
  const QString findText =
      engine == ShortEngine::device
          ? localized("Konuşma ve ses puanlanır; en iyi adayları bu bilgisayarda kurallar seçer. Hiçbir şey gönderilmez.")
          : localized("%@ konuşmanın tamamını senin hesabınla okur: kendi başına anlaşılan, güçlü başlayıp bir sonuca "
                      "varan anları seçer, yanlış duyulan kelimeleri düzeltir. Videonun kendisi gönderilmez: metin ve "
                      "adaylardan birkaç kare gider.",
                      shortsEngineName(engine));
  auto* how = new QVBoxLayout();
  how->setSpacing(18);
  how->addWidget(howItWorksRow(gfx::symbol("text.magnifyingglass"), localized("Bul"), findText, p, body));
  how->addWidget(howItWorksRow(gfx::symbol("play.rectangle"), localized("İzle"),
                               localized("Her adayı kısa videonun olacağı gibi izle: dikey, yüz kadrajda, altyazılı, "
                                         "sessizlikleri kesilmiş."),
                               p, body));
  how->addWidget(howItWorksRow(gfx::symbol("rectangle.portrait.badge.plus"), localized("Oluştur"),
                               localized("Beğendiğini düzenleyicide aç: altyazının metni, yeri ve zamanı, açılış "
                                         "başlığı ve kesimler ayarlanabilir."),
                               p, body));
  col->addLayout(how);

  auto* start = new QVBoxLayout();
  start->setSpacing(10);
  auto* button = new ShortsButton(ShortsButton::Look::filled, gfx::symbol("sparkle.magnifyingglass"),
                                  localized("Anları Bul"), p, body);
  button->setObjectName(QStringLiteral("introFind"));
  button->setMetrics(13, gfx::UiWeight::semibold, 36, 18, 9);
  // The pair flips with the scheme, so the button stands out against the panel: black with
  // near-white on dark, white with near-black on light.
  button->setColors(p.dark() ? Qt::black : Qt::white,
                    p.dark() ? QColor::fromRgbF(1, 1, 1, 0.94f) : QColor::fromRgbF(0, 0, 0, 0.94f));
  // The panel is the connection's context object, so the connection ends with the panel and the
  // captured reference is not used after it.
  QObject::connect(button, &QAbstractButton::clicked, &panel, [&panel] { panel.find(); });
  start->addWidget(button, 0, Qt::AlignLeft);
  // The hint suggests connecting an AI engine, so it appears only while the device does the
  // choosing.
  if (engine == ShortEngine::device) {
    auto* hint = makeLabel(localized("Daha iyi seçim ve başlıklar için Ürettiklerim'den Claude ya da ChatGPT bağla; "
                                     "sağ üstten seçersin."),
                           11.5, gfx::UiWeight::regular, dimColor(p), body, true);
    hint->setObjectName(QStringLiteral("deviceHint"));
    start->addWidget(hint);
  }
  // Being switched on is not enough: while the model is missing, downloading or being prepared,
  // the line stays out, as it would promise a transcription the model cannot do yet.
  if (panel.whisper().enabled() && panel.whisper().state().phase == WhisperModel::Phase::ready) {
    start->addSpacing(4);
    auto* line = new SymbolLabel(gfx::symbol("waveform"), localized("Konuşma Whisper ile yazıya dökülür (daha doğru)."),
                                 12, secondaryColor(p), body);
    line->setObjectName(QStringLiteral("whisperLine"));
    start->addWidget(line);
  }
  col->addLayout(start);

  // Without made shorts the heading is left out too, so no empty section shows.
  if (!c.existing.empty()) {
    auto* made = new QWidget(body);
    made->setObjectName(QStringLiteral("createdList"));
    auto* list = new QVBoxLayout(made);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(8);
    list->addWidget(makeSectionHeader(localized("Oluşturulanlar"), p, made));
    for (const ListedShort& s : c.existing) {
      auto* row = new CreatedRow(s, p, made);
      row->setObjectName(QStringLiteral("createdShort"));
      // The row paints its length itself, so the text is also set as a property, where it can be
      // read from the widget.
      row->setProperty("length", row->lengthText());
      // The path is copied because s refers to an element of c.existing, which may have changed by
      // the time the row is clicked.
      const QString folder = s.url;
      QObject::connect(row, &QAbstractButton::clicked, &panel, [&panel, folder] { panel.environment().openFolder(folder); });
      list->addWidget(row);
    }
    col->addWidget(made);
  }
  return page;
}

}  // namespace pellavo::shorts
