#pragma once
// The process arguments, and the one routine that finds a flag and the
// argument after it.

#include <QString>
#include <QStringList>

#include <optional>

namespace pellavo {

class CommandLine {
 public:
  // The arguments of this process after the program path, read once.
  static const CommandLine& process();

  explicit CommandLine(QStringList arguments) : args_(std::move(arguments)) {}

  const QStringList& arguments() const { return args_; }
  bool has(const QString& flag) const { return args_.contains(flag); }
  // The argument after `flag`; none when the flag is absent or is the last argument.
  std::optional<QString> value(const QString& flag) const;
  // Every argument after `flag` up to the next argument that starts with "--".
  QStringList valuesAfter(const QString& flag) const;
  // A run with any argument beginning with "--" is a command-line mode.
  bool hasModeFlag() const;

 private:
  QStringList args_;
};

}  // namespace pellavo
