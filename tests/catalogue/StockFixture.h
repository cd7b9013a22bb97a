#pragma once
// A small shelf for the stock-taking's tests: readers, copies with flags and
// loans, and the helpers to look at what the database holds afterwards.

#include "catalogue/StockTaking.h"
#include "tests/data/dm/DataModuleFixture.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <ostream>

namespace kolvu::test {

// A copy as the file holds it.
struct CopyState {
    QVariant kindId; // null when not lent
    qint64 flags = 0;
    QString invDatum; // empty when not recorded
    bool operator==(const CopyState&) const = default;
};

inline void PrintTo(const CopyState& state, std::ostream* os) {
    *os << "{reader " << (state.kindId.isNull() ? std::string("NULL") : state.kindId.toString().toStdString())
        << ", flags " << state.flags << ", recorded " << state.invDatum.toStdString() << "}";
}

// Which rights allow what in the stock-taking.
struct StockRightsCase {
    const char* name;
    bool ausleihe;
    bool aendern;
    bool mayScan;
    bool mayStartNew;
};
inline constexpr StockRightsCase kStockRights[] = {
    {"no right", false, false, false, false},
    {"lending", true, false, true, false},
    {"changing", false, true, true, true},
};

class StockTest : public DataModuleTest {
protected:
    // Author "Ende, Michael"; reader Anna Adler (Ulm, Hauptstr. 1).
    void SetUp() override;

    // A copy; kindId 0 leaves it on the shelf, a null loan date leaves Datum empty.
    int addShelfCopy(const QString& titel, const QString& barcode, qint64 inventarnummer, int kindId = 0,
                     const QDate& datum = {}, qint64 flags = 0);
    // The data module started, with the rights given.
    TdmVudadov& start(bool ausleihe = true, bool aendern = true);

    CopyState copy(int id);
    // The log rows as "Datum|Aktion|Kind_id|Buch_id|Ausgabedatum".
    QStringList logRows();
    QString today() const { return testToday().toString(Qt::ISODate); }

    int m_anna = 0;
};

} // namespace kolvu::test
