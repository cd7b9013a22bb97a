#pragma once
// DBText: a label showing a field of the current record.

#include "platform/ui/data/DataControl.h"

#include <QLabel>

namespace kolvu::ui {

// Shows the field's display text as plain text; never writes.
class DBText : public QLabel, public DataControl<> {
    Q_OBJECT
public:
    explicit DBText(QWidget* parent = nullptr);
    DBText(db::DataSource* source, const QString& fieldName, QWidget* parent = nullptr);

private:
    void init();
};

} // namespace kolvu::ui
