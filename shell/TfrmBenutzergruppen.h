#pragma once
// The user-groups form TfrmBenutzergruppen: the groups and their six rights.

#include "platform/ui/Form.h"

class QLabel;

namespace kolvu {

class TdmVudadov;

namespace ui {
class DBCheckBox;
class DBEdit;
class DBNavigator;
} // namespace ui

// Edits the rows of TdmVudadov.tblGruppen through dsGruppen; groups are never
// deleted here (the navigator has no Delete).
class TfrmBenutzergruppen : public ui::Form {
    Q_OBJECT

public:
    explicit TfrmBenutzergruppen(TdmVudadov& dm, QWidget* parent = nullptr);

    ui::DBNavigator* DBNavigator1 = nullptr;
    QLabel* Label1 = nullptr; // "Gruppenname"
    QLabel* Label2 = nullptr; // "Beschreibung"
    ui::DBEdit* DBEdit1 = nullptr;
    ui::DBEdit* DBEdit2 = nullptr;
    ui::DBCheckBox* DBCBLesen = nullptr;
    ui::DBCheckBox* DBCBAendern = nullptr;
    ui::DBCheckBox* DBCBAusleihe = nullptr;
    ui::DBCheckBox* DBCBVorgaben = nullptr;
    ui::DBCheckBox* DBCBUserAdmin = nullptr;
    ui::DBCheckBox* DBCheckBox1 = nullptr; // Schreiben

    // Opens the groups table; closing the form leaves it open.
    void FormActivate();

protected:
    void formActivate() override { FormActivate(); }

private:
    TdmVudadov& m_dm;
};

} // namespace kolvu
