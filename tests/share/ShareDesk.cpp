// A lending desk without its window, for several desks on one data folder:
// the real start-up of the data module and the real desk logic, driven by
// scans from the command line. Each desk runs as a process of its own (with
// its own home), through its own mount of the folder.
//
//   kolvu_share_desk setup --data DIR --copies N
//       a new database in DIR with N copies and three readers
//   kolvu_share_desk race --data DIR --desk K --rounds R --sync LOCALDIR --out FILE
//       each round both desks try to lend the same copy at the same moment;
//       the desk that lent it gives it back. FILE gets what the desk confirmed.
//   kolvu_share_desk bench --data DIR --desk K --loans L --stop FILE --out FILE
//       desk 0 times L loans (with the round trips of each); desk 1 lends and
//       returns its own copies until the stop file appears
//   kolvu_share_desk lend --data DIR --desk K --stop FILE --out FILE [--clear]
//       lends and returns the desk's own copies until the stop file appears;
//       with --clear the librarian releases a lock that does not answer,
//       with --pause-ms the desk pauses after each return
//   --beat-ms MS (every mode) the holder's beat, and so the stale time
//   kolvu_share_desk check --data DIR --out FILE --out FILE
//       the figures: copies lent by both desks, confirmed loans missing from
//       the file, log rows that do not fit the loans, the integrity check

#include "circulation/DeskLogic.h"
#include "data/CreateDatabase.h"
#include "data/TdmVudadov.h"
#include "platform/core/DialogService.h"
#include "platform/db/Database.h"
#include "platform/db/DotLock.h"
#include "platform/db/EngineConfig.h"
#include "platform/db/Query.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace kolvu::share {

namespace {

QTextStream& err() {
    static QTextStream stream(stderr);
    return stream;
}

// The copies' codes and the readers' cards of the test library.
QString copyCode(int copy) {
    return QStringLiteral("10000000%1").arg(copy, 5, 10, QLatin1Char('0'));
}

QString readerCard(int desk) {
    return QStringLiteral("200000200%1").arg(desk + 1, 4, 10, QLatin1Char('0'));
}

// Answers every box as a librarian in a hurry would: no to each question
// (not to take a copy back first, not to create a copy), on with every notice.
// One who clears releases a lock that does not answer, as the box offers.
class HurriedLibrarian : public DialogService {
public:
    bool clears = false;
    int patience = 200; // retries of one scan before the librarian gives up
    void newScan() { m_retries = 0; }

    Button message(const MessageRequest& request) override {
        m_texts << request.text;
        if (clears && (request.buttons & Ignore)) {
            return Ignore; // see whether the holder still answers
        }
        if (clears && (request.buttons & Yes) && request.text.contains(QStringLiteral("aufheben"))) {
            return Yes;
        }
        if (request.buttons & Retry) {
            return ++m_retries <= patience ? Retry : Cancel; // another desk holds the database: wait
        }
        if (request.buttons & No) {
            return No;
        }
        return Ok;
    }
    std::optional<QString> input(const InputRequest&) override { return std::nullopt; }
    QString file(const FileRequest&) override { return {}; }
    QStringList takeTexts() { return std::exchange(m_texts, {}); }

private:
    QStringList m_texts;
    int m_retries = 0;
};

class NoPrompts : public DeskPrompts {
public:
    bool selectReader(db::Query&) override { return true; }
    bool selectCopy(db::Query&) override { return true; }
    QString askBarcode() override { return {}; }
    void editNewCopy(int) override {}
};

// A started data module and its desk, with what the desk confirmed.
class Desk {
public:
    // A desk that starts while the other works on a loaded machine may wait long.
    explicit Desk(const QString& data, bool clears = false, int patience = 200) {
        m_boxes.clears = clears;
        m_boxes.patience = patience;
        QString folder = data;
        if (!folder.endsWith(QLatin1Char('/'))) {
            folder += QLatin1Char('/');
        }
        db::EngineConfig::setAliasPath(TdmVudadov::AliasName(), folder);
        setDialogs(&m_boxes);
        // The log window's refresh follows every committed loan and return: what the desk confirms.
        QObject::connect(&m_dm, &TdmVudadov::logWritten, &m_dm, [this] { ++m_confirmed; });
        if (!m_dm.DataModuleCreate()) {
            throw std::runtime_error("the data module did not start");
        }
        m_dm.SetAllRights(true);
        m_desk = std::make_unique<DeskLogic>(m_dm, m_prompts);
        m_dm.LeihModus = TLeihModus::Ausleihe;
        m_desk->FormShow();
        m_desk->FormActivate();
    }
    ~Desk() { setDialogs(nullptr); }

    // Scans the reader's card and the copy; true when the desk confirmed the loan.
    bool lend(int reader, int copy) {
        chooseReader(reader);
        return scan(copy);
    }
    void chooseReader(int reader) {
        m_desk->btnAusleihmodusClick();
        m_desk->edBarcodeKindExit(readerCard(reader));
    }
    bool giveBack(int copy) {
        m_desk->btnRueckgabemodusClick();
        return scan(copy);
    }
    bool scan(int copy) {
        m_boxes.newScan();
        const int before = m_confirmed;
        m_desk->edBarcodeBuchExit(copyCode(copy));
        return m_confirmed > before;
    }
    // The ids, asked again while another desk holds the database or a lock was lost.
    int idOf(const std::function<int()>& ask) {
        for (int tries = 0;; ++tries) {
            try {
                return ask();
            } catch (const db::Error&) {
                if (tries >= 100) {
                    throw;
                }
                QThread::msleep(50);
            }
        }
    }
    int copyId(int copy) {
        return idOf([&] { return plainCopyId(copy); });
    }
    int readerId(int reader) {
        return idOf([&] { return plainReaderId(reader); });
    }
    int plainCopyId(int copy) {
        return m_dm.Database1
            .selectValue(QStringLiteral("SELECT Id FROM buch WHERE Barcode = ?1"),
                         QVariantList{copyCode(copy)})
            .toInt();
    }
    int plainReaderId(int reader) {
        return m_dm.Database1
            .selectValue(QStringLiteral("SELECT Id FROM kind WHERE Barcode = ?1"),
                         QVariantList{readerCard(reader)})
            .toInt();
    }
    QStringList takeBoxes() { return m_boxes.takeTexts(); }

private:
    HurriedLibrarian m_boxes;
    NoPrompts m_prompts;
    TdmVudadov m_dm;
    std::unique_ptr<DeskLogic> m_desk;
    int m_confirmed = 0;
};

// Both desks meet before each step, so that they scan at the same moment.
void meet(const QString& sync, int round, char step, int desk) {
    const QString mine = QStringLiteral("%1/%2%3-%4").arg(sync).arg(round).arg(QLatin1Char(step)).arg(desk);
    const QString other =
        QStringLiteral("%1/%2%3-%4").arg(sync).arg(round).arg(QLatin1Char(step)).arg(1 - desk);
    QFile(mine).open(QIODevice::WriteOnly);
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(other)) {
        if (waited.elapsed() > 120000) {
            throw std::runtime_error("the other desk does not come");
        }
        QThread::usleep(200);
    }
}

int setup(const QString& data, int copies) {
    QDir().mkpath(data);
    const QString file = QDir(data).filePath(db::Database::defaultFileName());
    QString error;
    if (!createDatabase(file, &error)) {
        err() << error << Qt::endl;
        return 1;
    }
    db::Database db;
    db.open(file);
    db::Transaction transaction(db);
    db.exec(QStringLiteral("UPDATE vorgaben SET MaxVudadov = 100000, Gebuehr = 'F', MailMitClient = '0'"));
    db.exec(QStringLiteral("INSERT INTO autor (Id, Name, Vorname) VALUES (1, 'Ende', 'Michael')"));
    db.exec(QStringLiteral("INSERT INTO verlag (Id, Name, Ort) VALUES (1, 'Thienemann', 'Stuttgart')"));
    for (int desk = 0; desk < 3; ++desk) {
        db.exec(QStringLiteral(
                    "INSERT INTO kind (Name, Vorname, Klasse, Barcode, aktiv, MaxVudadovInd, MaxVudadov) "
                    "VALUES (?1, 'Pult', '4a', ?2, 'T', 'T', 100000)"),
                QVariantList{QStringLiteral("Desk%1").arg(desk), readerCard(desk)});
    }
    for (int copy = 0; copy < copies; ++copy) {
        db.exec(QStringLiteral("INSERT INTO buch (Titel, Barcode, Inventarnummer, Medientyp, IstSchulbuch, "
                               "Autor_id, Verlag_id) VALUES (?1, ?2, ?3, 2, 'F', 1, 1)"),
                QVariantList{QStringLiteral("Buch %1").arg(copy), copyCode(copy), copy + 1});
    }
    transaction.commit();
    return 0;
}

int race(const QString& data, int desk, int rounds, const QString& sync, const QString& out) {
    Desk counter(data);
    const int copies = 20;
    QFile file(out);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QTextStream log(&file);
    for (int round = 0; round < rounds; ++round) {
        const int copy = round % copies;
        meet(sync, round, 'a', desk);
        const bool lent = counter.lend(desk, copy);
        if (lent) {
            log << "lent " << round << ' ' << counter.readerId(desk) << ' ' << counter.copyId(copy) << '\n';
        }
        meet(sync, round, 'b', desk);
        if (lent) {
            if (counter.giveBack(copy)) {
                log << "returned " << round << ' ' << counter.readerId(desk) << ' ' << counter.copyId(copy)
                    << '\n';
            }
        }
        for (const QString& text : counter.takeBoxes()) {
            log << "box " << round << ' ' << QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))
                << '\n';
        }
        log.flush();
    }
    meet(sync, rounds, 'z', desk);
    return 0;
}

int bench(const QString& data, int desk, int loans, const QString& stop, const QString& out) {
    Desk counter(data);
    // Desk 0 lends copies 0.., desk 1 copies 1000..; each returns what it lent.
    const int first = desk == 0 ? 0 : 1000;
    if (desk == 1) {
        for (int i = 0; !QFileInfo::exists(stop); i = (i + 1) % 200) {
            counter.lend(desk, first + i);
            counter.giveBack(first + i);
            counter.takeBoxes();
        }
        return 0;
    }
    QFile file(out);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QTextStream log(&file);
    counter.lend(desk, first); // the desk's first loan reads what a start leaves for later
    counter.giveBack(first);
    std::vector<double> times;
    for (int i = 1; i <= loans; ++i) {
        counter.chooseReader(desk);
        const db::dotlock::Trips before = db::dotlock::trips();
        QElapsedTimer timer;
        timer.start();
        const bool lent = counter.scan(first + i);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const db::dotlock::Trips after = db::dotlock::trips();
        log << "loan " << i << ' ' << (lent ? "lent" : "refused") << ' ' << ms << " ms locks "
            << (after.locks - before.locks) << " reads " << (after.reads - before.reads) << " writes "
            << (after.writes - before.writes) << " syncs " << (after.syncs - before.syncs) << " proofs "
            << (after.proofs - before.proofs) << '\n';
        times.push_back(ms);
        counter.giveBack(first + i);
        counter.takeBoxes();
    }
    QFile(stop).open(QIODevice::WriteOnly);
    std::sort(times.begin(), times.end());
    log << "median " << times[times.size() / 2] << " ms slowest " << times.back() << " ms of " << times.size()
        << '\n';
    return 0;
}

// A desk at work: lends and returns its own copies until told to stop,
// and writes down what it confirmed.
int lend(const QString& data, int desk, const QString& stop, const QString& out, bool clears, int pauseMs) {
    Desk counter(data, clears);
    const int reader = counter.readerId(desk);
    const int first = desk * 100;
    std::vector<int> ids;
    for (int copy = first; copy < first + 100; ++copy) {
        ids.push_back(counter.copyId(copy));
    }
    QFile file(out);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QTextStream log(&file);
    // Desk K lends copies K*100 .. K*100+99; the rounds of the desks never meet.
    for (int i = 0; !QFileInfo::exists(stop); ++i) {
        const int copy = first + i % 100;
        const int round = desk * 1000000 + i;
        const bool lent = counter.lend(desk, copy);
        if (lent) {
            log << "lent " << round << ' ' << reader << ' ' << ids[size_t(i % 100)] << '\n';
        }
        // A copy stays lent until its return is confirmed: it is given back until then.
        bool returned = !lent;
        for (int tries = 0; !returned && tries < 50 && !QFileInfo::exists(stop + QStringLiteral("-now"));
             ++tries) {
            returned = counter.giveBack(copy);
        }
        if (lent && returned) {
            log << "returned " << round << ' ' << reader << ' ' << ids[size_t(i % 100)] << '\n';
        }
        for (const QString& text : counter.takeBoxes()) {
            log << "box " << round << ' ' << QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))
                << '\n';
        }
        log.flush();
        QThread::msleep(pauseMs);
    }
    return 0;
}

struct Confirmed {
    QString kind; // lent, returned
    int round = 0;
    int reader = 0;
    int copy = 0;
};

int check(const QString& data, const QStringList& outs) {
    QList<Confirmed> confirmed;
    QMap<int, int> lentInRound;
    for (const QString& out : outs) {
        QFile file(out);
        if (!file.open(QIODevice::ReadOnly)) {
            err() << "no output " << out << Qt::endl;
            return 2;
        }
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() == 4 && (f[0] == "lent" || f[0] == "returned")) {
                confirmed << Confirmed{QString::fromLatin1(f[0]), f[1].toInt(), f[2].toInt(), f[3].toInt()};
                if (f[0] == "lent") {
                    ++lentInRound[f[1].toInt()];
                }
            }
        }
    }
    db::Database db;
    db::DatabaseOptions options;
    options.registerSession = false;
    options.create = false;
    db.open(QDir(data).filePath(db::Database::defaultFileName()), options);

    int lentByBoth = 0;
    for (int count : lentInRound) {
        lentByBoth += count > 1 ? 1 : 0;
    }
    // Every confirmed loan and return has its log row.
    QMap<QString, int> rows;
    const db::SqlRows log =
        db.select(QStringLiteral("SELECT Aktion, Kind_id, Buch_id FROM protokoll ORDER BY Id"));
    for (const QVariantList& row : log.rows) {
        ++rows[QStringLiteral("%1 %2 %3")
                   .arg(row.value(0).toString())
                   .arg(row.value(1).toInt())
                   .arg(row.value(2).toInt())];
    }
    QMap<QString, int> wanted;
    for (const Confirmed& c : confirmed) {
        const QString action =
            c.kind == QLatin1String("lent") ? QStringLiteral("Ausleihe") : QString::fromUtf8("Rückgabe");
        ++wanted[QStringLiteral("%1 %2 %3").arg(action).arg(c.reader).arg(c.copy)];
    }
    int confirmedMissing = 0;
    int logWithoutConfirmation = 0;
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        confirmedMissing += std::max(0, it.value() - rows.value(it.key()));
    }
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        logWithoutConfirmation += std::max(0, it.value() - wanted.value(it.key()));
    }
    // The log, replayed copy by copy, must lead to the loans the copies hold.
    QMap<int, int> borrower;
    int logMismatch = 0;
    for (const QVariantList& row : log.rows) {
        const int reader = row.value(1).toInt();
        const int copy = row.value(2).toInt();
        if (row.value(0).toString() == QLatin1String("Ausleihe")) {
            logMismatch += borrower.value(copy) != 0 ? 1 : 0;
            borrower[copy] = reader;
        } else {
            logMismatch += borrower.value(copy) != reader ? 1 : 0;
            borrower[copy] = 0;
        }
    }
    const db::SqlRows copies = db.select(QStringLiteral("SELECT Id, COALESCE(Kind_id, 0) FROM buch"));
    for (const QVariantList& row : copies.rows) {
        logMismatch += borrower.value(row.value(0).toInt()) != row.value(1).toInt() ? 1 : 0;
    }
    const QString integrity = db.selectValue(QStringLiteral("PRAGMA integrity_check")).toString();
    int loans = 0;
    for (const Confirmed& c : confirmed) {
        loans += c.kind == QLatin1String("lent") ? 1 : 0;
    }
    QTextStream outStream(stdout);
    outStream << "rounds with a confirmed loan: " << lentInRound.size() << ", confirmed loans " << loans
              << ", log rows " << log.size() << '\n'
              << "lent by both desks: " << lentByBoth << '\n'
              << "desk said lent or returned, not in the file: " << confirmedMissing << '\n'
              << "log rows without a confirmed loan or return: " << logWithoutConfirmation << '\n'
              << "log rows that do not fit the loans: " << logMismatch << '\n'
              << "integrity_check: " << integrity << Qt::endl;
    const bool clean = lentByBoth == 0 && confirmedMissing == 0 && logWithoutConfirmation == 0 &&
                       logMismatch == 0 && integrity == QLatin1String("ok") && loans > 0;
    return clean ? 0 : 1;
}

} // namespace

} // namespace kolvu::share

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Marbo"));
    QCoreApplication::setApplicationName(QStringLiteral("Kolvu"));
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("mode"), QStringLiteral("setup, race, bench, lend or check"));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("data folder"),
                                  QStringLiteral("dir"));
    const QCommandLineOption desk(QStringLiteral("desk"), QStringLiteral("0 or 1"), QStringLiteral("k"),
                                  QStringLiteral("0"));
    const QCommandLineOption rounds(QStringLiteral("rounds"), QStringLiteral("rounds"), QStringLiteral("n"),
                                    QStringLiteral("200"));
    const QCommandLineOption loans(QStringLiteral("loans"), QStringLiteral("timed loans"),
                                   QStringLiteral("n"), QStringLiteral("200"));
    const QCommandLineOption copies(QStringLiteral("copies"), QStringLiteral("copies"), QStringLiteral("n"),
                                    QStringLiteral("1300"));
    const QCommandLineOption sync(QStringLiteral("sync"), QStringLiteral("local folder of the meetings"),
                                  QStringLiteral("dir"));
    const QCommandLineOption stop(QStringLiteral("stop"), QStringLiteral("stop file"),
                                  QStringLiteral("file"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("output"), QStringLiteral("file"));
    const QCommandLineOption clear(QStringLiteral("clear"),
                                   QStringLiteral("release a lock that does not answer"));
    const QCommandLineOption beat(QStringLiteral("beat-ms"), QStringLiteral("the holder's beat"),
                                  QStringLiteral("ms"));
    const QCommandLineOption pause(QStringLiteral("pause-ms"), QStringLiteral("a pause after each return"),
                                   QStringLiteral("ms"), QStringLiteral("0"));
    parser.addOptions({data, desk, rounds, loans, copies, sync, stop, out, clear, beat, pause});
    parser.process(app);
    if (parser.isSet(beat)) {
        kolvu::db::dotlock::setBeatMs(parser.value(beat).toInt());
    }
    const QString mode = parser.positionalArguments().value(0);
    try {
        if (mode == QLatin1String("setup")) {
            return kolvu::share::setup(parser.value(data), parser.value(copies).toInt());
        }
        if (mode == QLatin1String("race")) {
            return kolvu::share::race(parser.value(data), parser.value(desk).toInt(),
                                      parser.value(rounds).toInt(), parser.value(sync), parser.value(out));
        }
        if (mode == QLatin1String("bench")) {
            return kolvu::share::bench(parser.value(data), parser.value(desk).toInt(),
                                       parser.value(loans).toInt(), parser.value(stop), parser.value(out));
        }
        if (mode == QLatin1String("lend")) {
            return kolvu::share::lend(parser.value(data), parser.value(desk).toInt(), parser.value(stop),
                                      parser.value(out), parser.isSet(clear), parser.value(pause).toInt());
        }
        if (mode == QLatin1String("check")) {
            return kolvu::share::check(parser.value(data), parser.values(out));
        }
    } catch (const std::exception& error) {
        fprintf(stderr, "kolvu_share_desk %s: %s\n", qPrintable(mode), error.what());
        return 3;
    }
    parser.showHelp(2);
}
