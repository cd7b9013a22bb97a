#pragma once
// DBImage: shows a picture from a blob field or one set by code.

#include "platform/ui/data/FieldLink.h"

#include <QFrame>
#include <QImage>

namespace kolvu::ui {

// Bound to a blob field it shows the record's picture (any format Qt reads;
// nothing for NULL or data that is no picture). setPicture() shows a picture
// from code (a cover from the cache) until the record changes. The picture is
// scaled down to fit, keeping its proportions, and centred.
class DBImage : public QFrame {
    Q_OBJECT
public:
    explicit DBImage(QWidget* parent = nullptr);

    void bind(db::DataSource* source, const QString& fieldName);
    db::DataSource* dataSource() const { return m_link.dataSource(); }
    const QString& dataField() const { return m_link.fieldName(); }
    db::Field* field() const { return m_link.field(); }

    void setPicture(const QImage& picture);
    // Reads a picture from bytes; false (and an empty picture) when they are none.
    bool loadPicture(const QByteArray& bytes);
    void clearPicture() { setPicture(QImage()); }
    const QImage& picture() const { return m_picture; }
    bool hasPicture() const { return !m_picture.isNull(); }

    // Small pictures are enlarged to fit too (off by default).
    void setStretch(bool stretch);
    bool stretch() const { return m_stretch; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void display();

    FieldLink m_link;
    QImage m_picture;
    bool m_stretch = false;
};

} // namespace kolvu::ui
