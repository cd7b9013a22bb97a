/*
 * Tests the db layer's value rules. They cover how declared SQL column types map to field types
 * and back, how assigned values become stored forms or are refused with a German message, and how
 * stored values come back typed or are bound. They also cover how file names become table names
 * and how currency and number text is read under German and English text formats. The text formats
 * are shared state set by setTextFormats and read by textFormats(). Tests that switch them save
 * the formats first and restore them at the end, so later tests see the formats they started with.
 */
#include "platform/db/Values.h"

#include "tests/support/PriceTexts.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <optional>

namespace kolvu::db {
namespace {

// One row of the declared-type table: the declared text, whether the column is the rowid key, and
// the field type and size columnTypeFromDeclared must give.
struct DeclaredCase {
    const char* declared;
    bool rowidKey;
    FieldType type;
    int size;
};

TEST(Values, DeclaredTypesMapToFieldTypes) {
    // "VARCHAR" with no width expects size 255. Plain "INTEGER" is Integer, but as rowid key it is
    // AutoInc. Empty declared text gives Unknown. Types other than the text ones expect size 0.
    const DeclaredCase cases[] = {
        {"VARCHAR(30)", false, FieldType::String, 30},
        {"varchar(1)", false, FieldType::String, 1},
        {"CHAR(10)", false, FieldType::String, 10},
        {"VARCHAR", false, FieldType::String, 255},
        {"TEXT", false, FieldType::Memo, 0},
        {"INTEGER", false, FieldType::Integer, 0},
        {"INTEGER", true, FieldType::AutoInc, 0},
        {"AUTOINC", false, FieldType::AutoInc, 0},
        {"BIGINT", false, FieldType::Integer, 0},
        {"REAL", false, FieldType::Float, 0},
        {"NUMERIC(10,2)", false, FieldType::Currency, 0},
        {"CURRENCY", false, FieldType::Currency, 0},
        {"DATE", false, FieldType::Date, 0},
        {"DATETIME", false, FieldType::DateTime, 0},
        {"TIMESTAMP", false, FieldType::DateTime, 0},
        {"TIME", false, FieldType::Time, 0},
        {"BLOB", false, FieldType::Blob, 0},
        {"", false, FieldType::Unknown, 0},
    };
    for (const DeclaredCase& c : cases) {
        // All declared texts here are ASCII, so reading them as Latin-1 gives the same QString.
        const ColumnType type = columnTypeFromDeclared(QString::fromLatin1(c.declared), c.rowidKey);
        // The declared text is streamed into the failure message so a failing row can be
        // identified.
        EXPECT_EQ(type.type, c.type) << c.declared;
        EXPECT_EQ(type.size, c.size) << c.declared;
    }
}

TEST(Values, DeclaredTypeRoundTrips) {
    // AutoInc and Unknown are left out, so only these types must survive the round trip. Only the
    // type is compared, not the size, and each text is read back with the single-argument call.
    for (FieldType type :
         {FieldType::String, FieldType::Memo, FieldType::Integer, FieldType::Float, FieldType::Currency,
          FieldType::Date, FieldType::DateTime, FieldType::Time, FieldType::Blob}) {
        EXPECT_EQ(columnTypeFromDeclared(declaredTypeFor(type, 12)).type, type)
            << declaredTypeFor(type, 12).toStdString();
    }
}

// One assignment case: a label, the field's type and width, the value assigned, and the form
// storedValue must produce.
struct StoreCase {
    const char* name;
    FieldType type;
    int size;
    QVariant value;
    QVariant stored; // expected stored form
};

TEST(Values, AssignedValuesAreStoredByTheRules) {
    // Worked cases: "Müller-Lüdenscheidt" at width 5 gives "Mülle", because width counts
    // characters, not UTF-8 bytes. "1.3.2024" reads day first as 2024-03-01. A QDate put into a
    // DateTime gets 00:00:00. 4006381333931 is beyond 32-bit range, so qint64 is expected. " 42 "
    // is trimmed to 42. The text code keeps its leading zeros.
    const StoreCase cases[] = {
        {"empty text is NULL", FieldType::String, 10, QStringLiteral(""), QVariant()},
        {"empty memo is NULL", FieldType::Memo, 0, QStringLiteral(""), QVariant()},
        {"text cut to width", FieldType::String, 5, QStringLiteral("Müller-Lüdenscheidt"),
         QStringLiteral("Mülle")},
        {"umlauts count as one", FieldType::String, 3, QStringLiteral("äöüß"), QStringLiteral("äöü")},
        {"memo is never cut", FieldType::Memo, 0, QString(300, QLatin1Char('x')),
         QString(300, QLatin1Char('x'))},
        {"date as ISO text", FieldType::Date, 0, QDate(2024, 2, 29), QStringLiteral("2024-02-29")},
        {"German date text", FieldType::Date, 0, QStringLiteral("1.3.2024"), QStringLiteral("2024-03-01")},
        {"date-time as ISO text", FieldType::DateTime, 0, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)),
         QStringLiteral("2024-01-02 03:04:05")},
        {"date into date-time", FieldType::DateTime, 0, QDate(2024, 1, 2),
         QStringLiteral("2024-01-02 00:00:00")},
        {"13-digit code as 64 bit", FieldType::Integer, 0, QStringLiteral("4006381333931"),
         qint64(4006381333931)},
        {"integer from text", FieldType::Integer, 0, QStringLiteral(" 42 "), qint64(42)},
        {"empty integer is NULL", FieldType::Integer, 0, QStringLiteral(""), QVariant()},
        {"number from German text", FieldType::Float, 0, QStringLiteral("2,5"), 2.5},
        {"code stays text", FieldType::String, 13, QStringLiteral("0012345678905"),
         QStringLiteral("0012345678905")},
    };
    for (const StoreCase& c : cases) {
        QVariant stored;
        QString error;
        // ASSERT ends the test at the first refused case, with the refusal text in the message.
        ASSERT_TRUE(storedValue(c.type, c.size, c.value, &stored, &error)) << c.name << error.toStdString();
        EXPECT_EQ(stored, c.stored) << c.name;
        // Equality of two QVariants may not tell NULL from an empty value, so nullness is checked
        // on its own.
        EXPECT_EQ(stored.isNull(), c.stored.isNull()) << c.name;
    }
}

TEST(Values, BadValuesAreRefusedWithGermanText) {
    QVariant stored;
    QString error;
    // The refusal must quote the refused text as 'abc'.
    EXPECT_FALSE(storedValue(FieldType::Integer, 0, QStringLiteral("abc"), &stored, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("'abc'"))) << error.toStdString();
    // 31.02.2024 has the shape of a German date but no such day exists, so it must be refused with
    // a message naming a date.
    EXPECT_FALSE(storedValue(FieldType::Date, 0, QStringLiteral("31.02.2024"), &stored, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Datum"))) << error.toStdString();
}

TEST(Values, StoredValuesArePresentedTyped) {
    // ISO text reads as a QDate, and text that is no date reads as NULL. The 'T' separator is
    // accepted for date-times. Numbers are converted to the field's type: integer 5 becomes 5.0
    // for Float, and 5.0 becomes qint64 5 for Integer.
    EXPECT_EQ(presentedValue(FieldType::Date, QStringLiteral("2024-02-29")), QVariant(QDate(2024, 2, 29)));
    EXPECT_TRUE(presentedValue(FieldType::Date, QStringLiteral("kein Datum")).isNull());
    EXPECT_EQ(presentedValue(FieldType::DateTime, QStringLiteral("2024-01-02T03:04:05")),
              QVariant(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))));
    EXPECT_EQ(presentedValue(FieldType::Float, qint64(5)), QVariant(5.0));
    EXPECT_EQ(presentedValue(FieldType::Integer, 5.0), QVariant(qint64(5)));
    EXPECT_TRUE(presentedValue(FieldType::String, QVariant()).isNull());
}

TEST(Values, BoundValues) {
    // An empty string binds as NULL, a date as ISO text, and both int and bool as qint64 (true
    // gives 1).
    EXPECT_TRUE(bindableValue(QStringLiteral("")).isNull());
    EXPECT_EQ(bindableValue(QDate(2024, 5, 6)), QVariant(QStringLiteral("2024-05-06")));
    EXPECT_EQ(bindableValue(7), QVariant(qint64(7)));
    EXPECT_EQ(bindableValue(true), QVariant(qint64(1)));
}

// Stored dates are read and written without the pattern parser; they must
// say what the pattern says, also for what is not a plain date.
TEST(Values, StoredDatesReadAsThePatternReadsThem) {
    // The inputs include impossible days and months, year zero, trailing text, other separators,
    // full-width digits, a leading space, and a string of 9 characters.
    for (const char* text :
         {"2024-03-01", "2024-03-01 10:15:00", "2024-02-29", "2023-02-29", "2024-13-01", "2024-00-10",
          "0000-01-01", "0001-01-01", "9999-12-31", "2024-3-01x", "2024/03/01", "20240301xx",
          "２０２４-03-01", " 2024-03-01", "abcd-ef-gh", "2024-03-0"}) {
        const QString stored = QString::fromUtf8(text);
        // The expected date is invalid below 10 characters; otherwise it is the first 10
        // characters read with the pattern. So "2024-03-01 10:15:00" gives 2024-03-01, and
        // "2024-03-0" gives no date.
        const QDate expected =
            stored.size() < 10 ? QDate() : QDate::fromString(stored.left(10), QStringLiteral("yyyy-MM-dd"));
        EXPECT_EQ(dateFromIso(stored), expected) << text;
    }
    // The years include 999 (fewer than four digits), 10000 (five), a negative year and an invalid
    // date; for the invalid date an empty QString is expected.
    for (const QDate& date : {QDate(2024, 3, 1), QDate(1, 1, 1), QDate(999, 12, 31), QDate(9999, 12, 31),
                              QDate(10000, 1, 1), QDate(-5, 6, 7), QDate()}) {
        EXPECT_EQ(isoDate(date), date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString())
            << qPrintable(date.toString());
    }
}

TEST(Values, FileNamesMapToTableNames) {
    // The ".db" suffix is dropped in any case, the name is lowercased, and surrounding quotes and
    // a backslash directory path are removed.
    EXPECT_EQ(tableNameFromFileName(QStringLiteral("buch.db")), QStringLiteral("buch"));
    EXPECT_EQ(tableNameFromFileName(QStringLiteral("Kind.DB")), QStringLiteral("kind"));
    EXPECT_EQ(tableNameFromFileName(QStringLiteral("Buch")), QStringLiteral("buch"));
    EXPECT_EQ(tableNameFromFileName(QStringLiteral("\"Medientyp.db\"")), QStringLiteral("medientyp"));
    EXPECT_EQ(tableNameFromFileName(QStringLiteral("C:\\VUDADOVEI\\DATEN\\protokoll.db")),
              QStringLiteral("protokoll"));
}

// A price as a spreadsheet's currency cell shows it, and as the program shows one.
TEST(Values, ACurrencyFieldTakesAnAmountWithItsCurrency) {
    // Saved so the formats can be restored after the loops switch them.
    const TextFormats saved = textFormats();
    for (const test::PriceText& c : test::kPriceTexts) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        // Set on every pass because the end of each pass switches to English.
        setTextFormats(germanTextFormats());
        QVariant stored;
        QString error;
        const bool read = storedValue(FieldType::Currency, 0, text, &stored, &error);
        // A case with an amount must be read and one without must be refused; ASSERT stops at the
        // first mismatch.
        ASSERT_EQ(read, c.amount.has_value()) << error.toStdString();
        if (read) {
            EXPECT_DOUBLE_EQ(stored.toDouble(), *c.amount);
        } else {
            // The refusal must quote the trimmed input and contain the case's reason text.
            EXPECT_TRUE(error.contains(text.trimmed())) << error.toStdString();
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << error.toStdString();
        }
        // Read the German way, the text gives the same whatever the language.
        setTextFormats(englishTextFormats());
        // The decimal separator is passed explicitly, so the English formats now in force must not
        // change the result.
        EXPECT_EQ(readAmount(text, QLatin1Char(',')), c.amount);
    }

    // In English the amount is typed as the field shows it: a decimal point,
    // commas before groups of three.
    setTextFormats(englishTextFormats());
    // English cases: "1,234" is 1234 with a group comma, and "7.-" is 7. "0.005" is refused for
    // its decimals, "10,000,000" for exceeding 9,999,999.99 €, and "12,95" for its German shape.
    const test::PriceText english[] = {
        {"12.95 €", 12.95},
        {"1,234.50 €", 1234.5},
        {"1,234", 1234},
        {"7.-", 7},
        {"9,999,999.99", 9999999.99},
        {"12,95", {}, "ist kein Betrag in der Form 1,234.50 €"},
        {"1.234,50", {}, "in der Form 1,234.50 €"},
        {"0.005", {}, test::price::kDecimals},
        {"10,000,000", {}, "ist größer als 9,999,999.99 €"},
        {"12.95 $", {}, test::price::kNotEuro},
    };
    for (const test::PriceText& c : english) {
        SCOPED_TRACE(c.text);
        QVariant stored;
        QString error;
        const bool read = storedValue(FieldType::Currency, 0, QString::fromUtf8(c.text), &stored, &error);
        ASSERT_EQ(read, c.amount.has_value()) << error.toStdString();
        if (read) {
            EXPECT_DOUBLE_EQ(stored.toDouble(), *c.amount);
        } else {
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << error.toStdString();
        }
    }

    // A plain number field takes no currency marks.
    setTextFormats(germanTextFormats());
    // Euro sign, "EUR" and ",-" are accepted only by Currency fields; a Float field must refuse
    // each.
    for (const char* text : {"12,95 €", "EUR 3,50", "7,-"}) {
        QVariant stored;
        QString error;
        EXPECT_FALSE(storedValue(FieldType::Float, 0, QString::fromUtf8(text), &stored, &error)) << text;
    }
    QVariant stored;
    QString error;
    // Without currency marks the German decimal comma still reads, giving 2.5.
    ASSERT_TRUE(storedValue(FieldType::Float, 0, QStringLiteral("2,5"), &stored, &error));
    EXPECT_DOUBLE_EQ(stored.toDouble(), 2.5);
    setTextFormats(saved);
}

TEST(Values, TextFormatsFollowTheLanguage) {
    const TextFormats saved = textFormats();
    // This test expects the formats in force at its start to be German: day.month.year, a decimal
    // comma, and a whole 5.0 shown without decimals.
    EXPECT_EQ(textFormats().formatDate(QDate(2024, 3, 1)), QStringLiteral("01.03.2024"));
    EXPECT_EQ(textFormats().formatFloat(5.0), QStringLiteral("5"));
    EXPECT_EQ(textFormats().formatFloat(2.5), QStringLiteral("2,5"));
    setTextFormats(englishTextFormats());
    // The English date is month/day/year, so 1 March reads 03/01/2024.
    EXPECT_EQ(textFormats().formatDate(QDate(2024, 3, 1)), QStringLiteral("03/01/2024"));
    EXPECT_EQ(textFormats().formatFloat(2.5), QStringLiteral("2.5"));
    setTextFormats(saved);
}

} // namespace
} // namespace kolvu::db
