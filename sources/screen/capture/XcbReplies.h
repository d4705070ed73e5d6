#pragma once
// Small helpers over xcb's replies shared by the window list and the capture
// back-end: replies are malloc'd by xcb, and a missing atom or property reads
// as nothing rather than as an error.

#include <QByteArray>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace pellavo::screen::xcb {

struct Free {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, Free>;

inline xcb_atom_t intern(xcb_connection_t* c, const char* name) {
  Reply<xcb_intern_atom_reply_t> r(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
  return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

inline Reply<xcb_get_property_reply_t> property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name,
                                                xcb_atom_t type, uint32_t words) {
  if (name == XCB_ATOM_NONE) return nullptr;
  return Reply<xcb_get_property_reply_t>(
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, words), nullptr));
}

// The 32-bit items of a property (atoms, windows), none when it is missing.
inline std::vector<uint32_t> items(const xcb_get_property_reply_t* r) {
  if (!r || r->format != 32) return {};
  const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(r));
  const int n = xcb_get_property_value_length(r) / 4;
  return std::vector<uint32_t>(data, data + std::max(n, 0));
}

// The bytes of an 8-bit property (names, classes), none when it is missing.
inline QByteArray bytes(const xcb_get_property_reply_t* r) {
  if (!r || r->format != 8) return {};
  return QByteArray(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
}

}  // namespace pellavo::screen::xcb
