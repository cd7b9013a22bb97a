#include "reports/PrintControls.h"

#include "platform/core/Formats.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QRadioButton>

namespace kolvu {

QDateEdit* makeDateEdit(QWidget* parent, const char* name) {
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setCalendarPopup(true);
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

} // namespace kolvu
