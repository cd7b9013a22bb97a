#pragma once
// The one way placeholders in a message text are filled: "#1#", "#2#" ... and,
// for the few texts written so, "%s". A value is always inserted literally; no
// text from a file or the user is ever a printf format.

#include <QString>
#include <QStringList>

namespace kolvu {

// Fills "#1#" and "#2#" (every occurrence).
QString fillPlaceholders(const QString& text, const QString& p1, const QString& p2 = {});
// Fills "#1#", "#2#", "#3#" ... from the list (every occurrence, in one pass, so a
// value holding "#2#" stays as it is); numbers beyond the list stay in the text.
QString fillPlaceholders(const QString& text, const QStringList& values);
// Replaces the successive "%s" of a text by the values, literally, each once.
QString fillPercentS(const QString& text, const QStringList& values);

} // namespace kolvu
