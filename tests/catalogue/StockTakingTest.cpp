// Stock-taking without the window: recording, the return of a lent copy found
// on the shelf, the summary, a new stock-taking, the rights, the list and the export.

#include "common/StringTable.h"
#include "data/TdmVudadov.h"
#include "platform/core/DialogService.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "tests/catalogue/StockFixture.h"

#include <QFile>
#include <functional>

namespace kolvu::test {
namespace {

// Loan date of the lent copies; it comes back as the log's Ausgabedatum 2024-03-01 and as
// 01.03.2024 in the export.
const QDate kLent(2024, 3, 1);

// Builds the information box text. The first %s in S(64675) is replaced by the title line, and
// then the status and S(64676) follow, each after a CRLF.
QString noticeFor(const QString& titleLine, const QString& status) {
    QString notice = S(64675);
    notice.replace(notice.indexOf(QStringLiteral("%s")), 2, titleLine);
    return notice + QStringLiteral("\r\n") + status + QStringLiteral("\r\n") + S(64676);
}

// The status a scan reports for a copy lent to the fixture's reader: name, town and street joined
// by commas.
const QString kAnnaStatus = QStringLiteral("ausgeliehen an: Anna Adler, Ulm, Hauptstr. 1");

// Answers through the test's dialogs, after running something while the box is "open".
class DialogsWithPause : public DialogService {
public:
    // Installs itself as the dialog service on construction and puts the given inner service back
    // on destruction, so it must not outlive inner.
    DialogsWithPause(DialogService& inner, std::function<void()> whileShown)
        : m_inner(inner), m_whileShown(std::move(whileShown)) {
        setDialogs(this);
    }
    ~DialogsWithPause() override { setDialogs(&m_inner); }
    // Runs the callback before the first message is answered, so the database changes while the
    // box counts as open; every message is then answered by the inner service.
    Button message(const MessageRequest& request) override {
        if (m_whileShown) {
            // exchange empties the stored callback before calling it, so later messages do not run
            // it again.
            std::exchange(m_whileShown, {})();
        }
        return m_inner.message(request);
    }
    std::optional<QString> input(const InputRequest& request) override { return m_inner.input(request); }
    QString file(const FileRequest& request) override { return m_inner.file(request); }

private:
    DialogService& m_inner;
    std::function<void()> m_whileShown;
};

using StockTakingTest = StockTest;

TEST_F(StockTakingTest, ALentCopyFoundOnTheShelfIsReturnedAndRecorded) {
    // Lent to Anna with flags 5; the blanks around the title do not reach the title line checked
    // below.
    const int momo =
        addShelfCopy(QStringLiteral("  Momo "), QStringLiteral("2000001000011"), 17, m_anna, kLent, 5);
    addShelfCopy(QStringLiteral("Jim Knopf"), QStringLiteral("2000001000028"), 18);
    TdmVudadov& module = start();
    int refreshed = 0;
    auto logWindow = std::make_unique<QObject>();
    QObject::connect(&module, &TdmVudadov::logWritten, logWindow.get(), [&] { ++refreshed; });
    StockTaking stock(module);
    const StockCounters before = stock.counters();
    // Two copies, none recorded, one lent.
    EXPECT_EQ(before, (StockCounters{2, 0, 1, 0}));

    const QString titleLine = QStringLiteral("Momo, Michael Ende");
    dialogs().expectExactMessage(MsgType::Information, noticeFor(titleLine, kAnnaStatus));
    const StockScan scan = stock.scan(QStringLiteral("2000001000011"));

    EXPECT_EQ(scan.outcome, StockScan::Recorded);
    EXPECT_TRUE(scan.returned);
    EXPECT_EQ(scan.titel, titleLine);
    EXPECT_EQ(scan.status, kAnnaStatus);
    EXPECT_EQ(scan.memoLine(), titleLine + QStringLiteral(" ### ") + kAnnaStatus);
    // The return clears Kind_id, ORs bit 256 into the flags (5 | 256 = 261) and records today's
    // date.
    EXPECT_EQ(copy(momo), (CopyState{QVariant(), 261, today()}));
    // One Rückgabe row: today, the reader, the copy and the original loan date as Ausgabedatum.
    EXPECT_EQ(logRows(),
              QStringList{QStringLiteral("%1|Rückgabe|%2|%3|2024-03-01").arg(today()).arg(m_anna).arg(momo)});
    EXPECT_EQ(stock.counters(), (StockCounters{2, 1, 0, 1}));
    // logWritten fired once for the one log row; resetting logWindow afterwards drops the
    // connection that captures refreshed by reference.
    EXPECT_EQ(refreshed, 1);
    EXPECT_TRUE(stock.wrote());
    logWindow.reset();

    // A new stock-taking takes back the marker and every record.
    dialogs().expectExactMessage(MsgType::Confirmation, S(64680), No);
    // Answering No changes nothing, so bit 256 stays.
    EXPECT_FALSE(stock.startNew());
    EXPECT_EQ(copy(momo).flags, 261);
    dialogs().expectExactMessage(MsgType::Confirmation, S(64680), Yes);
    EXPECT_TRUE(stock.startNew());
    // Yes strips bit 256 again (261 back to 5) and clears InvDatum; every counter but the total
    // drops to zero.
    EXPECT_EQ(copy(momo), (CopyState{QVariant(), 5, QString()}));
    EXPECT_EQ(stock.counters(), (StockCounters{2, 0, 0, 0}));
}

TEST_F(StockTakingTest, ACopyLentAgainAndScannedAgainCarriesTheMarkerOnce) {
    const int momo =
        addShelfCopy(QStringLiteral("Momo"), QStringLiteral("2000001000011"), 17, m_anna, kLent, 5);
    TdmVudadov& module = start();
    StockTaking stock(module);
    dialogs().expectMessage(MsgType::Information, S(64676));
    ASSERT_EQ(stock.scan(QStringLiteral("17")).outcome, StockScan::Recorded);
    // Lends the recorded copy again with a later loan date.
    exec(QStringLiteral("UPDATE buch SET Kind_id = :k, Datum = '2024-03-10' WHERE Id = :id"),
         {{QStringLiteral("k"), m_anna}, {QStringLiteral("id"), momo}});
    dialogs().expectMessage(MsgType::Information, S(64676));
    ASSERT_EQ(stock.scan(QStringLiteral("17")).outcome, StockScan::Recorded);
    // The second return leaves the flags at 261: bit 256 is set, not added a second time.
    EXPECT_EQ(copy(momo), (CopyState{QVariant(), 261, today()}));
    EXPECT_EQ(logRows().size(), 2);
    // The second log row carries the new loan date.
    EXPECT_TRUE(logRows().last().endsWith(QStringLiteral("|2024-03-10")));

    // A copy on the shelf scanned twice is recorded once more, nothing else.
    const StockScan again = stock.scan(QStringLiteral("17"));
    EXPECT_EQ(again.outcome, StockScan::Recorded);
    EXPECT_FALSE(again.returned);
    EXPECT_EQ(again.status, S(64679));
    EXPECT_EQ(logRows().size(), 2);
}

TEST_F(StockTakingTest, CodesFindOneCopyByBarcodeOrInventoryNumberOrSaySo) {
    const int ean = addShelfCopy(QStringLiteral("EAN"), QStringLiteral("9783522202107"), 1);
    // No barcode, so only inventory number 123 can find it.
    const int inventory = addShelfCopy(QStringLiteral("Inventar"), {}, 123);
    const int letters = addShelfCopy(QStringLiteral("Buchstaben"), QStringLiteral("ABC-1"), 2);
    addShelfCopy(QStringLiteral("Doppelt A"), QStringLiteral("2000001000042"), 3);
    addShelfCopy(QStringLiteral("Doppelt B"), QStringLiteral("2000001000042"), 4);
    // A barcode that is another copy's inventory number: two copies answer.
    addShelfCopy(QStringLiteral("Nummer als Code"), QStringLiteral("5"), 6);
    // Inventory number 5 next to the barcode "5" above makes code 5 match two copies.
    addShelfCopy(QStringLiteral("Nummer 5"), {}, 5);
    TdmVudadov& module = start();
    StockTaking stock(module);

    const struct {
        const char* code;
        StockScan::Outcome outcome;
        int copyId; // recorded, for Recorded
    } cases[] = {
        {"9783522202107", StockScan::Recorded, ean},
        {"00123", StockScan::Recorded, inventory},
        {" 123 ", StockScan::Recorded, inventory},
        {"ABC-1", StockScan::Recorded, letters},
        {"abc-1", StockScan::NotFound, 0},
        {"4711", StockScan::NotFound, 0},
        {"ABC", StockScan::NotFound, 0},
        {"12-3", StockScan::NotFound, 0},
        {"1e2", StockScan::NotFound, 0},
        {"99999999999999999999999", StockScan::NotFound, 0},
        {"2000001000042", StockScan::Several, 0},
        {"5", StockScan::Several, 0},
        {"   ", StockScan::Nothing, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Clears every record so the count below sees only this case's scan.
        exec(QStringLiteral("UPDATE buch SET InvDatum = NULL"));
        // Only NotFound and Several expect a box; no copy here is lent, so a hit shows none, and
        // blanks show none either.
        if (c.outcome == StockScan::NotFound) {
            dialogs().expectExactMessage(MsgType::Information, S(64673));
        } else if (c.outcome == StockScan::Several) {
            dialogs().expectExactMessage(MsgType::Information, S(64674));
        }
        const StockScan scan = stock.scan(QString::fromLatin1(c.code));
        EXPECT_EQ(scan.outcome, c.outcome);
        const int recorded =
            value(QStringLiteral("SELECT COUNT(*) FROM buch WHERE InvDatum IS NOT NULL")).toInt();
        // Exactly one copy is recorded for a hit and none otherwise: a miss, an ambiguous code or
        // blanks record nothing.
        EXPECT_EQ(recorded, c.copyId ? 1 : 0);
        if (c.copyId) {
            EXPECT_EQ(copy(c.copyId).invDatum, today());
        }
    }
    // No copy here is lent, so no scan returns anything or writes a log row.
    EXPECT_TRUE(logRows().isEmpty());
}

TEST_F(StockTakingTest, AReaderZeroIsNoBorrower) {
    const int odd = addShelfCopy(QStringLiteral("Alt"), QStringLiteral("2000001000011"), 1, 0, kLent, 0);
    // Set after the insert because addShelfCopy turns kindId 0 into NULL.
    exec(QStringLiteral("UPDATE buch SET Kind_id = 0 WHERE Id = :id"), {{QStringLiteral("id"), odd}});
    TdmVudadov& module = start();
    StockTaking stock(module);
    EXPECT_EQ(stock.counters().verliehen, 0);
    const StockScan scan = stock.scan(QStringLiteral("1"));
    EXPECT_EQ(scan.outcome, StockScan::Recorded);
    EXPECT_FALSE(scan.returned);
    EXPECT_EQ(scan.status, S(64679));
    // Kind_id stays 0 and the flags stay 0: the copy is recorded but neither returned nor marked.
    EXPECT_EQ(copy(odd), (CopyState{QVariant(0), 0, today()}));
    EXPECT_TRUE(logRows().isEmpty());
}

TEST_F(StockTakingTest, TheRightsDecideWhoMayRecordAndWhoMayStartAnew) {
    const int momo =
        addShelfCopy(QStringLiteral("Momo"), QStringLiteral("2000001000011"), 17, m_anna, kLent, 5);
    // Per kStockRights, either right allows scanning, and only the changing right allows a new
    // stock-taking.
    for (const StockRightsCase& c : kStockRights) {
        SCOPED_TRACE(c.name);
        // Resets the copy before each case, because an earlier case may have returned it or
        // cleared its record.
        exec(QStringLiteral("UPDATE buch SET InvDatum = '2024-01-01', Kind_id = :k, flags = 5"),
             {{QStringLiteral("k"), m_anna}});
        TdmVudadov& module = start(c.ausleihe, c.aendern);
        StockTaking stock(module);
        EXPECT_EQ(stock.mayScan(), c.mayScan);
        EXPECT_EQ(stock.mayStartNew(), c.mayStartNew);
        if (c.mayScan) {
            dialogs().expectMessage(MsgType::Information, S(64676));
        } else {
            dialogs().expectMessage(MsgType::Warning, QStringLiteral("Rechte, um Medien in der Inventur"));
        }
        stock.scan(QStringLiteral("17"));
        // Without a right, the earlier record date stays.
        EXPECT_EQ(copy(momo).invDatum, c.mayScan ? today() : QStringLiteral("2024-01-01"));
        if (c.mayStartNew) {
            dialogs().expectExactMessage(MsgType::Confirmation, S(64680), Yes);
        } else {
            dialogs().expectMessage(MsgType::Warning, QStringLiteral("Rechte, um eine neue Inventur"));
        }
        EXPECT_EQ(stock.startNew(), c.mayStartNew);
        // InvDatum is empty afterwards only when the new stock-taking was allowed.
        EXPECT_EQ(copy(momo).invDatum.isEmpty(), c.mayStartNew);
    }
}

TEST_F(StockTakingTest, AFailingLogRowLeavesTheCopyLentAndUnrecorded) {
    const int momo =
        addShelfCopy(QStringLiteral("Momo"), QStringLiteral("2000001000011"), 17, m_anna, kLent, 5);
    // Makes every insert into protokoll fail with that message.
    exec(QStringLiteral("CREATE TRIGGER protokoll_voll BEFORE INSERT ON protokoll "
                        "BEGIN SELECT RAISE(ABORT, 'Das Protokoll ist voll'); END"));
    TdmVudadov& module = start();
    StockTaking stock(module);
    dialogs().expectMessage(MsgType::Information, S(64676));
    dialogs().expectMessage(MsgType::Error, QStringLiteral("Das Protokoll ist voll"));
    EXPECT_EQ(stock.scan(QStringLiteral("2000001000011")).outcome, StockScan::Failed);
    // The return and the record are undone together: the copy is still lent to Anna, with flags 5
    // and no InvDatum.
    EXPECT_EQ(copy(momo), (CopyState{QVariant(m_anna), 5, QString()}));
    EXPECT_TRUE(logRows().isEmpty());
    EXPECT_FALSE(stock.wrote());
}

TEST_F(StockTakingTest, ACopyReturnedElsewhereWhileTheNoticeIsShownIsNotReturnedTwice) {
    const int momo =
        addShelfCopy(QStringLiteral("Momo"), QStringLiteral("2000001000011"), 17, m_anna, kLent, 5);
    TdmVudadov& module = start();
    StockTaking stock(module);
    // The desk on another computer takes the copy back while the notice is open.
    DialogsWithPause pause(env().dialogs(), [&] {
        exec(QStringLiteral("UPDATE buch SET Kind_id = NULL WHERE Id = :id"), {{QStringLiteral("id"), momo}});
    });
    dialogs().expectMessage(MsgType::Information, S(64676));
    // The copy changed after the scan read it, so the scan fails with
    // db::changedElsewhereMessage().
    dialogs().expectMessage(MsgType::Error, db::changedElsewhereMessage());
    EXPECT_EQ(stock.scan(QStringLiteral("17")).outcome, StockScan::Failed);
    // Only the other computer's change stays: Kind_id NULL, flags 5, not recorded.
    EXPECT_EQ(copy(momo), (CopyState{QVariant(), 5, QString()}));
    EXPECT_TRUE(logRows().isEmpty());
}

TEST_F(StockTakingTest, StillToCheckIsAllLessTheRecordedLessTheLent) {
    // One transaction around the hundred inserts.
    sql().begin();
    for (int i = 1; i <= 100; ++i) {
        addShelfCopy(QStringLiteral("Band %1").arg(i), {}, i);
    }
    sql().commit();
    exec(QStringLiteral("UPDATE buch SET InvDatum = '2024-03-14' WHERE Inventarnummer <= 30"));
    // Ten lent, one of them lent again after it was recorded.
    exec(QStringLiteral("UPDATE buch SET Kind_id = :k WHERE Inventarnummer BETWEEN 30 AND 39"),
         {{QStringLiteral("k"), m_anna}});
    // Copy 30 is both recorded and lent, and it carries bit 256.
    exec(QStringLiteral("UPDATE buch SET flags = 256 + 4 WHERE Inventarnummer = 30"));
    TdmVudadov& module = start();
    const StockCounters counters = StockTaking(module).counters();
    EXPECT_EQ(counters, (StockCounters{100, 30, 10, 1}));
    // 60 = 100 − 30 − 10, so copy 30 is subtracted both as recorded and as lent.
    EXPECT_EQ(counters.offen(), 60);
}

TEST_F(StockTakingTest, TheSummaryAfterEachScanIsWhatACountGives) {
    addShelfCopy(QStringLiteral("Momo"), QStringLiteral("2000001000011"), 1, m_anna, kLent, 5);
    addShelfCopy(QStringLiteral("Schon gezählt"), QStringLiteral("2000001000028"), 2, 0, {}, 256);
    addShelfCopy(QStringLiteral("Im Regal"), QStringLiteral("2000001000035"), 3);
    const int lentAgain = addShelfCopy(QStringLiteral("Wieder verliehen"), QStringLiteral("2000001000042"), 4,
                                       m_anna, kLent, 256);
    exec(QStringLiteral("UPDATE buch SET InvDatum = '2024-03-14' WHERE Inventarnummer IN (2, 4)"));
    TdmVudadov& module = start();
    StockTaking stock(module);
    // A fresh StockTaking counts from the database; the running instance's counters must match it
    // after every step.
    auto counted = [&] { return StockTaking(module).counters(); };
    EXPECT_EQ(stock.counters(), counted());
    // Two notices, one for each lent copy, 1 and 4.
    dialogs().expectMessage(MsgType::Information, S(64676));
    dialogs().expectMessage(MsgType::Information, S(64676));
    // Scanning code 3 twice checks that a repeated scan does not count the copy twice.
    for (const char* code : {"1", "2", "3", "3", "4"}) {
        SCOPED_TRACE(code);
        ASSERT_EQ(stock.scan(QString::fromLatin1(code)).outcome, StockScan::Recorded);
        EXPECT_EQ(stock.counters(), counted());
    }
    // All four recorded and none lent any more; three carry bit 256: copy 1 from its return,
    // copies 2 and 4 from the start.
    EXPECT_EQ(stock.counters(), (StockCounters{4, 4, 0, 3}));
    // Another computer lends a copy: the summary shows it.
    exec(QStringLiteral("UPDATE buch SET Kind_id = :k WHERE Id = :id"),
         {{QStringLiteral("k"), m_anna}, {QStringLiteral("id"), lentAgain}});
    EXPECT_EQ(stock.counters().verliehen, 1);
    // And so does a write of this program that went past the stock-taking.
    module.Database1.exec(QStringLiteral("UPDATE buch SET InvDatum = NULL WHERE Inventarnummer = 3"));
    EXPECT_EQ(stock.counters(), counted());
}

TEST_F(StockTakingTest, TheListShowsEveryRecordedCopyWithItsState) {
    addShelfCopy(QStringLiteral("Momo"), {}, 1, 0, {}, 256 + 1);
    addShelfCopy(QStringLiteral("Jim Knopf"), {}, 2);
    addShelfCopy(QStringLiteral("Nicht gefunden"), {}, 3);
    exec(QStringLiteral("UPDATE buch SET InvDatum = '2024-03-14' WHERE Inventarnummer <= 2"));
    TdmVudadov& module = start();
    // Only copies with InvDatum are listed, each as title, tab, " ### " and a state text: S(64678)
    // for Momo, which has bit 256, and S(64679) for Jim Knopf, which does not.
    EXPECT_EQ(StockTaking(module).recordedLines(),
              (QStringList{QStringLiteral("Momo\t ### ") + S(64678),
                           QStringLiteral("Jim Knopf\t ### ") + S(64679)}));
}

TEST_F(StockTakingTest, TheExportListsRecordedCopiesFirstInTheFormatOfTheLanguage) {
    // Inventory numbers out of order within each group.
    addShelfCopy(QStringLiteral("Nie ausgeliehen"), QStringLiteral("2000001000011"), 5);
    addShelfCopy(QStringLiteral("Die \"unendliche\" Geschichte"), QStringLiteral("2000001000028"), 9, m_anna,
                 kLent);
    addShelfCopy(QStringLiteral("Zurückgegeben"), {}, 2, 0, QDate(2023, 12, 24));
    addShelfCopy(QStringLiteral("Gefunden B"), {}, 8);
    addShelfCopy(QStringLiteral("Gefunden A"), QStringLiteral("2000001000035"), 7, 0, QDate(2024, 1, 31));
    exec(QStringLiteral("UPDATE buch SET InvDatum = '2024-03-14' WHERE Inventarnummer IN (7, 8)"));
    TdmVudadov& module = start();
    StockTaking stock(module);
    const QString header = QStringLiteral(
        "\"Inventarnr\",\"Barcode\",\"verl. seit\",\"verl. an\",\"vorhanden\",\"Autor\",\"Titel\"");
    // Recorded copies 7 and 8 come first, with X under vorhanden; "verl. an" holds a single blank
    // when no reader is set; dates are dd.MM.yyyy; inner quotes are doubled.
    const QStringList german{
        header,
        QStringLiteral("\"7\",\"2000001000035\",\"31.01.2024\",\" \",\"X\",\"Michael Ende\",\"Gefunden A\""),
        QStringLiteral("\"8\",\"\",\"\",\" \",\"X\",\"Michael Ende\",\"Gefunden B\""),
        QStringLiteral("\"2\",\"\",\"24.12.2023\",\" \",\"\",\"Michael Ende\",\"Zurückgegeben\""),
        QStringLiteral("\"9\",\"2000001000028\",\"01.03.2024\",\"Anna Adler\",\"\",\"Michael Ende\","
                       "\"Die \"\"unendliche\"\" Geschichte\""),
        QStringLiteral("\"5\",\"2000001000011\",\"\",\" \",\"\",\"Michael Ende\",\"Nie ausgeliehen\""),
    };
    EXPECT_EQ(stock.exportLines(), german);

    // Language 1033 turns 31.01.2024 into 01/31/2024; 1031 is set again before the assertion, so a
    // failure does not leave the other format behind.
    Formats::setForLanguage(1033);
    const QStringList english = stock.exportLines();
    Formats::setForLanguage(1031);
    EXPECT_TRUE(english.at(1).contains(QStringLiteral("\"01/31/2024\""))) << english.at(1).toStdString();

    const QString file = tempPath(QStringLiteral("InvExp.csv"));
    // The save dialog is answered with file; the name it proposes is checked below.
    dialogs().expectFile(file, S(64681), FileDialogKind::Save);
    EXPECT_TRUE(stock.exportCsv());
    EXPECT_EQ(dialogs().shown().last().text, QStringLiteral("InvExp.csv"));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The file starts with a UTF-8 byte order mark, and every line ends with CRLF, the last one
    // included.
    EXPECT_EQ(written.readAll(),
              QByteArray("\xEF\xBB\xBF") + german.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");

    // Cancel writes nothing.
    QFile::remove(file);
    // An empty answer cancels the save dialog.
    dialogs().expectFile(QString(), S(64681), FileDialogKind::Save);
    EXPECT_FALSE(stock.exportCsv());
    EXPECT_FALSE(QFile::exists(file));
}

} // namespace
} // namespace kolvu::test
