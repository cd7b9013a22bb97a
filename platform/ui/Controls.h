#pragma once
// Making the plain controls of a form under their component names.

#include <QList>
#include <QRect>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kolvu::ui {

// A label that shows its text as plain text (never rich text from data).
QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text = {}, bool bold = false);
// A push button; a valid geometry places it (forms laid out by pixel positions).
QPushButton* makeButton(QWidget* parent, const QString& name, const QString& text,
                        const QRect& geometry = {});
void setBold(QWidget* widget, bool bold = true);
// Sets the edit's text unless it shows it already (then it is not repainted).
void showText(QLineEdit* edit, const QString& text);
// Tab moves through the widgets in this order (Shift+Tab back): each follows the one before it.
void setTabOrder(const QList<QWidget*>& chain);
// A control that edits or shows text of its own (edits, memos, editable boxes): it
// takes the text keys, Ctrl+Insert (copy) and Shift+Insert (paste) among them.
bool isTextField(const QWidget* widget);

} // namespace kolvu::ui
