/*
 * Builds the user-groups form, whose controls are all bound to the data module's dsGruppen source,
 * so edits go into the current row of tblGruppen. The navigator moves, inserts, edits, posts,
 * cancels and refreshes; each edit field and check box reads and writes one named field of that
 * row. The constructor only creates and binds controls; the table itself is opened when the form
 * is activated.
 */
#include "shell/TfrmBenutzergruppen.h"

#include "data/TdmVudadov.h"
#include "platform/db/Errors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/data/DBCheckBox.h"
#include "platform/ui/data/DBEdit.h"
#include "platform/ui/data/DBNavigator.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kolvu {

TfrmBenutzergruppen::TfrmBenutzergruppen(TdmVudadov& dm, QWidget* parent) : ui::Form(parent), m_dm(dm) {
    setObjectName(QStringLiteral("frmBenutzergruppen"));
    setWindowTitle(QStringLiteral("Benutzerrechte"));
    db::DataSource* groups = &m_dm.dsGruppen;

    DBNavigator1 = new ui::DBNavigator(groups, this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    using ui::NavButton;
    DBNavigator1->setVisibleButtons({NavButton::First, NavButton::Prior, NavButton::Next, NavButton::Last,
                                     NavButton::Insert, NavButton::Edit, NavButton::Post, NavButton::Cancel,
                                     NavButton::Refresh});

    // Creates a DBEdit bound by field name to dsGruppen; the names "Gruppenname" and
    // "Beschreibung" have to match the table's columns for the binding to find them.
    auto edit = [&](const char* name, const char* field) {
        auto* control = new ui::DBEdit(groups, QString::fromUtf8(field), this);
        control->setObjectName(QString::fromUtf8(name));
        return control;
    };
    DBEdit1 = edit("DBEdit1", "Gruppenname");
    DBEdit2 = edit("DBEdit2", "Beschreibung");
    Label1 = ui::makeLabel(this, QStringLiteral("Label1"), QStringLiteral("Gruppenname"));
    Label2 = ui::makeLabel(this, QStringLiteral("Label2"), QStringLiteral("Beschreibung"));
    // With the buddies set, each caption belongs to its edit field, and focusing through the label
    // lands in that field.
    Label1->setBuddy(DBEdit1);
    Label2->setBuddy(DBEdit2);

    // Builds a check box for one right: the caption is what the user sees, the field is the column
    // it writes.
    auto box = [&](const char* name, const char* caption, const char* field) {
        auto* control = new ui::DBCheckBox(QString::fromUtf8(caption), this);
        control->setObjectName(QString::fromUtf8(name));
        control->bind(groups, QString::fromUtf8(field));
        // Each right is held in its column as one of the two values "T" and "F", not as a boolean.
        control->setValues(QStringLiteral("T"), QStringLiteral("F"));
        return control;
    };
    DBCBLesen = box("DBCBLesen", "Daten lesen", "Lesen");
    DBCheckBox1 = box("DBCheckBox1", "Daten neu anlegen", "Schreiben");
    DBCBAusleihe = box("DBCBAusleihe", "Ausleihe durchführen (benötigt Recht <Daten lesen>)", "Ausleihe");
    DBCBAendern = box("DBCBAendern", "Daten ändern", "Aendern");
    DBCBVorgaben = box("DBCBVorgaben", "Vorgaben bearbeiten", "Vorgaben");
    DBCBUserAdmin = box("DBCBUserAdmin", "Benutzerverwaltung", "Useradmin");

    auto* fields = new QFormLayout;
    fields->addRow(Label1, DBEdit1);
    fields->addRow(Label2, DBEdit2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBNavigator1);
    layout->addLayout(fields);
    // The rights are stacked under the fields in this order, reading first; the stretch below
    // keeps them at the top when the form grows.
    for (ui::DBCheckBox* right :
         {DBCBLesen, DBCheckBox1, DBCBAusleihe, DBCBAendern, DBCBVorgaben, DBCBUserAdmin}) {
        layout->addWidget(right);
    }
    layout->addStretch();
}

void TfrmBenutzergruppen::FormActivate() {
    // A second activation finds the table open and does nothing, so the current row is kept. If
    // open() fails, db::guarded handles the error and the form stays without data.
    if (!m_dm.tblGruppen.active()) {
        db::guarded([this] { m_dm.tblGruppen.open(); });
    }
}

} // namespace kolvu
