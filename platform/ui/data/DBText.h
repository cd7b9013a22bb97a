#pragma once
// DBText: a label showing a field of the current record.

#include "platform/ui/data/FieldLink.h"

#include <QLabel>

namespace kolvu::ui {

// Shows the field's display text as plain text; never writes.
class DBText : public QLabel {
    Q_OBJECT
public:
    explicit DBText(QWidget* parent = nullptr);
    DBText(db::DataSource* source, const QString& fieldName, QWidget* parent = nullptr);

    void bind(db::DataSource* source, const QString& fieldName);
    db::DataSource* dataSource() const { return m_link.dataSource(); }
    const QString& dataField() const { return m_link.fieldName(); }
    db::Field* field() const { return m_link.field(); }

private:
    void init();

    FieldLink m_link;
};

} // namespace kolvu::ui
