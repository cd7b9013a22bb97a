#pragma once
// The controls the printing forms make under their component names.

class QCheckBox;
class QDateEdit;
class QRadioButton;
class QString;
class QWidget;

namespace kolvu {

// A date edit with a calendar, showing the current short date format.
QDateEdit* makeDateEdit(QWidget* parent, const char* name);
QRadioButton* makeRadio(QWidget* parent, const char* name, const QString& caption);
QCheckBox* makeCheck(QWidget* parent, const char* name, const QString& caption);

} // namespace kolvu
