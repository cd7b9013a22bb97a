#pragma once
// A small library for the desk's tests: media types, readers and copies in a
// fresh database, a started data module on it and a desk with scripted pickers.

#include "circulation/DeskLogic.h"
#include "tests/data/dm/DataModuleFixture.h"

#include <QDate>
#include <QList>
#include <QString>
#include <deque>
#include <memory>
#include <optional>
#include <ostream>
#include <utility>

namespace kolvu::test {

// Pickers and prompts answered from queues; a picker nobody expected fails the test.
class ScriptedPrompts : public DeskPrompts {
public:
    // The row (0-based, in the query's order) to choose, or std::nullopt for "abbrechen".
    std::deque<std::optional<int>> readerChoices;
    std::deque<std::optional<int>> copyChoices;
    std::deque<QString> barcodes;
    QList<int> shownReaderCounts; // rows offered by each reader picker
    QList<int> shownCopyCounts;
    QList<int> editedCopies;

    bool selectReader(db::Query& readers) override;
    bool selectCopy(db::Query& copies) override;
    QString askBarcode() override;
    void editNewCopy(int buchId) override { editedCopies << buchId; }
};

struct ReaderRow {
    ReaderRow(QString name_, QString vorname_, QString klasse_ = QStringLiteral("3a"), QString barcode_ = {},
              QString aktiv_ = QStringLiteral("T"), QString maxInd_ = {}, QVariant max_ = {},
              QString email_ = {}, QString anrede_ = {})
        : name(std::move(name_)), vorname(std::move(vorname_)), klasse(std::move(klasse_)),
          barcode(std::move(barcode_)), aktiv(std::move(aktiv_)), maxInd(std::move(maxInd_)),
          max(std::move(max_)), email(std::move(email_)), anrede(std::move(anrede_)) {}
    QString name;
    QString vorname;
    QString klasse = QStringLiteral("3a");
    QString barcode;
    QString aktiv = QStringLiteral("T"); // empty: NULL
    QString maxInd;                      // MaxVudadovInd; empty: NULL
    QVariant max;                        // MaxVudadov
    QString email;
    QString anrede;
};

struct CopyRow {
    CopyRow(QString titel_, QString barcode_ = {}, QString isbn_ = {}, qint64 inventarnummer_ = 0,
            int medientyp_ = 2, QString schulbuch_ = QStringLiteral("F"), int kindId_ = 0, QDate datum_ = {},
            QString ausgelistet_ = {})
        : titel(std::move(titel_)), barcode(std::move(barcode_)), isbn(std::move(isbn_)),
          inventarnummer(inventarnummer_), medientyp(medientyp_), schulbuch(std::move(schulbuch_)),
          kindId(kindId_), datum(datum_), ausgelistet(std::move(ausgelistet_)) {}
    QString titel;
    QString barcode;
    QString isbn;
    qint64 inventarnummer = 0; // 0: the next free number
    int medientyp = 2;         // 0: none
    QString schulbuch = QStringLiteral("F");
    int kindId = 0;
    QDate datum;
    QString ausgelistet;
};

// One row of the log as the file holds it.
struct LogRow {
    QString datum;
    QString aktion;
    int kindId = 0;
    int buchId = 0;
    QString ausgabedatum;
};

class DeskTest : public DataModuleTest {
protected:
    // Media types: 2 "Buch" (14 days, counts), 3 "CD" (7 days, does not count), 4 "DVD" (counts, no period).
    // Settings: limit 3, fees off, reservations 7 days, no mail.
    void SetUp() override;
    void TearDown() override;

    int addReader(const ReaderRow& row);
    int addCopy(const CopyRow& row);
    // A copy of media type `medientyp` lent to the reader since the date.
    int addLentCopy(const QString& titel, const QString& barcode, int kindId, const QDate& datum,
                    int medientyp = 2) {
        return addCopy({titel, barcode, {}, 0, medientyp, QStringLiteral("F"), kindId, datum});
    }
    // The data module and the desk over the rows added so far.
    DeskLogic& start();
    DeskLogic& desk() { return *m_desk; }
    ScriptedPrompts& prompts() { return m_prompts; }

    // A reader entry and a book entry as the scanner makes them.
    void enterReader(const QString& text) { desk().edBarcodeKindExit(text); }
    void enterBook(const QString& text) { desk().edBarcodeBuchExit(text); }

    // The copy's borrower as the file holds it (0 for none).
    int borrowerOf(int buchId);
    QString loanDateOf(int buchId);
    QList<LogRow> logRows();
    void expectBox(const QString& caption, const QString& textPart, Button answer = Ok);

    static QString iso(const QDate& date) { return date.toString(Qt::ISODate); }

private:
    ScriptedPrompts m_prompts;
    std::unique_ptr<DeskLogic> m_desk;
};

} // namespace kolvu::test

namespace kolvu::test {

inline bool operator==(const LogRow& a, const LogRow& b) {
    return a.datum == b.datum && a.aktion == b.aktion && a.kindId == b.kindId && a.buchId == b.buchId &&
           a.ausgabedatum == b.ausgabedatum;
}

inline void PrintTo(const LogRow& row, std::ostream* os) {
    *os << "{" << row.datum.toStdString() << ", " << row.aktion.toStdString() << ", reader " << row.kindId
        << ", copy " << row.buchId << ", lent " << row.ausgabedatum.toStdString() << "}";
}

} // namespace kolvu::test
