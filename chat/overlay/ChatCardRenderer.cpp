/*
 * Draws one chat message as a finished card in three steps: measure the texts, size the bitmap
 * from them, then paint background, badge and words in that order. Positions are worked out with y
 * upwards and turned into image rows by one small lambda, so every placed rectangle is given by
 * its bottom edge. The text block is centred against the badge when it is the shorter of the two
 * and hangs from the top margin otherwise. Nothing is kept between calls.
 */
#include "chat/overlay/ChatCardRenderer.h"

#include "chat/overlay/OverlayText.h"
#include "platforms/chatmessage/PlatformBadge.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pellavo {

// Lifting each channel keeps dark names readable on the dark card: black becomes 35 % grey, and
// "#FF8000" becomes about (1, 0.68, 0.35). The length test lets neither short forms nor colours
// with alpha through to the parser.
QColor chatNameColor(const ChatMessage& message) {
  const QColor fallback = QColor::fromRgbF(1, 1, 1, 0.78);
  if (!message.color) return fallback;
  const QString& text = *message.color;
  if (text.size() != 7 || !text.startsWith(QLatin1Char('#'))) return fallback;
  bool ok = false;
  const uint value = text.mid(1).toUInt(&ok, 16);
  if (!ok) return fallback;
  auto blend = [](uint byte) { return (byte / 255.0) * 0.65 + 0.35; };
  return QColor::fromRgbF(blend((value >> 16) & 0xFF), blend((value >> 8) & 0xFF), blend(value & 0xFF), 1);
}

std::optional<QImage> renderChatCard(const ChatMessage& message, double s, std::vector<PictureText>* texts) {
  // Written as a negation so that NaN, which fails every comparison, is refused together with zero
  // and negative scales.
  if (!(s > 0) || !std::isfinite(s)) return std::nullopt;
  const OverlayText name{message.author, overlayFont(23 * s, QFont::DemiBold), chatNameColor(message), 1};
  std::optional<OverlayText> badge;
  if (const auto* superChat = std::get_if<ChatMessage::SuperChat>(&message.kind); superChat && !superChat->text.isEmpty())
    badge = OverlayText{superChat->text, overlayFont(18 * s, QFont::Bold), Qt::white, 1};
  std::optional<OverlayText> body;
  if (!message.text.isEmpty())
    body = OverlayText{message.text, overlayFont(29 * s, QFont::Normal), QColor::fromRgbF(1, 1, 1, 0.93), 1.18};

  const QSizeF nameSize = measureOverlayText(name, 1, 620 * s);
  const QSizeF badgeSize = badge ? measureOverlayText(*badge, 1, 300 * s) : QSizeF();
  const QSizeF textSize = body ? measureOverlayText(*body, 4, 620 * s) : QSizeF();
  double header = nameSize.width();
  // The pill's share of the header: 10 before it and 10 of padding on each side of its text.
  if (badge) header += 10 * s + badgeSize.width() + 20 * s;
  const double content = std::min(std::max(textSize.width(), header), 620 * s);
  double J = nameSize.height();
  if (body) J += 7 * s + textSize.height();
  // The 110 is 86 to the left of the text (24 margin, 46 badge, 16 gap) and 24 to its right. The
  // 48 in the height is 24 above and 24 below.
  const int W = int(std::ceil(content + 110 * s));
  const int H = int(std::ceil(std::max(46 * s, J) + 48 * s));
  if (W <= 0 || H <= 0) return std::nullopt;
  QImage image(W, H, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return std::nullopt;
  image.fill(Qt::transparent);

  // Laid out bottom-up as on the frame; `down` turns a rectangle with its
  // bottom at y into the bitmap's top-down rows.
  auto down = [H](double x, double bottom, double w, double h) { return QRectF(x, H - bottom - h, w, h); };

  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  const QRectF cardRect = QRectF(0, 0, W, H).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath card;
  card.addRoundedRect(cardRect, 22 * s, 22 * s);
  p.fillPath(card, QColor::fromRgbF(0.075, 0.075, 0.085, 0.8));
  {
    // The clip keeps the sheen inside the rounded corners. Without the restore it would also apply
    // to the outline and cut off its outer half.
    p.save();
    p.setClipPath(card);
    QLinearGradient sheen(QPointF(0, 0), QPointF(0, std::min(60 * s, double(H))));
    sheen.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.07));
    sheen.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
    sheen.setSpread(QGradient::PadSpread);
    p.fillRect(QRectF(0, 0, W, std::min(60 * s, double(H))), sheen);
    p.restore();
  }
  const QColor border = message.isEvent() ? QColor::fromRgbF(1, 0.55, 0.25, 0.45) : QColor::fromRgbF(1, 1, 1, 0.1);
  p.strokePath(card, QPen(border, std::max(1.2 * s, 1.0)));

  // At scale 1 with a text block 69 high, H is 117 and the badge's bottom is at 47, so its top row
  // is 117 - 47 - 46 = 24, level with the first line.
  const double glyphBottom = J <= 46 * s ? (H - 46 * s) / 2 : H - 70 * s;
  const QRectF glyph = down(24 * s, glyphBottom, 46 * s, 46 * s);
  drawPlatformBadge(p, message.platform, true, glyph);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.16), s));
  p.drawEllipse(glyph.adjusted(s / 2, s / 2, -s / 2, -s / 2));

  const double top = J <= 46 * s ? (H + J) / 2 : H - 24 * s;
  // The words only in a look-check run.
  std::vector<PictureText> drawn;
  // Stays null unless the caller asked for the words and they are being kept, so the test at the
  // end also covers `texts`; otherwise the caller's vector is left untouched.
  std::vector<PictureText>* noted = texts && pictureTextsKept() ? &drawn : nullptr;
  drawOverlayText(p, name, down(86 * s, top - nameSize.height(), nameSize.width() + 2, nameSize.height()), noted);
  if (badge) {
    const double pillW = badgeSize.width() + 20 * s, pillH = badgeSize.height() + 8 * s;
    const double pillX = 86 * s + nameSize.width() + 10 * s;
    // Centres the pill on the name's line. With a name 28 high and an amount 22 high, the pill is
    // 30 high and sticks out by 1 on both sides.
    const double pillBottom = top - nameSize.height() + (nameSize.height() - badgeSize.height() - 8 * s) / 2;
    QPainterPath pill;
    pill.addRoundedRect(down(pillX, pillBottom, pillW, pillH), pillH / 2, pillH / 2);
    p.setPen(Qt::NoPen);
    p.fillPath(pill, QColor::fromRgbF(1, 0.48, 0.17, 1));
    drawOverlayText(p, *badge, down(pillX + 10 * s, pillBottom + 4 * s, badgeSize.width() + 2, badgeSize.height()),
                    noted);
  }
  if (body)
    drawOverlayText(p, *body,
                    down(86 * s, top - nameSize.height() - 7 * s - textSize.height(), 620 * s, textSize.height()),
                    noted);
  p.end();
  if (noted) *texts = pictureTextsOfImage(std::move(drawn), H);
  return image;
}

}  // namespace pellavo
