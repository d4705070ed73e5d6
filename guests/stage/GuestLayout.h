#pragma once
// The seven arrangements of the guest stage and their placements: rectangles
// in pixels of the 1920×1080 landscape canvas and of the 1080×1920 vertical
// one, origin top left. Pure: nothing here reads the studio.

#include <QRectF>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace pellavo {

enum class GuestLayout { side, grid, guestBig, hostBig, solo, speaker, screen };

inline constexpr std::array<GuestLayout, 7> kGuestLayouts{GuestLayout::side,    GuestLayout::grid,  GuestLayout::guestBig,
                                                          GuestLayout::hostBig, GuestLayout::solo,  GuestLayout::speaker,
                                                          GuestLayout::screen};

// The stored form ("side", "grid", …).
QString rawValue(GuestLayout layout);
// Exactly one of the raw values, letter case included; anything else is none (automatic).
std::optional<GuestLayout> guestLayoutFromRaw(const QString& raw);
// The shown title, in the user's language.
QString guestLayoutTitle(GuestLayout layout);

struct GuestPlaced {
  std::optional<QRectF> host;                // none: the host is not shown
  std::vector<std::optional<QRectF>> guests; // one entry per live guest, in live-guest order
  std::optional<QRectF> screen;
};

// `guests` live guests; `hostShown` adds the host's tile first; `screenShown` a screen share.
GuestPlaced placeGuests(GuestLayout layout, int guests, bool hostShown, bool screenShown);
GuestPlaced placeGuestsVertical(GuestLayout layout, int guests, bool hostShown, bool screenShown);

namespace guestcanvas {
inline constexpr double kWidth = 1920;
inline constexpr double kHeight = 1080;
inline constexpr double kTallWidth = 1080;
inline constexpr double kTallHeight = 1920;
}  // namespace guestcanvas

}  // namespace pellavo
