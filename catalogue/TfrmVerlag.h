#pragma once
// The publishers form TfrmVerlag: the publishers with their details, copies and authors.

#include "catalogue/ReferenceDataForm.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/ui/data/GridLayout.h"

#include <QList>

class QLabel;
class QStatusBar;

namespace kolvu {

namespace ui {
class DBCheckBox;
class DBText;
} // namespace ui

// Over TdmVudadov.tblVerlag (dsVerlag) in name order; its own queries list the
// distinct copies and authors of the current publisher. The keys act only
// while none of its controls has the focus.
class TfrmVerlag : public ReferenceDataForm {
    Q_OBJECT

public:
    explicit TfrmVerlag(TdmVudadov& dm, QWidget* parent = nullptr);
    ~TfrmVerlag() override;

    static QList<ui::GridColumn> tableColumns();
    static QList<ui::GridColumn> copiesColumns();
    static QList<ui::GridColumn> authorsColumns();

    ui::DBText* DBText1 = nullptr; // NameOrt
    ui::DBEdit* DBEdit1 = nullptr; // Name
    ui::DBEdit* DBEdit2 = nullptr; // Ort
    ui::DBEdit* DBEdit3 = nullptr; // Plz
    ui::DBEdit* DBEdit4 = nullptr; // Tel
    ui::DBEdit* DBEdit5 = nullptr; // Strasse
    ui::DBEdit* DBEdit6 = nullptr; // Fax
    ui::DBCheckBox* DBCheckBox1 = nullptr;
    QWidget* tsVudadov = nullptr; // "Bücher"
    ui::DBGrid* RxDBGrid2 = nullptr;
    QWidget* tsAutoren = nullptr; // "Autoren"
    ui::DBGrid* RxDBGrid3 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* statusText = nullptr; // its one panel

    // The copies and the authors of the current publisher (parameter Id from dsVerlag).
    db::Query qryVudadov;
    db::DataSource dsVudadov;
    db::Query qryAutoren;
    db::DataSource dsAutoren;

    void FormCreate();
    void FormActivate();
    void Button3Click() override;
    void DBEdit1Enter() { nameEntered(DBEdit1); }
    // "Satz <n> von <count>" of the publishers.
    void dsVudadovDataChange();

protected:
    void formCreate() override { FormCreate(); }
    void formActivate() override { FormActivate(); }
    // Page Up/Down, Ctrl+Insert and Ctrl+Delete while no control has the focus.
    void keyPressEvent(QKeyEvent* event) override;
    void closeQueries() override;

private:
    void openQueries();
};

} // namespace kolvu
