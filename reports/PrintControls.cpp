/*
 * Makes the named controls of the printing forms. The list radio buttons come from one table of
 * member pointers, object names and captions, so making the buttons and listing them always follow
 * the same order.
 */
#include "reports/PrintControls.h"

#include "platform/core/Formats.h"
#include "platform/core/Text.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QRadioButton>

namespace kolvu {

QDateEdit* makeDateEdit(QWidget* parent, const char* name) {
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setCalendarPopup(true);
    // The format is read from the current settings when the edit is made and stored in it as a
    // string.
    edit->setDisplayFormat(Formats::current().shortDateFormat);
    return edit;
}

QRadioButton* makeRadio(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QRadioButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

QCheckBox* makeCheck(QWidget* parent, const char* name, const QString& caption) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

namespace {

struct ListEntry {
    QRadioButton* ListRadios::*button;
    const char* name;
    const char* caption;
};

// A new list needs one line here and a member in ListRadios; the order of the lines is the order
// that listRadios returns.
constexpr ListEntry kLists[] = {
    {&ListRadios::rbAusleihe, "rbAusleihe", "ausgeliehene Bücher"},
    {&ListRadios::rbInventar, "rbInventar", "Inventarliste"},
    {&ListRadios::rbListe, "rbListe", "Leserliste"},
    {&ListRadios::rbKarten, "rbKarten", "Bibliothekskarten"},
    {&ListRadios::rbBuchcodes, "rbBuchcodes", "Buchaufkleber"},
    {&ListRadios::rbStatistik, "rbStatistik", "Statistik"},
    {&ListRadios::rbSchulvudadov, "rbSchulvudadov", "Schulbücher"},
};

} // namespace

void ListRadios::makeListRadios(QWidget* parent) {
    for (const ListEntry& entry : kLists) {
        // Each new button is written into the member that its entry points at.
        this->*entry.button = makeRadio(parent, entry.name, utf8(entry.caption));
    }
}

QList<QRadioButton*> ListRadios::listRadios() const {
    QList<QRadioButton*> buttons;
    for (const ListEntry& entry : kLists) {
        // The members stay null until makeListRadios has run, so the list then holds null
        // pointers.
        buttons << this->*entry.button;
    }
    return buttons;
}

} // namespace kolvu
