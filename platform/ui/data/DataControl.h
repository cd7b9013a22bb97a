#pragma once
// DataControl: the binding API that every control bound to one field offers.

#include "platform/ui/data/FieldLink.h"

namespace kolvu::ui {

// The second base of each data-aware control (after its Qt widget): it holds
// the control's field link and offers the binding once for all of them, the
// way QDataWidgetMapper binds plain widgets. Link is FieldLink, or the link
// of one kind of widget (LineEditLink), which is built with that widget.
template <class Link = FieldLink> class DataControl {
public:
    DataControl(const DataControl&) = delete;
    DataControl& operator=(const DataControl&) = delete;

    void bind(db::DataSource* source, const QString& fieldName) { m_link.bind(source, fieldName); }
    db::DataSource* dataSource() const { return m_link.dataSource(); }
    void setDataSource(db::DataSource* source) { m_link.bind(source, m_link.fieldName()); }
    const QString& dataField() const { return m_link.fieldName(); }
    void setDataField(const QString& fieldName) { m_link.bind(m_link.dataSource(), fieldName); }
    // The bound field while the data set is open; nullptr otherwise.
    db::Field* field() const { return m_link.field(); }
    Link& link() { return m_link; }
    const Link& link() const { return m_link; }

protected:
    DataControl() = default;
    // The widget base is built by then, so the link may connect to it.
    template <class Widget> explicit DataControl(Widget* widget) : m_link(widget) {}
    ~DataControl() = default;

    // A member, so that it goes before the widget does.
    Link m_link;
};

} // namespace kolvu::ui
