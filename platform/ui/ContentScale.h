#pragma once
// The size of a form's contents: fonts, control sizes, spacing and the places
// of freely placed controls, scaled by the program's form size setting.

class QWidget;

namespace kolvu::ui {

// Scales the contents of the window (not the window's own place and size) to
// multiplier / divisor of their design size. Scaling again to the same size
// does nothing, and another size is reached from the design size, not from
// the last one: a form shown many times does not grow with every showing.
void scaleContents(QWidget& window, int multiplier, int divisor);

// The size the window's contents have now, in percent of their design (100
// until they are scaled).
int contentScale(const QWidget& window);

} // namespace kolvu::ui
