// Finding tables, columns and indexes by the names the program uses.

#include "data/Schema.h"

#include <gtest/gtest.h>

namespace {

using namespace kolvu::schema;

// Checks the schema look-ups that the program's own names go through. `table()` accepts a file
// name in any case, with or without a `.db` suffix and with surrounding blanks, and maps it to a
// lowercase SQL name. `Table::index()` and `Table::column()` match names ignoring case, and
// `key()` gives the id column or nullptr. `physicalIndexName()` prefixes an index with its table's
// SQL name and two underscores. `createIndexSql()` builds the CREATE INDEX statement from that
// name, giving text columns the collation passed in.
TEST(Schema, FindsTablesByAnySpellingOfTheirFile) {
    const struct {
        const char* given;
        const char* sqlName;
    } cases[] = {
        {"buch", "buch"},
        {"Buch.db", "buch"},
        {"buch.db", "buch"},
        {"Kind.DB", "kind"},
        {"KIND", "kind"},
        {"Medientyp.db", "medientyp"},
        {"Benutzergruppen.db", "benutzergruppen"},
        {"Statistik.DB", "statistik"},
        {" Verlag ", "verlag"},
    };
    for (const auto& c : cases) {
        // Each spelling must resolve: ASSERT stops at the first miss so `t` is never dereferenced
        // as null, and streaming `c.given` names the spelling that failed.
        const Table* t = table(QString::fromUtf8(c.given));
        ASSERT_NE(t, nullptr) << c.given;
        EXPECT_EQ(t->sqlName().toStdString(), c.sqlName) << c.given;
    }
    // An unknown name and a suffix other than `.db` both give nullptr rather than a near match.
    EXPECT_EQ(table(u"Leser"), nullptr);
    EXPECT_EQ(table(u"buch.dbx"), nullptr);
}

TEST(Schema, FindsIndexesAndColumnsIgnoringCase) {
    const struct {
        const char* table;
        const char* index;
        const char* firstField;
    } cases[] = {
        {"Kind", "kindid", "Id"},
        {"Kind", "BARCODEID", "Barcode"},
        {"buch", "idx_inventarnummer", "Inventarnummer"},
        {"buch", "barcodeid", "Barcode"},
        {"Medientyp", "KEY_ID", "TypS"},
        {"Antolin", "Gelesen", "Wie_oft"},
        {"status", "StatusID", "Id"},
        {"Autor", "autorname", "Name"},
        {"verlag", "verlagid", "Id"},
    };
    for (const auto& c : cases) {
        // Each table named here must exist, since `table()`'s result is dereferenced without a
        // check.
        const Index* i = table(QString::fromUtf8(c.table))->index(QString::fromUtf8(c.index));
        ASSERT_NE(i, nullptr) << c.index;
        // `fields` holds the index's columns in order; only the first is compared, in the schema's
        // own spelling, e.g. index "kindid" on Kind gives "Id".
        EXPECT_EQ(i->fields.first().column.toStdString(), c.firstField) << c.index;
    }
    EXPECT_EQ(table(u"buch")->index(u"nameid"), nullptr);
    // The look-up "RLABEL" finds the column, yet `name` keeps the schema's spelling "RLabel".
    const Column* c = table(u"buch")->column(u"RLABEL");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name, QStringLiteral("RLabel"));
    EXPECT_EQ(c->sqlType(), QStringLiteral("VARCHAR(20)"));
}

TEST(Schema, KnowsEachTablesKey) {
    const struct {
        const char* table;
        const char* key; // nullptr: the table has no id column
    } cases[] = {
        {"buch", "Id"},        {"Medientyp", "ID"},    {"protokoll", "Id"},    {"benutzergruppen", "Id"},
        {"vorgaben", nullptr}, {"Statistik", nullptr}, {"BuchCodes", nullptr}, {"Fenster", nullptr},
    };
    for (const auto& c : cases) {
        // The expected key name keeps its case, so Medientyp's key is "ID" while buch's is "Id".
        const Column* key = table(QString::fromUtf8(c.table))->key();
        if (c.key) {
            ASSERT_NE(key, nullptr) << c.table;
            EXPECT_EQ(key->name.toStdString(), c.key);
        } else {
            EXPECT_EQ(key, nullptr) << c.table;
        }
    }
}

TEST(Schema, IndexNamesCollidingAcrossTablesAreStoredApart) {
    // "Kind_id" and "ISBN" name indexes of two tables each; "Antolin" and "Medientyp" are tables too.
    const Table& buch = *table(u"buch");
    // Table name, two underscores, index name as given: buch's and protokoll's Kind_id indexes get
    // different names in the one database.
    EXPECT_EQ(physicalIndexName(buch, *buch.index(u"Kind_id")), QStringLiteral("buch__Kind_id"));
    EXPECT_EQ(physicalIndexName(*table(u"protokoll"), *table(u"protokoll")->index(u"Kind_id")),
              QStringLiteral("protokoll__Kind_id"));
    EXPECT_EQ(physicalIndexName(buch, *buch.index(u"Antolin")), QStringLiteral("buch__Antolin"));
}

TEST(Schema, CaseInsensitiveIndexesTakeTheCollationGiven) {
    const Table& kind = *table(u"Kind");
    // The collation named in the third argument is attached to each text column of the index.
    EXPECT_EQ(createIndexSql(kind, *kind.index(u"nameid"), QStringLiteral("GERMAN")),
              QStringLiteral("CREATE INDEX \"kind__nameid\" ON \"kind\" (\"Name\" COLLATE GERMAN, "
                             "\"Vorname\" COLLATE GERMAN)"));
    // A number field is compared as a number, whatever the option says.
    EXPECT_EQ(createIndexSql(kind, *kind.index(u"Kindid")),
              QStringLiteral("CREATE INDEX \"kind__Kindid\" ON \"kind\" (\"Id\")"));
}

} // namespace
