// The built-in chat looks, drawn natively. Every card is laid out once per
// message, width and scale; the chat layer keeps the picture.

#include "chat/overlay/ChatCardRenderer.h"
#include "chat/overlay/ChatLook.h"
#include "chat/overlay/OverlayText.h"
#include "chat/overlay/PlatformGlyph.h"
#include "support/Localized.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pellavo {

ChatLookStyle ChatLookStyle::from(const ChatBox& box) {
  ChatLookStyle s;
  s.size = box.size;
  s.alignRight = box.alignRight;
  s.icons = box.icons;
  s.background = box.background;
  s.events = box.events;
  if (box.values) s.values = *box.values;
  return s;
}

double ChatLookStyle::number(const QString& id, double fallback) const {
  if (auto it = values.constFind(id); it != values.constEnd()) {
    if (const auto* n = std::get_if<double>(&it->value)) return *n;
    if (const auto* b = std::get_if<bool>(&it->value)) return *b ? 1 : 0;
  }
  return fallback;
}

bool ChatLookStyle::flag(const QString& id, bool fallback) const {
  if (auto it = values.constFind(id); it != values.constEnd()) {
    if (const auto* b = std::get_if<bool>(&it->value)) return *b;
    if (const auto* n = std::get_if<double>(&it->value)) return *n > 0.5;
  }
  return fallback;
}

namespace {

const QColor kAccent = QColor::fromRgbF(1, 0.55, 0.25);

QImage canvas(double width, double height, double pad, double scale) {
  const int w = int(std::ceil((width + 2 * pad) * scale));
  const int h = int(std::ceil((height + 2 * pad) * scale));
  if (w <= 0 || h <= 0 || w > 8192 || h > 16384) return {};
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// What a card shows of a message: the event's label line and the text.
struct Lines {
  std::optional<QString> label;
  QString text;
};

Lines linesOf(const ChatMessage& m) {
  return {m.kindLabel(), m.text};
}

double backgroundOf(const ChatLookStyle& s) { return std::clamp(s.number(QStringLiteral("background"), s.background), 0.0, 1.0); }
bool iconsOf(const ChatLookStyle& s) { return s.flag(QStringLiteral("icons"), s.icons); }

// Dark rounded cards with the platform badge, the name over the text.
class CardsLook final : public ChatLook {
 public:
  QString key() const override { return QStringLiteral("native-cards-1"); }

  std::optional<ChatRow> row(const ChatMessage& m, double W, const ChatLookStyle& s, double scale) override {
    const double u = scale, size = std::clamp(s.size, 8.0, 200.0);
    const double hp = 0.55 * size, vp = 0.4 * size;
    const bool icons = iconsOf(s);
    const double icon = icons ? 1.15 * size : 0;
    const double iconGap = icons ? 0.4 * size : 0;
    const double textW = std::max(1.0, W - 2 * hp - icon - iconGap);
    const Lines lines = linesOf(m);
    OverlayText name{m.author, overlayFont(0.72 * size * u, QFont::DemiBold), chatNameColor(m), 1};
    if (!m.color) name.color = QColor::fromRgbF(1, 1, 1, 0.72);
    std::optional<OverlayText> label;
    if (lines.label) label = OverlayText{*lines.label, overlayFont(0.62 * size * u, QFont::Bold), kAccent, 1};
    std::optional<OverlayText> body;
    if (!lines.text.isEmpty()) body = OverlayText{lines.text, overlayFont(size * u, QFont::Normal), Qt::white, 1.12};
    const QSizeF nameSize = measureOverlayText(name, 1, textW * u);
    const QSizeF labelSize = label ? measureOverlayText(*label, 1, textW * u) : QSizeF();
    const QSizeF bodySize = body ? measureOverlayText(*body, 6, textW * u) : QSizeF();
    const double gapLine = 0.12 * size * u;
    double contentW = std::max({nameSize.width(), labelSize.width(), bodySize.width()});
    double contentH = nameSize.height() + (label ? gapLine + labelSize.height() : 0) +
                      (body ? gapLine + bodySize.height() : 0);
    const double cardW = std::min(W * u, contentW + (2 * hp + icon + iconGap) * u);
    const double cardH = std::max(icon * u, contentH) + 2 * vp * u;
    const double pad = 0;
    QImage image = canvas(cardW / u, cardH / u, pad, u);
    if (image.isNull()) return std::nullopt;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF card(0.5, 0.5, cardW - 1, cardH - 1);
    QPainterPath path;
    const double radius = std::min(0.42 * size * u, cardH / 2);
    path.addRoundedRect(card, radius, radius);
    p.fillPath(path, QColor::fromRgbF(0.07, 0.075, 0.09, backgroundOf(s)));
    p.strokePath(path, QPen(m.isEvent() ? QColor::fromRgbF(1, 0.55, 0.25, 0.6) : QColor::fromRgbF(1, 1, 1, 0.1),
                            std::max(1.2 * u, 1.0)));
    const bool right = s.alignRight;
    double x = hp * u;
    if (icons) {
      const double ix = right ? cardW - hp * u - icon * u : hp * u;
      drawPlatformGlyph(p, m.platform, true, QRectF(ix, vp * u, icon * u, icon * u));
      if (!right) x += (icon + iconGap) * u;
    }
    if (right) x = cardW - (icons ? (icon + iconGap) * u : 0) - hp * u - contentW;
    double y = vp * u + std::max(0.0, (icon * u - contentH) / 2);
    drawOverlayText(p, name, QRectF(x, y, contentW + 2, nameSize.height()));
    y += nameSize.height();
    if (label) {
      y += gapLine;
      drawOverlayText(p, *label, QRectF(x, y, contentW + 2, labelSize.height()));
      y += labelSize.height();
    }
    if (body) {
      y += gapLine;
      drawOverlayText(p, *body, QRectF(x, y, textW * u, bodySize.height()));
    }
    p.end();
    return ChatRow{image, QSizeF(cardW, cardH), pad};
  }
};

// Light speech bubbles beside the platform badge; new ones pop in.
class BubblesLook final : public ChatLook {
 public:
  QString key() const override { return QStringLiteral("native-bubbles-1"); }

  ChatMotion motion(const ChatLookStyle&) override {
    ChatMotion motion;
    motion.from = ChatMotion::From::pop;
    motion.gap = 8;
    return motion;
  }

  std::optional<ChatRow> row(const ChatMessage& m, double W, const ChatLookStyle& s, double scale) override {
    const double u = scale, size = std::clamp(s.size, 8.0, 200.0);
    const bool icons = iconsOf(s);
    const double icon = icons ? 1.2 * size : 0;
    const double iconGap = icons ? 0.35 * size : 0;
    const double tail = 0.3 * size;
    const double hp = 0.5 * size, vp = 0.32 * size;
    const double textW = std::max(1.0, W - icon - iconGap - tail - 2 * hp);
    const Lines lines = linesOf(m);
    QColor nameColor = QColor::fromRgbF(0.35, 0.35, 0.4);
    if (m.color) {
      // A darkened form of the author's colour reads on the light bubble.
      const QColor c(*m.color);
      if (c.isValid()) nameColor = QColor::fromRgbF(c.redF() * 0.6, c.greenF() * 0.6, c.blueF() * 0.6);
    }
    const OverlayText name{m.author, overlayFont(0.62 * size * u, QFont::Bold), nameColor, 1};
    std::optional<OverlayText> label;
    if (lines.label)
      label = OverlayText{*lines.label, overlayFont(0.62 * size * u, QFont::Bold), QColor::fromRgbF(0.85, 0.38, 0.1), 1};
    std::optional<OverlayText> body;
    if (!lines.text.isEmpty())
      body = OverlayText{lines.text, overlayFont(0.92 * size * u, QFont::Normal), QColor::fromRgbF(0.08, 0.08, 0.1), 1.1};
    const QSizeF nameSize = measureOverlayText(name, 1, textW * u);
    const QSizeF labelSize = label ? measureOverlayText(*label, 1, textW * u) : QSizeF();
    const QSizeF bodySize = body ? measureOverlayText(*body, 6, textW * u) : QSizeF();
    const double gapLine = 0.08 * size * u;
    const double contentW = std::max({nameSize.width(), labelSize.width(), bodySize.width()});
    const double contentH = nameSize.height() + (label ? gapLine + labelSize.height() : 0) +
                            (body ? gapLine + bodySize.height() : 0);
    const double bubbleW = contentW + 2 * hp * u;
    const double bubbleH = contentH + 2 * vp * u;
    const double cardW = std::min(W * u, bubbleW + (icon + iconGap + tail) * u);
    const double cardH = std::max(bubbleH, icon * u);
    QImage image = canvas(cardW / u, cardH / u, 0, u);
    if (image.isNull()) return std::nullopt;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    const bool right = s.alignRight;
    const double bubbleX = right ? cardW - (icon + iconGap + tail) * u - bubbleW : (icon + iconGap + tail) * u;
    const double bubbleY = cardH - bubbleH;
    if (icons) {
      const double ix = right ? cardW - icon * u : 0;
      drawPlatformGlyph(p, m.platform, true, QRectF(ix, cardH - icon * u, icon * u, icon * u));
    }
    QPainterPath bubble;
    const double radius = std::min(0.55 * size * u, bubbleH / 2);
    bubble.addRoundedRect(QRectF(bubbleX, bubbleY, bubbleW, bubbleH), radius, radius);
    // The tail points at the badge from the bubble's lower corner.
    QPainterPath tailPath;
    const double ty = cardH;
    if (right) {
      const double bx = bubbleX + bubbleW;
      tailPath.moveTo(bx - radius, ty - 0.9 * size * u);
      tailPath.lineTo(bx + tail * u, ty);
      tailPath.lineTo(bx - radius, ty);
    } else {
      tailPath.moveTo(bubbleX + radius, ty - 0.9 * size * u);
      tailPath.lineTo(bubbleX - tail * u, ty);
      tailPath.lineTo(bubbleX + radius, ty);
    }
    tailPath.closeSubpath();
    const QPainterPath shape = bubble.united(tailPath);
    const double alpha = 0.55 + 0.45 * backgroundOf(s);
    p.fillPath(shape, m.isEvent() ? QColor::fromRgbF(1, 0.93, 0.84, alpha) : QColor::fromRgbF(0.97, 0.97, 0.98, alpha));
    if (m.isEvent()) p.strokePath(shape, QPen(kAccent, std::max(1.5 * u, 1.0)));
    double y = bubbleY + vp * u;
    const double x = bubbleX + hp * u;
    drawOverlayText(p, name, QRectF(x, y, contentW + 2, nameSize.height()));
    y += nameSize.height();
    if (label) {
      y += gapLine;
      drawOverlayText(p, *label, QRectF(x, y, contentW + 2, labelSize.height()));
      y += labelSize.height();
    }
    if (body) {
      y += gapLine;
      drawOverlayText(p, *body, QRectF(x, y, textW * u, bodySize.height()));
    }
    p.end();
    return ChatRow{image, QSizeF(cardW, cardH), 0};
  }
};

// No card: the name and the text on the picture itself, with a soft dark
// halo for legibility; lines slide in from the side.
class CleanLook final : public ChatLook {
 public:
  QString key() const override { return QStringLiteral("native-clean-1"); }

  ChatMotion motion(const ChatLookStyle&) override {
    ChatMotion motion;
    motion.from = ChatMotion::From::side;
    motion.gap = 6;
    return motion;
  }

  std::optional<ChatRow> row(const ChatMessage& m, double W, const ChatLookStyle& s, double scale) override {
    const double u = scale, size = std::clamp(s.size, 8.0, 200.0);
    const double pad = 0.3 * size;  // room for the halo
    const bool icons = iconsOf(s);
    const double icon = icons ? 0.85 * size : 0;
    const double iconGap = icons ? 0.3 * size : 0;
    const double textW = std::max(1.0, W - icon - iconGap);
    const Lines lines = linesOf(m);
    QColor nameColor = chatNameColor(m);
    if (!m.color) nameColor = QColor::fromRgbF(0.75, 0.85, 1);
    const OverlayText name{m.author, overlayFont(0.8 * size * u, QFont::Bold), nameColor, 1};
    QString bodyText = lines.text;
    if (lines.label) bodyText = lines.text.isEmpty() ? *lines.label : *lines.label + QStringLiteral(" · ") + lines.text;
    std::optional<OverlayText> body;
    if (!bodyText.isEmpty())
      body = OverlayText{bodyText, overlayFont(size * u, m.isEvent() ? QFont::DemiBold : QFont::Medium),
                         m.isEvent() ? QColor::fromRgbF(1, 0.78, 0.55) : Qt::white, 1.1};
    const QSizeF nameSize = measureOverlayText(name, 1, textW * u);
    const QSizeF bodySize = body ? measureOverlayText(*body, 6, textW * u) : QSizeF();
    const double contentW = std::max(nameSize.width(), bodySize.width());
    const double contentH = nameSize.height() + (body ? bodySize.height() : 0);
    const double cardW = std::min(W * u, contentW + (icon + iconGap) * u);
    const double cardH = std::max(contentH, icon * u);
    QImage text = canvas(cardW / u, cardH / u, pad, u);
    if (text.isNull()) return std::nullopt;
    const bool right = s.alignRight;
    const double off = pad * u;
    {
      QPainter p(&text);
      p.setRenderHint(QPainter::Antialiasing, true);
      double x = off + (right ? cardW - (icon + iconGap) * u - contentW : (icon + iconGap) * u);
      if (icons) {
        const double ix = off + (right ? cardW - icon * u : 0);
        drawPlatformGlyph(p, m.platform, true, QRectF(ix, off + 0.08 * size * u, icon * u, icon * u));
      }
      drawOverlayText(p, name, QRectF(x, off, contentW + 2, nameSize.height()));
      if (body) drawOverlayText(p, *body, QRectF(x, off + nameSize.height(), textW * u, bodySize.height()));
    }
    // The halo: the text's own shape, darkened and spread, under the text.
    const double strength = backgroundOf(s);
    QImage halo(text.size(), QImage::Format_ARGB32_Premultiplied);
    halo.fill(Qt::transparent);
    {
      QPainter h(&halo);
      const int reach = std::max(1, int(std::lround(0.08 * size * u)));
      for (int dy = -reach; dy <= reach; dy += std::max(1, reach / 2))
        for (int dx = -reach; dx <= reach; dx += std::max(1, reach / 2)) h.drawImage(dx, dy, text);
      h.setCompositionMode(QPainter::CompositionMode_SourceIn);
      h.fillRect(halo.rect(), QColor::fromRgbF(0, 0, 0, 0.35 + 0.5 * strength));
      h.setCompositionMode(QPainter::CompositionMode_DestinationOver);
      h.end();
    }
    QPainter p(&halo);
    p.drawImage(0, 0, text);
    p.end();
    return ChatRow{halo, QSizeF(cardW, cardH), pad};
  }
};

ChatLookSetting backgroundSetting() {
  ChatLookSetting s;
  s.id = QStringLiteral("background");
  s.name = localized("Arka plan");
  s.type = ChatLookSetting::Type::slider;
  s.number = 0.8;
  s.min = 0;
  s.max = 1;
  s.step = 0.05;
  return s;
}

ChatLookSetting iconsSetting() {
  ChatLookSetting s;
  s.id = QStringLiteral("icons");
  s.name = localized("Platform simgeleri");
  s.type = ChatLookSetting::Type::toggle;
  s.number = 1;
  return s;
}

}  // namespace

std::vector<ChatLookItem> builtinChatLooks() {
  const std::vector<ChatLookSetting> settings = {backgroundSetting(), iconsSetting()};
  return {
      {QStringLiteral("builtin:chat/kart"), localized("Kartlar"), QString(), std::make_shared<CardsLook>(), settings,
       true},
      {QStringLiteral("builtin:chat/balon"), localized("Balonlar"), QString(), std::make_shared<BubblesLook>(),
       settings, true},
      {QStringLiteral("builtin:chat/sade"), localized("Sade"), QString(), std::make_shared<CleanLook>(), settings, true},
  };
}

}  // namespace pellavo
