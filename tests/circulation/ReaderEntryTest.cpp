// The reader entry: cards, the 12-character completion, names, the picker,
// inactive readers, the counts, and reader cards scanned into the book field.

#include "tests/circulation/DeskFixture.h"

#include "circulation/DeskTexts.h"

namespace kolvu::test {
namespace {

class ReaderEntryTest : public DeskTest {
protected:
    // Eight readers: two Schmidts for the picker, Otto marked inactive ("F"), Paula with an empty
    // active flag, and cards of 13, 11 and completed length.
    void SetUp() override {
        DeskTest::SetUp();
        m_anna = addReader({QStringLiteral("Müller"), QStringLiteral("Anna"), QStringLiteral("3a"),
                            QStringLiteral("2000002000015")});
        m_tom = addReader({QStringLiteral("Schmidt"), QStringLiteral("Tom"), QStringLiteral("4b"),
                           QStringLiteral("2000002000022")});
        m_lea = addReader({QStringLiteral("Schmidt"), QStringLiteral("Lea"), QStringLiteral("2c"),
                           QStringLiteral("2000002000039")});
        m_otto = addReader({QStringLiteral("Alt"), QStringLiteral("Otto"), QStringLiteral("10a"),
                            QStringLiteral("2000002000046"), QStringLiteral("F")});
        m_paula = addReader({QStringLiteral("Leer"), QStringLiteral("Paula"), QStringLiteral("1b"),
                             QStringLiteral("2000002000053"), QString()});
        // Karl's card is what both 12-character entries complete to: "000002000019" becomes "20"
        // plus "00000200001", that is "2000000200001".
        m_short = addReader({QStringLiteral("Kurz"), QStringLiteral("Karl"), QStringLiteral("5a"),
                             QStringLiteral("2000000200001")});
        m_eleven = addReader({QStringLiteral("Elf"), QStringLiteral("Emil"), QStringLiteral("5b"),
                              QStringLiteral("20000020000")});
        // The guest's first name "Zimmer 12" is what a digits-only entry "12" must find.
        m_guest = addReader({QStringLiteral("Gast"), QStringLiteral("Zimmer 12"), QStringLiteral("L"),
                             QStringLiteral("2000002000060")});
        start();
    }

    int m_anna = 0, m_tom = 0, m_lea = 0, m_otto = 0, m_paula = 0, m_short = 0, m_eleven = 0, m_guest = 0;
};

struct ReaderCase {
    const char* what;
    const char* entry;
    const char* expected; // first name of the reader chosen; nullptr: none
    const char* caption;  // caption of the box shown; nullptr: none
    const char* boxText = nullptr;
    // Index of the reader chosen in the picker; nullopt stands for cancelling it.
    std::optional<int> pick = std::nullopt; // answer of the reader picker when it opens
};

void PrintTo(const ReaderCase& c, std::ostream* os) {
    *os << c.what;
}

class ReaderEntryTable : public ReaderEntryTest, public ::testing::WithParamInterface<ReaderCase> {};

// Enters one reader entry and checks that the chosen reader (or none) is current, loaded and
// shown, or that the reader field keeps focus.
TEST_P(ReaderEntryTable, ChoosesTheReaderOrNone) {
    const ReaderCase& c = GetParam();
    if (c.caption) {
        // When boxText is null, an empty text is passed as the expected box text.
        expectBox(QString::fromUtf8(c.caption), c.boxText ? QString::fromUtf8(c.boxText) : QString());
    }
    // Only entries containing "schmidt" open the picker, so the answer is queued only for them,
    // before the entry is made.
    const bool withPicker = QString::fromUtf8(c.entry).contains(QStringLiteral("schmidt"));
    if (withPicker) {
        prompts().readerChoices.push_back(c.pick);
    }
    enterReader(QString::fromUtf8(c.entry));

    if (withPicker) {
        // The picker is shown once, with two readers.
        EXPECT_EQ(prompts().shownReaderCounts, QList<int>{2});
    }
    if (c.expected) {
        ASSERT_GT(desk().currentReader(), 0);
        // LeserId must equal the current reader, and qryAusleih_Leser must hold that reader's row.
        EXPECT_EQ(desk().LeserId, desk().currentReader());
        EXPECT_EQ(dm().qryAusleih_Leser.fieldByName(QStringLiteral("Vorname")).asString(),
                  QString::fromUtf8(c.expected));
        EXPECT_TRUE(desk().view().readerPartShown);
        EXPECT_TRUE(desk().view().readerEntry.isEmpty());
    } else {
        EXPECT_EQ(desk().currentReader(), 0);
        EXPECT_EQ(desk().LeserId, 0);
        EXPECT_FALSE(desk().view().readerPartShown);
        EXPECT_FALSE(desk().view().bookPartShown);
        EXPECT_EQ(desk().view().focus, DeskField::Reader);
    }
}

// The 12-character cases complete to Karl's card; name parts match regardless of case; "%" must
// not match everyone.
INSTANTIATE_TEST_SUITE_P(
    Entries, ReaderEntryTable,
    ::testing::Values(
        ReaderCase{"card of 13 characters, unchanged", "2000002000015", "Anna", nullptr},
        ReaderCase{"12 characters become 20 and their first 11", "000002000019", "Karl", nullptr},
        ReaderCase{"12 characters after the blanks at the ends are removed", "  000002000017 ", "Karl",
                   nullptr},
        ReaderCase{"11 characters, unchanged", "20000020000", "Emil", nullptr},
        ReaderCase{"part of a surname with an umlaut, other case", "müll", "Anna", nullptr},
        ReaderCase{"part of a first name", "ANN", "Anna", nullptr},
        ReaderCase{"digits in a first name", "12", "Zimmer 12", nullptr},
        // Listed by name: Schmidt, Lea before Schmidt, Tom.
        ReaderCase{"several readers, picker OK on the second", "schmidt", "Tom", nullptr, nullptr, 1},
        ReaderCase{"several readers, picker OK on the first", "schmidt", "Lea", nullptr, nullptr, 0},
        ReaderCase{"several readers, picker abbrechen: no reader, no box", "schmidt", nullptr, nullptr,
                   nullptr, std::nullopt},
        ReaderCase{"inactive reader refused", "2000002000046", nullptr, "Abgelaufene Karte",
                   "Alt, Otto\n\rDieses Kind ist nicht mehr in dieser Schule!"},
        ReaderCase{"empty aktiv counts as active", "2000002000053", "Paula", nullptr},
        ReaderCase{"unknown code", "9999", nullptr, "Falsche Eingabe",
                   "Ungültiger Barcode - kein Kind mit dieser Nummer gefunden!"},
        ReaderCase{"a percent sign is no wildcard", "%", nullptr, "Falsche Eingabe", nullptr}));

// A failed entry resets everything of Anna: the reader ids, the reader query and both label texts.
TEST_F(ReaderEntryTest, AFailedEntryClearsTheReaderBefore) {
    enterReader(QStringLiteral("2000002000015"));
    ASSERT_EQ(desk().currentReader(), m_anna);
    expectBox(desk::wrongEntryCaption(), desk::noReaderText());
    enterReader(QStringLiteral("0815"));
    EXPECT_EQ(desk().currentReader(), 0);
    EXPECT_EQ(desk().LeserId, 0);
    // Nothing of the reader before stays to be shown with the next copy.
    EXPECT_FALSE(dm().qryAusleih_Leser.active());
    EXPECT_TRUE(desk().view().countsText.isEmpty());
    EXPECT_TRUE(desk().view().limitText.isEmpty());
}

// An entry of only blanks leaves the earlier reader current.
TEST_F(ReaderEntryTest, AnEmptyFieldLooksNothingUp) {
    enterReader(QStringLiteral("2000002000015"));
    enterReader(QStringLiteral("   "));
    EXPECT_EQ(desk().currentReader(), m_anna);
}

// Showing the desk resets both reader ids.
TEST_F(ReaderEntryTest, ShowingTheDeskClearsTheReader) {
    enterReader(QStringLiteral("2000002000015"));
    desk().FormShow();
    EXPECT_EQ(desk().currentReader(), 0);
    EXPECT_EQ(desk().LeserId, 0);
}

// ---- Counts and limit ---------------------------------------------------------------

struct CountCase {
    const char* what;
    // "T" selects the reader's own limit from `max`; "F" or empty selects the settings' limit.
    const char* maxInd;
    QVariant max;
    const char* counts;
    const char* limit;
};

void PrintTo(const CountCase& c, std::ostream* os) {
    *os << c.what;
}

class CountTable : public DeskTest, public ::testing::WithParamInterface<CountCase> {};

// Zoe's copies give 2 counted (type 2 with flag "F" or empty) and 1 school book; types 3, 0 and 9
// are not counted.
TEST_P(CountTable, CountsBooksAndSchoolBooksAndTheLimit) {
    const CountCase& c = GetParam();
    ReaderRow row{QStringLiteral("Zahl"), QStringLiteral("Zoe"), QStringLiteral("6a"),
                  QStringLiteral("2000002000060")};
    row.maxInd = QString::fromUtf8(c.maxInd);
    row.max = c.max;
    const int zoe = addReader(row);
    addCopy({QStringLiteral("Buch 1"), {}, {}, 0, 2, QStringLiteral("F"), zoe});
    addCopy({QStringLiteral("Buch 2"), {}, {}, 0, 2, QString(), zoe}); // an empty school-book flag counts
    addCopy({QStringLiteral("CD"), {}, {}, 0, 3, QStringLiteral("F"), zoe});
    addCopy({QStringLiteral("ohne Typ"), {}, {}, 0, 0, QStringLiteral("F"), zoe});
    addCopy({QStringLiteral("Typ ohne Zeile"), {}, {}, 0, 9, QStringLiteral("F"), zoe});
    addCopy({QStringLiteral("Schulbuch"), {}, {}, 0, 2, QStringLiteral("T"), zoe});
    start();
    enterReader(QStringLiteral("2000002000060"));
    EXPECT_EQ(desk().AnzahlVudadov, 2);
    EXPECT_EQ(desk().AnzahlSchulvudadov, 1);
    EXPECT_EQ(desk().view().countsText, QString::fromUtf8(c.counts));
    EXPECT_EQ(desk().view().limitText, QString::fromUtf8(c.limit));
}

// The settings' limit is 3; with "T" the own limit 7 is used, and a null own limit gives 0.
INSTANTIATE_TEST_SUITE_P(
    Limits, CountTable,
    ::testing::Values(CountCase{"the settings' limit", "F", 7, "2 / 1", "3"},
                      CountCase{"no own-limit flag: the settings' limit", "", 7, "2 / 1", "3"},
                      CountCase{"own limit", "T", 7, "2 / 1", "7"},
                      CountCase{"own limit empty counts as 0", "T", QVariant(), "2 / 1", "0"}));

// ---- A reader card in the book field -----------------------------------------------

struct CardCase {
    const char* code;
    // True when the code in the book field should select the reader; false when it should look up
    // the copy.
    bool isCard;
};

void PrintTo(const CardCase& c, std::ostream* os) {
    *os << c.code;
}

class CardInBookField : public DeskTest, public ::testing::WithParamInterface<CardCase> {};

// The reader and the copy share one code, so the result shows which one the book field picks.
TEST_P(CardInBookField, SelectsTheReaderInLendingModeOrLooksUpACopy) {
    const CardCase& c = GetParam();
    const QString code = QString::fromUtf8(c.code);
    const int reader =
        addReader({QStringLiteral("Karte"), QStringLiteral("Kim"), QStringLiteral("3a"), code});
    const int copy = addCopy({QStringLiteral("Etikett"), code});
    start();
    // The desk starts in return mode, so a card must switch it to lending, while a copy stays in
    // return mode.
    desk().btnRueckgabemodusClick();
    if (!c.isCard) {
        // In return mode a copy that is not lent is reported.
        expectBox(desk::returnErrorCaption(), desk::notLentText());
    }
    enterBook(code);
    if (c.isCard) {
        EXPECT_EQ(dm().LeihModus, TLeihModus::Ausleihe);
        EXPECT_EQ(desk().currentReader(), reader);
        EXPECT_EQ(desk().currentCopy(), 0);
        EXPECT_EQ(desk().view().focus, DeskField::Book);
        EXPECT_TRUE(desk().view().bookEntry.isEmpty());
    } else {
        EXPECT_EQ(dm().LeihModus, TLeihModus::Rueckgabe);
        EXPECT_EQ(desk().currentReader(), 0);
        EXPECT_EQ(desk().currentCopy(), copy);
    }
}

// Which codes count as cards is given by this table alone; each code is both a card and a copy
// label.
INSTANTIATE_TEST_SUITE_P(Prefixes, CardInBookField,
                         ::testing::Values(CardCase{"2000212345678", true}, CardCase{"2000023456789", true},
                                           CardCase{"2000002000015", true}, CardCase{"2000001000016", false},
                                           CardCase{"2001234567890", false}));

// A 12-character entry, trimmed first, becomes "20" plus its first 11 characters: "123456789012"
// gives "2012345678901"; 11 or 13 characters stay as they are.
TEST(DeskCodes, ReaderEntryCompletion) {
    EXPECT_EQ(DeskLogic::readerCodeFromEntry(QStringLiteral("123456789012")),
              QStringLiteral("2012345678901"));
    EXPECT_EQ(DeskLogic::readerCodeFromEntry(QStringLiteral(" 123456789012 ")),
              QStringLiteral("2012345678901"));
    EXPECT_EQ(DeskLogic::readerCodeFromEntry(QStringLiteral("12345678901")), QStringLiteral("12345678901"));
    EXPECT_EQ(DeskLogic::readerCodeFromEntry(QStringLiteral("1234567890123")),
              QStringLiteral("1234567890123"));
}

// Only the first character counts: T, t, Y or y mean delisted; an empty value or a leading blank
// does not.
TEST(DeskCodes, DelistedReadsTheFirstCharacter) {
    for (const char* yes : {"T", "t", "Y", "y", "Tja", "yes"}) {
        EXPECT_TRUE(DeskLogic::isDelisted(QString::fromUtf8(yes))) << yes;
    }
    for (const char* no : {"", "F", "N", "J", " T"}) {
        EXPECT_FALSE(DeskLogic::isDelisted(QString::fromUtf8(no))) << no;
    }
}

} // namespace
} // namespace kolvu::test
