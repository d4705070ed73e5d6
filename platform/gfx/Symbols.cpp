/*
 * Turns a symbol name into a tinted picture on a painter. drawSymbol looks the name up in the
 * table, gets a parsed SVG for that file and weight from rendererFor, renders and colours it at
 * the device's pixel size, and draws the kept image into the box. Renderers and tinted images live
 * in per-thread caches, so two threads do not touch the same cached object. The set of unknown
 * names already logged is shared by all threads and guarded by a mutex.
 */
#include "platform/gfx/Symbols.h"

#include "support/LogLine.h"
#include "support/Paths.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>

#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace pellavo::gfx {
namespace {

// Plain pointers to string literals let the whole table be a compile-time constant. The file is a
// bare name, which rendererFor appends to the symbols directory.
struct SymbolRow {
  const char* name;
  const char* file;
};

// Name → Tabler icon (outline unless the file ends in "-filled").
constexpr SymbolRow kSymbols[] = {
    {"align.horizontal.center", "layout-align-center.svg"},
    {"align.horizontal.left", "layout-align-left.svg"},
    {"align.horizontal.right", "layout-align-right.svg"},
    {"align.vertical.bottom", "layout-align-bottom.svg"},
    {"align.vertical.center", "layout-align-middle.svg"},
    {"align.vertical.top", "layout-align-top.svg"},
    {"app", "square-rounded.svg"},
    {"app.badge.checkmark", "apps.svg"},
    {"apple.intelligence", "pv-sparkles.svg"},
    {"apps.iphone", "device-mobile.svg"},
    {"arrow.clockwise", "pv-refresh.svg"},
    {"arrow.counterclockwise", "pv-rotate-left.svg"},
    {"arrow.down", "pv-arrow-down.svg"},
    {"arrow.down.right", "arrow-down-right.svg"},
    {"arrow.down.to.line", "download.svg"},
    {"arrow.left", "pv-arrow-left.svg"},
    {"arrow.left.and.right", "pv-arrows-horizontal.svg"},
    {"arrow.right", "pv-arrow-right.svg"},
    {"arrow.right.and.line.vertical.and.arrow.left", "pv-snap.svg"},
    {"arrow.triangle.2.circlepath", "pv-refresh.svg"},
    {"arrow.up", "pv-arrow-up.svg"},
    {"arrow.up.and.down", "pv-arrows-vertical.svg"},
    {"arrow.up.circle.fill", "pv-arrow-up.svg"},
    {"arrow.up.forward", "arrow-up-right.svg"},
    {"arrow.up.left.and.arrow.down.right", "pv-arrows-diagonal.svg"},
    {"arrow.up.right", "arrow-up-right.svg"},
    {"arrow.uturn.backward", "arrow-back-up.svg"},
    {"arrow.uturn.forward", "arrow-forward-up.svg"},
    {"bag", "shopping-bag.svg"},
    {"battery.0", "battery.svg"},
    {"battery.100", "battery-4.svg"},
    {"battery.25", "battery-1.svg"},
    {"battery.50", "battery-2.svg"},
    {"battery.75", "battery-3.svg"},
    {"bell.badge", "pv-bell-filled.svg"},
    {"bell.fill", "pv-bell-filled.svg"},
    {"bolt.fill", "bolt-filled.svg"},
    {"bolt.horizontal", "bolt.svg"},
    {"bolt.horizontal.circle.fill", "bolt-filled.svg"},
    {"bolt.horizontal.fill", "bolt-filled.svg"},
    {"book", "pv-book.svg"},
    {"brand.kick", "brand-kick-filled.svg"},
    {"brand.twitch", "brand-twitch.svg"},
    {"brand.x", "brand-x-filled.svg"},
    {"brand.youtube", "brand-youtube-filled.svg"},
    {"bubble.left", "message-filled.svg"},
    {"bubble.left.and.bubble.right", "messages.svg"},
    {"bubble.left.and.bubble.right.fill", "messages.svg"},
    {"bubble.left.and.text.bubble.right", "messages.svg"},
    {"bubble.left.and.text.bubble.right.fill", "messages.svg"},
    {"bubble.left.fill", "message-filled.svg"},
    {"cable.connector", "plug-connected.svg"},
    {"cable.connector.slash", "plug-connected-x.svg"},
    {"calendar", "calendar.svg"},
    {"calendar.badge.clock", "calendar-time.svg"},
    {"camera.aperture", "aperture.svg"},
    {"camera.circle.fill", "camera-360.svg"},
    {"camera.fill", "camera.svg"},
    {"camera.filters", "pv-filters.svg"},
    {"camera.metering.matrix", "pv-grid-dots.svg"},
    {"camera.shutter.button.fill", "camera-shutter.svg"},
    {"captions.bubble", "badge-cc.svg"},
    {"captions.bubble.fill", "badge-cc.svg"},
    {"chart.bar", "chart-bar.svg"},
    {"chart.bar.fill", "chart-bar.svg"},
    {"chart.bar.xaxis", "chart-line.svg"},
    {"chart.bar.xaxis.ascending", "chart-bar.svg"},
    {"chart.line.uptrend.xyaxis", "chart-line.svg"},
    {"checklist", "pv-checklist.svg"},
    {"checkmark", "check.svg"},
    {"checkmark.circle", "circle-check.svg"},
    {"checkmark.circle.fill", "circle-check-filled.svg"},
    {"checkmark.seal.fill", "pv-seal-check.svg"},
    {"checkmark.shield", "shield-check.svg"},
    {"chevron.down", "chevron-down.svg"},
    {"chevron.left", "chevron-left.svg"},
    {"chevron.right", "chevron-right.svg"},
    {"chevron.up", "chevron-up.svg"},
    {"chevron.up.chevron.down", "selector.svg"},
    {"circle", "circle.svg"},
    {"circle.dashed", "circle-dashed.svg"},
    {"circle.dotted", "circle-dashed.svg"},
    {"circle.lefthalf.filled", "pv-circle-half.svg"},
    {"circle.slash", "pv-circle-off.svg"},
    {"circlebadge.2", "transition-right.svg"},
    {"clock", "clock.svg"},
    {"clock.arrow.circlepath", "history.svg"},
    {"cpu", "pv-cpu.svg"},
    {"cube", "cube.svg"},
    {"cube.fill", "cube.svg"},
    {"curlybraces", "pv-braces.svg"},
    {"cursorarrow", "pv-pointer.svg"},
    {"cursorarrow.motionlines", "pv-skim.svg"},
    {"diamond", "pv-diamond.svg"},
    {"diamond.fill", "pv-diamond-filled.svg"},
    {"display", "device-desktop.svg"},
    {"doc.on.doc", "squares.svg"},
    {"dot.radiowaves.left.and.right", "broadcast.svg"},
    {"dot.radiowaves.right", "broadcast.svg"},
    {"ear.fill", "volume.svg"},
    {"ellipsis", "dots.svg"},
    {"ellipsis.circle", "dots-circle-horizontal.svg"},
    {"exclamationmark", "exclamation-mark.svg"},
    {"exclamationmark.arrow.triangle.2.circlepath", "pv-arrows-warning.svg"},
    {"exclamationmark.circle.fill", "alert-circle-filled.svg"},
    {"exclamationmark.triangle.fill", "alert-triangle-filled.svg"},
    {"eye", "eye.svg"},
    {"eye.fill", "eye-filled.svg"},
    {"eye.slash", "eye-off.svg"},
    {"eye.slash.fill", "eye-off.svg"},
    {"eyedropper", "color-picker.svg"},
    {"face.smiling", "pv-mood-smile.svg"},
    {"figure.walk.departure", "arrow-up-right.svg"},
    {"film", "movie.svg"},
    {"flag.checkered", "circle-check.svg"},
    {"flame.fill", "flame-filled.svg"},
    {"folder", "folder.svg"},
    {"gearshape.fill", "settings-filled.svg"},
    {"globe", "world.svg"},
    {"hammer", "pv-hammer.svg"},
    {"hand.point.up.left.fill", "hand-finger.svg"},
    {"hand.raised.fill", "hand-finger.svg"},
    {"hand.tap", "pv-hand-tap.svg"},
    {"hand.thumbsdown", "pv-thumb-down.svg"},
    {"hand.thumbsdown.fill", "pv-thumb-down-filled.svg"},
    {"hand.thumbsup", "pv-thumb-up.svg"},
    {"hand.thumbsup.fill", "pv-thumb-up-filled.svg"},
    {"hands.clap.fill", "pv-hand-tap.svg"},
    {"headphones", "headphones-filled.svg"},
    {"hourglass", "hourglass.svg"},
    {"icloud.and.arrow.down", "pv-cloud-download.svg"},
    {"info.circle", "pv-info-circle.svg"},
    {"inset.filled.bottomleading.rectangle", "pv-inset-bottom-left.svg"},
    {"inset.filled.bottomtrailing.rectangle", "pv-inset-bottom-right.svg"},
    {"iphone", "device-mobile.svg"},
    {"iphone.gen3", "device-mobile.svg"},
    {"iphone.gen3.radiowaves.left.and.right", "device-mobile-message.svg"},
    {"key", "pv-key.svg"},
    {"keyboard", "pv-keyboard.svg"},
    {"laptopcomputer", "device-laptop.svg"},
    {"line.3.horizontal", "menu-2.svg"},
    {"list.bullet", "list.svg"},
    {"list.bullet.rectangle", "list.svg"},
    {"location.north", "navigation.svg"},
    {"lock.fill", "lock-filled.svg"},
    {"lock.open", "lock-open.svg"},
    {"lock.shield.fill", "shield-lock-filled.svg"},
    {"macwindow", "app-window.svg"},
    {"macwindow.on.rectangle", "app-window.svg"},
    {"magnifyingglass", "search.svg"},
    {"mic", "microphone.svg"},
    {"mic.badge.plus", "microphone.svg"},
    {"mic.fill", "microphone-filled.svg"},
    {"mic.slash.fill", "microphone-off.svg"},
    {"minus", "pv-minus.svg"},
    {"music.note", "music.svg"},
    {"number", "numbers.svg"},
    {"number.square", "numbers.svg"},
    {"paperclip", "pv-paperclip.svg"},
    {"paperplane.fill", "send-filled.svg"},
    {"pause.fill", "player-pause-filled.svg"},
    {"person.2.wave.2.fill", "messages.svg"},
    {"person.badge.plus", "user-plus.svg"},
    {"person.badge.shield.checkmark.fill", "pv-person-shield.svg"},
    {"person.crop.circle.badge.checkmark", "pv-person-check.svg"},
    {"person.crop.circle.badge.exclamationmark", "pv-person-alert.svg"},
    {"person.crop.square", "user-square.svg"},
    {"person.fill.badge.plus", "user-plus.svg"},
    {"person.text.rectangle", "id-badge-2.svg"},
    {"photo", "photo.svg"},
    {"photo.badge.plus", "photo-plus.svg"},
    {"photo.on.rectangle.angled", "pv-photo-stack.svg"},
    {"pin", "pin.svg"},
    {"pin.fill", "pin-filled.svg"},
    {"pip", "pv-pip.svg"},
    {"play.fill", "player-play-filled.svg"},
    {"play.rectangle", "play-rectangle-filled.svg"},
    {"play.rectangle.fill", "play-rectangle-filled.svg"},
    {"play.rectangle.on.rectangle.fill", "play-rectangle-filled.svg"},
    {"plus", "plus.svg"},
    {"plus.circle.fill", "circle-plus-filled.svg"},
    {"power", "power.svg"},
    {"qrcode", "pv-grid-dots.svg"},
    {"record.circle", "player-record.svg"},
    {"record.circle.fill", "player-record-filled.svg"},
    {"rectangle", "pv-rectangle.svg"},
    {"rectangle.dashed", "square-dashed.svg"},
    {"rectangle.grid.1x2", "layout-grid.svg"},
    {"rectangle.fill", "pv-rectangle.svg"},
    {"rectangle.inset.bottomleft.filled", "layout-bottombar-filled.svg"},
    {"rectangle.on.rectangle", "box-multiple.svg"},
    {"rectangle.portrait", "pv-rectangle-portrait.svg"},
    {"rectangle.portrait.badge.plus", "photo-plus.svg"},
    {"rectangle.portrait.fill", "rectangle-vertical-filled.svg"},
    {"rectangle.portrait.on.rectangle.portrait", "box-multiple.svg"},
    {"rectangle.split.3x1", "layout-columns.svg"},
    {"rectangle.stack", "stack-2.svg"},
    {"rosette", "pv-seal-check.svg"},
    {"rotate.left", "pv-rotate-left.svg"},
    {"rotate.right", "pv-rotate-right.svg"},
    {"safari", "pv-compass.svg"},
    {"scissors", "pv-scissors.svg"},
    {"sdcard.fill", "device-sd-card-filled.svg"},
    {"server.rack", "server.svg"},
    {"shell", "pv-shell.svg"},
    {"shield.lefthalf.filled", "shield-half-filled.svg"},
    {"shippingbox", "pv-box.svg"},
    {"sidebar.left", "layout-sidebar.svg"},
    {"sidebar.right", "layout-sidebar-right.svg"},
    {"slider.horizontal.3", "adjustments-horizontal.svg"},
    {"snowflake", "snowflake.svg"},
    {"sparkle.magnifyingglass", "pv-sparkles.svg"},
    {"sparkles", "sparkles-filled.svg"},
    {"sparkles.rectangle.stack", "stack-2.svg"},
    {"speaker.fill", "volume-3.svg"},
    {"speaker.slash.fill", "volume-off.svg"},
    {"speaker.wave.2.fill", "volume.svg"},
    {"speaker.wave.3.fill", "volume.svg"},
    {"square", "square.svg"},
    {"square.3.layers.3d", "stack-2.svg"},
    {"square.and.arrow.down", "download.svg"},
    {"square.and.pencil", "pv-square-pencil.svg"},
    {"square.dashed", "square-dashed.svg"},
    {"square.grid.2x2", "layout-grid.svg"},
    {"square.grid.2x2.fill", "layout-grid-filled.svg"},
    {"square.on.square", "squares.svg"},
    {"square.split.2x1", "pv-split.svg"},
    {"square.stack.3d.up", "pv-stack-3d.svg"},
    {"square.stack.fill", "stack-2.svg"},
    {"star", "pv-star.svg"},
    {"star.fill", "pv-star-filled.svg"},
    {"star.leadinghalf.filled", "pv-star-half.svg"},
    {"stop.circle", "pv-stop-circle.svg"},
    {"stop.fill", "player-stop-filled.svg"},
    {"storefront", "store-filled.svg"},
    {"storefront.fill", "store-filled.svg"},
    {"terminal", "pv-terminal.svg"},
    {"text.aligncenter", "align-center.svg"},
    {"text.alignleft", "align-left.svg"},
    {"text.alignright", "align-right.svg"},
    {"text.append", "list.svg"},
    {"text.bubble", "pv-text-bubble.svg"},
    {"text.bubble.fill", "message-filled.svg"},
    {"text.line.first.and.arrowtriangle.forward", "marquee-2.svg"},
    {"text.magnifyingglass", "search.svg"},
    {"textformat", "pv-textformat.svg"},
    {"thermometer.medium", "temperature.svg"},
    {"timer", "clock.svg"},
    {"trash", "pv-trash.svg"},
    {"tray.and.arrow.down", "pv-tray-down.svg"},
    {"video", "video.svg"},
    {"video.fill", "video-filled.svg"},
    {"video.slash.fill", "video-off.svg"},
    {"viewfinder", "pv-focus.svg"},
    {"wand.and.sparkles", "wand.svg"},
    {"wand.and.stars", "wand.svg"},
    {"water.waves", "pv-waves.svg"},
    {"waveform", "waveform.svg"},
    {"waveform.badge.exclamationmark", "waveform.svg"},
    {"waveform.path.badge.minus", "pv-wave-minus.svg"},
    {"web.camera", "webcam.svg"},
    {"web.camera.fill", "webcam.svg"},
    {"wifi", "wifi.svg"},
    {"wifi.exclamationmark", "plug-connected-x.svg"},
    {"wifi.slash", "plug-connected-x.svg"},
    {"wrench.and.screwdriver", "pv-tools.svg"},
    {"xmark", "x.svg"},
    {"xmark.circle.fill", "circle-x-filled.svg"},
};

// The limit counts images, not bytes: a 40 by 40 pixel image takes 6,400 bytes, so 512 of that
// size come to about 3.3 MB for each thread that draws.
constexpr size_t kKeptSymbols = 512;  // tinted symbol images kept per thread

double strokeFor(UiWeight weight) {
  switch (weight) {
    case UiWeight::regular: return 1.75;
    case UiWeight::medium: return 2.0;
    case UiWeight::semibold: return 2.25;
    case UiWeight::bold: return 2.5;
  }
  // Reached if the value is none of the listed weights. The switch has no default, so a compiler
  // can warn when a new weight is added without a width.
  return 2.0;
}

// One set of renderers per thread: views draw symbols on the main thread and
// the scene renderer on its own, and a QSvgRenderer is not shared safely.
QSvgRenderer* rendererFor(const QString& file, UiWeight weight) {
  // The weight is part of the key because it changes the SVG text before parsing, so one file can
  // have up to four renderers. Entries are never removed: the cache is bounded by the files of the
  // table times the weights, and a returned pointer stays valid until its thread ends.
  thread_local std::map<std::pair<QString, int>, std::unique_ptr<QSvgRenderer>> cache;
  const auto key = std::make_pair(file, static_cast<int>(weight));
  if (auto found = cache.find(key); found != cache.end()) return found->second.get();
  QFile in(Paths::resourcesDir() + QStringLiteral("/symbols/") + file);
  QByteArray svg;
  // A file that cannot be opened leaves the data empty, which gives an invalid renderer below
  // rather than a separate error path.
  if (in.open(QIODevice::ReadOnly)) svg = in.readAll();
  // The match includes both quotes, so a width such as 2.5 is left alone, and so are shapes that
  // are filled and carry no such attribute. Every match in the file is replaced; for bold each
  // becomes stroke-width="2.5". QByteArray::number writes a decimal point whatever the locale, as
  // SVG requires.
  svg.replace("stroke-width=\"2\"", QByteArray("stroke-width=\"") + QByteArray::number(strokeFor(weight)) + '"');
  auto renderer = std::make_unique<QSvgRenderer>(svg);
  // An invalid renderer is cached too, so a bad file is read and logged once per thread and weight
  // instead of at every redraw. Callers must check isValid before rendering.
  if (!renderer->isValid()) logLine(QStringLiteral("[görünüm] simge okunamadı: ") + file);
  // The map owns the renderer; the caller gets a plain pointer and must not delete it or hand it
  // to another thread.
  return cache.emplace(key, std::move(renderer)).first->second.get();
}

}  // namespace

// Names come in table order, including those that share a file with another name.
QStringList symbolNames() {
  QStringList names;
  for (const SymbolRow& row : kSymbols) names << QString::fromLatin1(row.name);
  return names;
}

// A linear search with an exact, case-sensitive comparison; if a name stood in two rows, the first
// would win. It runs on each drawSymbol call, before either cache is consulted, because both
// caches are keyed by file and not by name.
QString symbolFile(const QString& name) {
  for (const SymbolRow& row : kSymbols)
    if (name == QLatin1String(row.name)) return QString::fromLatin1(row.file);
  return {};
}

// True means the image was handed to the painter. False covers an unknown name, an SVG that could
// not be read and an empty box, and in those cases nothing is drawn and the painter is left
// untouched.
bool drawSymbol(QPainter& painter, const QRectF& box, const QString& name, const QColor& color, UiWeight weight) {
  const QString file = symbolFile(name);
  if (file.isEmpty()) {
    // These two are shared by all threads, unlike the caches, so that a name missing from the
    // table is logged once per process even when several threads draw it.
    static std::mutex lock;
    static QSet<QString> reported;
    bool first = false;
    {
      // Testing and inserting happen under one lock, so two threads meeting the same new name
      // cannot both see it as the first. The lock is released before logging, so other threads do
      // not wait for the log.
      std::lock_guard hold(lock);
      first = !reported.contains(name);
      if (first) reported.insert(name);
    }
    if (first) logLine(QStringLiteral("[görünüm] bilinmeyen simge: ") + name);
    return false;
  }
  QSvgRenderer* renderer = rendererFor(file, weight);
  // The unreadable file was already logged by rendererFor, and an empty box is no error, so
  // neither is logged here.
  if (!renderer->isValid() || box.isEmpty()) return false;
  // Rendered white into its own image, then tinted: the SVGs paint in
  // currentColor, which QtSvg reads as black. The tinted image depends only on
  // the symbol, its weight, its pixel size and its colour, and a view over a
  // moving monitor redraws its symbols on every frame: each thread keeps the
  // images it made.
  const double scale = painter.device() ? painter.device()->devicePixelRatioF() * painter.transform().m22() : 1.0;
  // A 20 by 20 box on a device of ratio 2 with an unscaled painter gives 40 by 40 pixels, so the
  // symbol stays sharp. The scale is held at 1 or more: a painter shrinking to half still gets a
  // 20 by 20 image and scales it down when drawing. The last step keeps a very small box, such as
  // 0.3 wide, from rounding to an image with no pixels.
  const QSize pixels((box.size() * std::max(scale, 1.0)).toSize().expandedTo(QSize(1, 1)));
  // Holds everything the tinted pixels depend on. The file stands in for the name, so
  // "rectangle.stack" and "square.stack.fill", which share stack-2.svg, also share their images.
  // The box's position is absent because it matters only when drawing.
  struct Key {
    QString file;
    int weight, width, height;
    QRgba64 color;
    // The map treats two keys as equal when neither orders before the other, so a field added to
    // Key must be added to both sides here; otherwise symbols that differ in that field alone
    // would get each other's image.
    bool operator<(const Key& o) const {
      return std::tie(file, weight, width, height, color) < std::tie(o.file, o.weight, o.width, o.height, o.color);
    }
  };
  thread_local std::map<Key, QImage> made;
  // The colour is compared with its alpha, so the same symbol at two opacities takes two entries.
  const Key key{file, static_cast<int>(weight), pixels.width(), pixels.height(), color.rgba64()};
  auto found = made.find(key);
  if (found == made.end()) {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined memory. The tint below follows the alpha it finds, so leftover
    // bytes would show up as coloured specks around the symbol.
    image.fill(Qt::transparent);
    {
      // The inner block ends this painter before the image is moved into the cache; a QPainter
      // must not outlive or lose the device it paints on.
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing);
      renderer->render(&p, QRectF(QPointF(0, 0), QSizeF(pixels)));
      // SourceIn replaces the colour of what is there and multiplies the alphas, so the SVG serves
      // as a mask. An edge pixel covered by half takes the tint at half strength, and with a tint
      // of 50 % opacity it ends at 25 %. An SVG with several colours would come out in one.
      p.setCompositionMode(QPainter::CompositionMode_SourceIn);
      p.fillRect(image.rect(), color);
    }
    // A bound for views that animate a symbol's size or colour through many values.
    if (made.size() >= kKeptSymbols) made.clear();
    // Insertion comes after the bound check, so a thread keeps at most 512 images; the one that
    // would be the 513th starts the cache afresh. Clearing also invalidates iterators, which is
    // why found is set again from the insertion.
    found = made.emplace(key, std::move(image)).first;
  }
  // A reference into the cache, good for the rest of this call; a later call may clear the map.
  const QImage& image = found->second;
  // Saving and restoring keeps the smoothing hint from leaking into whatever the caller draws
  // next.
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The image is scaled into the box in the painter's own coordinates: 40 pixels drawn into a box
  // 20 wide cover 40 device pixels at ratio 2. Smoothing matters when the two do not match
  // exactly, as with a fractional box or a reduced scale.
  painter.drawImage(box, image);
  painter.restore();
  return true;
}

}  // namespace pellavo::gfx
