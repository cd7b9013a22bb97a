#pragma once
// The program's message texts, keyed by their ids, German built in.
// A loaded language file overrides single ids.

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

// Fills "#1#" and "#2#" (every occurrence). Never a printf format.
QString fillPlaceholders(const QString& text, const QString& p1, const QString& p2 = {});
inline QString S(int id, const QString& p1, const QString& p2 = {}) {
    return fillPlaceholders(S(id), p1, p2);
}
// Fills "#1#", "#2#", "#3#" ... from the list (every occurrence, in one pass, so a
// value holding "#2#" stays as it is); numbers beyond the list stay in the text.
QString fillPlaceholders(const QString& text, const QStringList& values);
// Replaces the successive "%s" of a text by the values, literally, each once.
QString fillPercentS(const QString& text, const QStringList& values);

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
