/*
 * Tests the SQL functions and collations that registerSqliteFunctions adds to a SQLite connection.
 * These are UPPER, LOWER and LIKE that handle German letters, plus the collations GERMAN,
 * GERMAN_NOCASE and KLASSE. The in-memory comparisons germanCompare and classNameCompareUtf8 must
 * agree with the collations. A fixture opens a fresh in-memory database per test and offers
 * helpers that run statements, bind texts and collect the first column of each row. Two tests fill
 * a table with seeded random texts, build an index, then check its integrity and that its order
 * matches a sort in memory.
 */
#include "platform/db/SqliteFunctions.h"

#include "platform/core/Text.h"
#include "platform/db/GermanText.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <random>

namespace {

using kolvu::utf8;

// An in-memory database with the functions registered.
class SqliteFunctions : public ::testing::Test {
protected:
    // Registration runs per test on a new database, so no table or data carries over between
    // tests.
    void SetUp() override {
        ASSERT_EQ(sqlite3_open(":memory:", &m_db), SQLITE_OK);
        ASSERT_TRUE(kolvu::db::registerSqliteFunctions(m_db));
    }
    void TearDown() override { sqlite3_close(m_db); }

    // Runs one or more statements and returns the SQLite result code. The error text is kept in
    // m_lastError, or cleared when there is none.
    int exec(const QString& sql) {
        char* error = nullptr;
        const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
        m_lastError = error ? QString::fromUtf8(error) : QString();
        sqlite3_free(error);
        return rc;
    }

    // The first column of every row; "<null>" for NULL.
    QStringList column(const QString& sql, const QStringList& bind = {}) {
        sqlite3_stmt* stmt = nullptr;
        QStringList out;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql.toStdString() << ": " << sqlite3_errmsg(m_db);
            return out;
        }
        // Binds each text to its 1-based parameter. SQLITE_TRANSIENT makes SQLite copy the bytes,
        // which are gone when v leaves the loop body.
        for (int i = 0; i < bind.size(); ++i) {
            const QByteArray v = bind[i].toUtf8();
            sqlite3_bind_text(stmt, i + 1, v.constData(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        }
        int rc;
        // Steps until the statement ends or fails. On failure the message goes to m_lastError and
        // "<error>" is appended, which tests compare against.
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            out << (text ? QString::fromUtf8(text) : utf8("<null>"));
        }
        if (rc != SQLITE_DONE) {
            m_lastError = QString::fromUtf8(sqlite3_errmsg(m_db));
            out << utf8("<error>");
        }
        sqlite3_finalize(stmt);
        return out;
    }
    // `count` texts of 1 to maxLength of the characters, inserted into the table's one column.
    QStringList insertRandomTexts(const QString& table, const QString& characters, int maxLength,
                                  unsigned seed, int count = 2000) {
        // A fixed seed gives the same texts on every run.
        std::mt19937 random(seed);
        QStringList texts;
        // All inserts share one transaction, committed at the end.
        exec(utf8("BEGIN"));
        for (int i = 0; i < count; ++i) {
            QString s;
            // random() % maxLength lies between 0 and maxLength - 1, so lengths run from 1 to
            // maxLength; with maxLength 6, a draw of 11 gives 1 + 5 = 6.
            const int length = 1 + static_cast<int>(random() % static_cast<unsigned>(maxLength));
            for (int k = 0; k < length; ++k) {
                s += characters[static_cast<qsizetype>(random() % static_cast<unsigned>(characters.size()))];
            }
            texts << s;
            // An INSERT yields no rows, so anything but an empty list is a failure.
            EXPECT_EQ(column(utf8("INSERT INTO %1 VALUES (?)").arg(table), {s}), QStringList());
        }
        EXPECT_EQ(exec(utf8("COMMIT")), SQLITE_OK);
        return texts;
    }
    // Returns the first row, or a null string when the query gave none.
    QString value(const QString& sql, const QStringList& bind = {}) {
        const QStringList rows = column(sql, bind);
        return rows.isEmpty() ? QString() : rows.front();
    }

    sqlite3* m_db = nullptr;
    QString m_lastError;
};

} // namespace

// UPPER turns ß into SS, while LOWER leaves ß as it is and maps capital ẞ to ß. NULL stays NULL,
// and a number comes back as its text.
TEST_F(SqliteFunctions, UpperAndLowerKnowUmlauts) {
    struct Case {
        const char* sql;
        const char* expected;
    };
    const Case cases[] = {
        {"SELECT UPPER('Jürgen')", "JÜRGEN"},
        {"SELECT upper('öl und äpfel')", "ÖL UND ÄPFEL"},
        {"SELECT UPPER('Straße')", "STRASSE"},
        {"SELECT LOWER('ÄÖÜ ẞ')", "äöü ß"},
        {"SELECT LOWER('Straße')", "straße"},
        {"SELECT UPPER('abc-1')", "ABC-1"},
        {"SELECT LOWER('ABC')", "abc"},
        {"SELECT UPPER(NULL)", "<null>"},
        {"SELECT UPPER(12)", "12"},
        {"SELECT UPPER('')", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(value(utf8(c.sql)), utf8(c.expected)) << c.sql;
    }
    // Bound parameters behave the same: both spellings upper-case to JÜRGEN and compare equal.
    EXPECT_EQ(value(utf8("SELECT UPPER(?) = UPPER(?)"), {utf8("jürgen"), utf8("JÜRGEN")}), utf8("1"));
}

// LIKE ignores case for umlauts too, but keeps an umlaut apart from its plain letter (Muller does
// not match müller) and does not expand ß to ss. _ matches one character, ß included. Each case is
// also run with NOT LIKE, which must give the opposite result.
TEST_F(SqliteFunctions, LikeIgnoresCaseOfUmlauts) {
    struct Case {
        const char* text;
        const char* pattern;
        const char* expected;
    };
    const Case cases[] = {
        {"MÜLLER", "müller%", "1"},
        {"Müller", "M_LLER", "1"},
        {"Straße", "stra_e", "1"},
        {"STRASSE", "straße", "0"},
        {"abc", "ABC", "1"},
        {"Öl und Wasser", "%UND%", "1"},
        {"Muller", "müller", "0"},
        {"abc", "a%", "1"},
        {"abc", "b%", "0"},
        {"", "%", "1"},
        {"x", "", "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(value(utf8("SELECT ? LIKE ?"), {utf8(c.text), utf8(c.pattern)}), utf8(c.expected))
            << c.text << " LIKE " << c.pattern;
        EXPECT_EQ(value(utf8("SELECT ? NOT LIKE ?"), {utf8(c.text), utf8(c.pattern)}),
                  c.expected[0] == '1' ? utf8("0") : utf8("1"))
            << c.text << " NOT LIKE " << c.pattern;
    }
    // A NULL on either side gives NULL, and a number is matched by its text.
    EXPECT_EQ(value(utf8("SELECT NULL LIKE 'a'")), utf8("<null>"));
    EXPECT_EQ(value(utf8("SELECT 'a' LIKE NULL")), utf8("<null>"));
    EXPECT_EQ(value(utf8("SELECT 123 LIKE '12%'")), utf8("1"));
}

TEST_F(SqliteFunctions, LikeEscape) {
    EXPECT_EQ(value(utf8("SELECT '100%' LIKE '100!%' ESCAPE '!'")), utf8("1"));
    EXPECT_EQ(value(utf8("SELECT '1000' LIKE '100!%' ESCAPE '!'")), utf8("0"));
    EXPECT_EQ(value(utf8("SELECT 'ä_b' LIKE 'Ä\\_B' ESCAPE '\\'")), utf8("1"));
    // A non-ASCII escape character works: ü makes the following % literal.
    EXPECT_EQ(value(utf8("SELECT 'a%b' LIKE 'aü%b' ESCAPE 'ü'")), utf8("1"));
    // An escape must be a single character. With 'xy' the step fails with a message naming ESCAPE,
    // and column reports the failure as "<error>".
    EXPECT_EQ(value(utf8("SELECT 'a' LIKE 'a' ESCAPE 'xy'")), utf8("<error>"));
    EXPECT_TRUE(m_lastError.contains(utf8("ESCAPE"))) << m_lastError.toStdString();
}

TEST_F(SqliteFunctions, LikeOnTableWithBoundSearch) {
    ASSERT_EQ(
        exec(utf8(
            "CREATE TABLE Kind (Name TEXT); INSERT INTO Kind VALUES ('Müller'), ('MÜLLERS'), ('Muller'), "
            "('Möller'), (NULL)")),
        SQLITE_OK);
    // The bound search text is upper-cased and wrapped in %. Muller and Möller differ by an
    // umlaut, and the NULL row gives NULL from LIKE. So only Müller and MÜLLERS come back, in
    // GERMAN order.
    EXPECT_EQ(
        column(
            utf8("SELECT Name FROM Kind WHERE UPPER(Name) LIKE '%' || UPPER(?) || '%' ORDER BY Name COLLATE "
                 "GERMAN"),
            {utf8("müller")}),
        (QStringList{utf8("Müller"), utf8("MÜLLERS")}));
}

// Where two names differ only in case or an umlaut, the lower-case one comes first (apfel, Apfel)
// and the plain letter comes before the umlaut (Apfel, Äpfel). Otherwise ü counts as u, so Mueller
// comes before Muller by its e.
TEST_F(SqliteFunctions, GermanCollationSortsByDin5007) {
    ASSERT_EQ(exec(utf8("CREATE TABLE Autor (Name TEXT COLLATE GERMAN)")), SQLITE_OK);
    const QStringList names{utf8("Zebra"), utf8("Äpfel"), utf8("apfel"),  utf8("Apfel"),  utf8("Arzt"),
                            utf8("Ofen"),  utf8("Öl"),    utf8("Müller"), utf8("Muller"), utf8("Mueller"),
                            utf8("Masse"), utf8("Maße"),  utf8("straße"), utf8("Strasse")};
    for (const QString& n : names) {
        ASSERT_EQ(exec(utf8("INSERT INTO Autor VALUES ('%1')").arg(n)), SQLITE_OK);
    }
    const QStringList expected{utf8("apfel"), utf8("Apfel"),   utf8("Äpfel"),   utf8("Arzt"),   utf8("Masse"),
                               utf8("Maße"),  utf8("Mueller"), utf8("Muller"),  utf8("Müller"), utf8("Ofen"),
                               utf8("Öl"),    utf8("straße"),  utf8("Strasse"), utf8("Zebra")};
    EXPECT_EQ(column(utf8("SELECT Name FROM Autor ORDER BY Name")), expected);
    // An index built with the column's collation must give the same order when the query is forced
    // onto it.
    ASSERT_EQ(exec(utf8("CREATE INDEX AutorName ON Autor (Name)")), SQLITE_OK);
    EXPECT_EQ(column(utf8("SELECT Name FROM Autor INDEXED BY AutorName ORDER BY Name")), expected);
    // GERMAN takes case into account, so 'müller' matches nothing until GERMAN_NOCASE is applied
    // to the comparison.
    EXPECT_EQ(column(utf8("SELECT Name FROM Autor WHERE Name = 'müller'")), QStringList());
    EXPECT_EQ(column(utf8("SELECT Name FROM Autor WHERE Name = 'müller' COLLATE GERMAN_NOCASE")),
              QStringList{utf8("Müller")});
    // Range bounds use the collation too, so Maße falls between M and N.
    EXPECT_EQ(column(utf8("SELECT Name FROM Autor WHERE Name >= 'M' AND Name < 'N' ORDER BY Name")),
              (QStringList{utf8("Masse"), utf8("Maße"), utf8("Mueller"), utf8("Muller"), utf8("Müller")}));
}

// A UNIQUE column under GERMAN_NOCASE refuses a second name that differs only in case, also where
// ß meets SS. It accepts Jurgen next to Jürgen, since an umlaut stays apart from its plain letter.
TEST_F(SqliteFunctions, GermanNoCaseReplacesNoCase) {
    ASSERT_EQ(exec(utf8("CREATE TABLE Kind (Username TEXT COLLATE GERMAN_NOCASE UNIQUE)")), SQLITE_OK);
    EXPECT_EQ(exec(utf8("INSERT INTO Kind VALUES ('Jürgen')")), SQLITE_OK);
    EXPECT_EQ(exec(utf8("INSERT INTO Kind VALUES ('JÜRGEN')")), SQLITE_CONSTRAINT);
    EXPECT_EQ(exec(utf8("INSERT INTO Kind VALUES ('Jurgen')")), SQLITE_OK);
    EXPECT_EQ(exec(utf8("INSERT INTO Kind VALUES ('Strauß')")), SQLITE_OK);
    EXPECT_EQ(exec(utf8("INSERT INTO Kind VALUES ('STRAUSS')")), SQLITE_CONSTRAINT);
    EXPECT_EQ(value(utf8("SELECT COUNT(*) FROM Kind WHERE Username = ?"), {utf8("jürgen")}), utf8("1"));
    EXPECT_EQ(value(utf8("SELECT COUNT(*) FROM Kind WHERE Username = ?"), {utf8("strauss")}), utf8("1"));
}

// A large index over mixed texts stays sound: the order is total and agrees
// with what the program sorts in memory.
TEST_F(SqliteFunctions, IndexOverManyTextsStaysSound) {
    ASSERT_EQ(exec(utf8("CREATE TABLE t (s TEXT COLLATE GERMAN)")), SQLITE_OK);
    // Seed 7 gives 2000 texts of up to 6 characters. integrity_check reports anything but ok if
    // the stored index order is inconsistent.
    QStringList texts = insertRandomTexts(utf8("t"), utf8("aAbBsSäÄöÖüÜßzZ e1"), 6, 7);
    ASSERT_EQ(exec(utf8("CREATE INDEX ts ON t (s)")), SQLITE_OK);
    EXPECT_EQ(value(utf8("PRAGMA integrity_check")), utf8("ok"));
    // germanCompare with true as its third argument must give exactly the order that the index
    // gives.
    std::sort(texts.begin(), texts.end(),
              [](const QString& a, const QString& b) { return kolvu::db::germanCompare(a, b, true) < 0; });
    EXPECT_EQ(column(utf8("SELECT s FROM t INDEXED BY ts ORDER BY s")), texts);
}

TEST_F(SqliteFunctions, ClassCollationSortsByGradeThenLetter) {
    ASSERT_EQ(exec(utf8("CREATE TABLE Kind (Klasse TEXT)")), SQLITE_OK);
    // The 20-digit grade is larger than an unsigned 64-bit integer holds, yet the test expects it
    // after 10c and before L. 10FS2 before 10FS10, and Q2 before Q11, show that digits after
    // letters are also compared by value.
    const QStringList inserted{
        utf8("10a"), utf8("5b"), utf8("7c"),     utf8("5a"),  utf8("L"),
        utf8("Q11"), utf8("4b"), utf8("10FS10"), utf8("10c"), utf8("9c"),
        utf8("05a"), utf8("Q2"), utf8("10FS2"),  utf8(""),    utf8("99999999999999999999a"),
        utf8("5ä"),  utf8("10b")};
    for (const QString& k : inserted) {
        ASSERT_EQ(column(utf8("INSERT INTO Kind VALUES (?)"), {k}), QStringList());
    }
    // The grade by its value, then the letter; "05a" and "5a" apart, leading zero first;
    // classes without a grade (teachers, course names) after every grade.
    const QStringList expected{utf8(""),       utf8("4b"),
                               utf8("05a"),    utf8("5a"),
                               utf8("5ä"),     utf8("5b"),
                               utf8("7c"),     utf8("9c"),
                               utf8("10a"),    utf8("10b"),
                               utf8("10c"),    utf8("10FS2"),
                               utf8("10FS10"), utf8("99999999999999999999a"),
                               utf8("L"),      utf8("Q2"),
                               utf8("Q11")};
    EXPECT_EQ(column(utf8("SELECT Klasse FROM Kind ORDER BY Klasse COLLATE KLASSE")), expected);
    // An index under KLASSE must give the same order when the query is forced onto it.
    ASSERT_EQ(exec(utf8("CREATE INDEX KlasseIdx ON Kind (Klasse COLLATE KLASSE)")), SQLITE_OK);
    EXPECT_EQ(column(utf8("SELECT Klasse FROM Kind INDEXED BY KlasseIdx ORDER BY Klasse COLLATE KLASSE")),
              expected);
    // Equal where the case-insensitive German order has them equal, so that a look-up in
    // either order finds the same readers.
    EXPECT_EQ(value(utf8("SELECT COUNT(*) FROM Kind WHERE Klasse = ? COLLATE KLASSE"), {utf8("5A")}),
              utf8("1"));
    // 5ä counts once, so it is not equal to 5a, just as an umlaut stays apart from its letter in
    // the German order.
    EXPECT_EQ(value(utf8("SELECT COUNT(*) FROM Kind WHERE Klasse = ? COLLATE KLASSE"), {utf8("5ä")}),
              utf8("1"));
    // 005a matches neither 05a nor 5a, since leading zeros keep names apart.
    EXPECT_EQ(value(utf8("SELECT COUNT(*) FROM Kind WHERE Klasse = ? COLLATE KLASSE"), {utf8("005a")}),
              utf8("0"));
}

// Many mixed class names: the order is total (the index stays sound) and
// agrees with the comparison the program sorts with in memory.
TEST_F(SqliteFunctions, ClassIndexOverManyNamesStaysSound) {
    ASSERT_EQ(exec(utf8("CREATE TABLE k (s TEXT COLLATE KLASSE)")), SQLITE_OK);
    // Seed 11 gives 2000 names of up to 5 characters, drawn from digits, letters, umlauts, ß, L
    // and a space.
    QStringList texts = insertRandomTexts(utf8("k"), utf8("0159aAbäÄßL "), 5, 11);
    ASSERT_EQ(exec(utf8("CREATE INDEX ks ON k (s)")), SQLITE_OK);
    EXPECT_EQ(value(utf8("PRAGMA integrity_check")), utf8("ok"));
    // Equal names keep the order they were inserted in, as the index keeps them by rowid.
    std::stable_sort(texts.begin(), texts.end(), [](const QString& a, const QString& b) {
        const QByteArray ua = a.toUtf8();
        const QByteArray ub = b.toUtf8();
        return kolvu::db::classNameCompareUtf8(ua.constData(), int(ua.size()), ub.constData(),
                                               int(ub.size())) < 0;
    });
    // Adding rowid to ORDER BY makes SQLite's order of equal names match the stable sort.
    EXPECT_EQ(column(utf8("SELECT s FROM k INDEXED BY ks ORDER BY s, rowid")), texts);
}
