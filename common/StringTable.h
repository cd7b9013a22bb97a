#pragma once
// The program's message texts, keyed by their ids, German built in.
// A loaded language file overrides single ids.

#include "platform/core/Placeholders.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kolvu {

// Text of a string-table id: the language file's text when one is loaded and
// holds the id, else the built-in German text; an unknown id gives an empty string.
QString S(int id);
// The built-in German text alone.
QString builtinText(int id);
bool hasBuiltinText(int id);

inline QString S(int id, const QString& p1, const QString& p2 = {}) {
    return fillPlaceholders(S(id), p1, p2);
}

// The ids that have a built-in text, ascending.
QList<int> builtinIds();
// Reads the table's source format: UTF-8 lines "<id>\t<text>", "#" comment lines;
// in the text "\r", "\n", "\t" and "\\" stand for CR, LF, TAB and a backslash.
// Bad lines are skipped and described in *errors.
QMap<int, QString> parseStringTable(const QByteArray& utf8, QStringList* errors = nullptr);

// Installed by the translation engine while a language file is loaded; nullptr removes it.
using StringOverride = std::function<std::optional<QString>(int id)>;
void setStringOverride(StringOverride override);

} // namespace kolvu
