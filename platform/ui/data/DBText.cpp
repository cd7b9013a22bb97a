/*
 * Shows one field of the current record in a label as plain text: the link's display callback sets
 * the label, and with no field available the label is cleared.
 */
#include "platform/ui/data/DBText.h"

#include "platform/db/Field.h"

namespace kolvu::ui {

DBText::DBText(QWidget* parent) : QLabel(parent) {
    init();
}

DBText::DBText(db::DataSource* source, const QString& fieldName, QWidget* parent) : QLabel(parent) {
    init();
    bind(source, fieldName);
}

void DBText::init() {
    setTextFormat(Qt::PlainText);
    m_link.onDisplay = [this] {
        db::Field* f = m_link.field();
        setText(f ? f->displayText() : QString());
    };
}

} // namespace kolvu::ui
