// The data module's queries and look-up fields over a small catalogue: what
// the forms and the desk read from them.

#include "tests/data/dm/DataModuleFixture.h"

namespace kolvu::test {
namespace {

// One reader in class 3a, one author and one publisher shared by both copies, a lent copy, a free
// copy and three log rows for the lent copy, all written before the data module starts.
class ComponentsTest : public DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        // The loan period the due date is derived from: lent 2024-03-01 plus 21 days gives
        // 2024-03-22.
        exec(QStringLiteral("UPDATE medientyp SET ausleihfrist = 21 WHERE TypS = 'Buch'"));
        exec(QStringLiteral("INSERT INTO autor (Name, Vorname) VALUES ('Lindgren', 'Astrid')"));
        m_autor = static_cast<int>(sql().lastInsertId());
        exec(QStringLiteral("INSERT INTO verlag (Name, Ort) VALUES ('Oetinger', 'Hamburg')"));
        m_verlag = static_cast<int>(sql().lastInsertId());
        m_reader = addReader(QStringLiteral("Sommer"), QStringLiteral("Lisa"));
        exec(QStringLiteral("UPDATE kind SET Klasse = '3a' WHERE Id = :id"),
             {{QStringLiteral("id"), m_reader}});
        m_lent = addCopy(QStringLiteral("Ronja Räubertochter"), QStringLiteral("2000001000010"));
        m_free = addCopy(QStringLiteral("Pippi Langstrumpf"));
        // No WHERE: both copies get the same author and publisher, which the author test counts as
        // two.
        exec(QStringLiteral("UPDATE buch SET Autor_id = :a, Verlag_id = :v"),
             {{QStringLiteral("a"), m_autor}, {QStringLiteral("v"), m_verlag}});
        // Only the lent copy points to the reader, with the loan date.
        exec(QStringLiteral("UPDATE buch SET Kind_id = :k, Datum = '2024-03-01' WHERE Id = :id"),
             {{QStringLiteral("k"), m_reader}, {QStringLiteral("id"), m_lent}});
        // Lent, returned, lent again: the oldest entry is 2024-02-01 and the newest 2024-03-01, so
        // each history's first row shows which way it sorts.
        for (const auto& [date, action] :
             {std::pair{"2024-02-01", "Ausleihe"}, std::pair{"2024-02-20", "Rückgabe"},
              std::pair{"2024-03-01", "Ausleihe"}}) {
            exec(QStringLiteral(
                     "INSERT INTO protokoll (Datum, Aktion, Kind_id, Buch_id) VALUES (:d, :a, :k, :b)"),
                 {{QStringLiteral("d"), QString::fromUtf8(date)},
                  {QStringLiteral("a"), QString::fromUtf8(action)},
                  {QStringLiteral("k"), m_reader},
                  {QStringLiteral("b"), m_lent}});
        }
        // Started last, so the module's first reads see all the rows above.
        startedDataModule();
    }

    // Ids taken from `lastInsertId()` right after each insert.
    int m_autor = 0;
    int m_verlag = 0;
    int m_reader = 0;
    int m_lent = 0;
    int m_free = 0;
};

TEST_F(ComponentsTest, TheReadersLentCopiesWithTheirDueDate) {
    // The query reads the lent copies of whichever reader `tblKind` stands on, so the reader is
    // located before it opens.
    ASSERT_TRUE(dm().tblKind.locate(QStringLiteral("Id"), m_reader));
    db::Query& lent = dm().qryVudadov;
    lent.open();
    ASSERT_EQ(lent.recordCount(), 1);
    EXPECT_EQ(lent.fieldByName(QStringLiteral("id")).asInteger(), m_lent);
    // Termin is Datum plus ausleihfrist: 2024-03-01 + 21 days = 2024-03-22.
    EXPECT_EQ(lent.fieldByName(QStringLiteral("Termin")).asDate(), QDate(2024, 3, 22));
    EXPECT_EQ(lent.fieldByName(QStringLiteral("ausleihfrist")).asInteger(), 21);
    // Surname and first name joined by a comma without a blank; the borrower's KindName below uses
    // comma and blank.
    EXPECT_EQ(lent.fieldByName(QStringLiteral("Autor")).asString(), QStringLiteral("Lindgren,Astrid"));
    EXPECT_EQ(lent.fieldByName(QStringLiteral("Verlag")).asString(), QStringLiteral("Oetinger"));
    EXPECT_EQ(lent.fieldByName(QStringLiteral("ort")).asString(), QStringLiteral("Hamburg"));
}

TEST_F(ComponentsTest, TheReadersHistoryNewestFirst) {
    ASSERT_TRUE(dm().tblKind.locate(QStringLiteral("Id"), m_reader));
    db::Query& history = dm().qryHistorie_Leser;
    history.open();
    ASSERT_EQ(history.recordCount(), 3);
    // The first row is 2024-03-01, the newest of the three log dates.
    EXPECT_EQ(history.fieldByName(QStringLiteral("Datum")).asDate(), QDate(2024, 3, 1));
    EXPECT_EQ(history.fieldByName(QStringLiteral("Titel")).asString(),
              QString::fromUtf8("Ronja Räubertochter"));
}

// Both queries are opened before the copy is located, so their rows must follow the current copy
// without reopening: three for the lent copy, none for the free one.
TEST_F(ComponentsTest, TheCopysBorrowerAndHistoryFollowTheCopy) {
    db::Query& borrower = dm().qryAusleih;
    db::Query& history = dm().qryHistorie_Buch;
    borrower.open();
    history.open();
    ASSERT_TRUE(dm().tblBuch.locate(QStringLiteral("Id"), m_lent));
    ASSERT_EQ(borrower.recordCount(), 1);
    EXPECT_EQ(borrower.fieldByName(QStringLiteral("KindName")).asString(), QStringLiteral("Sommer, Lisa"));
    ASSERT_EQ(history.recordCount(), 3);
    // Oldest first here, unlike the reader's history; Klasse comes from the reader's row.
    EXPECT_EQ(history.fieldByName(QStringLiteral("Datum")).asDate(), QDate(2024, 2, 1));
    EXPECT_EQ(history.fieldByName(QStringLiteral("Klasse")).asString(), QStringLiteral("3a"));

    ASSERT_TRUE(dm().tblBuch.locate(QStringLiteral("Id"), m_free));
    EXPECT_EQ(borrower.recordCount(), 0);
    EXPECT_EQ(history.recordCount(), 0);
}

TEST_F(ComponentsTest, TheAuthorsCopies) {
    ASSERT_TRUE(dm().tblAutor.locate(QStringLiteral("Id"), m_autor));
    db::Query& copies = dm().qryVudadov_zu_Autor;
    copies.open();
    // Both copies count, since the set-up gave both of them this author.
    EXPECT_EQ(copies.recordCount(), 2);
    EXPECT_EQ(copies.fieldByName(QStringLiteral("Verlag")).asString(), QStringLiteral("Oetinger"));
    // The author's copies are not put into edit mode on their own.
    EXPECT_FALSE(dm().dsVudadov_zu_Autor.autoEdit());
}

TEST_F(ComponentsTest, TheLogAndThePrintQuery) {
    db::Query& log = dm().qryProtokoll;
    // Read without `open()`: the started module has the log query open already.
    EXPECT_EQ(log.recordCount(), 3);
    // The last row is the newest loan, carrying the reader's class.
    log.last();
    EXPECT_EQ(log.fieldByName(QStringLiteral("Aktion")).asString(), QStringLiteral("Ausleihe"));
    EXPECT_EQ(log.fieldByName(QStringLiteral("klasse")).asString(), QStringLiteral("3a"));
    // Titel has a declared size of 255.
    EXPECT_EQ(log.fieldByName(QStringLiteral("Titel")).size(), 255);

    db::Query& print = dm().qryDrucken;
    print.open();
    // The reader set up above is the only row in the print query.
    ASSERT_EQ(print.recordCount(), 1);
    EXPECT_EQ(print.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Sommer"));
}

TEST_F(ComponentsTest, TheCopyShowsItsMediaType) {
    ASSERT_TRUE(dm().tblBuch.locate(QStringLiteral("Id"), m_lent));
    // `addCopy()` fixed Medientyp at 2; the look-up field shows that type's name.
    EXPECT_EQ(dm().tblBuch.fieldByName(QStringLiteral("LookupMedientyp")).asString(), QStringLiteral("Buch"));
}

TEST_F(ComponentsTest, TheWindowQueryTakesItsNameAsAParameter) {
    exec(QStringLiteral(
        "INSERT INTO Fenster (WindowName, XPos, YPos, Width, Height) VALUES ('Kinder', 1, 2, 3, 4)"));
    db::Query& window = dm().qryFensterSelect;
    // A value that would break a quoted literal matches no window, so wname is bound as a value
    // and not pasted into the statement.
    window.paramByName(QStringLiteral("wname")).setAsString(QStringLiteral("Kinder' OR 1=1 --"));
    window.open();
    EXPECT_TRUE(window.isEmpty());
    // Closed before the parameter changes, so the next open reads with the new value.
    window.close();
    window.paramByName(QStringLiteral("wname")).setAsString(QStringLiteral("Kinder"));
    window.open();
    // Height 4 from the window row inserted above.
    EXPECT_EQ(window.fieldByName(QStringLiteral("Height")).asInteger(), 4);
    window.close();
}

} // namespace
} // namespace kolvu::test
