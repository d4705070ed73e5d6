#pragma once
// A session bus of a test's own through dbus-run-session, listening in the
// test's runtime folder: the stock session configuration puts its socket in
// the system temporary folder, where a bus ended with its test leaves it.

#include <QStringList>

namespace pellavo::test {

// dbus-run-session's arguments before the command it runs.
QStringList privateBusArguments();

}  // namespace pellavo::test
