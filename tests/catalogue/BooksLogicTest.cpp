// The books form's rules without its widgets: sort choices, cover files, the
// automatic lookup, the loan panel, the copy mode, flag names, column titles,
// and the reservation with its dates.

#include "catalogue/BooksLogic.h"

#include "circulation/DeskTexts.h"
#include "common/StringTable.h"
#include "tests/catalogue/CatalogueFixture.h"

#include <QDir>
#include <QFile>

namespace kolvu::test {
namespace {

using books::LoanPanel;

TEST(BooksSortTest, EachChoiceNamesItsIndexAndOthersNone) {
    const std::pair<int, const char*> cases[] = {
        {0, "Antolin"},   {1, "BarcodeID"}, {2, "idx_Inventarnummer"},
        {3, "ISBN"},      {4, "medientyp"}, {5, "rueckenlabel"},
        {6, "idx_Titel"}, {7, "AutorId"},   {-1, ""},
        {8, ""},          {9, ""},
    };
    for (const auto& [choice, index] : cases) {
        EXPECT_EQ(books::sortIndexName(choice), QString::fromUtf8(index)) << choice;
    }
    EXPECT_EQ(books::sortChoices().at(books::kTitleSort).entry, QStringLiteral("Titel"));
    EXPECT_EQ(books::sortChoices().at(1).entry, QStringLiteral("EAN (Barcode)"));
}

class CoverFileTest : public KolvuTest {};

// coverCode picks the code that names the cover, and coverFile looks for that code plus .jpg in
// the folder. The in-house label 2000000000015 gives way to the ISBN's digits 9783123456789. An
// ISBN with no digit file is tried as stored. A product barcode with no file of its own tries only
// the stored ISBN, so it finds nothing: 978-3-12-345678-9.jpg is absent, even though
// 9783123456789.jpg exists.
TEST_F(CoverFileTest, TheCodeNamesTheFileThenTheIsbnAsStored) {
    // The folder keeps its trailing slash, because every expected path below is the folder joined
    // to the file name with no separator added.
    const QString folder = tempPath(QStringLiteral("JPG/"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* name : {"9783123456789.jpg", "3-12-345678-X.jpg", "4012345678901.jpg"}) {
        QFile file(folder + QString::fromUtf8(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A file outside the folder that a code must never reach.
    QFile outside(tempPath(QStringLiteral("2000000000015.jpg")));
    // The stray file sits one level above JPG/, so a result naming it would show that a ../ in a
    // code had escaped the folder.
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    struct Case {
        const char* what;
        const char* barcode;
        const char* isbn;
        const char* code;
        const char* file;
    };
    // The stored ISBN 3-12-345678-x ends in a lower-case x while the file expected is
    // 3-12-345678-X.jpg, and the text holding ../JPG/ still yields only its digits, 9783123456789.
    const Case cases[] = {
        {"an in-house label leads to the ISBN's digits", "2000000000015", "978-3-12-345678-9",
         "9783123456789", "9783123456789.jpg"},
        {"then to the ISBN as stored", "2000000000015", "3-12-345678-x", "312345678x", "3-12-345678-X.jpg"},
        {"a barcode of nine characters leads to the ISBN", "123456789", "978-3-12-345678-9", "9783123456789",
         "9783123456789.jpg"},
        {"a product barcode names its file", "4012345678901", "978-3-12-345678-9", "4012345678901",
         "4012345678901.jpg"},
        {"a product barcode without a file tries the ISBN as stored, not its digits", "4012345678902",
         "978-3-12-345678-9", "4012345678902", ""},
        {"a code reaching out of the folder names nothing", "../2000000000015", "", "../2000000000015", ""},
        {"the ISBN's digits of a text with a path in it", "", "../JPG/9783123456789", "9783123456789",
         "9783123456789.jpg"},
        {"no codes", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString barcode = QString::fromUtf8(c.barcode);
        const QString isbn = QString::fromUtf8(c.isbn);
        EXPECT_EQ(books::coverCode(barcode, isbn), QString::fromUtf8(c.code));
        // An empty file entry means no cover, which coverFile reports as a null string rather than
        // the bare folder.
        EXPECT_EQ(books::coverFile(folder, barcode, isbn),
                  *c.file ? folder + QString::fromUtf8(c.file) : QString());
    }
}

// The lookup is wanted only for a copy being inserted, with mode 0, a connection, a configured
// service and a barcode or ISBN of exactly 10 or 13 characters as stored, so 978-3-12-345678-9
// with its 17 characters fails. An in-house label blocks it even beside a 13-character ISBN. The
// missing-service note needs a new copy and a fitting code, with or without a connection.
TEST(BooksLookupTest, ANewCopyWithAProductCodeIsLookedUpAtOnce) {
    struct Case {
        const char* what;
        int mode;
        bool connected;
        const char* barcode;
        const char* isbn;
        bool inserting;
        bool wanted;
        // These defaults keep the service configured and expect no note; only the last three cases
        // override them.
        bool configured = true;
        bool notSetUpNote = false; // the status bar says the service is missing
    };
    const Case cases[] = {
        {"a new copy with a 13-character barcode", 0, true, "4012345678901", "", true, true},
        {"a 10-character ISBN", 0, true, "", "312345678X", true, true},
        {"a 13-character ISBN", 0, true, "", "9783123456789", true, true},
        {"an existing copy", 0, true, "4012345678901", "", false, false},
        {"an in-house label", 0, true, "2000000000015", "9783123456789", true, false},
        {"lookup by button only", 1, true, "4012345678901", "", true, false},
        {"no connection", 0, false, "4012345678901", "", true, false},
        {"codes of other lengths", 0, true, "12345678901", "978-3-12-345678-9", true, false},
        {"no web service set up", 0, true, "4012345678901", "", true, false, false, true},
        {"no web service, no connection either", 0, false, "", "9783123456789", true, false, false, true},
        {"no web service, an existing copy", 0, true, "4012345678901", "", false, false, false, false},
    };
    for (const Case& c : cases) {
        books::LookupEntry entry;
        entry.mode = c.mode;
        entry.connected = c.connected;
        entry.barcode = QString::fromUtf8(c.barcode);
        entry.isbn = QString::fromUtf8(c.isbn);
        entry.inserting = c.inserting;
        entry.configured = c.configured;
        EXPECT_EQ(books::automaticLookupWanted(entry), c.wanted) << c.what;
        EXPECT_EQ(books::lookupWantedButNotSetUp(entry), c.notSetUpNote) << c.what;
    }
}

// The panel's first two flags follow whether the borrower id is above 0 and the last two whether a
// reservation id is given (9 against 0), so free gives true, false, true, false. Lacking the right
// or an unstored copy gives the default panel.
TEST(BooksLoanPanelTest, TheButtonsFollowTheCopyAndTheRight) {
    struct Case {
        const char* what;
        bool stored;
        qint64 kindId, reserviertId;
        bool mayLend;
        LoanPanel panel;
    };
    const Case cases[] = {
        {"free", true, 0, 0, true, {true, false, true, false}},
        {"lent", true, 7, 0, true, {false, true, true, false}},
        {"reserved", true, 0, 9, true, {true, false, false, true}},
        {"lent and reserved", true, 7, 9, true, {false, true, false, true}},
        {"a borrower below 1 counts as none", true, -1, 0, true, {true, false, true, false}},
        {"without the right", true, 7, 9, false, {}},
        {"a copy not stored yet", false, 0, 0, true, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(books::loanPanel(c.stored, c.kindId, c.reserviertId, c.mayLend), c.panel) << c.what;
    }
}

// The author is checked before the publisher: author 0 gives the first refusal code whatever the
// publisher, a set author with publisher 0 or -1 gives the second, and both set give 0.
TEST(BooksCopyModeTest, NeedsAnAuthorThenAPublisher) {
    EXPECT_EQ(books::copyModeRefusal(0, 0), 64749);
    EXPECT_EQ(books::copyModeRefusal(0, 3), 64749);
    EXPECT_EQ(books::copyModeRefusal(2, 0), 64750);
    EXPECT_EQ(books::copyModeRefusal(2, -1), 64750);
    EXPECT_EQ(books::copyModeRefusal(2, 3), 0);
}

// A flag is possible only when its name is non-empty and does not begin with Freies Feld in any
// letter case, as FREIES FELDchen at position 3 shows. Here positions 1 and 4 remain, giving the
// mask 2 + 16 = 18. Hidden flags get (BitN), so position 0 reads (Bit0) despite its name, and
// eight names still give 16 captions.
TEST(BooksFlagNamesTest, NamedFlagsAreOfferedAndFreeOnesHidden) {
    const books::FlagNames flags =
        books::flagNames({QStringLiteral("Freies Feld 1"), QStringLiteral("Lesekiste"), QString(),
                          QStringLiteral("FREIES FELDchen"), QStringLiteral("Klasse 4"), QString(), QString(),
                          QStringLiteral("freies feld")});
    EXPECT_EQ(flags.possible, quint16((1u << 1) | (1u << 4)));
    ASSERT_EQ(flags.captions.size(), 16);
    EXPECT_EQ(flags.captions.at(1), QStringLiteral("Lesekiste"));
    EXPECT_EQ(flags.captions.at(4), QStringLiteral("Klasse 4"));
    EXPECT_EQ(flags.captions.at(0), QStringLiteral("(Bit0)"));
    EXPECT_EQ(flags.captions.at(15), QStringLiteral("(Bit15)"));
    EXPECT_EQ(books::flagNames({}).possible, 0);
}

// Field names match in any letter case, and 1031 answers in German and 1033 in English. Freitext2
// takes the second free text in either language. Freitext3 lies past the two-entry list and, like
// an unknown field or a third language code, gives empty text.
TEST(BooksColumnTitleTest, TitlesByFieldNameInGermanAndEnglish) {
    const QStringList freeTexts = {QStringLiteral("Signatur"), QStringLiteral("Standort")};
    struct Case {
        const char* field;
        int language;
        const char* title;
    };
    const Case cases[] = {
        {"Titel", 1031, "Titel"},
        {"TITEL", 1033, "Title"},
        {"Inventarnummer", 1031, "Inventarnr."},
        {"inventarnummer", 1033, "Inventory No."},
        {"lesealter", 1033, "Recommended Age"},
        {"RLabel", 1031, "Rückenlabel"},
        {"Antolin_Seit", 1033, "Antolin_Since"},
        {"Freitext2", 1033, "Standort"},
        {"Freitext3", 1031, ""},
        {"LookupAutor", 1031, ""},
        {"Titel", 1036, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(books::columnTitle(QString::fromUtf8(c.field), c.language, freeTexts),
                  QString::fromUtf8(c.title))
            << c.field << " " << c.language;
    }
}

TEST(BooksStatusTest, TheRecordText) {
    EXPECT_EQ(books::recordText(2, 3), QStringLiteral(" Satz 2 von 3"));
}

class BooksReservationTest : public CatalogueTest {};

// The reservation starts today and ends the setting's number of days later (2024-05-01 plus 14
// gives 2024-05-15), stores the reader and resets the mail flag to F. Cancelling clears the dates
// and the reader but keeps the mail flag.
TEST_F(BooksReservationTest, AReservationRunsForTheSettingsDaysAndIsCancelledWhole) {
    exec(QStringLiteral("UPDATE vorgaben SET reservierungszeit = 14"));
    // Setting every mail flag to T first makes the later F prove that reserve wrote it.
    exec(QStringLiteral("UPDATE buch SET ResMailGesendet = 'T'"));
    const int reader = addReader(QStringLiteral("Sommer"), QStringLiteral("Lisa"));
    setToday(QDate(2024, 5, 1));
    TdmVudadov& module = start();
    // Momo is made the current row before reserve, and every check below reads Momo's row.
    ASSERT_TRUE(module.tblBuch.locate(QStringLiteral("Id"), momo));
    books::reserve(module, reader);
    auto column = [&](const char* name) {
        return value(QStringLiteral("SELECT %1 FROM buch WHERE Id = :id").arg(QString::fromUtf8(name)),
                     {{QStringLiteral("id"), momo}});
    };
    EXPECT_EQ(column("reserviert_von").toString(), QStringLiteral("2024-05-01"));
    EXPECT_EQ(column("reserviert_bis").toString(), QStringLiteral("2024-05-15"));
    EXPECT_EQ(column("reserviertID").toInt(), reader);
    EXPECT_EQ(column("ResMailGesendet").toString(), QStringLiteral("F"));
    EXPECT_FALSE(module.tblBuch.isEditing());

    exec(QStringLiteral("UPDATE buch SET ResMailGesendet = 'T' WHERE Id = :id"),
         {{QStringLiteral("id"), momo}});
    // refresh reloads the row so that the table holds the T written directly in SQL before the
    // cancel runs.
    module.tblBuch.refresh();
    books::cancelReservation(module);
    EXPECT_TRUE(column("reserviert_von").isNull());
    EXPECT_TRUE(column("reserviert_bis").isNull());
    // A null id also passes here, because toInt of a null value yields 0.
    EXPECT_EQ(column("reserviertID").toInt(), 0);
    EXPECT_EQ(column("ResMailGesendet").toString(), QStringLiteral("T")) << "the mail flag stays";

    // Without the right to lend or change nothing is written.
    module.SetAllRights(false);
    // With only the write right granted, reserve still throws the no-lending-right text.
    module.Schreibrecht = true;
    try {
        books::reserve(module, reader);
        // Reached only when reserve returned without throwing.
        ADD_FAILURE() << "reserved without the right";
    } catch (const db::Error& error) {
        EXPECT_EQ(error.message(), desk::noLendingRightText());
    }
    // After the refusal the id stays 0 and no edit is left open.
    EXPECT_EQ(column("reserviertID").toInt(), 0);
    EXPECT_FALSE(module.tblBuch.isEditing());
}

} // namespace
} // namespace kolvu::test
