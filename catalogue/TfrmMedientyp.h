#pragma once
// The media-types form TfrmMedientyp: the media types in an editable grid.

#include "platform/ui/Form.h"
#include "platform/ui/data/GridLayout.h"

#include <QColor>
#include <QList>
#include <QModelIndex>
#include <QStyleOptionViewItem>
#include <functional>

class QAction;
class QMenu;
class QPushButton;

namespace kolvu {

namespace ui {
class DBGrid;
class DBNavigator;
} // namespace ui

class TdmVudadov;

// Over TdmVudadov.tblMedientyp (dsMedientyp): loan period, counting against
// the limit and the chart colour of each type, which the colour column shows.
// Only users with the right to edit the settings or to administer users may
// change anything; for everyone else the form opens read-only.
class TfrmMedientyp : public ui::Form {
    Q_OBJECT

public:
    explicit TfrmMedientyp(TdmVudadov& dm, QWidget* parent = nullptr);

    static QList<ui::GridColumn> designColumns();
    static QString deleteQuestion();

    ui::DBNavigator* DBNavigator1 = nullptr;
    QPushButton* Button1 = nullptr; // "OK"
    ui::DBGrid* DBGrid1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* DeleteRows = nullptr;
    QAction* DiagrammfarbefrStatistikauswhlen1 = nullptr;

    // The colour dialog: Execute shows it on Color and, when confirmed, stores
    // the choice there. Tests replace Execute.
    struct TColorDialog {
        QColor Color = Qt::white;
        std::function<bool(TColorDialog& dialog)> Execute;
    } ColorDialog1;

    // Whether the user may change the media types (set on every showing).
    bool editable() const { return m_editable; }

    void Button1Click();
    void DeleteRowsClick();
    void DiagrammfarbefrStatistikauswhlen1Click();
    // The background of a cell: the row's chart colour in the colour column, else white.
    void DBGrid1DrawColumnCell(QStyleOptionViewItem& option, const QModelIndex& index);

protected:
    void formShow() override;

private:
    void applyRights();

    TdmVudadov& m_dm;
    bool m_editable = false;
};

} // namespace kolvu
