// The list routines on a small library: which rows each list selects, its
// template and variables, the labels' codes and numbers, the statistics.

#include "tests/reports/ReportFixture.h"

#include "data/TdmVudadov.h"
#include "platform/db/Field.h"

#include <functional>

namespace kolvu::test {
namespace {

class ListPrintingTest : public ReportTest {
protected:
    // File name of the template the runner used last, without its folder.
    QString shownTemplate() { return runner().templateFile().fileName; }
};

TEST_F(ListPrintingTest, LoanListSelections) {
    startLibrary();
    struct Case {
        const char* what;
        QString date;
        bool beforeDate;
        bool marked;
        bool noSchoolBooks;
        QString klasse;
        QStringList expected;
    };
    const QString momo = QStringLiteral("Momo");
    // The escaped quotes keep the quote characters in the title, so they must come through the
    // query and the report unchanged.
    const QString hobbit = QStringLiteral("Der kleine Hobbit \"illustriert\"");
    const QString mathe = QStringLiteral("Mathematik 3");
    const QString cd = QStringLiteral("Lieder für Kinder");
    const QString ohneTyp = QStringLiteral("Ohne Typzeile");
    const QString dvd = QStringLiteral("Die Sendung mit der Maus");
    // Each case passes date, before-date, marked-only, no-school-books and class in the order
    // PrintOffeneAusleihe takes them; expected titles are in the order the list shows them.
    const Case cases[] = {
        // Overdue: Buch 14 days (20 days out: yes, 14: not yet), period 0 (since yesterday: yes),
        // CD 7 days (8 out: yes), no period (yes), no media-type row (never).
        {"overdue", QStringLiteral("08.03.2024"), false, false, false, {}, {momo, mathe, cd, dvd}},
        {"before the date",
         QStringLiteral("08.03.2024"),
         true,
         false,
         false,
         {},
         {momo, hobbit, cd, ohneTyp}},
        {"marked readers", QStringLiteral("08.03.2024"), false, true, false, {}, {mathe, cd}},
        {"class", QStringLiteral("08.03.2024"), false, false, false, QStringLiteral(" 3a "), {momo, mathe}},
        // "keine Schulbücher": school books left out.
        {"no school books", QStringLiteral("08.03.2024"), false, false, true, {}, {momo, cd}},
        {"marked, before, class",
         QStringLiteral("16.03.2024"),
         true,
         true,
         false,
         QStringLiteral("4b"),
         {cd, ohneTyp}},
    };
    // shown is cleared per case so that the size check below counts only this case's run.
    for (const Case& c : cases) {
        frontEnd().shown.clear();
        ASSERT_TRUE(lists().PrintOffeneAusleihe(nullptr, c.date, OutputMode::Print, c.marked, c.noSchoolBooks,
                                                c.beforeDate, c.klasse))
            << c.what;
        EXPECT_EQ(titles(), c.expected) << c.what;
        EXPECT_EQ(shownTemplate(), QStringLiteral("offeneAusleihe.vrx"));
        // "seit" is the caller's date, whoever calls.
        EXPECT_EQ(runner().variables().value(QStringLiteral("seit")).toString(), c.date) << c.what;
        ASSERT_EQ(frontEnd().shown.size(), 1) << c.what;
        // The shared query must be closed after each run, so that the next run can reuse it.
        EXPECT_FALSE(dm().qryDrucken.active()) << "the query is closed after a run";
    }
}

TEST_F(ListPrintingTest, OverdueWithoutAnyMediaTypeListsNothing) {
    // With no media-type rows there is no loan period to measure against, so the overdue list runs
    // but stays empty.
    exec(QStringLiteral("DELETE FROM medientyp"));
    startLibrary();
    ASSERT_TRUE(lists().PrintOffeneAusleihe(nullptr, QStringLiteral("08.03.2024"), OutputMode::Print, false,
                                            false, false, {}));
    EXPECT_EQ(titles(), QStringList());
}

TEST_F(ListPrintingTest, LoanListRefusesADateItCannotRead) {
    startLibrary();
    // "31.02." cannot be read as a date: the run stops with this warning before anything is shown.
    dialogs().expectMessage(MsgType::Warning, QStringLiteral("\"31.02.\" ist kein gültiges Datum."));
    EXPECT_FALSE(lists().PrintOffeneAusleihe(nullptr, QStringLiteral("31.02."), OutputMode::Print, false,
                                             false, true, {}));
    EXPECT_TRUE(frontEnd().shown.isEmpty());
}

TEST_F(ListPrintingTest, SchoolBookListHoldsEveryLentSchoolBook) {
    startLibrary();
    // With the flag true both lent school books appear, whatever the date; the second call, with
    // false and 13 March, keeps only the maths book lent on the 14th.
    ASSERT_TRUE(lists().PrintSchulvudadov(nullptr, OutputMode::Vorschau, true, QStringLiteral("01.03.2024")));
    EXPECT_EQ(titles(),
              (QStringList{QStringLiteral("Mathematik 3"), QStringLiteral("Die Sendung mit der Maus")}));
    EXPECT_EQ(shownTemplate(), QStringLiteral("Schulvudadov.vrx"));
    EXPECT_EQ(frontEnd().shown.value(0).kind, QStringLiteral("preview"));
    // From the wizard: only those lent on or after its date (the DVD went out on the 12th, the maths book the
    // 14th).
    ASSERT_TRUE(lists().PrintSchulvudadov(nullptr, OutputMode::Print, false, QStringLiteral("13.03.2024"),
                                          QDate(2024, 3, 13)));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Mathematik 3")});
    EXPECT_EQ(runner().variables().value(QStringLiteral("seit")).toString(), QStringLiteral("13.03.2024"));
}

TEST_F(ListPrintingTest, InventoryFlagsJoinUnderOneWhere) {
    startLibrary();
    struct Case {
        const char* what;
        bool marked, antolin, duplicates, schoolBooks, notLent, delisted;
        QList<int> inventory;
        const char* tpl;
    };
    // Set flags combine as AND: marked {103, 106} with Antolin {102, 106} leaves {106}; school
    // books {103, 107} with not lent {106} leaves nothing; marked-only also switches to
    // PruefListe.vrx.
    const Case cases[] = {
        {"all",
         false,
         false,
         false,
         false,
         false,
         false,
         {101, 102, 103, 104, 105, 106, 107},
         "Inventarliste.vrx"},
        {"marked", true, false, false, false, false, false, {103, 106}, "PruefListe.vrx"},
        {"Antolin", false, true, false, false, false, false, {102, 106}, "Inventarliste.vrx"},
        {"marked and Antolin", true, true, false, false, false, false, {106}, "PruefListe.vrx"},
        {"duplicates", false, false, true, false, false, false, {102}, "Inventarliste.vrx"},
        {"school books", false, false, false, true, false, false, {103, 107}, "Inventarliste.vrx"},
        {"not lent", false, false, false, false, true, false, {106}, "Inventarliste.vrx"},
        {"delisted", false, false, false, false, false, true, {105}, "Inventarliste.vrx"},
        {"school books not lent", false, false, false, true, true, false, {}, "Inventarliste.vrx"},
    };
    for (const Case& c : cases) {
        const InventarOptions options{.markedOnly = c.marked,
                                      .antolinOnly = c.antolin,
                                      .duplicatesOnly = c.duplicates,
                                      .schoolBooksOnly = c.schoolBooks,
                                      .notLentOnly = c.notLent,
                                      .delistedOnly = c.delisted,
                                      .resultList = true};
        // Sorting is by "Inventar-Nr.", so the expected numbers are in ascending order.
        ASSERT_TRUE(
            lists().PrintInventar(nullptr, QStringLiteral("Inventar-Nr."), OutputMode::Print, options, {}))
            << c.what;
        QStringList expected;
        for (int n : c.inventory) {
            expected << QString::number(n);
        }
        EXPECT_EQ(column(QStringLiteral("Inventarnummer")), expected) << c.what;
        EXPECT_EQ(shownTemplate(), QLatin1String(c.tpl)) << c.what;
    }
}

TEST_F(ListPrintingTest, InventorySortsByTheChosenCaption) {
    startLibrary();
    // The caption chooses the sort column; titles come out alphabetical, with the quoted Hobbit
    // title first.
    lists().PrintInventar(nullptr, QStringLiteral("Titel"), OutputMode::Print, {.resultList = true}, {});
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("Der kleine Hobbit \"illustriert\""),
                                     QStringLiteral("Die Sendung mit der Maus"),
                                     QStringLiteral("Konrad oder Das Kind aus der Konservenbüchse"),
                                     QStringLiteral("Lieder für Kinder"), QStringLiteral("Mathematik 3"),
                                     QStringLiteral("Momo"), QStringLiteral("Ohne Typzeile")}));
    lists().PrintInventar(nullptr, QStringLiteral("Autor"), OutputMode::Print, {.resultList = true}, {});
    const QStringList authors = column(QStringLiteral("Autorname"));
    EXPECT_EQ(authors.first(), QStringLiteral("Ende, Michael"));
    // The authors sorted by "Autor" run from "Ende, Michael" first to Nöstlinger and Tolkien last;
    // "Äbert" coming first among the reader names shows that Ä sorts with A, not after Z.
    EXPECT_EQ(authors.mid(5),
              (QStringList{QStringLiteral("Nöstlinger, Christine"), QStringLiteral("Tolkien, J. R. R.")}));
    EXPECT_EQ(column(QStringLiteral("Kindname")).first(), QStringLiteral("Äbert, Anna"));
}

TEST_F(ListPrintingTest, ReaderListGroupedOrNotChoosesItsTemplate) {
    startLibrary();
    ASSERT_TRUE(lists().PrintSchuelerliste(nullptr, OutputMode::Print, false, true));
    EXPECT_EQ(shownTemplate(), QStringLiteral("Schuelerliste.vrx"));
    EXPECT_EQ(column(QStringLiteral("Name")),
              (QStringList{QStringLiteral("Äbert"), QStringLiteral("Becker"), QStringLiteral("Çelik"),
                           QStringLiteral("Dorn"), QStringLiteral("Lehmann")}));
    // The stored template path still ends in .fr3, yet the ungrouped marked-only run below is
    // shown with Schuelerliste_UG.vrx, so a .vrx template is used either way.
    exec(QStringLiteral("UPDATE vorgaben SET RpSchuelerliste = 'C:\\Berichte\\Schuelerliste.fr3'"));
    ASSERT_TRUE(lists().PrintSchuelerliste(nullptr, OutputMode::Print, true, false));
    EXPECT_EQ(shownTemplate(), QStringLiteral("Schuelerliste_UG.vrx"));
    EXPECT_EQ(column(QStringLiteral("Name")),
              (QStringList{QStringLiteral("Becker"), QStringLiteral("Çelik")}));
}

// A school reads its lists class by class in the order of the grades, the
// teachers last, whether the rows come from a statement or from the readers' table.
TEST_F(ListPrintingTest, ClassListsRunInTheOrderOfTheGrades) {
    // In text order "10a" would come before "5a"; the list must put 5a, 5b, 7c, 10a and then the
    // teachers' class "L" last.
    const std::pair<int*, const char*> classes[] = {
        {&m_anna, "10a"}, {&m_ben, "5b"}, {&m_cem, "7c"}, {&m_dora, "5a"}};
    for (const auto& [reader, klasse] : classes) {
        // COALESCE keeps existing barcodes and gives readers without one a barcode, so the library
        // cards, which leave out readers without one, still cover every class.
        exec(QStringLiteral("UPDATE kind SET Klasse = :k, Barcode = COALESCE(Barcode, '2000000000053') "
                            "WHERE Id = :id"),
             {{QStringLiteral("k"), QString::fromUtf8(klasse)}, {QStringLiteral("id"), *reader}});
    }
    // Dora (5a) gets a copy lent 30 days ago, so 5a also appears in the lent-copies list and in
    // the dunning letters.
    addLentCopy(QStringLiteral("Tintenherz"), {}, m_dora, testToday().addDays(-30));
    exec(QStringLiteral("UPDATE vorgaben SET SpeichernFragen = 'F'"));
    startLibrary();
    // Each class once, in the order the rows hold them.
    const auto classesInOrder = [](const QStringList& rows) {
        QStringList shown;
        for (const QString& klasse : rows) {
            if (shown.isEmpty() || shown.last() != klasse) {
                shown << klasse;
            }
        }
        return shown;
    };
    const QStringList everyClass{QStringLiteral("5a"), QStringLiteral("5b"), QStringLiteral("7c"),
                                 QStringLiteral("10a"), QStringLiteral("L")};
    struct Case {
        const char* what;
        std::function<bool()> print;
        QStringList expected;
    };
    const Case cases[] = {
        {"reader list by class",
         [&] { return lists().PrintSchuelerliste(nullptr, OutputMode::Print, false, true); }, everyClass},
        {"library cards by class",
         [&] { return lists().PrintBibliothekskarten(nullptr, OutputMode::Print, false, true); }, everyClass},
        {"lent copies",
         [&] {
             return lists().PrintOffeneAusleihe(nullptr, QStringLiteral("16.03.2024"), OutputMode::Print,
                                                false, false, true, {});
         },
         {QStringLiteral("5a"), QStringLiteral("5b"), QStringLiteral("7c"), QStringLiteral("10a"),
          QStringLiteral("L")}},
        {"dunning letters by class",
         [&] {
             return letters().Printmahnungen(nullptr, QStringLiteral("16.03.2024"), OutputMode::Print, true,
                                             DunningOrder::KlasseName);
         },
         {QStringLiteral("5a"), QStringLiteral("5b"), QStringLiteral("7c"), QStringLiteral("10a"),
          QStringLiteral("L")}},
    };
    for (const Case& c : cases) {
        // Names the case in any failure inside this iteration, since the assertions below carry no
        // message of their own.
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.print());
        EXPECT_EQ(classesInOrder(column(QStringLiteral("Klasse"))), c.expected);
    }
    // The readers form's order "Klasse, Name, Vorname", also for a reader saved just now.
    db::Table& readers = dm().tblKind;
    // The table uses the index that sorts by class, then name; the reader saved below must land in
    // grade order right after posting.
    readers.setIndexName(QStringLiteral("KlasseNameid"));
    readers.insert();
    readers.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Neu"));
    readers.fieldByName(QStringLiteral("Klasse")).setAsString(QStringLiteral("6c"));
    // The new class 6c must appear between 5b and 7c, not at the end of the table.
    readers.post();
    QStringList shown;
    for (readers.first(); !readers.eof(); readers.next()) {
        shown << readers.fieldByName(QStringLiteral("Klasse")).asString();
    }
    EXPECT_EQ(classesInOrder(shown),
              (QStringList{QStringLiteral("5a"), QStringLiteral("5b"), QStringLiteral("6c"),
                           QStringLiteral("7c"), QStringLiteral("10a"), QStringLiteral("L")}));
}

TEST_F(ListPrintingTest, ReaderListStopsOnAQueryError) {
    startLibrary();
    // Renaming the readers' table makes the list query fail; the error message must name "kind",
    // and nothing is shown.
    exec(QStringLiteral("ALTER TABLE kind RENAME TO kind_weg"));
    dialogs().expectMessage(MsgType::Error, QStringLiteral("kind"));
    EXPECT_FALSE(lists().PrintSchuelerliste(nullptr, OutputMode::Print, false, true));
    EXPECT_TRUE(frontEnd().shown.isEmpty());
}

TEST_F(ListPrintingTest, LibraryCardsWarnAboutMissingBarcodesAndCanUnmark) {
    startLibrary();
    // Dorn is on the reader list but missing from the cards, since cards need a barcode; the
    // warning reports this.
    dialogs().expectMessage(MsgType::Warning, QStringLiteral("Es liegen Datensätze ohne Barcode vor."));
    ASSERT_TRUE(lists().PrintBibliothekskarten(nullptr, OutputMode::Print, false, true));
    EXPECT_EQ(column(QStringLiteral("Name")),
              (QStringList{QStringLiteral("Äbert"), QStringLiteral("Becker"), QStringLiteral("Çelik"),
                           QStringLiteral("Lehmann")}));
    EXPECT_EQ(shownTemplate(), QStringLiteral("Bibliothekskarten.vrx"));

    dialogs().expectMessage(MsgType::Confirmation,
                            QStringLiteral("Soll die Markierung nun bei allen Kindern entfernt"), Yes);
    // Marked readers only; answering "Yes" clears the mark for every reader, so afterwards no row
    // has Markiert = 'T'.
    ASSERT_TRUE(lists().PrintBibliothekskarten(nullptr, OutputMode::Print, true, false));
    EXPECT_EQ(column(QStringLiteral("Name")),
              (QStringList{QStringLiteral("Becker"), QStringLiteral("Çelik")}));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM kind WHERE Markiert = 'T'")).toInt(), 0);
}

TEST_F(ListPrintingTest, LabelCodes) {
    struct Case {
        int number;
        const char* code;
    };
    // Each code is 2000001, the running number padded to five digits, then the EAN-13 check digit:
    // for 200000100417, weights 1,3,1,3… give 4 + 33 = 37, so the check digit is 3; 100000 has six
    // digits, making 13 digits already, and gets none.
    const Case cases[] = {{417, "2000001004173"},
                          {0, "2000001000007"},
                          {1, "2000001000014"},
                          {99999, "2000001999998"},
                          {100000, "2000001100000"}};
    for (const Case& c : cases) {
        EXPECT_EQ(labelCode(c.number), QLatin1String(c.code)) << c.number;
    }
    EXPECT_EQ(FormatLfdNr(7), QStringLiteral("00007"));
    EXPECT_EQ(FormatLfdNr(123456), QStringLiteral("123456"));
    // A string of other than EAN length, like these five digits, comes back unchanged.
    EXPECT_EQ(AddEANPruefziffer(QStringLiteral("12345")), QStringLiteral("12345"));
}

TEST_F(ListPrintingTest, LabelRunsStoreTheLastNumberAndRefuseUnscannableNumbers) {
    startLibrary();
    struct Case {
        const char* what;
        int stored;
        int first;
        int count;
        bool printed;
        int labels;
        const char* firstCode;
        const char* lastCode;
        int storedAfter;
        int next;
    };
    // From 417, 40 labels end at 456, which is stored, and 457 is next; a count of 0 stores 416 =
    // first − 1; 99960 + 39 reaches exactly 99999; any start past 99960 is refused and leaves the
    // stored number as it was; a stored 500 is never lowered to 456.
    const Case cases[] = {
        {"417 and 40", 0, 417, 40, true, 40, "2000001004173", "2000001004562", 456, 457},
        {"none", 0, 417, 0, true, 0, "", "", 416, 417},
        {"up to 99999", 0, 99960, 40, true, 40, "2000001999608", "2000001999998", 99999, 100000},
        {"one beyond", 7, 99961, 40, false, 0, "", "", 7, -1},
        {"from 100000", 7, 100000, 40, false, 0, "", "", 7, -1},
        {"never lower", 500, 417, 40, true, 40, "2000001004173", "2000001004562", 500, 457},
    };
    for (const Case& c : cases) {
        exec(QStringLiteral("UPDATE vorgaben SET LastBarcode = :n"), {{QStringLiteral("n"), c.stored}});
        frontEnd().shown.clear();
        if (!c.printed) {
            dialogs().expectMessage(MsgType::Warning, QStringLiteral("Laufende Nummern über 99999"));
        }
        // Starts at −1 so that a refused run, which leaves it alone, shows −1.
        int next = -1;
        EXPECT_EQ(lists().PrintBuchCodes(nullptr, c.first, c.count, OutputMode::Print, &next), c.printed)
            << c.what;
        EXPECT_EQ(value(QStringLiteral("SELECT LastBarcode FROM vorgaben")).toInt(), c.storedAfter) << c.what;
        EXPECT_EQ(next, c.next) << c.what;
        if (!c.printed) {
            EXPECT_TRUE(frontEnd().shown.isEmpty()) << c.what;
            continue;
        }
        const QStringList codes = column(QStringLiteral("Barcode"));
        ASSERT_EQ(codes.size(), c.labels) << c.what;
        if (c.labels > 0) {
            EXPECT_EQ(codes.first(), QLatin1String(c.firstCode)) << c.what;
            EXPECT_EQ(codes.last(), QLatin1String(c.lastCode)) << c.what;
        }
        // The cached last barcode must agree with what was just written to the table.
        EXPECT_EQ(lists().lastBarcode(), c.storedAfter);
    }
}

TEST_F(ListPrintingTest, LabelNumbersOfAnotherComputerAreNeverHandedOutAgain) {
    startLibrary();
    // Another computer printed up to 600 after this one read its start number.
    exec(QStringLiteral("UPDATE vorgaben SET LastBarcode = 600"));
    // The run ends at 456, below the 600 stored meanwhile, so the stored number stays 600.
    lists().PrintBuchCodes(nullptr, 417, 40, OutputMode::Vorschau);
    EXPECT_EQ(value(QStringLiteral("SELECT LastBarcode FROM vorgaben")).toInt(), 600);
    // The scratch rows are this connection's own: the shared table stays empty.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM BuchCodes")).toInt(), 0);
}

class StatisticsTest : public ListPrintingTest {
protected:
    void SetUp() override {
        ListPrintingTest::SetUp();
        const QString loan = QStringLiteral("Ausleihe");
        const QString back = QStringLiteral("Rückgabe");
        // Each entry gives date, action, reader and copy; durations count both ends, so a return
        // on the day of the loan is 1 day, and 1 to 5 March is 5.
        log(QDate(2024, 3, 1), loan, m_anna, m_momo); // back the same day: 1 day
        log(QDate(2024, 3, 1), back, m_anna, m_momo);
        log(QDate(2024, 3, 1), loan, m_ben, m_hobbit); // twice, each with the return that follows it: 5 and 5
        log(QDate(2024, 3, 5), back, m_ben, m_hobbit);
        log(QDate(2024, 3, 6), loan, m_ben, m_hobbit);
        log(QDate(2024, 3, 10), back, m_ben, m_hobbit);
        log(QDate(2024, 3, 14), loan, m_cem, m_cd);     // still out: until now (15 March, 10:00)
        log(QDate(2024, 3, 12), loan, m_lehrer, m_dvd); // 2 days
        log(QDate(2024, 3, 13), back, m_cem, m_dvd);    // another reader's return does not count
        log(QDate(2024, 3, 13), back, m_lehrer, m_dvd);
        log(QDate(2024, 3, 2), loan, m_cem, m_ohneTyp); // no media-type row: drops out
        // Only "Ausleihe" and "Rückgabe" count as loan and return: these two entries for Dora
        // leave Momo at a single loan.
        log(QDate(2024, 3, 3), QStringLiteral("Loan"), m_dora, m_momo);
        log(QDate(2024, 3, 3), QStringLiteral("Ohne_Rückgabe"), m_dora, m_momo);
        log(QDate(2023, 3, 15), loan, m_anna, m_regal); // before the period
    }

public:
    // The values are kept as the texts the report shows, with a decimal comma, e.g. "2,4".
    struct Row {
        QString titel;
        QString anzahl;
        QString dauer;
        QString min;
        QString max;
        bool operator==(const Row&) const = default;
    };
    // Zips the columns row by row; it relies on all five columns having as many rows as the
    // titles.
    QList<Row> rows() {
        const QStringList t = titles();
        const QStringList a = column(QStringLiteral("Anzahl"));
        const QStringList d = column(QStringLiteral("Dauer"));
        const QStringList mi = column(QStringLiteral("MinDauer"));
        const QStringList ma = column(QStringLiteral("MaxDauer"));
        QList<Row> out;
        for (int i = 0; i < t.size(); ++i) {
            out.append({t[i], a[i], d[i], mi[i], ma[i]});
        }
        return out;
    }

protected:
    // The period runs from 16.03.2023 to 15.03.2024, so the loan of 15.03.2023 falls one day
    // before it.
    bool run(const QString& gender, StatisticsProgress progress = {}) {
        return lists().PrintAusleihStatistik(nullptr, gender, QDate(2023, 3, 16), QDate(2024, 3, 15),
                                             progress, OutputMode::Print);
    }
};

void PrintTo(const StatisticsTest::Row& row, std::ostream* os) {
    *os << "{" << row.titel.toStdString() << ", " << row.anzahl.toStdString() << ", "
        << row.dauer.toStdString() << ", " << row.min.toStdString() << ", " << row.max.toStdString() << "}";
}

TEST_F(StatisticsTest, PairsEachLoanWithTheReturnThatFollowsIt) {
    startLibrary();
    int maximum = -1;
    int steps = 0;
    QStringList statuses;
    StatisticsProgress progress;
    progress.start = [&](int m) { maximum = m; };
    progress.step = [&] { ++steps; };
    progress.status = [&](const QString& text) { statuses << text; };
    ASSERT_TRUE(run({}, progress));
    // The CD went out on 14 March and is still out at 10:00 on the 15th: 1 day + 10/24 + 1 for
    // counting both ends ≈ 2.42, shown as "2,4"; the Hobbit's two loans of 5 days give an average,
    // minimum and maximum of 5.
    EXPECT_EQ(rows(), (QList<Row>{{QStringLiteral("Der kleine Hobbit \"illustriert\""), QStringLiteral("2"),
                                   QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("5")},
                                  {QStringLiteral("Die Sendung mit der Maus"), QStringLiteral("1"),
                                   QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("2")},
                                  {QStringLiteral("Lieder für Kinder"), QStringLiteral("1"),
                                   QStringLiteral("2,4"), QStringLiteral("2,4"), QStringLiteral("2,4")},
                                  {QStringLiteral("Momo"), QStringLiteral("1"), QStringLiteral("1"),
                                   QStringLiteral("1"), QStringLiteral("1")}}));
    // Six loans fall in the period (Momo, the Hobbit twice, the CD, the DVD, the copy without a
    // media type), so progress counts the one that drops out later too.
    EXPECT_EQ(maximum, 6);
    EXPECT_EQ(steps, 6);
    // A status text is set at the start and cleared with an empty one at the end.
    EXPECT_EQ(statuses,
              (QStringList{QStringLiteral("Berechne Statistik für angegebenen Zeitraum..."), QString()}));
    EXPECT_EQ(runner().variables().value(QStringLiteral("von")).toString(), QStringLiteral("16.03.2023"));
    EXPECT_EQ(runner().variables().value(QStringLiteral("bis")).toString(), QStringLiteral("15.03.2024"));
    EXPECT_EQ(shownTemplate(), QStringLiteral("AusleihStatistik.vrx"));
    // The shared scratch table is not touched.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Statistik")).toInt(), 0);
}

TEST_F(StatisticsTest, GenderFilterAndTheEnglishScreens) {
    startLibrary();
    // 1033 switches the stored language to English; the titles come from the data and stay as they
    // are.
    dm().SetSprache(1033);
    // "W" keeps only Anna's Momo; "M" keeps Ben's, Cem's and the teacher's loans.
    ASSERT_TRUE(run(QStringLiteral("W")));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Momo")});
    ASSERT_TRUE(run(QStringLiteral("M")));
    EXPECT_EQ(titles(),
              (QStringList{QStringLiteral("Der kleine Hobbit \"illustriert\""),
                           QStringLiteral("Die Sendung mit der Maus"), QStringLiteral("Lieder für Kinder")}));
}

TEST_F(StatisticsTest, CancelStopsTheLoopAndPrintsWhatWasCounted) {
    startLibrary();
    int asked = 0;
    StatisticsProgress progress;
    // The callback says "cancelled" from the third ask on, so two loans are counted, and what was
    // counted is still printed: exactly one report is shown.
    progress.cancelled = [&] { return ++asked > 2; };
    ASSERT_TRUE(run({}, progress));
    // The first two loans: Momo (1 March) and the Hobbit's first.
    EXPECT_EQ(rows(), (QList<Row>{{QStringLiteral("Der kleine Hobbit \"illustriert\""), QStringLiteral("1"),
                                   QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("5")},
                                  {QStringLiteral("Momo"), QStringLiteral("1"), QStringLiteral("1"),
                                   QStringLiteral("1"), QStringLiteral("1")}}));
    EXPECT_EQ(frontEnd().shown.size(), 1);
}

} // namespace
} // namespace kolvu::test
