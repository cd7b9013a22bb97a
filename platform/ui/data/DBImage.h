#pragma once
// DBImage: shows a picture from a blob field or one set by code.

#include "platform/ui/data/DataControl.h"

#include <QFrame>
#include <QImage>

namespace kolvu::ui {

// Bound to a blob field it shows the record's picture (any format Qt reads;
// nothing for NULL or data that is no picture). setPicture() shows a picture
// from code (a cover from the cache) until the record changes. The picture is
// scaled down to fit, keeping its proportions, and centred.
class DBImage : public QFrame, public DataControl<> {
    Q_OBJECT
public:
    explicit DBImage(QWidget* parent = nullptr);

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

    QImage m_picture;
    bool m_stretch = false;
};

} // namespace kolvu::ui
