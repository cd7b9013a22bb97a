// The CSV import over fresh copies of the sample library: 10,000 copies whose
// 2,000 authors and 500 publishers are half there and half new, and 3,000
// readers, each run as the import window runs it, beside plain sqlite3 doing
// the same look-ups by prepared statements and the same inserts in one
// transaction. And the first reading of a 100 MB file, with the memory it takes.

#include "bench/BenchSupport.h"
#include "bench/LibraryContent.h"
#include "bench/StartedLibrary.h"
#include "platform/db/SqliteFunctions.h"

#include "common/CsvReader.h"
#include "common/Isbn.h"
#include "data/TdmVudadov.h"
#include "exchange/ImportModel.h"
#include "exchange/ImportRun.h"
#include "platform/core/Clock.h"
#include "platform/db/EngineConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <chrono>
#include <fstream>
#include <memory>
#include <sqlite3.h>
#include <string>

namespace {

namespace bench = kolvu::bench;
namespace content = kolvu::bench::content;
namespace db = kolvu::db;
using kolvu::ImportModel;
using kolvu::ImportPlan;
using kolvu::TdmVudadov;

constexpr int kCopies = 10000;
constexpr int kAuthors = 2000;
constexpr int kPublishers = 500;
constexpr int kReaders = 3000;
constexpr qint64 kLargeFileBytes = 100LL * 1024 * 1024;

QString s(const char* text) {
    return QString::fromUtf8(text);
}

// The CSV files of the run, written once.
struct ImportFiles {
    QTemporaryDir folder;
    QString books;
    QString readers;
    QString large;
};

QString ean13(qint64 twelveDigits) {
    const QString code = QStringLiteral("%1").arg(twelveDigits, 12, 10, QLatin1Char('0'));
    return code + kolvu::Ean13CheckDigit(code).value_or(QString());
}

QByteArray csvLine(const QStringList& fields) {
    QStringList quoted;
    for (const QString& field : fields) {
        quoted << (field.contains(u';') || field.contains(u'"')
                       ? QLatin1Char('"') + QString(field).replace(u'"', QStringLiteral("\"\"")) +
                             QLatin1Char('"')
                       : field);
    }
    return quoted.join(u';').toUtf8() + "\r\n";
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        bench::fail(QStringLiteral("cannot write %1").arg(path));
    }
}

const ImportFiles& importFiles() {
    static ImportFiles files = [] {
        ImportFiles f;
        if (!f.folder.isValid()) {
            bench::fail(QStringLiteral("no temporary folder for the import files"));
        }
        const bench::PlainConnection library(bench::sampleLibrary());
        sqlite3* plain = library.handle();
        // Half of the authors and publishers are in the library already.
        struct Author {
            QString name, vorname;
        };
        QList<Author> authors;
        QSet<QString> known;
        {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(plain, "SELECT Name, COALESCE(Vorname, '') FROM autor ORDER BY Id", -1, &st,
                               nullptr);
            while (sqlite3_step(st) == SQLITE_ROW && authors.size() < kAuthors / 2) {
                const Author a{QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                               QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)))};
                authors << a;
                known << a.name + u',' + a.vorname;
            }
            sqlite3_finalize(st);
        }
        bench::Rng rng(4711);
        for (const content::Person& p : content::authors(3 * kAuthors, rng)) {
            if (authors.size() >= kAuthors) {
                break;
            }
            const QString key = p.name + u',' + p.firstName;
            if (!known.contains(key)) {
                known << key;
                authors << Author{p.name, p.firstName};
            }
        }
        struct Publisher {
            QString name, plz, ort;
        };
        QList<Publisher> publishers;
        {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(plain,
                               "SELECT Name, COALESCE(Plz, ''), COALESCE(Ort, '') FROM verlag ORDER BY Id",
                               -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW && publishers.size() < kPublishers / 2) {
                publishers << Publisher{
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))),
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)))};
            }
            sqlite3_finalize(st);
        }
        for (int i = 0; publishers.size() < kPublishers; ++i) {
            publishers << Publisher{QStringLiteral("Importverlag %1").arg(i), QString::number(60000 + i),
                                    QStringLiteral("Neustadt %1").arg(i)};
        }
        const qint64 firstInventory =
            QString::fromUtf8(
                library.firstText(QStringLiteral("SELECT MAX(Inventarnummer) FROM buch")).toUtf8())
                .toLongLong() +
            1;

        QByteArray books = csvLine({s("Autor"), s("Vorname"), s("Verlag"), s("PLZ"), s("Ort"),
                                    s("Inventarnr"), s("Barcode"), s("Titel"), s("ISBN"), s("Medium"),
                                    s("Jahr"), s("Preis"), s("Stichwörter"), s("Lesealter")});
        const char* const media[] = {"Buch", "Buch", "Buch", "CD", "DVD"};
        for (int i = 0; i < kCopies; ++i) {
            const Author& a = authors.at(rng.below(int(authors.size())));
            const Publisher& p = publishers.at(rng.below(int(publishers.size())));
            const content::Work w = content::work(rng);
            // Now and then a barcode that the library has already: the import marks both.
            const QString barcode = rng.chance(0.02) ? bench::LibraryGenerator::copyBarcode(rng.below(1000))
                                                     : ean13(200000300000 + i);
            const QString isbn = rng.chance(0.7) ? ean13(978355100000 + rng.below(90000)) : QString();
            books += csvLine(
                {a.name, a.vorname, p.name, p.plz, p.ort, QString::number(firstInventory + i), barcode,
                 w.title, isbn, s(rng.pick(media)), w.year,
                 QStringLiteral("%1,%2").arg(5 + rng.below(20)).arg(rng.below(100), 2, 10, QLatin1Char('0')),
                 w.keywords, w.readingAge});
        }
        f.books = f.folder.filePath(QStringLiteral("buecher.csv"));
        writeFile(f.books, books);

        QByteArray readers = csvLine({s("Name"), s("Vorname"), s("Klasse"), s("Geschlecht"),
                                      s("Geburtsdatum"), s("PLZ"), s("Ort"), s("Straße"), s("Barcode")});
        for (int i = 0; i < kReaders; ++i) {
            const content::Person r = content::reader(rng);
            const content::Town town = content::readerTown(rng);
            const int level = 1 + rng.below(10);
            const QString klasse = QString::number(level) + QChar(u'a' + rng.below(3));
            const QString born = QStringLiteral("%1.%2.%3")
                                     .arg(1 + rng.below(28), 2, 10, QLatin1Char('0'))
                                     .arg(1 + rng.below(12), 2, 10, QLatin1Char('0'))
                                     .arg(2019 - level);
            readers += csvLine({r.name, r.firstName + QString::number(i), klasse, r.female ? s("w") : s("m"),
                                born, QString::number(town.plz), town.name, content::street(rng),
                                i % 3 == 0 ? QString() : ean13(200000400000 + i)});
        }
        f.readers = f.folder.filePath(QStringLiteral("schueler.csv"));
        writeFile(f.readers, readers);
        return f;
    }();
    return files;
}

// A 100 MB export for the first reading, written once.
const QString& largeFile() {
    static const QString path = [] {
        const ImportFiles& files = importFiles();
        QFile source(files.books);
        source.open(QIODevice::ReadOnly);
        const QByteArray all = source.readAll();
        const QByteArray body = all.mid(all.indexOf('\n') + 1);
        const QString large = QDir(files.folder.path()).filePath(QStringLiteral("gross.csv"));
        QFile out(large);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(all.left(all.indexOf('\n') + 1));
        while (out.size() < kLargeFileBytes) {
            out.write(body);
        }
        return large;
    }();
    return path;
}

// The plan the import window makes for the file, with the mapping of its columns.
ImportPlan planFor(const QString& path, std::initializer_list<kolvu::ImportGroup> groups,
                   std::initializer_list<std::pair<int, int>> mapping) {
    ImportModel model;
    model.setSeparatorText(QStringLiteral(";"));
    model.setFirstLineIncluded(false);
    model.readFile(path);
    for (kolvu::ImportGroup group : groups) {
        model.setGroupChecked(group, true);
    }
    for (const auto& [targetIndex, column] : mapping) {
        model.selectTarget(targetIndex);
        model.mapColumn(column);
    }
    return model.plan();
}

ImportPlan bookPlan() {
    namespace t = kolvu::target;
    return planFor(importFiles().books,
                   {kolvu::ImportGroup::Autor, kolvu::ImportGroup::Verlag, kolvu::ImportGroup::Buch},
                   {{t::AutorName, 0},
                    {t::AutorVorname, 1},
                    {t::VerlagName, 2},
                    {t::VerlagPlz, 3},
                    {t::VerlagOrt, 4},
                    {t::BuchInventarnr, 5},
                    {t::BuchBarcode, 6},
                    {t::BuchTitel, 7},
                    {t::BuchIsbn, 8},
                    {t::BuchMedientyp, 9},
                    {t::BuchJahr, 10},
                    {t::BuchPreis, 11},
                    {t::BuchStichwoerter, 12},
                    {t::BuchLesealter, 13}});
}

ImportPlan readerPlan() {
    namespace t = kolvu::target;
    return planFor(importFiles().readers, {kolvu::ImportGroup::Kind},
                   {{t::KindName, 0},
                    {t::KindVorname, 1},
                    {t::KindKlasse, 2},
                    {t::KindGeschlecht, 3},
                    {t::KindJahr, 4},
                    {t::KindPlz, 5},
                    {t::KindOrt, 6},
                    {t::KindStrasse, 7},
                    {t::KindBarcode, 8}});
}

// A writable copy of the sample library for one run, and the data module started on it.
class LibraryCopy {
public:
    LibraryCopy() {
        bench::StartedLibrary::instance(); // the run's settings, clock and boxes
        const QString data = m_folder.filePath(QStringLiteral("DATEN"));
        QDir().mkpath(data);
        m_file = QDir(data).filePath(db::Database::defaultFileName());
        if (!QFile::copy(bench::sampleLibrary(), m_file)) {
            bench::fail(QStringLiteral("cannot copy the sample library"));
        }
        QFile(m_file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        m_previousAlias = db::EngineConfig::aliasPath(TdmVudadov::AliasName()).value_or(QString());
        db::EngineConfig::setAliasPath(TdmVudadov::AliasName(), data + QLatin1Char('/'));
    }
    ~LibraryCopy() {
        m_dm.reset();
        db::EngineConfig::setAliasPath(TdmVudadov::AliasName(), m_previousAlias);
    }
    TdmVudadov& started() {
        m_dm = std::make_unique<TdmVudadov>();
        if (!m_dm->DataModuleCreate()) {
            bench::fail(QStringLiteral("the data module does not start on the copy"));
        }
        m_dm->SetAllRights(true);
        return *m_dm;
    }
    const QString& file() const { return m_file; }

private:
    QTemporaryDir m_folder;
    QString m_file;
    QString m_previousAlias;
    std::unique_ptr<TdmVudadov> m_dm;
};

double seconds(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e9;
}

// One run of an import as the window runs it, timed from the first line to the protocol.
template <class Run>
void engineImport(benchmark::State& state, const ImportPlan& plan, Run run, const char* counter) {
    kolvu::ImportProgress progress;
    int added = 0;
    for (auto _ : state) {
        LibraryCopy copy;
        TdmVudadov& dm = copy.started();
        QElapsedTimer timer;
        timer.start();
        const kolvu::ImportResult result = run(dm, plan, progress);
        state.SetIterationTime(seconds(timer));
        if (result.outcome != kolvu::ImportResult::Outcome::Completed) {
            bench::fail(QStringLiteral("the import broke off: ") + result.reason);
        }
        added = result.added;
    }
    state.counters[counter] = added;
}

void engine_import_copies(benchmark::State& state) {
    engineImport(state, bookPlan(), &kolvu::runBookImport, "copies");
}

void engine_import_readers(benchmark::State& state) {
    engineImport(state, readerPlan(), &kolvu::runReaderImport, "readers");
}

// ---- The plain floor -----------------------------------------------------------------------

class Plain {
public:
    Plain(sqlite3* db, const char* sql) : m_db(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &m_st, nullptr) != SQLITE_OK) {
            bench::fail(QString::fromUtf8(sqlite3_errmsg(db)));
        }
    }
    ~Plain() { sqlite3_finalize(m_st); }
    Plain& text(int i, const QString& value) {
        if (value.isEmpty()) {
            sqlite3_bind_null(m_st, i);
        } else {
            const QByteArray utf8 = value.toUtf8();
            sqlite3_bind_text(m_st, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        return *this;
    }
    Plain& integer(int i, qint64 value) {
        sqlite3_bind_int64(m_st, i, value);
        return *this;
    }
    Plain& real(int i, double value) {
        sqlite3_bind_double(m_st, i, value);
        return *this;
    }
    // The first column of the first row; 0 when none. Resets.
    qint64 id() {
        qint64 result = 0;
        if (sqlite3_step(m_st) == SQLITE_ROW) {
            result = sqlite3_column_int64(m_st, 0);
        }
        sqlite3_reset(m_st);
        sqlite3_clear_bindings(m_st);
        return result;
    }
    qint64 insert() {
        if (sqlite3_step(m_st) != SQLITE_DONE) {
            bench::fail(QString::fromUtf8(sqlite3_errmsg(m_db)));
        }
        sqlite3_reset(m_st);
        sqlite3_clear_bindings(m_st);
        return sqlite3_last_insert_rowid(m_db);
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_st = nullptr;
};

sqlite3* openPlain(const QString& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        bench::fail(QStringLiteral("no plain connection"));
    }
    db::registerSqliteFunctions(db);
    sqlite3_busy_timeout(db, 5000);
    return db;
}

void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        bench::fail(QString::fromUtf8(sqlite3_errmsg(db)));
    }
}

// Each record of a file after its header, as the import reads them.
template <class Fn> void eachRecord(const QString& path, Fn fn) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    kolvu::CsvReader reader(file, ';', kolvu::TextEncoding::Utf8);
    kolvu::CsvRecord record;
    reader.next(&record);
    while (reader.next(&record)) {
        fn(record.fields);
    }
}

void plainCopies(sqlite3* db) {
    const QString today = kolvu::Clock::today().toString(Qt::ISODate);
    exec(db, "BEGIN IMMEDIATE");
    exec(db, "UPDATE buch SET PMark = 'F' WHERE PMark IS NULL OR PMark <> 'T'");
    Plain author(db, "SELECT Id FROM autor WHERE Name = ?1 COLLATE NOCASE AND Name = ?1 AND "
                     "Vorname = ?2 COLLATE NOCASE AND Vorname = ?2 ORDER BY Id LIMIT 1");
    Plain addAuthor(db, "INSERT INTO autor (Name, Vorname, markiert) VALUES (?1, ?2, 'F')");
    Plain byPlace(db,
                  "SELECT Id FROM verlag WHERE Plz = ?1 AND Ort = ?2 COLLATE NOCASE AND Ort = ?2 ORDER BY Id "
                  "LIMIT 1");
    Plain byName(db,
                 "SELECT Id FROM verlag WHERE Name = ?1 COLLATE NOCASE AND Name = ?1 ORDER BY Id LIMIT 1");
    Plain addPublisher(db, "INSERT INTO verlag (Name, Plz, Ort, markiert) VALUES (?1, ?2, ?3, 'F')");
    Plain inventory(db, "SELECT Id FROM buch WHERE Inventarnummer = ?1 LIMIT 1");
    Plain barcode(db, "SELECT Id FROM buch WHERE Barcode = ?1 COLLATE NOCASE AND Barcode = ?1 LIMIT 1");
    Plain isbn(db, "SELECT Id FROM buch WHERE ISBN = ?1 LIMIT 1");
    Plain medium(db, "SELECT ID FROM medientyp WHERE UPPER(TypS) = UPPER(?1) ORDER BY ID");
    Plain addCopy(
        db, "INSERT INTO buch (Autor_id, Verlag_id, Titel, Inventarnummer, Barcode, ISBN, Medientyp, Jahr, "
            "preis, Stichwort, lesealter, PMark, istSchulbuch, ausgelistet, markiert, CreateUser, "
            "UpdateUser, CreateDate, UpdateDate) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, 'F', "
            "'F', 'F', 'F', 0, 0, ?12, ?12)");
    Plain mark(
        db, "UPDATE buch SET PMark = 'T' WHERE (Barcode = ?1 COLLATE NOCASE AND Barcode = ?1) OR ISBN = ?1 "
            "OR ISBN = ?2");
    eachRecord(importFiles().books, [&](const QStringList& f) {
        qint64 autorId = author.text(1, f.at(0)).text(2, f.at(1)).id();
        if (!autorId) {
            autorId = addAuthor.text(1, f.at(0)).text(2, f.at(1)).insert();
        }
        qint64 verlagId = byPlace.integer(1, f.at(3).toInt()).text(2, f.at(4)).id();
        if (!verlagId) {
            verlagId = byName.text(1, f.at(2)).id();
        }
        if (!verlagId) {
            verlagId = addPublisher.text(1, f.at(2)).integer(2, f.at(3).toInt()).text(3, f.at(4)).insert();
        }
        if (inventory.integer(1, f.at(5).toLongLong()).id()) {
            return;
        }
        const bool sameBarcode = barcode.text(1, f.at(6)).id() != 0;
        const bool sameIsbn = !f.at(8).isEmpty() && isbn.text(1, f.at(8)).id() != 0;
        qint64 mediumId = medium.text(1, f.at(9)).id();
        addCopy.integer(1, autorId)
            .integer(2, verlagId)
            .text(3, f.at(7))
            .integer(4, f.at(5).toLongLong())
            .text(5, f.at(6))
            .text(6, f.at(8))
            .integer(7, mediumId)
            .text(8, f.at(10))
            .real(9, QString(f.at(11)).replace(u',', u'.').toDouble())
            .text(10, f.at(12))
            .text(11, f.at(13))
            .text(12, today)
            .insert();
        if (sameBarcode) {
            mark.text(1, f.at(6)).text(2, kolvu::IsbnCharsOnly(f.at(6))).insert();
        }
        if (sameIsbn) {
            mark.text(1, f.at(8)).text(2, kolvu::IsbnCharsOnly(f.at(8))).insert();
        }
    });
    exec(db, "COMMIT");
}

void plainReaders(sqlite3* db) {
    const QString today = kolvu::Clock::today().toString(Qt::ISODate);
    exec(db, "BEGIN IMMEDIATE");
    Plain present(
        db, "SELECT Id FROM kind WHERE Klasse = ?1 COLLATE NOCASE AND Klasse = ?1 AND Name = ?2 COLLATE "
            "NOCASE AND Name = ?2 AND Vorname = ?3 COLLATE NOCASE AND Vorname = ?3 AND UPPER(aktiv) = "
            "'T' LIMIT 1");
    Plain add(db,
              "INSERT INTO kind (Name, Vorname, Klasse, Geschlecht, GebJahr, plz, Ort, Strasse, Barcode, "
              "Markiert, aktiv, MaxVudadov, MaxVudadovInd, usergruppe, CreateUser, UpdateUser, CreateDate, "
              "UpdateDate) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 'F', 'T', 0, 'F', 4, 0, 0, ?10, ?10)");
    eachRecord(importFiles().readers, [&](const QStringList& f) {
        if (present.text(1, f.at(2)).text(2, f.at(0)).text(3, f.at(1)).id()) {
            return;
        }
        add.text(1, f.at(0))
            .text(2, f.at(1))
            .text(3, f.at(2))
            .text(4, f.at(3).toUpper())
            .text(5, f.at(4).mid(6, 4))
            .text(6, f.at(5))
            .text(7, f.at(6))
            .text(8, f.at(7))
            .text(9, f.at(8))
            .text(10, today)
            .insert();
    });
    exec(db, "COMMIT");
}

// The floor on a fresh copy, timed as the import is.
void plainImport(benchmark::State& state, void (*work)(sqlite3*)) {
    importFiles();
    for (auto _ : state) {
        LibraryCopy copy;
        sqlite3* db = openPlain(copy.file());
        QElapsedTimer timer;
        timer.start();
        work(db);
        state.SetIterationTime(seconds(timer));
        sqlite3_close(db);
    }
}

void plain_import_copies(benchmark::State& state) {
    plainImport(state, &plainCopies);
}

void plain_import_readers(benchmark::State& state) {
    plainImport(state, &plainReaders);
}

// ---- A large file ----------------------------------------------------------------------------

// The peak of the resident memory so far, in KiB (Linux).
qint64 peakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stoll(line.substr(6));
        }
    }
    return 0;
}

// Reading a 100 MB file into the window's preview: one pass for the encoding
// and the lines, the first lines kept. The peak memory must not grow with the file.
void import_preview_100mb(benchmark::State& state) {
    const QString path = largeFile();
    const qint64 before = peakResidentKiB();
    qint64 lines = 0;
    for (auto _ : state) {
        ImportModel model;
        model.setSeparatorText(QStringLiteral(";"));
        model.readFile(path);
        lines = model.lineCount();
        benchmark::DoNotOptimize(model.previewCell(0, 0));
    }
    state.counters["lines"] = double(lines);
    state.counters["MB"] = double(QFile(path).size()) / (1024.0 * 1024.0);
    state.counters["peak_growth_MB"] = double(peakResidentKiB() - before) / 1024.0;
}

BENCHMARK(engine_import_copies)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(plain_import_copies)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(engine_import_readers)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(plain_import_readers)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(import_preview_100mb)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    if (!kolvu::bench::takeBenchOptions(&argc, argv)) {
        return 2;
    }
    QCoreApplication application(argc, argv);
    using kolvu::bench::Comparison;
    kolvu::bench::addComparison({"import of 10,000 copies", "engine_import_copies", "plain_import_copies",
                                 Comparison::Goal::RatioAtMost, 3.0,
                                 "the rules run for each copy; the floor only looks up and inserts"});
    kolvu::bench::addComparison({"import of 10,000 copies, its time", "engine_import_copies",
                                 "plain_import_copies", Comparison::Goal::EngineAtMost, 5.0, ""});
    kolvu::bench::addComparison({"import of 3,000 readers", "engine_import_readers", "plain_import_readers",
                                 Comparison::Goal::RatioAtMost, 3.0, ""});
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    kolvu::bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
