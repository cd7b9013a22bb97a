// A table filters its rows on their stored cells where those decide; the rows
// it keeps must be those that the general evaluator keeps on the fields'
// values, for stored forms that read alike and unlike.

#include "platform/db/FilterExpression.h"
#include "tests/platform/db/DbFixture.h"

#include <QStringList>

namespace {

using kolvu::db::DataSet;
using kolvu::db::FilterExpression;
using kolvu::db::FilterOption;
using kolvu::db::FilterOptions;
using kolvu::db::Table;

// The fixture supplies the database db and openBooks; the helpers below fill the buch table and
// compare a table's filtered rows with the general evaluator's.
class FilterCells : public kolvu::db::test::DbFixture {
protected:
    // Values bound as they are, so that the file holds them in the forms its
    // column affinities give (a whole REAL in a money column reads as an integer,
    // "20250101" in a date column as a number).
    void addTrickyRows() {
        // A default QVariant binds as SQL NULL.
        const QVariant null;
        // Each row gives Titel, preis, Datum and Medientyp. Prices include 10 and 10.0, and the
        // texts "15" and "10,5". Dates include an impossible 2025-02-30, unpadded or leading-space
        // text, and "0000-01-01". Other rows are all NULL, all empty, or hold 1e300. Titles
        // include the '*', '%' and '_' characters that the filter patterns also use.
        const QList<QVariantList> rows = {
            {QStringLiteral("Die Brücke"), 10, QStringLiteral("2025-01-01"), 3},
            {QStringLiteral("die Welle"), 10.0, QStringLiteral("2025-01-02"), 4.5},
            {QStringLiteral("DIE"), 20.0001, QStringLiteral("2024-12-31"), null},
            {QStringLiteral("Dieb"), 19.99, QStringLiteral("2025-01-01 10:30"), 0},
            {QStringLiteral("Dié"), QStringLiteral("15"), QStringLiteral("2025-02-30"), -1},
            {QString::fromUtf8("Die\xcc\x81 Akzent"), QStringLiteral("10,5"), QStringLiteral("20250101"), 2},
            {QString(), null, null, null},
            {QStringLiteral(""), 0, QStringLiteral(""), QStringLiteral("")},
            {QStringLiteral("Straße"), -5, QStringLiteral("2025-1-5"), 1e300},
            {QStringLiteral("STRASSE"), 1e-9, QStringLiteral("  2025-01-03"), 2.0},
            {QStringLiteral("Müller"), 9.999999, QStringLiteral("9999-12-31"), 7},
            {QStringLiteral("muller"), 20, QStringLiteral("0000-01-01"), 8},
            {QString::fromUtf8("\xef\xac\x81sch"), 12, QStringLiteral("2025-01-01T08:00"), 9},
            {QString::fromUtf8("\xc4\xb0stanbul"), 11, QStringLiteral("2025-06-15xyz"), 10},
            {QStringLiteral("Zora*"), 14, QStringLiteral("2026-01-01"), 11},
            {QStringLiteral("a%b_c"), 13, QStringLiteral("2025-13-01"), 12},
            {QStringLiteral("1234"), 16, QStringLiteral("1999-01-01"), 13},
            {QString::fromUtf8("\xc3\x9f und mehr"), 17, QStringLiteral("2025-03-01"), 14},
            {QStringLiteral("zebra"), 18, QStringLiteral("2025-03-02"), 15},
            {QStringLiteral("[Klammer]"), 19, QStringLiteral("2025-03-03"), 16},
            {QStringLiteral("@home"), 20, QStringLiteral("2025-03-04"), 17},
            {QString::fromUtf8("D\xc3\xb6rfer"), 21, QStringLiteral("2025-03-05"), 18},
            {QString::fromUtf8("Di\xc5\xbf"
                               "e"),
             22, QStringLiteral("2025-03-06"), 19},
            {QString::fromUtf8("Di\xc4\xb0"
                               "e"),
             23, QStringLiteral("2025-03-07"), 20},
            {QString::fromUtf8("Stra\xc3\x9f"
                               "e am See"),
             24, QStringLiteral("2025-03-08"), 21},
        };
        for (const QVariantList& row : rows) {
            // ?1 to ?4 take the row's four values by position.
            db.exec(
                QStringLiteral("INSERT INTO buch (Titel, preis, Datum, Medientyp) VALUES (?1, ?2, ?3, ?4)"),
                row);
        }
        // A number in a text column and a text in a whole-number column.
        db.exec(QStringLiteral("INSERT INTO buch (Titel, Inventarnummer, Notiz) VALUES (42, 'x7', 'die')"));
    }

    // The ids the general evaluator keeps, on each field's value.
    static QList<qint64> expectedIds(DataSet& set, const QString& text, FilterOptions options) {
        QString error;
        // A filter that fails to parse fails the test and yields an empty list, so the comparison
        // with the table fails as well.
        const auto expression = FilterExpression::parse(text, &error);
        EXPECT_TRUE(expression) << error.toStdString();
        if (!expression) {
            return {};
        }
        // Each field name resolves to its field index, and an unknown name gives -1.
        EXPECT_TRUE(expression->bind([&set](const QString& name) {
            const kolvu::db::Field* field = set.findField(name);
            return field ? field->index() : -1;
        }));
        // Read once; the lambda below indexes this vector with the positions that bind took from
        // Field::index().
        const std::vector<kolvu::db::Field*> fields = set.fields();
        QList<qint64> ids;
        set.first();
        while (!set.eof()) {
            // Case folding follows the CaseInsensitive flag, and partial comparison is on unless
            // NoPartialCompare is set.
            if (expression->matchesIndexed([&fields](int index) { return fields[size_t(index)]->value(); },
                                           options.testFlag(FilterOption::CaseInsensitive),
                                           !options.testFlag(FilterOption::NoPartialCompare))) {
                ids.append(set.fieldByName(QStringLiteral("Id")).asLargeInt());
            }
            set.next();
        }
        return ids;
    }

    // Ids in the order the table presents them, so the comparison checks both which rows remain
    // and their order.
    static QList<qint64> shownIds(DataSet& set) {
        QList<qint64> ids;
        set.first();
        while (!set.eof()) {
            ids.append(set.fieldByName(QStringLiteral("Id")).asLargeInt());
            set.next();
        }
        return ids;
    }

    // `table` filters, `reference` (another table over the same rows) tells the
    // general evaluator's answer; a paged table is opened anew before each
    // filter, so that it filters rows not read yet.
    void compareAll(Table& table, Table& reference) {
        // The filters cover wildcards, case variants, a number against the text column and text
        // against number columns, IN, LIKE with an escaped %, MATCHES with ? and *, German, slash
        // and ISO date texts, text that is no date, nested and/or/not, and the Notiz column.
        const QStringList filters = {
            QStringLiteral("Titel = 'die*'"),
            QStringLiteral("Titel = 'Die*'"),
            QStringLiteral("Titel = 'di*'"),
            QStringLiteral("Titel = 'fi*'"),
            QStringLiteral("Titel = 'i*'"),
            QStringLiteral("Titel = 'stra*'"),
            QStringLiteral("Titel = 'ss*'"),
            QStringLiteral("Titel = 'dis*'"),
            QStringLiteral("Titel = 'dii*'"),
            QStringLiteral("Titel = 'dö*'"),
            QStringLiteral("Titel = 'strasse am*'"),
            QStringLiteral("Titel = '4*'"),
            QStringLiteral("Titel = 'Z*'"),
            QStringLiteral("Titel = '@*'"),
            QStringLiteral("Titel = 'die*' and Titel = 'dieb*'"),
            QStringLiteral("Titel = 'die*' or Titel = 'm*'"),
            QStringLiteral("Titel = 'Straße'"),
            QStringLiteral("Titel = 'strasse'"),
            QStringLiteral("Titel = 'Mü*'"),
            QStringLiteral("Titel = '*'"),
            QStringLiteral("Titel = 'Zora*'"),
            QStringLiteral("Titel <> 'die*'"),
            QStringLiteral("Titel = ''"),
            QStringLiteral("Titel <> ''"),
            QStringLiteral("Titel = 'DIE'"),
            QStringLiteral("Titel < 'M'"),
            QStringLiteral("Titel >= 'die'"),
            QStringLiteral("Titel > 1000"),
            QStringLiteral("Titel = 42"),
            QStringLiteral("Titel IS NULL"),
            QStringLiteral("Titel IS NOT NULL"),
            QStringLiteral("Titel IN ('DIE', 'muller', '')"),
            QStringLiteral("Titel LIKE 'die%'"),
            QStringLiteral("Titel LIKE 'a\\%b%'"),
            QStringLiteral("Titel MATCHES '*e*'"),
            QStringLiteral("Titel MATCHES 'M?ller'"),
            QStringLiteral("preis >= 10 and preis <= 20"),
            QStringLiteral("preis = 10"),
            QStringLiteral("preis > '10,5'"),
            QStringLiteral("preis < 0"),
            QStringLiteral("preis <> 20"),
            QStringLiteral("preis IS NULL"),
            QStringLiteral("preis = 'abc'"),
            QStringLiteral("preis IN (10, 12, 14)"),
            QStringLiteral("Medientyp = 2"),
            QStringLiteral("Medientyp < 1"),
            QStringLiteral("Medientyp > 4"),
            QStringLiteral("Inventarnummer = 0"),
            QStringLiteral("Inventarnummer < 1"),
            QStringLiteral("Datum > '01.01.2025'"),
            QStringLiteral("Datum >= '01/01/2025'"),
            QStringLiteral("Datum = '2025-01-01'"),
            QStringLiteral("Datum < '01.01.2025'"),
            QStringLiteral("Datum <> '01.01.2025'"),
            QStringLiteral("Datum > '2025-01-01 09:00'"),
            QStringLiteral("Datum = ''"),
            QStringLiteral("Datum = 'gestern'"),
            QStringLiteral("Datum IS NULL"),
            QStringLiteral("(Datum >= '01.01.2025' and Datum <= '12.31.2025')"),
            QStringLiteral("Titel = 'die*' and (preis >= 10 and preis <= 20) and Datum > '12.31.2024'"),
            QStringLiteral("not (Titel = 'die*') or preis > 15"),
            QStringLiteral("Notiz = 'die*'"),
        };
        // Three option sets: case-insensitive, none (case-sensitive with partial compare), and no
        // partial compare.
        const FilterOptions optionSets[] = {FilterOption::CaseInsensitive, FilterOptions(),
                                            FilterOption::NoPartialCompare};
        for (const FilterOptions options : optionSets) {
            // Filtering is switched off before the options change, and again before each filter
            // text is set.
            table.setFiltered(false);
            table.setFilterOptions(options);
            for (const QString& text : filters) {
                SCOPED_TRACE(text.toStdString() + " options " + std::to_string(int(options)));
                // The reference table is never filtered, so the evaluator sees every row.
                const QList<qint64> expected = expectedIds(reference, text, options);
                table.setFiltered(false);
                if (table.paged()) {
                    table.close();
                    table.open();
                }
                table.setFilter(text);
                table.setFiltered(true);
                // QList equality compares element by element, so a reordered result fails too.
                EXPECT_EQ(shownIds(table), expected);
            }
        }
    }
};

TEST_F(FilterCells, TheRowsKeptAreThoseOfTheGeneralEvaluator) {
    addTrickyRows();
    // Two separate tables over the same rows, so filtering one leaves the other's rows and cursor
    // untouched.
    auto table = openBooks();
    auto reference = openBooks();
    compareAll(*table, *reference);
}

TEST_F(FilterCells, APagedTableKeepsTheSameRows) {
    addTrickyRows();
    Table table(&db, QStringLiteral("buch.db"));
    // A threshold of 0 is meant to page the table; the ASSERT checks that it did before any
    // comparison.
    table.setPagedAbove(0);
    table.open();
    ASSERT_TRUE(table.paged());
    auto reference = openBooks();
    compareAll(table, *reference);
}

} // namespace

namespace {

// A record filter reads every row: a paged table reads those not read yet in
// one pass, and a row deleted meanwhile reads as empty, as a page read gives it.
TEST_F(FilterCells, ARecordFilterOnAPagedTableReadsEveryRow) {
    // Adds 300 rows, titled T1 to T300 with Inventarnummer 1 to 300.
    db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                           "INSERT INTO buch (Titel, Inventarnummer) SELECT 'T' || i, i FROM n"));
    Table table(&db, QStringLiteral("buch.db"));
    table.setPagedAbove(0);
    // The record filter keeps rows whose Inventarnummer is NULL or a multiple of 7.
    table.events().onFilterRecord = [](DataSet& set) {
        const kolvu::db::Field& number = set.fieldByName(QStringLiteral("Inventarnummer"));
        return number.isNull() || number.asLargeInt() % 7 == 0;
    };
    table.open();
    ASSERT_TRUE(table.paged());
    // The row is deleted after the table opened but before filtering reads it.
    db.exec(QStringLiteral("DELETE FROM buch WHERE Inventarnummer = 5"));
    table.setFiltered(true);
    // The deleted row (the fifth) keeps its place, with every field empty.
    QList<qint64> expected{0};
    for (qint64 id = 7; id <= 300; id += 7) {
        expected.append(id);
    }
    EXPECT_EQ(shownIds(table), expected);
    table.first();
    // The first row shown is the deleted one, so Titel is NULL.
    EXPECT_TRUE(table.fieldByName(QStringLiteral("Titel")).isNull());
    table.last();
    // The last multiple of 7 up to 300 is 294, so the last row shown is T294.
    EXPECT_EQ(table.fieldByName(QStringLiteral("Titel")).asString(), QStringLiteral("T294"));
}

} // namespace
