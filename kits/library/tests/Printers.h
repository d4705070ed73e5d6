/*
 * GoogleTest finds these overloads by argument-dependent lookup, so they sit in the global
 * namespace, like the Qt types.
 */
#pragma once
// Readable failure messages for Qt texts.

#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* out) { *out << "[\n  " << list.join("\n  ").toStdString() << "\n]"; }
