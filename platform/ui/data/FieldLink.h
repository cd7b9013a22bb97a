#pragma once
// FieldLink: ties a control to one field of a data source and keeps it in step
// with the record, the field's changes and the data set's state.

#include "platform/db/DataSource.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace kolvu::db {
class DataSet;
class DataSource;
class Field;
} // namespace kolvu::db

namespace kolvu::ui {

// The part every data-aware control shares. The control supplies onDisplay
// (show the field's value; field() may be nullptr, then show nothing), onWrite
// (put the control's value into field()) and onStateChange (editability may
// have changed). A change the user makes is announced with startChange() before
// and setModified() after; it reaches the field when the control calls
// write() (leaving the control) and, at the latest, when the data source asks
// for updateData before a post.
class FieldLink : public QObject {
    Q_OBJECT
public:
    explicit FieldLink(QObject* parent = nullptr);

    void bind(db::DataSource* source, const QString& fieldName);
    db::DataSource* dataSource() const { return m_source; }
    const QString& fieldName() const { return m_fieldName; }
    db::DataSet* dataSet() const;
    // The bound field while the data set is open; nullptr otherwise.
    db::Field* field() const;
    bool active() const;
    // The data set is in edit or insert state.
    bool editing() const;
    // The user may change the field: the data set is open and can be modified,
    // the field is a data field that is not read-only.
    bool canModify() const;

    // Called before the control takes a change from the user: puts the data set
    // into edit state (the data source's autoEdit). While it does, this control
    // is not redisplayed, so what the user typed stays. False (error shown, or
    // a silent refusal) when the field cannot be changed now.
    bool startChange();
    bool modified() const { return m_modified; }
    void setModified(bool modified = true) { m_modified = modified; }

    // Writes a pending change into the field. Errors reach the caller (a post
    // that asked for the write then fails with them).
    void write();
    // The same for a control the user leaves: errors are shown; false when the
    // write failed (the change stays pending).
    bool writeShowingErrors();
    // Drops a pending change and shows the field's value again.
    void reset();
    // Shows the field's value (and the editability) again.
    void refresh();

    std::function<void()> onDisplay;
    std::function<void()> onWrite;
    std::function<void()> onStateChange;

private:
    void dataChanged(db::Field* field);
    void stateChanged();
    void updateData();
    void display();

    QPointer<db::DataSource> m_source;
    QString m_fieldName;
    bool m_modified = false;
    bool m_holdDisplay = false;
};

} // namespace kolvu::ui
