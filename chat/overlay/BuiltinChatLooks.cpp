// The built-in chat looks, drawn natively. Every card is laid out once per
// message, width and scale; the chat layer keeps the picture.

#include "chat/overlay/ChatCardRenderer.h"
#include "kits/overlays/chatlooks/ChatLook.h"
#include "chat/overlay/OverlayText.h"
#include "live/chatmessage/PlatformGlyph.h"
#include "support/Localized.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace pellavo {

namespace {

const QColor kAccent = QColor::fromRgbF(1, 0.55, 0.25);

// Sizes come in as points and are multiplied by `scale` here, which is why the looks divide their
// pixel sizes by the scale before calling. A fraction rounds up so no edge is cut: 100.2 by 40
// points at scale 2 with no pad makes 201 by 80 pixels. An empty or oversized request gives a null
// image, which each row() below turns into "no card".
QImage canvas(double width, double height, double pad, double scale) {
  const int w = int(std::ceil((width + 2 * pad) * scale));
  const int h = int(std::ceil((height + 2 * pad) * scale));
  if (w <= 0 || h <= 0 || w > 8192 || h > 16384) return {};
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// The name over the event's label over the text, `gap` apart, wrapped at
// `width` (output pixels); measured once, drawn from its top-left.
class TextStack {
 public:
  // The arguments are moved into the members first, so the body has to measure name_, label_ and
  // body_; the parameters are already emptied by then.
  TextStack(OverlayText name, std::optional<OverlayText> label, std::optional<OverlayText> body, double width,
            double gap)
      : name_(std::move(name)), label_(std::move(label)), body_(std::move(body)), width_(width), gap_(gap) {
    nameSize_ = measureOverlayText(name_, 1, width_);
    if (label_) labelSize_ = measureOverlayText(*label_, 1, width_);
    if (body_) bodySize_ = measureOverlayText(*body_, 6, width_);
    // A missing label or body keeps Qt's default QSizeF of -1 by -1. That can't win this maximum,
    // but it would shorten the height, so the sum below adds a line and its gap only when the line
    // exists.
    contentW_ = std::max({nameSize_.width(), labelSize_.width(), bodySize_.width()});
    contentH_ = nameSize_.height() + (label_ ? gap_ + labelSize_.height() : 0) +
                (body_ ? gap_ + bodySize_.height() : 0);
  }

  double width() const { return contentW_; }
  double height() const { return contentH_; }

  void draw(QPainter& p, double x, double y) const {
    // Name and label get two pixels more than the widest measured line, so rounding in the text
    // layout can't cut their last letter.
    drawOverlayText(p, name_, QRectF(x, y, contentW_ + 2, nameSize_.height()));
    y += nameSize_.height();
    if (label_) {
      y += gap_;
      drawOverlayText(p, *label_, QRectF(x, y, contentW_ + 2, labelSize_.height()));
      y += labelSize_.height();
    }
    if (body_) {
      y += gap_;
      // The body is drawn with the wrap width it was measured with, not the narrower content
      // width; another width could break the lines elsewhere and no longer fit bodySize_.
      drawOverlayText(p, *body_, QRectF(x, y, width_, bodySize_.height()));
    }
  }

 private:
  OverlayText name_;
  std::optional<OverlayText> label_, body_;
  double width_, gap_;
  QSizeF nameSize_, labelSize_, bodySize_;
  double contentW_ = 0, contentH_ = 0;
};

// The key is the id published by backgroundSetting(), so the two must change together. The clamp
// keeps the opacities computed from it within the 0 to 1 that QColor::fromRgbF accepts.
double backgroundOf(const ChatLookStyle& s) { return std::clamp(s.number(QStringLiteral("background"), s.background), 0.0, 1.0); }
bool iconsOf(const ChatLookStyle& s) { return s.flag(QStringLiteral("icons"), s.icons); }

// Dark rounded cards with the platform badge, the name over the text.
class CardsLook final : public ChatLook {
 public:
  QString key() const override { return QStringLiteral("native-cards-1"); }

  // Works in points up to the text width and in pixels after it: `W` and `size` are points, while
  // fonts, measured text and the card's size carry the factor `u`. All distances are multiples of
  // the text size. At size 20 with icons, the side padding is 11, the icon 23 and its gap 8, so a
  // row 400 wide leaves 400 - 22 - 23 - 8 = 347 for text.
  std::optional<ChatRow> row(const ChatMessage& m, double W, const ChatLookStyle& s, double scale) override {
    const double u = scale, size = std::clamp(s.size, 8.0, 200.0);
    const double hp = 0.55 * size, vp = 0.4 * size;
    const bool icons = iconsOf(s);
    const double icon = icons ? 1.15 * size : 0;
    const double iconGap = icons ? 0.4 * size : 0;
    const double textW = std::max(1.0, W - 2 * hp - icon - iconGap);
    OverlayText name{m.author, overlayFont(0.72 * size * u, QFont::DemiBold), chatNameColor(m), 1};
    // Without an author colour the name is a little dimmer than chatNameColor()'s own fallback, 72
    // % instead of 78 %. A colour that is present but malformed still takes that fallback.
    if (!m.color) name.color = QColor::fromRgbF(1, 1, 1, 0.72);
    std::optional<OverlayText> label;
    if (const auto kind = m.kindLabel()) label = OverlayText{*kind, overlayFont(0.62 * size * u, QFont::Bold), kAccent, 1};
    std::optional<OverlayText> body;
    if (!m.text.isEmpty()) body = OverlayText{m.text, overlayFont(size * u, QFont::Normal), Qt::white, 1.12};
    const TextStack text(std::move(name), std::move(label), std::move(body), textW * u, 0.12 * size * u);
    const double contentW = text.width(), contentH = text.height();
    // The card shrinks to its text and `W` is only the upper limit, so a short message makes a
    // short card.
    const double cardW = std::min(W * u, contentW + (2 * hp + icon + iconGap) * u);
    const double cardH = std::max(icon * u, contentH) + 2 * vp * u;
    QImage image = canvas(cardW / u, cardH / u, 0, u);
    if (image.isNull()) return std::nullopt;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The outline is centred on the path, so the half-pixel inset keeps its outer half from being
    // cut off at the image edge.
    const QRectF card(0.5, 0.5, cardW - 1, cardH - 1);
    QPainterPath path;
    // The radius stops at half the height, where the ends of the card become half circles.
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
    // Counts back from the right edge past the padding, the icon and its gap. In a card that fits
    // its text the result is again the left padding: with text 100 wide at size 20 and scale 1,
    // the card is 153 wide and x is 153 - 31 - 11 - 100 = 11. The icon alone changes sides.
    if (right) x = cardW - (icons ? (icon + iconGap) * u : 0) - hp * u - contentW;
    // Text shorter than the icon is centred against it; taller text starts level with the icon's
    // top, and the icon stays beside the first lines.
    text.draw(p, x, vp * u + std::max(0.0, (icon * u - contentH) / 2));
    // The painter must be finished before the image goes into the ChatRow: Qt makes a deep copy of
    // an image that is still being painted on, and shares it otherwise.
    p.end();
    return ChatRow{image, QSizeF(cardW, cardH), 0};
  }
};

// Light speech bubbles beside the platform badge; new ones pop in.
class BubblesLook final : public ChatLook {
 public:
  QString key() const override { return QStringLiteral("native-bubbles-1"); }

  // The pop grows from the lower corner on the badge's side, which ChatLayerDrawing::render picks
  // from the box's alignment, so the bubble seems to come out of its tail. The gap is in points
  // and is scaled there.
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
    // The tail takes its share of the width even with the icons off. At size 20 with icons and W
    // 400, the text gets 400 - 24 - 7 - 6 - 20 = 343.
    const double textW = std::max(1.0, W - icon - iconGap - tail - 2 * hp);
    QColor nameColor = QColor::fromRgbF(0.35, 0.35, 0.4);
    if (m.color) {
      // A darkened form of the author's colour reads on the light bubble.
      const QColor c(*m.color);
      // Text that Qt can't read as a colour leaves an invalid QColor, and the grey set above
      // stays. A valid one keeps 60 % of each channel, so pure red becomes (0.6, 0, 0).
      if (c.isValid()) nameColor = QColor::fromRgbF(c.redF() * 0.6, c.greenF() * 0.6, c.blueF() * 0.6);
    }
    OverlayText name{m.author, overlayFont(0.62 * size * u, QFont::Bold), nameColor, 1};
    std::optional<OverlayText> label;
    if (const auto kind = m.kindLabel())
      label = OverlayText{*kind, overlayFont(0.62 * size * u, QFont::Bold), QColor::fromRgbF(0.85, 0.38, 0.1), 1};
    std::optional<OverlayText> body;
    if (!m.text.isEmpty())
      body = OverlayText{m.text, overlayFont(0.92 * size * u, QFont::Normal), QColor::fromRgbF(0.08, 0.08, 0.1), 1.1};
    const TextStack text(std::move(name), std::move(label), std::move(body), textW * u, 0.08 * size * u);
    const double bubbleW = text.width() + 2 * hp * u;
    const double bubbleH = text.height() + 2 * vp * u;
    const double cardW = std::min(W * u, bubbleW + (icon + iconGap + tail) * u);
    const double cardH = std::max(bubbleH, icon * u);
    QImage image = canvas(cardW / u, cardH / u, 0, u);
    if (image.isNull()) return std::nullopt;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    const bool right = s.alignRight;
    const double bubbleX = right ? cardW - (icon + iconGap + tail) * u - bubbleW : (icon + iconGap + tail) * u;
    // Bubble and badge share the bottom edge. When the badge is the taller of the two, the bubble
    // moves down to it, and the tail, drawn at cardH, still meets its corner.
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
      // The two inner points lie one corner radius inside the bubble, so the triangle also fills
      // the rounded corner; just the tip reaches out, by `tail`, towards the badge.
      tailPath.moveTo(bx - radius, ty - 0.9 * size * u);
      tailPath.lineTo(bx + tail * u, ty);
      tailPath.lineTo(bx - radius, ty);
    } else {
      tailPath.moveTo(bubbleX + radius, ty - 0.9 * size * u);
      tailPath.lineTo(bubbleX - tail * u, ty);
      tailPath.lineTo(bubbleX + radius, ty);
    }
    tailPath.closeSubpath();
    // One merged shape is filled once. Filling bubble and tail separately would make the overlap
    // more opaque, and the event outline would run across the seam.
    const QPainterPath shape = bubble.united(tailPath);
    // The setting moves the opacity between 55 % and 100 %, so the dark text keeps a light ground
    // even at 0; the setting's default of 0.8 gives 0.91.
    const double alpha = 0.55 + 0.45 * backgroundOf(s);
    p.fillPath(shape, m.isEvent() ? QColor::fromRgbF(1, 0.93, 0.84, alpha) : QColor::fromRgbF(0.97, 0.97, 0.98, alpha));
    if (m.isEvent()) p.strokePath(shape, QPen(kAccent, std::max(1.5 * u, 1.0)));
    text.draw(p, bubbleX + hp * u, bubbleY + vp * u);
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

  // Draws the words on a transparent picture first, then builds the halo from that picture's own
  // shape and puts the words back on top. The size returned leaves out the halo's margin, so rows
  // stack by their text and the halos may overlap.
  std::optional<ChatRow> row(const ChatMessage& m, double W, const ChatLookStyle& s, double scale) override {
    const double u = scale, size = std::clamp(s.size, 8.0, 200.0);
    const double pad = 0.3 * size;  // room for the halo
    const bool icons = iconsOf(s);
    const double icon = icons ? 0.85 * size : 0;
    const double iconGap = icons ? 0.3 * size : 0;
    const double textW = std::max(1.0, W - icon - iconGap);
    QColor nameColor = chatNameColor(m);
    if (!m.color) nameColor = QColor::fromRgbF(0.75, 0.85, 1);
    OverlayText name{m.author, overlayFont(0.8 * size * u, QFont::Bold), nameColor, 1};
    QString bodyText = m.text;
    // An event's label joins the text on one line here instead of standing above it, so the stack
    // below gets no label. An event without text shows its label alone.
    if (const auto kind = m.kindLabel()) bodyText = m.text.isEmpty() ? *kind : *kind + QStringLiteral(" · ") + m.text;
    std::optional<OverlayText> body;
    if (!bodyText.isEmpty())
      body = OverlayText{bodyText, overlayFont(size * u, m.isEvent() ? QFont::DemiBold : QFont::Medium),
                         m.isEvent() ? QColor::fromRgbF(1, 0.78, 0.55) : Qt::white, 1.1};
    const TextStack lines(std::move(name), std::nullopt, std::move(body), textW * u, 0);
    const double contentW = lines.width(), contentH = lines.height();
    const double cardW = std::min(W * u, contentW + (icon + iconGap) * u);
    const double cardH = std::max(contentH, icon * u);
    QImage text = canvas(cardW / u, cardH / u, pad, u);
    if (text.isNull()) return std::nullopt;
    const bool right = s.alignRight;
    const double off = pad * u;
    {
      // This painter lives in its own block so that it has finished with `text` before the halo
      // reads it.
      QPainter p(&text);
      p.setRenderHint(QPainter::Antialiasing, true);
      double x = off + (right ? cardW - (icon + iconGap) * u - contentW : (icon + iconGap) * u);
      if (icons) {
        const double ix = off + (right ? cardW - icon * u : 0);
        drawPlatformGlyph(p, m.platform, true, QRectF(ix, off + 0.08 * size * u, icon * u, icon * u));
      }
      lines.draw(p, x, off);
    }
    // The halo: the text's own shape, darkened and spread, under the text.
    const double strength = backgroundOf(s);
    QImage halo(text.size(), QImage::Format_ARGB32_Premultiplied);
    halo.fill(Qt::transparent);
    {
      QPainter h(&halo);
      // The halo reaches 8 % of the text size, well inside the 30 % margin, so it isn't cut at the
      // edge. Copies are stamped in steps of half the reach to limit the drawing: at size 25 and
      // scale 2 the reach is 4, the offsets are -4, -2, 0, 2 and 4, and 25 copies are drawn.
      const int reach = std::max(1, int(std::lround(0.08 * size * u)));
      for (int dy = -reach; dy <= reach; dy += std::max(1, reach / 2))
        for (int dx = -reach; dx <= reach; dx += std::max(1, reach / 2)) h.drawImage(dx, dy, text);
      // SourceIn keeps the coverage of the stamped copies and replaces their colour, which turns
      // the coloured words into a black shape. Its opacity goes from 35 % at background 0 to 85 %
      // at 1.
      h.setCompositionMode(QPainter::CompositionMode_SourceIn);
      h.fillRect(halo.rect(), QColor::fromRgbF(0, 0, 0, 0.35 + 0.5 * strength));
      h.setCompositionMode(QPainter::CompositionMode_DestinationOver);
      h.end();
    }
    QPainter p(&halo);
    p.drawImage(0, 0, text);
    p.end();
    // The units differ: the size is in pixels, the pad in points. ChatLayerDrawing::cardFor
    // multiplies the pad by the scale to move the margin outside the card's origin.
    return ChatRow{halo, QSizeF(cardW, cardH), pad};
  }
};

// Range and default for the value backgroundOf() reads; a wider range here would have no effect,
// because it is clamped there.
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

// Each call makes new look objects, and each object has its own lock. The three share the same
// settings, since all of them read both the background and the icons.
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
