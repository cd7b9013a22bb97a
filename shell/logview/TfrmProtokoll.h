#pragma once
// The log window "Protokoll": the loan log with filters by action, inventory number and date.

#include "data/FormHooks.h"
#include "data/UserSettingNames.h"
#include "platform/ui/Form.h"
#include "platform/ui/data/GridLayout.h"
#include "shell/logview/LogQuery.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace kolvu::db {
class Field;
}

namespace kolvu::ui {
class DBGrid;
class DateEdit;
} // namespace kolvu::ui

namespace kolvu {

class TdmVudadov;

// Lists the data module's log query through dsProtokoll and rebuilds its
// statement from the filters; one instance lives for the whole run and
// closing it only hides it. It follows the data module's logWritten and deskClosed.
class TfrmProtokoll : public ui::Form {
    Q_OBJECT

public:
    explicit TfrmProtokoll(TdmVudadov& dataModule, QWidget* parent = nullptr);
    ~TfrmProtokoll() override;

    // The user's settings value of the grid layout, and the window name of the stored position.
    static QString GridSettingName() { return reg::ProtokollGrid(); }
    static QString WindowName() { return QStringLiteral("Protokoll"); }
    // The grid's columns as designed, in their order.
    static QList<ui::GridColumn> designColumns();

    QFrame* Panel1 = nullptr;
    QGroupBox* GroupBox1 = nullptr; // "Typ"
    QCheckBox* CheckBox1 = nullptr; // "Ausleihe"
    QCheckBox* CheckBox2 = nullptr; // "Rückgabe"
    QGroupBox* GroupBox3 = nullptr; // "Inventarnummer"
    QLineEdit* edInventarnummer = nullptr;
    QGroupBox* GroupBox2 = nullptr;          // "Datum"
    QLabel* Label1 = nullptr;                // "von : "
    QLabel* Label2 = nullptr;                // "bis : "
    ui::DateEdit* DateTimePicker1 = nullptr; // from
    ui::DateEdit* DateTimePicker2 = nullptr; // to
    ui::DBGrid* DBGrid1 = nullptr;

    void FormCreate();
    void FormActivate();
    void FormClose();
    // Rebuilds and reopens the log query from the filters; the newest row is current.
    void DatumOderTypChange();
    // After the desk wrote a log row: the new rows appear, the newest is current.
    // Reads only the rows shown and the new ones; nothing while the window is hidden.
    void RefreshAfterEntry();

    // The filters as set on the window.
    LogFilter currentFilter() const;
    LogQuery& logQuery() { return m_log; }

protected:
    void formCreate() override { FormCreate(); }
    void formActivate() override { FormActivate(); }
    void formClose() override { FormClose(); }

private:
    void buildControls();
    void connectFilters();
    void watchTopOfLog();
    void scheduleLoadOlder();
    void loadOlderRows();
    // Runs work on the log query with errors shown and the top-of-log watch paused.
    void runOnLog(const std::function<void()>& work);
    // The window as wide as the design columns need (at least 800 pixels).
    void fitWidthToColumns();

    TdmVudadov& m_dm;
    LogQuery m_log;
    QDate m_from;
    QDate m_to;
    bool m_busy = false;
    bool m_loadPending = false;
    db::Field* m_aktion = nullptr;
    std::function<QString(const db::Field&, bool)> m_previousAktionText;
};

} // namespace kolvu
