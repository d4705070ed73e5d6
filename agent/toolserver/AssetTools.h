#pragma once
// The tools that put files into a draft's assets: media of any kind from a
// path or from Base64 text, and the four kinds of scripts.

#include <QJsonObject>
#include <QString>

#include <optional>

namespace pellavo {

class Defaults;
struct KitLibraryServices;

// The cubes and scripts are checked with `checks`.
QJsonObject addAsset(const QJsonObject& arguments, const KitLibraryServices& checks, Defaults& defaults);

enum class ScriptKind { page, interaction, chat, alert };
QJsonObject addScript(ScriptKind kind, const QJsonObject& arguments, const KitLibraryServices& checks);

// The largest file add_asset reads from a path with this name: 40 MB for
// the video extensions, 12 MB for any other.
qint64 assetPathLimit(const QString& path);
// None when `<draft>/assets` is a plain folder inside the draft (or not made
// yet) and `<draft>/assets/<name>` is no link; else the refusal, so that no
// write can follow a link out of the draft (a replacing write would write
// through a link to its target).
std::optional<QString> assetsFolderRefusal(const QString& draftFolder, const QString& name);
// None when `file` lies in the draft, among the files the user attached in
// the chat or in a folder the user shared with the assistant; else the
// refusal, naming the file and why.
std::optional<QString> assetSourceRefusal(const QString& file, const QString& draftFolder, Defaults& defaults);
// The Base64 text without the characters outside the alphabet, decoded
// strictly; empty when it does not decode.
QByteArray decodeBase64Loosely(const QString& text);

}  // namespace pellavo
