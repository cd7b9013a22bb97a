#pragma once
// A started data module over a small loan log, and the log window over it.

#include "data/LogWords.h"
#include "shell/logview/TfrmProtokoll.h"
#include "tests/data/dm/DataModuleFixture.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <memory>

namespace kolvu::ui {
class DateEdit;
}

namespace kolvu::test {

// The window with a count of its activations, so that tests can wait for one.
class CountingProtokoll : public TfrmProtokoll {
public:
    using TfrmProtokoll::TfrmProtokoll;
    int activations = 0;

protected:
    void formActivate() override {
        TfrmProtokoll::formActivate();
        ++activations;
    }
};

// Readers and copies:
//   Alt, Anna (3a)     Momo  101
//   Berg, Bernd (4b)   Emil  102
//   Cramer, Carla (1c) Heidi 103   (the reader is deleted after the log is written)
//   -                  Pippi 104   (the copy is deleted after the log is written)
// The log (today is 2024-03-15), rows named L1 ... L6 in the order of writing:
//   L1 2024-03-01 Ausleihe      Alt    Momo
//   L2 2024-03-10 Rückgabe      Alt    Momo  (lent 2024-03-01)
//   L3 2024-03-14 Ausleihe      Berg   Emil
//   L4 2024-03-15 Ausleihe      Cramer Heidi (reader gone)
//   L5 2024-03-15 Ohne_Rückgabe Berg   Emil
//   L6 2024-03-15 Ausleihe      Alt    Pippi (copy gone)
class LogViewTest : public DataModuleTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the readers, copies and the log above.
    void writeLog();
    // A log row as the desk writes it (through tblProtokoll); its name for shownRows().
    void addLogRow(const QString& label, const QDate& datum, const QString& aktion, int kindId, int buchId,
                   const QDate& ausgabedatum = {});
    // Starts the data module in a language (the settings row's Sprache).
    TdmVudadov& start(int language);
    CountingProtokoll& window();
    bool hasWindow() const { return m_window != nullptr; }
    // Ends the window (as the program's end does); the next window() makes a new one.
    void destroyWindow() { m_window.reset(); }
    // Shows the window without blocking and waits for its activation.
    void showWindow();
    bool waitForActivations(int count);
    // The log above, the data module in a language and the window shown.
    void openLog(int language);

    // The names of the rows the grid's data set holds, in their order.
    QStringList shownRows();
    // What the user does with the filters.
    void setFilter(const QDate& from, const QDate& to, const QString& inventoryNumber, bool loans,
                   bool returns);
    static void enterDate(ui::DateEdit* edit, const QDate& date);

    int anna = 0, bernd = 0, carla = 0;
    int momo = 0, emil = 0, heidi = 0, pippi = 0;

private:
    struct LogRow {
        QString label;
        QDate datum;
        QString aktion;
        int kindId = 0;
        int buchId = 0;
    };
    // What the log query shows of a row as it stands now (a deleted reader or copy: empty).
    QString rowKey(const LogRow& row);
    QList<LogRow> m_rows;
    std::unique_ptr<CountingProtokoll> m_window;
};

} // namespace kolvu::test
