// The books form's cover picture, online lookup, loan and reservation panel,
// the desk opened from it, the desk's new copy, and the loan history.

#include "tests/catalogue/BooksFixture.h"

#include "circulation/DeskLogic.h"
#include "common/StringTable.h"
#include "platform/ui/JPEGImage.h"
#include "platform/ui/ScanEdit.h"
#include "platform/ui/data/DBEdit.h"
#include "platform/ui/data/DBGrid.h"
#include "platform/ui/data/DBNavigator.h"
#include "tests/platform/ui/JpegFixtures.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

namespace kolvu::test {
namespace {

using db::DataSetState;

// Each test has the readers Lisa and Paul. Only Paul gets a barcode and a class, so the desk can
// find him when his barcode is typed in.
class BooksLoansTest : public BooksTest {
protected:
    void SetUp() override {
        BooksTest::SetUp();
        lisa = addReader(QStringLiteral("Sommer"), QStringLiteral("Lisa"));
        paul = addReader(QStringLiteral("Pupil"), QStringLiteral("Paul"));
        exec(QStringLiteral("UPDATE kind SET Barcode = '2000002000015', Klasse = '3a' WHERE Id = :id"),
             {{QStringLiteral("id"), paul}});
    }
    // Writes the loan straight into the copy's row, with the start date in ISO form, instead of
    // going through the desk.
    void lend(int copy, int reader, const QDate& since) {
        exec(QStringLiteral("UPDATE buch SET Kind_id = :k, Datum = :d WHERE Id = :id"),
             {{QStringLiteral("k"), reader},
              {QStringLiteral("d"), since.toString(Qt::ISODate)},
              {QStringLiteral("id"), copy}});
    }
    QString cacheFolder() { return folder() + QStringLiteral("JPG/"); }
    // The covers are read from the JPG folder under folder(). An ASSERT here leaves only this
    // helper, not the test.
    void writeCover(const QString& name, const QByteArray& bytes) {
        QDir().mkpath(cacheFolder());
        QFile file(cacheFolder() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    int logRows() { return count(QStringLiteral("SELECT COUNT(*) FROM protokoll")); }

    int lisa = 0, paul = 0;
};

// ---- Cover picture ---------------------------------------------------------------------

TEST_F(BooksLoansTest, TheCoverOfEachCopyAndANoteForOneThatCannotBeShown) {
    // Momo's ISBN has hyphens, and its cover file is named by the 13 digits alone. Ronja's
    // 10-digit cover is cut to its first 200 bytes. Michel has no cover file.
    exec(QStringLiteral("UPDATE buch SET ISBN = '978-3-12-345678-9' WHERE Id = :id"),
         {{QStringLiteral("id"), momo}});
    exec(QStringLiteral("UPDATE buch SET ISBN = '3123456789' WHERE Id = :id"),
         {{QStringLiteral("id"), ronja}});
    writeCover(QStringLiteral("9783123456789.jpg"), ui::testing::sampleJpeg(60, 90));
    writeCover(QStringLiteral("3123456789.jpg"), ui::testing::sampleJpeg(60, 90).left(200));
    startBooks();
    showBooks();
    TfrmVudadov& form = books();
    struct Case {
        const char* what;
        int copy;
        bool picture;
        bool note;
    };
    // Each case twice: coming back to a damaged cover shows no box either.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : {Case{"a cover", momo, true, false}, Case{"a damaged cover", ronja, false, true},
                              Case{"no cover", michel, false, false}}) {
            SCOPED_TRACE(c.what);
            onCopy(c.copy);
            // The picture and btnBild are visible in turn, never together. The note starting
            // "Titelbild nicht lesbar" appears only for the damaged cover.
            EXPECT_EQ(form.JPEGImage1->isVisible(), c.picture);
            EXPECT_EQ(form.JPEGImage1->hasPicture(), c.picture);
            EXPECT_EQ(form.btnBild->isVisible(), !c.picture);
            EXPECT_EQ(form.StatusPicture->text().startsWith(QStringLiteral("Titelbild nicht lesbar")),
                      c.note);
        }
    }
    onCopy(momo);
    grab(QStringLiteral("details-cover"));
}

// ---- Online lookup ----------------------------------------------------------------------

TEST_F(BooksLoansTest, TheLookupIsAskedForANewCopyAndByTheButton) {
    startBooks();
    int lookups = 0;
    BookLookupHooks lookup;
    // The lookup form saves what it takes over; this one takes nothing.
    lookup.showLookup = [&] {
        ++lookups;
        if (copies().state() == DataSetState::Insert) {
            copies().cancel();
        }
    };
    // Registered only for the scope of this test, so other tests see the hooks as they were.
    ScopedFormHooks<BookLookupHooks> registered(dm().formHooks.bookLookup, lookup);
    showBooks();
    TfrmVudadov& form = books();
    bool connected = true;
    // The connection and the service setup come from test variables, so each case can switch them
    // off.
    form.isConnected = [&] { return connected; };
    bool configured = true;
    form.isServiceConfigured = [&] { return configured; };
    struct Case {
        const char* what;
        bool insert;
        int mode;
        bool online;
        const char* barcode;
        int lookups;
        bool configured = true;
    };
    // Only the first case calls the lookup. It is the only one with a new copy, LookupMode 0, a
    // connection, a configured service and the product code 4012345678901. Each other case changes
    // one of these.
    const Case cases[] = {
        {"a new copy with a product code", true, 0, true, "4012345678901", 1},
        {"a new copy with an own label", true, 0, true, "2000000000019", 0},
        {"lookup by button only", true, 1, true, "4012345678901", 0},
        {"no connection", true, 0, false, "4012345678901", 0},
        {"an existing copy", false, 0, true, "4012345678901", 0},
        {"no web service set up", true, 0, true, "4012345678901", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lookups = 0;
        form.LookupMode = c.mode;
        connected = c.online;
        configured = c.configured;
        onCopy(momo);
        if (c.insert) {
            ASSERT_TRUE(form.DBNavigator2->btnClick(ui::NavButton::Insert));
        }
        form.DBEdit2->setFocus();
        form.DBEdit2->selectAll();
        // The barcode is typed into DBEdit2, and focus then moves to DBEdit4. settle() lets the
        // events that follow the focus change run before the count is read.
        QTest::keyClicks(form.DBEdit2, QString::fromUtf8(c.barcode));
        form.DBEdit4->setFocus();
        settle();
        EXPECT_EQ(lookups, c.lookups);
        // The status bar says why a lookup that would be due does not start.
        EXPECT_EQ(form.StatusLookup->text(), c.configured ? QString() : S(60601));
        // An insert the hook did not cancel would otherwise carry into the next case.
        if (copies().isEditing()) {
            copies().cancel();
        }
    }
    // The button saves an edit first and looks the copy up.
    onCopy(momo);
    copies().edit();
    copies().fieldByName(QStringLiteral("Stichwort")).setAsString(QStringLiteral("Zeit"));
    lookups = 0;
    // The button stores the open edit first (Stichwort "Zeit" reaches the database and editing
    // ends), then calls the lookup once.
    form.btnInternetSuche->click();
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(stored(momo, "Stichwort").toString(), QStringLiteral("Zeit"));
    EXPECT_FALSE(copies().isEditing());
}

// ---- Loan and reservation panel -------------------------------------------------------------

TEST_F(BooksLoansTest, ThePanelFollowsTheCopyAndTheRight) {
    // Ronja is lent to Lisa three days ago and reserved for Paul. Momo is free.
    lend(ronja, lisa, testToday().addDays(-3));
    exec(QStringLiteral("UPDATE buch SET reserviertID = :r WHERE Id = :id"),
         {{QStringLiteral("r"), paul}, {QStringLiteral("id"), ronja}});
    startBooks();
    showBooks();
    TfrmVudadov& form = books();
    struct Case {
        const char* what;
        int copy;
        bool rights;
        bool lend, giveBack, reserve, cancel;
        const char* borrower;
        const char* reserver;
    };
    const Case cases[] = {
        {"a free copy", momo, true, true, false, true, false, "", ""},
        {"lent and reserved", ronja, true, false, true, false, true, "Sommer, Lisa", "Pupil, Paul"},
        {"without the right to lend", ronja, false, false, false, false, false, "Sommer, Lisa",
         "Pupil, Paul"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One flag sets both rights, so the third case has neither the right to lend nor the right
        // to change.
        dm().Ausleihrecht = c.rights;
        dm().AendernRecht = c.rights;
        onCopy(c.copy);
        // Called directly so the panel is rebuilt for the copy just chosen. Without the rights
        // every button is disabled, but both names are still shown.
        form.DataSource1DataChange();
        EXPECT_EQ(form.btnAusleihe->isEnabled(), c.lend);
        EXPECT_EQ(form.btnRueckgabe->isEnabled(), c.giveBack);
        EXPECT_EQ(form.btnReservieren->isEnabled(), c.reserve);
        EXPECT_EQ(form.btnReservierungLoeschen->isEnabled(), c.cancel);
        EXPECT_EQ(form.Edit2->text(), QString::fromUtf8(c.borrower));
        EXPECT_EQ(form.Edit1->text(), QString::fromUtf8(c.reserver));
        EXPECT_TRUE(form.btnAusleihe->isVisible());
    }
    // S(64748) is filled with the current record number and the total of 3 copies. The loop after
    // it checks that the number follows each move between the free copies.
    EXPECT_EQ(form.StatusRecord->text(),
              fillPlaceholders(S(64748), QString::number(copies().recNo()), QStringLiteral("3")));
    // Between two free copies the borrower's query hears of nothing; the record number follows.
    for (int copy : {momo, michel}) {
        onCopy(copy);
        EXPECT_EQ(form.StatusRecord->text(),
                  fillPlaceholders(S(64748), QString::number(copies().recNo()), QStringLiteral("3")));
    }
    // A new copy not stored yet has nothing to lend.
    dm().SetAllRights(true);
    // A copy inserted but not yet stored can be neither lent nor reserved, even with all rights.
    ASSERT_TRUE(form.DBNavigator2->btnClick(ui::NavButton::Insert));
    form.DataSource1DataChange();
    EXPECT_FALSE(form.btnAusleihe->isEnabled());
    EXPECT_FALSE(form.btnReservieren->isEnabled());
    copies().cancel();
}

TEST_F(BooksLoansTest, LendingHandsTheCopyToTheDeskWhichStaysUsableBesideTheModalForm) {
    startBooks();
    TfrmVudadov& form = books();
    TfrmAusleihen& deskForm = desk();
    bool deskUsable = false;
    bool formBlocked = true;
    // Queued before showModal, which blocks until Button4 is clicked at the end of this block.
    // Everything at the desk therefore happens while the books form is shown modally.
    later([&] {
        ASSERT_TRUE(waitFor([&] { return form.isActiveWindow(); }));
        settle();
        onCopy(momo);
        form.btnAusleihe->click();
        ASSERT_TRUE(waitFor([&] { return deskForm.isVisible() && deskForm.isActiveWindow(); }));
        settle();
        EXPECT_FALSE(deskForm.isShownModally());
        // The desk is told to give the copy with code "103", Momo's inventory number, to the next
        // reader entered.
        EXPECT_TRUE(deskForm.logic().BuchNachLeser);
        EXPECT_EQ(deskForm.logic().BuchNachLeserCode, QStringLiteral("103"));
        EXPECT_EQ(dm().LeihModus, TLeihModus::Ausleihe);
        // The next reader entered at the desk gets the copy: typed as the scanner does.
        QTest::keyClicks(deskForm.edBarcodeKind, QStringLiteral("2000002000015"));
        QTest::keyClick(deskForm.edBarcodeKind, Qt::Key_Return);
        deskUsable = waitFor([&] { return stored(momo, "Kind_id").toInt() == paul; });
        grab(QStringLiteral("desk-over-books"), &deskForm);
        deskForm.close();
        form.activateWindow();
        ASSERT_TRUE(waitFor([&] { return form.isActiveWindow(); }));
        settle();
        formBlocked = false;
        form.Button4->click();
    });
    form.showModal();
    EXPECT_TRUE(deskUsable) << "the desk lent the copy while the books form was shown modally";
    EXPECT_FALSE(formBlocked);
    // The loan made at the desk is logged for Momo with the action "Ausleihe".
    EXPECT_EQ(value(QStringLiteral("SELECT Aktion FROM protokoll WHERE Buch_id = :id"),
                    {{QStringLiteral("id"), momo}})
                  .toString(),
              QStringLiteral("Ausleihe"));
}

TEST_F(BooksLoansTest, AReturnEndsTheLoanWithItsLogRowAndAFailureSaysWhy) {
    lend(ronja, lisa, testToday().addDays(-3));
    lend(michel, lisa, testToday().addDays(-3));
    startBooks();
    showBooks();
    TfrmVudadov& form = books();
    onCopy(ronja);
    form.DataSource1DataChange();
    form.btnRueckgabe->click();
    // The return clears Kind_id but keeps Datum at the loan date, and it writes one log row.
    EXPECT_EQ(stored(ronja, "Kind_id").toInt(), 0);
    EXPECT_EQ(stored(ronja, "Datum").toString(), testToday().addDays(-3).toString(Qt::ISODate));
    EXPECT_EQ(logRows(), 1);
    EXPECT_TRUE(form.btnAusleihe->isEnabled());
    EXPECT_FALSE(form.btnRueckgabe->isEnabled());

    // The copy went on another computer meanwhile: nothing is written, the box says why.
    onCopy(michel);
    form.DataSource1DataChange();
    // Michel is deleted under the panel. The return then shows the plain box S(64744) with
    // S(64745), writes no log row and leaves no edit open.
    exec(QStringLiteral("DELETE FROM buch WHERE Id = :id"), {{QStringLiteral("id"), michel}});
    dialogs().expectMessage(BoxMatch{MsgType::Plain, S(64744), {}, S(64745)}, Ok);
    form.btnRueckgabe->click();
    EXPECT_EQ(logRows(), 1);
    EXPECT_FALSE(copies().isEditing());
}

TEST_F(BooksLoansTest, AReturnHereSetsAsideACopyAnotherReaderReserved) {
    lend(ronja, lisa, testToday().addDays(-3));
    exec(QStringLiteral("UPDATE buch SET reserviertID = :r, reserviert_bis = :b WHERE Id = :id"),
         {{QStringLiteral("r"), paul},
          {QStringLiteral("b"), testToday().addDays(2).toString(Qt::ISODate)},
          {QStringLiteral("id"), ronja}});
    startBooks();
    showBooks();
    onCopy(ronja);
    books().DataSource1DataChange();
    // Paul still holds a reservation that runs to the day after tomorrow. Returning the copy here
    // shows S(64711) with the name written "Pupil,Paul", without the space the panel uses. The
    // reservation stays while the loan ends.
    dialogs().expectExactMessage(MsgType::Information,
                                 fillPercentS(S(64711), {QStringLiteral("Pupil,Paul")}));
    books().btnRueckgabe->click();
    EXPECT_EQ(stored(ronja, "Kind_id").toInt(), 0);
    EXPECT_EQ(stored(ronja, "reserviertID").toInt(), paul);
}

TEST_F(BooksLoansTest, ReservingForTheReaderFoundAndCancellingIt) {
    // With a reservation time of 14 days from 2024-06-01, reserviert_bis becomes 2024-06-15, and
    // DBEdit20 shows it as 15.06.2024.
    exec(QStringLiteral("UPDATE vorgaben SET reservierungszeit = 14"));
    setToday(QDate(2024, 6, 1));
    startBooks();
    showBooks();
    TfrmVudadov& form = books();
    int offered = 0;
    // The reader choice is replaced. It counts how often it is offered and hands back Lisa as
    // taken over.
    form.chooseReader = [&](int* readerId) {
        ++offered;
        *readerId = lisa;
        return true;
    };
    onCopy(momo);
    form.DataSource1DataChange();
    form.btnReservieren->click();
    EXPECT_EQ(offered, 1);
    EXPECT_EQ(stored(momo, "reserviertID").toInt(), lisa);
    EXPECT_EQ(stored(momo, "reserviert_von").toString(), QStringLiteral("2024-06-01"));
    EXPECT_EQ(stored(momo, "reserviert_bis").toString(), QStringLiteral("2024-06-15"));
    EXPECT_EQ(form.Edit1->text(), QStringLiteral("Sommer, Lisa"));
    EXPECT_EQ(form.DBEdit20->text(), QStringLiteral("15.06.2024"));
    EXPECT_FALSE(form.btnReservieren->isEnabled());
    // Cancelling clears both the reader and the end date, and enables reserving again.
    form.btnReservierungLoeschen->click();
    EXPECT_EQ(stored(momo, "reserviertID").toInt(), 0);
    EXPECT_TRUE(stored(momo, "reserviert_bis").isNull());
    EXPECT_TRUE(form.btnReservieren->isEnabled());
    // Nobody taken over: nothing changes.
    form.chooseReader = [](int*) { return false; };
    form.btnReservieren->click();
    EXPECT_EQ(stored(momo, "reserviertID").toInt(), 0);
}

// ---- The desk's new copy ------------------------------------------------------------------------

TEST_F(BooksLoansTest, TheDeskShowsTheFormModallyOnTheCopyItHasJustMade) {
    startBooks();
    // A search for "Momo" is left in place, and Button4 hides the form. The new copy "Neu" does
    // not match that search, yet the form must still show it.
    books().edFilter->setText(QStringLiteral("Momo")); // a search left from before
    books().Button4->click();
    exec(QStringLiteral(
             "INSERT INTO buch (Titel, Inventarnummer, Autor_id, Verlag_id) VALUES ('Neu', 200, :a, :v)"),
         {{QStringLiteral("a"), ende}, {QStringLiteral("v"), thienemann}});
    const int created = int(sql().lastInsertId());
    int shownOn = 0;
    bool modal = false;
    // Queued before the signal is sent, because its handler shows the form modally and returns
    // only once Button3 is clicked here.
    later([&] {
        ASSERT_TRUE(waitFor([&] { return books().isVisible(); }));
        shownOn = int(copyValue("Id"));
        modal = books().isShownModally();
        books().Button3->click();
    });
    emit dm().copyToComplete(created);
    EXPECT_EQ(shownOn, created);
    EXPECT_TRUE(modal);
}

// ---- Loan history --------------------------------------------------------------------------------

TEST_F(BooksLoansTest, TheHistoryShowsFormerReadersOnlyWhenAsked) {
    // Paul is no longer active, and all three log rows belong to Momo: two for Paul and one for
    // Lisa.
    exec(QStringLiteral("UPDATE kind SET aktiv = 'F' WHERE Id = :id"), {{QStringLiteral("id"), paul}});
    const auto logRow = [&](int reader, const char* date, const char* action) {
        exec(
            QStringLiteral("INSERT INTO protokoll (Datum, Aktion, Kind_id, Buch_id) VALUES (:d, :a, :k, :b)"),
            {{QStringLiteral("d"), QString::fromUtf8(date)},
             {QStringLiteral("a"), QString::fromUtf8(action)},
             {QStringLiteral("k"), reader},
             {QStringLiteral("b"), momo}});
    };
    logRow(paul, "2024-01-10", "Ausleihe");
    logRow(paul, "2024-01-20", "Rückgabe");
    logRow(lisa, "2024-02-01", "Ausleihe");
    startBooks(1033);
    showBooks();
    TfrmVudadov& form = books();
    onCopy(momo);
    db::Query& history = dm().qryHistorie_Buch;
    // Showing the history page opens the query. Without former readers only Lisa's row is left.
    // With cbMitEhemaligen ticked all three rows appear, and the first is Paul's.
    form.PageControl1->setCurrentWidget(form.tsHistory);
    ASSERT_TRUE(history.active());
    EXPECT_EQ(history.recordCount(), 1);
    form.cbMitEhemaligen->click();
    EXPECT_EQ(history.recordCount(), 3);
    history.first();
    EXPECT_EQ(history.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Pupil"));
    // The stored word "Ausleihe" is shown as AusleiheText, the program's text for it.
    EXPECT_EQ(history.fieldByName(QStringLiteral("Aktion")).displayText(), dm().AusleiheText)
        << "the stored word is shown in the language of the program";
    grab(QStringLiteral("history-1033"));
    // Leaving the page closes the history query.
    form.PageControl1->setCurrentWidget(form.tsDetail);
    EXPECT_FALSE(history.active());
}

} // namespace
} // namespace kolvu::test
