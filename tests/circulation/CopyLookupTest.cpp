// The copy lookup by ISBN, barcode and inventory number, the copy picker, the
// creation of an unknown copy and the barcode prompt of a school book.

#include "tests/circulation/DeskFixture.h"

#include "circulation/DeskTexts.h"

namespace kolvu::test {
namespace {

// Each test starts with one reader and eight copies, then the started desk; ISBN 9783401012345 and
// code 123 each match two copies.
class CopyLookupTest : public DeskTest {
protected:
    void SetUp() override {
        DeskTest::SetUp();
        m_reader = addReader({QStringLiteral("Leser"), QStringLiteral("Lou"), QStringLiteral("3a"),
                              QStringLiteral("2000002000015")});
        // The fields are title, barcode, ISBN and inventory number, as the lookup cases show.
        m_hyphen = addCopy({QStringLiteral("Momo"), QStringLiteral("9783161484100"),
                            QStringLiteral("978-3-16-148410-0"), 42});
        m_label = addCopy({QStringLiteral("Etikett"), QStringLiteral("2000001000016"), {}, 43});
        m_inventory = addCopy({QStringLiteral("Nur Nummer"), {}, {}, 4711});
        m_twinA = addCopy({QStringLiteral("Zwilling A"), QStringLiteral("1111111111111"),
                           QStringLiteral("9783401012345"), 50});
        m_twinB = addCopy({QStringLiteral("Zwilling B"), QStringLiteral("2222222222222"),
                           QStringLiteral("9783401012345"), 51});
        m_number123 = addCopy({QStringLiteral("Nummer 123"), {}, {}, 123});
        m_barcode123 = addCopy({QStringLiteral("Barcode 123"), QStringLiteral("123"), {}, 60});
        m_letters = addCopy({QStringLiteral("Buchstaben"), QStringLiteral("ABC123"), {}, 61});
        start();
    }

    int copies() { return value(QStringLiteral("SELECT COUNT(*) FROM buch")).toInt(); }

    int m_reader = 0, m_hyphen = 0, m_label = 0, m_inventory = 0, m_twinA = 0, m_twinB = 0, m_number123 = 0,
        m_barcode123 = 0, m_letters = 0;
};

struct LookupCase {
    const char* what;
    const char* code;
    int expected; // index into the fixture's copies (below); -1: none found
    int pickerRows = 0;
    // The picker row to choose; nullopt cancels the picker.
    std::optional<int> pick = std::nullopt;
};

void PrintTo(const LookupCase& c, std::ostream* os) {
    *os << c.what;
}

class CopyLookupTable : public CopyLookupTest, public ::testing::WithParamInterface<LookupCase> {
protected:
    // The order must match the indices in the cases: 4 is m_twinB, 5 is m_number123.
    int copyAt(int index) {
        const int ids[] = {m_hyphen, m_label,     m_inventory,  m_twinA,
                           m_twinB,  m_number123, m_barcode123, m_letters};
        return ids[index];
    }
};

TEST_P(CopyLookupTable, FindsTheCopy) {
    const LookupCase& c = GetParam();
    // Queues the picker's answer before the lookup that shows the picker.
    if (c.pickerRows > 0) {
        prompts().copyChoices.push_back(c.pick);
    }
    // A miss without a picker asks whether to create the copy; answering No keeps it a miss.
    if (c.expected < 0 && c.pickerRows == 0) {
        expectBox(desk::wrongEntryCaption(),
                  QStringLiteral("Soll ein Buch mit dieser Nummer angelegt werden?"), No);
    }
    const bool found = desk().PruefeBuch(QString::fromUtf8(c.code));
    EXPECT_EQ(found, c.expected >= 0);
    // currentCopy is 0 when nothing was found or the picker was cancelled.
    EXPECT_EQ(desk().currentCopy(), c.expected >= 0 ? copyAt(c.expected) : 0);
    if (c.pickerRows > 0) {
        EXPECT_EQ(prompts().shownCopyCounts, QList<int>{c.pickerRows});
    }
}

// Row 1 of the picker is the second twin for the ISBN, and for code 123 it is the copy with
// inventory number 123, not the one with barcode 123; an ISBN matches only as stored, hyphens
// included.
INSTANTIATE_TEST_SUITE_P(
    Codes, CopyLookupTable,
    ::testing::Values(LookupCase{"barcode", "9783161484100", 0},
                      LookupCase{"ISBN written with hyphens", "978-3-16-148410-0", 0},
                      LookupCase{"ISBN without the stored hyphens matches nothing", "3161484100", -1},
                      LookupCase{"inventory number", "42", 0},
                      LookupCase{"inventory number with leading zeros", "00042", 0},
                      LookupCase{"a letter: no inventory number", "42a", -1},
                      LookupCase{"a hyphen: no inventory number", "4-2", -1},
                      LookupCase{"an in-house label is a copy", "2000001000016", 1},
                      LookupCase{"inventory number only", "4711", 2},
                      LookupCase{"a number longer than any inventory number", "99999999999999999999", -1},
                      LookupCase{"barcodes compare exactly", "abc123", -1},
                      LookupCase{"two copies of one ISBN, the second chosen", "9783401012345", 4, 2, 1},
                      LookupCase{"two copies of one ISBN, abbrechen", "9783401012345", -1, 2, std::nullopt},
                      LookupCase{"digits find inventory number and barcode", "123", 5, 2, 1}));

// ---- New copy ----------------------------------------------------------------------

TEST_F(CopyLookupTest, AnUnknownCodeOf13CharactersBecomesTheNewCopysBarcode) {
    // The new-record defaults give it the next inventory number.
    exec(QStringLiteral("UPDATE vorgaben SET InvNrAuto = 'T'"));
    // Started after the UPDATE, so the module runs with InvNrAuto = 'T'.
    start();
    const int before = copies();
    expectBox(desk::wrongEntryCaption(), desk::noCopyText(), Yes);
    // The 13 characters become the barcode; the inventory number is the fixture's highest, 4711,
    // plus one.
    ASSERT_TRUE(desk().PruefeBuch(QStringLiteral("4006381333931")));
    EXPECT_EQ(copies(), before + 1);
    const int id = desk().currentCopy();
    // The new copy goes to the edit prompt exactly once.
    EXPECT_EQ(prompts().editedCopies, QList<int>{id});
    EXPECT_EQ(value(QStringLiteral("SELECT Barcode FROM buch WHERE Id = :id"), {{QStringLiteral("id"), id}})
                  .toString(),
              QStringLiteral("4006381333931"));
    // The loan query now stands on the new copy.
    EXPECT_EQ(dm().qryAusleih_Buch.fieldByName(QStringLiteral("Id")).asInteger(), id);
    EXPECT_EQ(
        value(QStringLiteral("SELECT Inventarnummer FROM buch WHERE Id = :id"), {{QStringLiteral("id"), id}})
            .toInt(),
        4712);
}

TEST_F(CopyLookupTest, AnyOtherUnknownNumberBecomesItsInventoryNumber) {
    expectBox(desk::wrongEntryCaption(), desk::noCopyText(), Yes);
    // 555 is all digits but not 13 characters long, so it becomes the inventory number.
    ASSERT_TRUE(desk().PruefeBuch(QStringLiteral("555")));
    EXPECT_EQ(value(QStringLiteral("SELECT Inventarnummer FROM buch WHERE Id = :id"),
                    {{QStringLiteral("id"), desk().currentCopy()}})
                  .toInt(),
              555);
}

TEST_F(CopyLookupTest, ACodeThatIsNoInventoryNumberCreatesNothing) {
    const int before = copies();
    // Even after Yes these codes are not taken, and a second box says no copy was created.
    for (const char* code : {"312345678X", "3123456789", "12-34"}) {
        expectBox(desk::wrongEntryCaption(), desk::noCopyText(), Yes);
        expectBox(desk::wrongEntryCaption(), QStringLiteral("Es wurde kein Buch angelegt."));
        EXPECT_FALSE(desk().PruefeBuch(QString::fromUtf8(code))) << code;
    }
    EXPECT_EQ(copies(), before);
    // The table is not left in edit mode, and the edit prompt never opened.
    EXPECT_FALSE(dm().tblBuch.isEditing());
    EXPECT_TRUE(prompts().editedCopies.isEmpty());
}

TEST_F(CopyLookupTest, NoCreatesNothing) {
    const int before = copies();
    expectBox(desk::wrongEntryCaption(), desk::noCopyText(), No);
    EXPECT_FALSE(desk().PruefeBuch(QStringLiteral("777")));
    EXPECT_EQ(copies(), before);
    // After No, the focus goes back to the book field.
    EXPECT_EQ(desk().view().focus, DeskField::Book);
}

// ---- Barcode prompt -----------------------------------------------------------------

struct PromptCase {
    const char* entered;
    const char* stored; // nullptr: nothing stored
};

void PrintTo(const PromptCase& c, std::ostream* os) {
    *os << '"' << c.entered << '"';
}

// Derives from DeskTest rather than CopyLookupTest, so only this test's reader and copy exist.
class BarcodePrompt : public DeskTest, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(BarcodePrompt, StoresOnlyA13CharacterEntryBeforeTheLoan) {
    const PromptCase& c = GetParam();
    const int reader = addReader({QStringLiteral("Leser"), QStringLiteral("Lou"), QStringLiteral("3a"),
                                  QStringLiteral("2000002000015")});
    // No barcode, so lending it asks for one.
    const int copy = addCopy({QStringLiteral("Mathe 3"), {}, {}, 900, 2, QStringLiteral("T")});
    start();
    // Queues the answer before the loan that asks for it.
    prompts().barcodes.push_back(QString::fromUtf8(c.entered));
    enterReader(QStringLiteral("2000002000015"));
    enterBook(QStringLiteral("900"));
    const QVariant stored =
        value(QStringLiteral("SELECT Barcode FROM buch WHERE Id = :id"), {{QStringLiteral("id"), copy}});
    if (c.stored) {
        EXPECT_EQ(stored.toString(), QString::fromUtf8(c.stored));
    } else {
        EXPECT_TRUE(stored.isNull());
    }
    // The loan goes through whatever was entered.
    EXPECT_EQ(borrowerOf(copy), reader);
}

// Blanks around the entry are trimmed; a 12-character entry or an empty one stores nothing.
INSTANTIATE_TEST_SUITE_P(Entries, BarcodePrompt,
                         ::testing::Values(PromptCase{"4006381333931", "4006381333931"},
                                           PromptCase{" 4006381333931 ", "4006381333931"},
                                           PromptCase{"400638133393", nullptr}, PromptCase{"", nullptr}));

TEST_F(CopyLookupTest, ACopyWithABarcodeOrNoSchoolBookGetsNoPrompt) {
    enterReader(QStringLiteral("2000002000015"));
    enterBook(QStringLiteral("4711")); // no barcode, but no school book
    // Lent without a barcode prompt.
    EXPECT_EQ(borrowerOf(m_inventory), m_reader);
    EXPECT_TRUE(prompts().barcodes.empty());
}

} // namespace
} // namespace kolvu::test
