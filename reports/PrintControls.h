#pragma once
// The controls the printing forms make under their component names.

#include <QList>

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

// The lists that both the list form and the print wizard offer, one radio
// button each; the forms hold them under these names.
struct ListRadios {
    QRadioButton* rbAusleihe = nullptr;
    QRadioButton* rbInventar = nullptr;
    QRadioButton* rbListe = nullptr;
    QRadioButton* rbKarten = nullptr;
    QRadioButton* rbBuchcodes = nullptr;
    QRadioButton* rbStatistik = nullptr;
    QRadioButton* rbSchulvudadov = nullptr;

    // Makes the buttons under parent.
    void makeListRadios(QWidget* parent);
    // The buttons in the order they are offered.
    QList<QRadioButton*> listRadios() const;
};

} // namespace kolvu
