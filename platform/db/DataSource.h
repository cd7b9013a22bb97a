#pragma once
// DataSource: what data-aware controls and the data module listen to for one data set.

#include "platform/db/DataSet.h"
#include "platform/db/Handler.h"

#include <QObject>
#include <functional>
#include <vector>

namespace kolvu::db {

class Field;

// Connects controls to a data set. Signals are not sent while the data set's
// controls are disabled; enableControls() sends one dataChanged(nullptr).
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(DataSet* dataSet = nullptr, QObject* parent = nullptr);
    ~DataSource() override;

    DataSet* dataSet() const { return m_dataSet; }
    void setDataSet(DataSet* dataSet);
    // A disabled source tells nobody.
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // Controls may put the data set into edit state by typing.
    bool autoEdit() const { return m_autoEdit; }
    void setAutoEdit(bool autoEdit) { m_autoEdit = autoEdit; }
    DataSetState state() const;

    // What a control calls before it writes a field: edit() when autoEdit and
    // browsing. Returns whether the data set is now in edit or insert state.
    bool edit();

    // The data module's handlers (dsBuchDataChange and the like); each takes one
    // listener by assignment and more by add() (Handler.h).
    Handler<void(DataSource&, Field*)> onDataChange;
    Handler<void(DataSource&)> onStateChange;
    Handler<void(DataSource&)> onUpdateData;

signals:
    // A field's value changed (field), or the whole record: scroll, open, post (nullptr).
    void dataChanged(kolvu::db::Field* field);
    // The data set's state changed (open, close, edit, insert, post, cancel).
    void stateChanged();
    // Controls write their pending edits into the fields now (before a post).
    void updateData();

private:
    friend class DataSet;
    friend class Query;
    friend class Table;
    // Detail data sets (queries and tables with this as master source).
    void addDetail(DataSet* detail, std::function<void()> masterChanged, std::function<void()> masterGone);
    void removeDetail(DataSet* detail);
    void sendDataChange(Field* field);
    void sendStateChange();
    void sendUpdateData();
    void dataSetDestroyed();

    DataSet* m_dataSet = nullptr;
    bool m_enabled = true;
    bool m_autoEdit = true;
    struct Detail {
        DataSet* dataSet;
        std::function<void()> masterChanged;
        std::function<void()> masterGone;
    };
    std::vector<Detail> m_details;
};

} // namespace kolvu::db
