#pragma once
// What the authors and publishers forms share: navigators, search panel,
// the pages "Details" and "Tabelle", the three buttons, the start with a new
// record, discarding it again, the editable state and the closing.

#include "data/RowViews.h"
#include "platform/db/Handler.h"
#include "platform/ui/Form.h"
#include "platform/ui/data/GridLayout.h"

#include <QList>
#include <QString>
#include <functional>

class QCheckBox;
class QFormLayout;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace kolvu {

namespace db {
class DataSet;
class DataSource;
class Table;
} // namespace db

namespace ui {
class DBCheckBox;
class DBEdit;
class DBGrid;
class DBNavigator;
} // namespace ui

class TdmVudadov;

// One instance of each form lives for the whole run; closing hides it.
class ReferenceDataForm : public ui::Form {
    Q_OBJECT

public:
    // What tells the two forms apart.
    struct Kind {
        QString objectName;    // "frmAutor"
        QString caption;       // "Autoren"
        QString windowName;    // "Autor"
        QString searchCaption; // "Suche in Name und Vorname"
        int placeholderId = 0; // "Neuer Autor"
        int closeQuestionId = 0;
    };

    ~ReferenceDataForm() override;

    QFrame* Panel1 = nullptr;
    ui::DBNavigator* DBNavigator1 = nullptr; // first, prior, next, last
    ui::DBNavigator* DBNavigator2 = nullptr; // insert, delete, post, cancel
    QFrame* Panel2 = nullptr;
    QLabel* Label1 = nullptr; // the search caption
    QLineEdit* EdFilter = nullptr;
    QCheckBox* CheckBox1 = nullptr; // "nur markierte  anzeigen "
    QTabWidget* PageControl1 = nullptr;
    QWidget* tsDetails = nullptr;
    QWidget* tsTabelle = nullptr;
    ui::DBGrid* DBGrid1 = nullptr;
    QFrame* Panel3 = nullptr;
    QPushButton* Button1 = nullptr; // "Speichern und beenden"
    QPushButton* Button2 = nullptr; // "abbrechen"
    QPushButton* Button3 = nullptr; // "aktualisieren"

    void EdFilterChange();
    void CheckBox1Click();
    // Posts a pending edit; the form closes (OK) only when that succeeded.
    void Button1Click();
    // Discards the record the form was opened for, or a pending edit, and closes (Cancel).
    void Button2Click();
    virtual void Button3Click() = 0;
    // Editable (true) or read-only; called on activation and by the data module.
    void dis_en_able(bool Enable);
    // The rights' buttons of DBNavigator2 (from the data module's data change).
    void setNavigatorRights(const NavigatorButtons& enabled);

    // Page Up/Down (Ctrl: first/last), Ctrl+Insert and Ctrl+Delete through
    // DBNavigator1; true when the key was one of them.
    bool navigationKey(QKeyEvent* event);
    // Ctrl+Insert (exactly): a new record through DBNavigator1, shown on the page "Details"
    // with the focus in its name edit; true when the key was it.
    bool newRecordKey(QKeyEvent* event, QWidget* nameEdit);

    // The placeholder name of a new record ("Neuer Autor").
    QString placeholderName() const;
    // The id of the record the form was opened for, once it has been posted; 0 before.
    qint64 newRecordId() const { return m_newId; }

protected:
    // The data module announces a change of the form's row by `changed`; `rights` says what
    // the rules allow on it.
    using RowChanged = void (TdmVudadov::*)();
    using RowRightsOf = RowRights (TdmVudadov::*)();
    ReferenceDataForm(TdmVudadov& dm, db::Table& table, db::DataSource& source, RowChanged changed,
                      RowRightsOf rights, Kind kind, QWidget* parent);

    // A labelled control of the page "Details".
    void addDetail(QFormLayout* layout, const char* labelName, const QString& caption, QWidget* control);
    ui::DBEdit* makeEdit(QWidget* parent, const char* name, const char* field);
    // The check box "markiert" of the page "Details".
    ui::DBCheckBox* makeMarkedBox();
    // A page of PageControl1 filled by one read-only grid.
    ui::DBGrid* addGridPage(QWidget** page, const char* pageName, const QString& caption,
                            db::DataSource* source, const char* gridName,
                            const QList<ui::GridColumn>& columns);

    // Steps of the activations, in the order each form runs them.
    void switchAutoSelectOff();
    // With the data module's Neuanlage set: a new record named by the
    // placeholder, once per showing (a message box's return is no new start).
    // True when it began the new record now.
    bool insertNewRecordOnce();
    void enableFromRights();
    void translate();
    // The name edit took the focus: a placeholder name is emptied for typing.
    void nameEntered(ui::DBEdit* edit);
    // Puts the focus into the name edit with the placeholder kept and selected, so that
    // typing replaces it.
    void focusPlaceholder(ui::DBEdit* edit);

    // The forms' own queries of the pages beyond "Tabelle".
    virtual void closeQueries() = 0;

    void formCreate() override;
    void formShow() override;
    bool formCloseQuery() override;
    void formClose() override;

    TdmVudadov& m_dm;
    db::Table& m_table;
    db::DataSource& m_source;
    Kind m_kind;

private:
    void buildFrame();
    void trackNewRecord();
    // Empties the search; the record shown stays current.
    void clearSearch();

    // The row changed: the navigator and the editable state follow while the form is active.
    void rowChanged();

    RowRightsOf m_rights;
    bool m_newPending = false;   // this showing may still start a new record
    bool m_openedForNew = false; // this showing started one
    bool m_awaitingEnd = false;  // its insert state has not ended yet
    bool m_insertEnded = false;  // it has just ended (the post's after-post comes next)
    qint64 m_newId = 0;
    bool m_keepPlaceholderOnce = false;
    db::Handler<void(db::DataSet&)>::Token m_afterPost = 0; // the listener that notes the new record's id
};

} // namespace kolvu
