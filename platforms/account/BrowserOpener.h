#pragma once
// The one way the account service opens an address in the user's browser.
// Only https addresses open (and http to 127.0.0.1 or localhost where a flow
// allows it), so an address from outside cannot start another handler.

#include <QUrl>

#include <functional>

namespace pellavo {

enum class LoopbackHttp { refuse, allow };

// Whether the address may go to the browser.
bool browserMayOpen(const QUrl& url, LoopbackHttp loopback = LoopbackHttp::refuse);

// Runs the opener that is installed (xdg-open with an argument list unless a
// test installed its own) after the check; false when refused or not started.
bool openInBrowser(const QUrl& url, LoopbackHttp loopback = LoopbackHttp::refuse);

// Tests record what would open; an empty function restores xdg-open.
void installBrowserOpener(std::function<bool(const QUrl&)> opener);

}  // namespace pellavo
