/*
 * Fixture for the log window tests, built on a data module over a small log of readers, copies and
 * loan rows. SetUp routes the form window store to the data module's window table, and TearDown
 * undoes each step SetUp and start() took. writeLog() inserts the readers, copies and six rows
 * with plain SQL, while addLogRow() posts through the data module's table; both record each row
 * under a label. shownRows() turns what the log query displays back into those labels, comparing
 * by the names and titles as they stand in the database now. writeLog() must run before start() or
 * openLog(), and window() creates the window once and then reuses it.
 */
#include "tests/shell/logview/LogViewFixture.h"

#include "common/Translate.h"
#include "platform/core/Formats.h"
#include "platform/db/Values.h"
#include "platform/ui/data/DateEdit.h"

#include <QCheckBox>
#include <QHash>
#include <QLineEdit>
#include <QTest>

namespace kolvu::test {

void LogViewTest::SetUp() {
    DataModuleTest::SetUp();
    // The language folder is set here so that start() can load a language file from it for
    // languages other than German.
    setLanguageFolder(QStringLiteral(KOLVU_PROGRAM_DIR));
    // The program's window store: the data module's window table.
    ui::Form::setWindowStore(
        [this](const QString& name, QRect rect) {
            // Forms save their geometry through this lambda into the data module, so a test can
            // read a closed window's size back from the Fenster table.
            dm().SaveWindow(name, rect.x(), rect.y(), rect.width(), rect.height());
        },
        [this](const QString& name, const ui::Form::ScaleFn& scaleBy) -> std::optional<QRect> {
            return dm().LoadWindowScaled(name, scaleBy);
        });
}

void LogViewTest::TearDown() {
    // The window before the data module whose query it shows.
    m_window.reset();
    // The store lambdas capture this fixture, so they are cleared before the fixture goes away and
    // no later form writes through them.
    ui::Form::setWindowStore({}, {});
    unloadLanguageFile();
    setLanguageFolder(QString());
    // start() may have switched the formats to another language, so they are put back to German
    // for the next test.
    Formats::setForLanguage(LanguageGerman);
    DataModuleTest::TearDown();
}

void LogViewTest::writeLog() {
    auto reader = [this](const char* name, const char* vorname, const char* klasse) {
        exec(QStringLiteral("INSERT INTO kind (Name, Vorname, Klasse, aktiv) VALUES (:n, :v, :k, 'T')"),
             {{QStringLiteral("n"), QString::fromUtf8(name)},
              {QStringLiteral("v"), QString::fromUtf8(vorname)},
              {QStringLiteral("k"), QString::fromUtf8(klasse)}});
        // The new row's Id is returned so that log rows can refer to the reader.
        return int(sql().lastInsertId());
    };
    auto copy = [this](const char* titel, int inventarnummer) {
        exec(QStringLiteral("INSERT INTO buch (Titel, Inventarnummer, Medientyp) VALUES (:t, :i, 2)"),
             {{QStringLiteral("t"), QString::fromUtf8(titel)}, {QStringLiteral("i"), inventarnummer}});
        return int(sql().lastInsertId());
    };
    anna = reader("Alt", "Anna", "3a");
    bernd = reader("Berg", "Bernd", "4b");
    carla = reader("Cramer", "Carla", "1c");
    momo = copy("Momo", 101);
    emil = copy("Emil", 102);
    heidi = copy("Heidi", 103);
    pippi = copy("Pippi", 104);
    auto row = [this](const char* label, QDate datum, const QString& aktion, int kindId, int buchId,
                      QDate ausgabe = {}) {
        // Ausgabedatum is bound as a null QVariant when no date is given, so the column stays NULL
        // for loans.
        exec(QStringLiteral("INSERT INTO protokoll (Datum, Aktion, Kind_id, Buch_id, Ausgabedatum) "
                            "VALUES (:d, :a, :k, :b, :g)"),
             {{QStringLiteral("d"), db::isoDate(datum)},
              {QStringLiteral("a"), aktion},
              {QStringLiteral("k"), kindId},
              {QStringLiteral("b"), buchId},
              {QStringLiteral("g"), ausgabe.isValid() ? QVariant(db::isoDate(ausgabe)) : QVariant()}});
        // Only ids are kept, not names, so rowKey() looks the names up when it compares and sees
        // any later deletion.
        m_rows << LogRow{QString::fromUtf8(label), datum, aktion, kindId, buchId};
    };
    row("L1", QDate(2024, 3, 1), LogWords::ausleihe(), anna, momo);
    row("L2", QDate(2024, 3, 10), LogWords::rueckgabe(), anna, momo, QDate(2024, 3, 1));
    row("L3", QDate(2024, 3, 14), LogWords::ausleihe(), bernd, emil);
    row("L4", QDate(2024, 3, 15), LogWords::ausleihe(), carla, heidi);
    row("L5", QDate(2024, 3, 15), LogWords::ohneRueckgabe(), bernd, emil);
    row("L6", QDate(2024, 3, 15), LogWords::ausleihe(), anna, pippi);
    // Carla and Pippi are removed after their log rows L4 and L6 exist, so those rows point at a
    // reader and a copy that are gone; per rowKey()'s header their name or title is then empty.
    exec(QStringLiteral("DELETE FROM kind WHERE Id = :id"), {{QStringLiteral("id"), carla}});
    exec(QStringLiteral("DELETE FROM buch WHERE Id = :id"), {{QStringLiteral("id"), pippi}});
}

// Unlike writeLog(), this posts through tblProtokoll with append() and post(), the path the desk
// takes, and records the row under its label for shownRows().
void LogViewTest::addLogRow(const QString& label, const QDate& datum, const QString& aktion, int kindId,
                            int buchId, const QDate& ausgabedatum) {
    db::Table& log = dm().tblProtokoll;
    log.append();
    log.fieldByName(QStringLiteral("Datum")).setAsDate(datum);
    log.fieldByName(QStringLiteral("Aktion")).setAsString(aktion);
    log.fieldByName(QStringLiteral("Kind_id")).setAsInteger(kindId);
    log.fieldByName(QStringLiteral("Buch_id")).setAsInteger(buchId);
    // Without a valid date the field is left unset instead of being written empty.
    if (ausgabedatum.isValid()) {
        log.fieldByName(QStringLiteral("Ausgabedatum")).setAsDate(ausgabedatum);
    }
    log.post();
    m_rows << LogRow{label, datum, aktion, kindId, buchId};
}

// The key joins the ISO date, the action word, the reader's Name and the copy's Titel with '|'.
// For L1 that is 2024-03-01, the loan word, Alt and Momo. Vorname is not part of the key, so rows
// equal in these four parts share one key.
QString LogViewTest::rowKey(const LogRow& row) {
    auto nameOf = [this](const QString& statement, int id) {
        return value(statement, {{QStringLiteral("id"), id}}).toString();
    };
    return db::isoDate(row.datum) + u'|' + row.aktion + u'|' +
           nameOf(QStringLiteral("SELECT Name FROM kind WHERE Id = :id"), row.kindId) + u'|' +
           nameOf(QStringLiteral("SELECT Titel FROM buch WHERE Id = :id"), row.buchId);
}

// The language is stored in the vorgaben row before the data module starts, because the module
// reads Sprache when it starts.
TdmVudadov& LogViewTest::start(int language) {
    exec(QStringLiteral("UPDATE vorgaben SET Sprache = :s"), {{QStringLiteral("s"), language}});
    // The program loads the language before the data module copies its words.
    if (language != LanguageGerman) {
        LoadLanguageFile(languageFileName(), language);
        Formats::setForLanguage(language);
    }
    // Returns the data module that the base fixture has started.
    return startedDataModule();
}

CountingProtokoll& LogViewTest::window() {
    // The window is created on first use and kept until destroyWindow() or TearDown, so later
    // calls reach the same form and its activation count.
    if (!m_window) {
        m_window.reset(ui::createForm<CountingProtokoll>(dm()));
    }
    return *m_window;
}

void LogViewTest::showWindow() {
    // The count is taken before showing, so the wait is for this activation and not one from an
    // earlier show.
    const int before = window().activations;
    window().showNonModal();
    // ASSERT_TRUE only leaves this helper on failure; the calling test goes on, but gtest records
    // the fatal failure.
    ASSERT_TRUE(waitForActivations(before + 1));
}

void LogViewTest::openLog(int language) {
    writeLog();
    start(language);
    showWindow();
}

bool LogViewTest::waitForActivations(int count) {
    // qWaitFor keeps processing events until the count is reached, and returns false after 5000
    // ms.
    return QTest::qWaitFor([&] { return window().activations >= count; }, 5000);
}

QStringList LogViewTest::shownRows() {
    db::Query& query = dm().qryProtokoll;
    auto text = [&query](int row, const char* field) {
        return query.displayValue(row, &query.fieldByName(QString::fromLatin1(field))).toString();
    };
    QHash<QString, QString> labels; // row key -> label
    for (const LogRow& row : m_rows) {
        // With duplicate keys the last row inserted wins the label.
        labels.insert(rowKey(row), row.label);
    }
    QStringList shown;
    for (int row = 0; row < query.displayRowCount(); ++row) {
        // The date is converted to a QDate and formatted with isoDate, as rowKey() does, so the
        // key does not depend on the display format of the current language.
        const QDate datum = query.displayValue(row, &query.fieldByName(QStringLiteral("Datum"))).toDate();
        const QString key = db::isoDate(datum) + u'|' + text(row, "Aktion") + u'|' + text(row, "Name") +
                            u'|' + text(row, "Titel");
        // A displayed row that matches no recorded key shows up as "? " plus its key, so a failing
        // comparison names it.
        shown << labels.value(key, QStringLiteral("? ") + key);
    }
    return shown;
}

void LogViewTest::setFilter(const QDate& from, const QDate& to, const QString& inventoryNumber, bool loans,
                            bool returns) {
    TfrmProtokoll& w = window();
    enterDate(w.DateTimePicker1, from);
    enterDate(w.DateTimePicker2, to);
    w.edInventarnummer->setText(inventoryNumber);
    // A box is clicked only when its state differs from the wanted one, since a click toggles it;
    // the click also fires the handlers a user's click would.
    for (auto [box, ticked] : {std::pair{w.CheckBox1, loans}, std::pair{w.CheckBox2, returns}}) {
        if (box->isChecked() != ticked) {
            box->click();
        }
    }
}

void LogViewTest::enterDate(ui::DateEdit* edit, const QDate& date) {
    // An invalid date enters empty text. A valid one is written in the current language's date
    // format, which is 15.03.2024 in German and 03/15/2024 in English per the tests, and Return
    // makes the edit take the text.
    edit->setText(date.isValid() ? Formats::formatDate(date) : QString());
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace kolvu::test
