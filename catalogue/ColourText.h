#pragma once
// A media type's chart colour as text, in the form report templates read:
// the name of a colour constant ("clWhite", "clSkyBlue") where the colour has
// one, else "$" and eight hexadecimal digits (00, blue, green, red).

#include <QColor>
#include <QString>
#include <optional>

namespace kolvu {

QString ColorToString(const QColor& colour);
// The colour of a text written so (names ignore case; "$hex", "0xhex" and
// decimal numbers read too). nullopt for anything else, the system and
// special colours included: they have no fixed colour to draw.
std::optional<QColor> StringToColor(const QString& text);
// What the colour cell shows: white for an empty or unreadable text.
QColor chartColourOrWhite(const QString& text);

} // namespace kolvu
