#pragma once
// The authors form TfrmAutor: the authors with their details and their copies.

#include "catalogue/ReferenceDataForm.h"
#include "platform/ui/data/GridLayout.h"

#include <QList>
#include <functional>

namespace kolvu {

namespace ui {
class DBCheckBox;
class DBMemo;
} // namespace ui

// Over TdmVudadov.tblAutor (dsAutor); the page "Bücher" lists the copies of
// the current author (qryVudadov_zu_Autor). Keys reach the form before its controls.
class TfrmAutor : public ReferenceDataForm {
    Q_OBJECT

public:
    explicit TfrmAutor(TdmVudadov& dm, QWidget* parent = nullptr);

    static QList<ui::GridColumn> tableColumns();
    static QList<ui::GridColumn> copiesColumns();

    ui::DBEdit* DBEdit2 = nullptr; // Name
    ui::DBEdit* DBEdit1 = nullptr; // Vorname
    ui::DBMemo* DBMemo1 = nullptr; // Info
    ui::DBCheckBox* DBCheckBox1 = nullptr;
    QWidget* tsVudadov = nullptr; // "Bücher"
    ui::DBGrid* RxDBGrid1 = nullptr;

    // Shows the books form without blocking; the books form sets it.
    std::function<void()> showBooksForm;

    void FormCreate();
    void FormActivate();
    void Button3Click() override;
    void DBEdit2Enter() { nameEntered(DBEdit2); }
    // Puts TdmVudadov.tblBuch on the copy of the current row and shows the books form.
    void RxDBGrid1DblClick();

protected:
    void formCreate() override { FormCreate(); }
    void formActivate() override { FormActivate(); }
    // The navigator's keys; a new author by Ctrl+Insert is typed into Name at once.
    bool formKeyDown(QKeyEvent* event) override;
    void closeQueries() override;
};

} // namespace kolvu
