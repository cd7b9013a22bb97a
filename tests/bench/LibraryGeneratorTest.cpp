/*
 * Tests the bench's library generator. Some tests check its barcode rules directly. Others read a
 * generated SQLite file through the small Reader and check sizes, codes, loans and the log. The
 * GeneratedLibrary suite builds one library from small() once and shares it across its tests. The
 * other tests generate their own files to check that runs are repeatable, that bad requests are
 * refused and that the cache works.
 */
#include "bench/LibraryGenerator.h"
#include "platform/core/Text.h"
#include "platform/db/SqliteFunctions.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <map>
#include <sqlite3.h>

using kolvu::utf8;
using kolvu::bench::GeneratorContext;
using kolvu::bench::LibraryGenerator;
using kolvu::bench::LibraryParameters;

namespace {

// One set of sizes used by every test that generates a library. The fixed seed makes two runs
// comparable, and the counts below are checked back against it.
LibraryParameters small() {
    LibraryParameters p;
    p.copies = 600;
    p.readers = 90;
    p.authors = 40;
    p.publishers = 12;
    p.logRows = 401;
    p.seed = 7;
    return p;
}

// A read-only look into a generated file.
class Reader {
public:
    // Opens the file read-only and registers the program's SQLite functions on that connection, so
    // queries see the same functions the program provides.
    explicit Reader(const QString& file) {
        sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
        kolvu::db::registerSqliteFunctions(m_db);
    }
    ~Reader() { sqlite3_close(m_db); }
    // Every row of the statement, each column as text ("" for NULL).
    std::vector<QStringList> rows(const char* sql) const {
        // Each row comes back as a list of texts, so two files can be compared table by table with
        // plain equality.
        std::vector<QStringList> result;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(m_db);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, c)));
            }
            result.push_back(row);
        }
        sqlite3_finalize(statement);
        return result;
    }
    // The first column of the first row as a number. It suits the count(*) queries, which always
    // return one row.
    long long number(const char* sql) const { return rows(sql).at(0).at(0).toLongLong(); }

private:
    sqlite3* m_db = nullptr;
};

// Thirteen digits whose last digit matches the EAN-13 check digit of the first twelve. For
// 400638133393 the weights 1,3,1,3,... give a sum of 89, so the check digit is (10 - 9) % 10 = 1.
bool validEan13(const QString& code) {
    return code.size() == 13 && QRegularExpression(utf8("^\\d{13}$")).match(code).hasMatch() &&
           LibraryGenerator::ean13CheckDigit(code.left(12)) == code[12].digitValue();
}

class GeneratedLibrary : public ::testing::Test {
protected:
    // The library is generated once for the whole suite. The QTemporaryDir owns the folder and
    // removes it with the file when TearDownTestSuite deletes it.
    static void SetUpTestSuite() {
        folder = new QTemporaryDir;
        file = folder->path() + utf8("/kolvu.sqlite");
        QString error;
        ASSERT_TRUE(LibraryGenerator(small()).generate(file, &error)) << error.toStdString();
    }
    static void TearDownTestSuite() { delete folder; }
    static QTemporaryDir* folder;
    static QString file;
};
QTemporaryDir* GeneratedLibrary::folder = nullptr;
QString GeneratedLibrary::file;

} // namespace

TEST(LibraryCodes, CheckDigitsOfKnownCodes) {
    EXPECT_EQ(LibraryGenerator::ean13CheckDigit(utf8("400638133393")), 1); // 4006381333931
    EXPECT_EQ(LibraryGenerator::ean13CheckDigit(utf8("978316148410")), 0); // ISBN 978-3-16-148410-0
    // Index 0 of copies and of readers differ only in their seventh digit (1 against 2). The check
    // digit follows from the twelve digits before it.
    EXPECT_EQ(LibraryGenerator::copyBarcode(0).toStdString(), "2000001000007");
    EXPECT_EQ(LibraryGenerator::readerBarcode(0).toStdString(), "2000002000006");
    EXPECT_TRUE(validEan13(LibraryGenerator::copyBarcode(49999)));
}

// The desk takes a code for a reader card by its prefix: a large library's
// copies must never look like cards, its readers always.
TEST(LibraryCodes, CopiesStayClearOfReaderCardsAtEverySize) {
    // Any of these three prefixes makes a code count as a card. That covers reader codes with
    // fewer or more leading zeros as the index grows.
    const auto looksLikeCard = [](const QString& code) {
        return code.startsWith(utf8("20002")) || code.startsWith(utf8("200002")) ||
               code.startsWith(utf8("2000002"));
    };
    QSet<QString> seen;
    // The indexes include the edges where the running number gains a digit (99999 to 100000) and
    // the largest allowed index.
    for (const int index : {0, 99999, 100000, 199999, LibraryGenerator::kMaxCopies - 1}) {
        const QString code = LibraryGenerator::copyBarcode(index);
        EXPECT_TRUE(validEan13(code)) << index;
        EXPECT_FALSE(looksLikeCard(code)) << index << " " << code.toStdString();
        seen.insert(code);
    }
    for (const int index : {0, 99999, 100000, LibraryGenerator::kMaxReaders - 1}) {
        const QString code = LibraryGenerator::readerBarcode(index);
        EXPECT_TRUE(validEan13(code)) << index;
        EXPECT_TRUE(looksLikeCard(code)) << index << " " << code.toStdString();
        seen.insert(code);
    }
    // Five copy codes and four reader codes. Nine distinct entries show that no code repeats
    // within or across the two kinds.
    EXPECT_EQ(seen.size(), 9);
}

TEST_F(GeneratedLibrary, HasTheAskedSizes) {
    Reader db(file);
    EXPECT_EQ(db.number("SELECT count(*) FROM buch"), 600);
    EXPECT_EQ(db.number("SELECT count(*) FROM Kind"), 90);
    EXPECT_EQ(db.number("SELECT count(*) FROM Autor"), 40);
    EXPECT_EQ(db.number("SELECT count(*) FROM verlag"), 12);
    EXPECT_EQ(db.number("SELECT count(*) FROM protokoll"), 401);
    // The settings table is not filled by the generator: it keeps the one row the empty database
    // is created with.
    EXPECT_EQ(db.number("SELECT count(*) FROM vorgaben"), 1); // createDatabase's default rows are kept
}

TEST_F(GeneratedLibrary, CodesAreValidAndUnique) {
    Reader db(file);
    QSet<QString> barcodes;
    QSet<QString> inventory;
    for (const QStringList& row : db.rows("SELECT Barcode, Inventarnummer, ISBN FROM buch")) {
        // Copy barcodes of this small library all carry the 2000001 prefix, and reader cards the
        // 2000002 prefix (checked below).
        EXPECT_TRUE(validEan13(row[0]) && row[0].startsWith(utf8("2000001"))) << row[0].toStdString();
        barcodes.insert(row[0]);
        inventory.insert(row[1]);
        if (!row[2].isEmpty()) {
            QString isbn = row[2];
            // Stored ISBNs may contain hyphens; without them they must be EAN-13 codes in the 9783
            // range. An empty ISBN is allowed.
            isbn.remove(u'-');
            EXPECT_TRUE(validEan13(isbn) && isbn.startsWith(utf8("9783"))) << row[2].toStdString();
        }
    }
    EXPECT_EQ(barcodes.size(), 600);
    EXPECT_EQ(inventory.size(), 600);
    QSet<QString> cards;
    for (const QStringList& row : db.rows("SELECT Barcode, Klasse FROM Kind")) {
        EXPECT_TRUE(validEan13(row[0]) && row[0].startsWith(utf8("2000002"))) << row[0].toStdString();
        // A class is either L or a grade from 1 to 10 with a letter a to c, e.g. 3b or 10a.
        EXPECT_TRUE(QRegularExpression(utf8("^(L|([1-9]|10)[abc])$")).match(row[1]).hasMatch())
            << row[1].toStdString();
        cards.insert(row[0]);
    }
    EXPECT_EQ(cards.size(), 90);
}

TEST_F(GeneratedLibrary, LoansAndReservationsPointToCurrentReaders) {
    Reader db(file);
    EXPECT_GT(db.number("SELECT count(*) FROM buch WHERE Kind_id > 0"), 0);
    EXPECT_GT(db.number("SELECT count(*) FROM buch WHERE reserviertID > 0"), 0);
    // The LEFT JOIN also counts a loan whose reader id matches no row, because k.aktiv is then
    // NULL and NULL IS NOT 'T' is true.
    EXPECT_EQ(db.number("SELECT count(*) FROM buch b LEFT JOIN Kind k ON k.Id = b.Kind_id "
                        "WHERE b.Kind_id IS NOT NULL AND (k.aktiv IS NOT 'T' OR b.Datum IS NULL)"),
              0);
    EXPECT_EQ(db.number("SELECT count(*) FROM buch b LEFT JOIN Kind k ON k.Id = b.reserviertID "
                        "WHERE b.reserviertID IS NOT NULL AND k.aktiv IS NOT 'T'"),
              0);
    // Pupils keep to the default limit of five, teachers to their own.
    EXPECT_EQ(
        db.number("SELECT count(*) FROM (SELECT k.Klasse, count(*) n FROM buch b JOIN Kind k "
                  "ON k.Id = b.Kind_id GROUP BY k.Id) WHERE n > CASE Klasse WHEN 'L' THEN 30 ELSE 5 END"),
        0);
}

TEST_F(GeneratedLibrary, LogHoldsNonOverlappingLoansInOrderOfDate) {
    Reader db(file);
    // Only loans and returns are logged, and each consecutive pair of Ids must have non-decreasing
    // dates.
    EXPECT_EQ(db.number("SELECT count(*) FROM protokoll WHERE Aktion NOT IN ('Ausleihe', 'Rückgabe')"), 0);
    // Rows are written by date.
    EXPECT_EQ(db.number("SELECT count(*) FROM protokoll a JOIN protokoll b ON b.Id = a.Id + 1 "
                        "WHERE b.Datum < a.Datum"),
              0);
    // Per copy the log alternates loan, return, ..., with an open loan last exactly for the lent copies.
    std::map<QString, std::vector<QStringList>> perCopy;
    // The log is grouped per copy, in Id order, so each list is that copy's history.
    for (const QStringList& row :
         db.rows("SELECT Buch_id, Aktion, Datum, Ausgabedatum FROM protokoll ORDER BY Id")) {
        perCopy[row[0]].push_back(row);
    }
    QSet<QString> lent;
    for (const QStringList& row : db.rows("SELECT Id, Datum FROM buch WHERE Kind_id > 0")) {
        lent.insert(row[0]);
    }
    QString previousReturn;
    for (const auto& [copy, events] : perCopy) {
        // Reset for every copy: the empty text is below any date, so a copy's first loan passes
        // the check.
        previousReturn.clear();
        for (size_t i = 0; i < events.size(); ++i) {
            const QStringList& e = events[i];
            if (i % 2 == 0) {
                ASSERT_EQ(e[1], utf8("Ausleihe")) << copy.toStdString();
                EXPECT_GT(e[2], previousReturn) << copy.toStdString();
            } else {
                ASSERT_EQ(e[1], utf8("Rückgabe")) << copy.toStdString();
                EXPECT_EQ(e[3], events[i - 1][2]); // Ausgabedatum is the loan's date
                EXPECT_GT(e[2], e[3]);
                previousReturn = e[2];
            }
        }
        // An odd number of events means the last one is a loan without a return. That must hold
        // exactly for the copies still lent in buch.
        EXPECT_EQ(events.size() % 2 == 1, lent.contains(copy)) << copy.toStdString();
    }
}

TEST(LibraryGeneratorRuns, SameParametersGiveTheSameLibrary) {
    QTemporaryDir folder;
    const QString first = folder.path() + utf8("/a.sqlite");
    const QString second = folder.path() + utf8("/b.sqlite");
    // Two separate runs with equal parameters and seed must give identical rows in every table
    // listed.
    ASSERT_TRUE(LibraryGenerator(small()).generate(first, nullptr));
    ASSERT_TRUE(LibraryGenerator(small()).generate(second, nullptr));
    for (const char* table : {"SELECT * FROM buch", "SELECT * FROM Kind", "SELECT * FROM Autor",
                              "SELECT * FROM verlag", "SELECT * FROM protokoll"}) {
        EXPECT_EQ(Reader(first).rows(table), Reader(second).rows(table)) << table;
    }
}

TEST(LibraryGeneratorRuns, RefusesAnExistingFileAndImpossibleSizes) {
    QTemporaryDir folder;
    const QString file = folder.path() + utf8("/kolvu.sqlite");
    QString error;
    ASSERT_TRUE(LibraryGenerator(small()).generate(file, &error));
    // A second generate into an existing file fails and leaves that file in place.
    EXPECT_FALSE(LibraryGenerator(small()).generate(file, &error));
    EXPECT_TRUE(QFileInfo::exists(file)); // the first library is left alone

    LibraryParameters crowded = small();
    crowded.copies = 2;
    // Two copies cannot carry that many non-overlapping loans. The generator must refuse, give a
    // reason and leave no partial file behind.
    crowded.logRows = 100000; // more loans than two copies can have in two years
    const QString other = folder.path() + utf8("/other.sqlite");
    EXPECT_FALSE(LibraryGenerator(crowded).generate(other, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(other));
}

TEST(LibraryGeneratorRuns, CachesByParametersAndSteps) {
    QTemporaryDir cache;
    // The cache folder is taken from this environment variable, so the test redirects it into a
    // temporary folder.
    qputenv("KOLVU_BENCH_CACHE", cache.path().toUtf8());
    QString error;
    const QString file = LibraryGenerator(small()).cachedDatabase(&error);
    ASSERT_FALSE(file.isEmpty()) << error.toStdString();
    EXPECT_TRUE(file.startsWith(cache.path()));
    const QDateTime written = QFileInfo(file).lastModified();
    EXPECT_EQ(LibraryGenerator(small()).cachedDatabase(&error), file);
    // An unchanged modification time shows the second call reused the cached file rather than
    // generating it again.
    EXPECT_EQ(QFileInfo(file).lastModified(), written);

    LibraryParameters bigger = small();
    bigger.logRows = 402;
    // One more log row gives another file, so the cache key includes every parameter checked here.
    EXPECT_NE(LibraryGenerator(bigger).cachedDatabase(&error), file);

    LibraryGenerator extended(small());
    // An added step changes the cache key as well. Its effect is checked in the file it produced:
    // exactly one reader gets the name ADMIN.
    extended.addStep(utf8("users"), [](GeneratorContext& context) {
        kolvu::bench::SqlStatement update(context.db,
                                          utf8("UPDATE Kind SET Username = :Username WHERE Id = :Id"));
        update.text(":Username", utf8("ADMIN")).integer(":Id", context.ids.readers.front()).run();
    });
    const QString extendedFile = extended.cachedDatabase(&error);
    ASSERT_NE(extendedFile, file);
    EXPECT_EQ(Reader(extendedFile).number("SELECT count(*) FROM Kind WHERE Username = 'ADMIN'"), 1);
    qunsetenv("KOLVU_BENCH_CACHE");
}
