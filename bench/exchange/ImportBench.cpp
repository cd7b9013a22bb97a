// The CSV import as the librarian runs it: the import window over a fresh copy
// of the sample library, "Bücher einlesen (CSV)" pressed, until the protocol is
// saved. 10,000 copies whose 2,000 authors and 500 publishers are half there
// and half new, 200,000 copies, and 3,000 readers, each beside a plain sqlite3
// floor that does the same work in the same run: the same look-ups, each line
// in a savepoint of one transaction, the inventory-number check of every copy,
// the inserts, the duplicate marks and the protocol's lists written to a file.
// Wall time and the process's CPU time of each. And the memory: a file of
// valid lines, each a new copy, and one of refused lines, 200 MB each (or the
// size of --import_mb=N), run through the window beside a 1,000-line import of
// the same run, the valid one timed beside plain inserts of its rows; and the
// first reading of a 100 MB file into the preview.

#include "bench/BenchSupport.h"
#include "bench/LibraryContent.h"
#include "bench/StartedLibrary.h"
#include "platform/db/SqliteFunctions.h"

#include "common/CsvReader.h"
#include "common/Isbn.h"
#include "data/TdmVudadov.h"
#include "exchange/import/ImportModel.h"
#include "exchange/import/ImportRun.h"
#include "exchange/import/ImportTargets.h"
#include "exchange/import/TfrmImport.h"
#include "platform/core/Clock.h"
#include "platform/db/EngineConfig.h"
#include "platform/ui/Form.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

namespace bench = kolvu::bench;
namespace content = kolvu::bench::content;
namespace db = kolvu::db;
namespace t = kolvu::target;
using kolvu::ImportGroup;
using kolvu::TdmVudadov;
using kolvu::TfrmImport;

// Sizes of the generated data: kCopies and kManyCopies are the two books files' line counts,
// kAuthors and kPublishers the pools their lines draw from, and kReaders the readers file's lines.
constexpr int kCopies = 10000;
constexpr int kManyCopies = 200000;
constexpr int kAuthors = 2000;
constexpr int kPublishers = 500;
constexpr int kReaders = 3000;
// 100 × 1024 × 1024 = 104,857,600 bytes, reached by repeating the 10,000 copies' lines.
constexpr qint64 kPreviewFileBytes = 100LL * 1024 * 1024;
// The number of records copied, after its header, into the file that measures the small import's
// memory.
constexpr int kFloorLines = 1000;
// A large file's resident peak must stay below kMemoryGoalMB. The valid and the refused file must
// also stay within kMemoryRatioGoal of each other: peaks of 120 and 90 MB give 1.33, which passes.
constexpr double kMemoryGoalMB = 150;
constexpr double kMemoryRatioGoal = 1.5;

// The size of the large files in MB (--import_mb=N).
int& largeFileMB() {
    // A function-local static, so takeSizeOption can set it in main before any large file is
    // written; every later call sees that value.
    static int mb = 200;
    return mb;
}

qint64 largeFileBytes() {
    // Kept 64-bit like the file sizes it is compared with; the default of 200 gives 209,715,200
    // bytes.
    return qint64(largeFileMB()) * 1024 * 1024;
}

// Decodes UTF-8, which header names with umlauts need.
QString s(const char* text) {
    return QString::fromUtf8(text);
}

double cpuSeconds() {
    // CLOCK_PROCESS_CPUTIME_ID counts the CPU time of all the process's threads. The difference of
    // two calls gives the CPU seconds of whatever ran between them.
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A line "VmHWM:" (the peak since the last reset) or "VmRSS:" of /proc/self/status, in KiB (Linux).
qint64 statusKiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // rfind with position 0 is a starts-with test. For "VmHWM:   123456 kB", stoll skips the
        // blanks and stops at " kB", giving 123456.
        if (line.rfind(key, 0) == 0) {
            return std::stoll(line.substr(std::strlen(key)));
        }
    }
    // A key that is missing, or a status file that cannot be read, gives 0.
    return 0;
}

qint64 peakResidentKiB() {
    return statusKiB("VmHWM:");
}

qint64 residentKiB() {
    return statusKiB("VmRSS:");
}

// The peak from here on is the peak of what follows (Linux 4.0 and later).
void resetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// ---- The files ------------------------------------------------------------------------

struct Author {
    // One author of the books files; the text name,vorname is the key that keeps the pool free of
    // repeats.
    QString name, vorname;
};
struct Publisher {
    // The postcode is kept as text here; the floor binds it as an integer when it looks a
    // publisher up.
    QString name, plz, ort;
};

struct ImportFiles {
    // Declared first, so the folder exists before the paths below are built from it. QTemporaryDir
    // removes it, with every file in it, when the static ImportFiles ends.
    QTemporaryDir folder{bench::workFolder() + QStringLiteral("/kolvu-import-XXXXXX")};
    QString books;     // 10,000 copies
    QString manyBooks; // 200,000 copies
    QString readers;
    // What the books files draw on: authors and publishers half in the library, half new.
    QList<Author> authors;
    QList<Publisher> publishers;
    // One above the library's highest inventory number. Line i of a books file gets firstInventory
    // + i, so no line's number is already in the library.
    qint64 firstInventory = 0;
};

QString ean13(qint64 twelveDigits) {
    // Pads to twelve digits (42 becomes 000000000042) and appends the check digit. When
    // Ean13CheckDigit gives none, the code stays at twelve digits.
    const QString code = QStringLiteral("%1").arg(twelveDigits, 12, 10, QLatin1Char('0'));
    return code + kolvu::Ean13CheckDigit(code).value_or(QString());
}

QByteArray csvLine(const QStringList& fields) {
    // A field is quoted only when it holds the separator, a quote or a line break, and inner
    // quotes are doubled: Say "hi" becomes "Say ""hi""". Lines end in CR LF.
    QStringList quoted;
    for (const QString& field : fields) {
        quoted << (field.contains(u';') || field.contains(u'"') || field.contains(u'\n')
                       ? QLatin1Char('"') + QString(field).replace(u'"', QStringLiteral("\"\"")) +
                             QLatin1Char('"')
                       : field);
    }
    return quoted.join(u';').toUtf8() + "\r\n";
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A short write fails the run just as a failed open does, so no benchmark reads a truncated
    // file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        bench::fail(QStringLiteral("cannot write %1").arg(path));
    }
}

// The lines of the first file written over and over after its header, up to the size.
void repeatedFile(const QString& from, const QString& to, qint64 bytes) {
    QFile source(from);
    source.open(QIODevice::ReadOnly);
    const QByteArray all = source.readAll();
    // When the file has no line break, indexOf gives -1 and headerEnd becomes 0, so the whole file
    // counts as body.
    const qsizetype headerEnd = all.indexOf('\n') + 1;
    const QByteArray body = all.mid(headerEnd);
    QFile out(to);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(all.left(headerEnd));
    // Whole bodies are appended, so the file ends on a line boundary and can pass the size by up
    // to one body. Inventory numbers and barcodes repeat in each pass.
    while (out.size() < bytes) {
        out.write(body);
    }
}

// A price as spreadsheets export it: a number, a currency cell, a whole amount.
QString price(bench::Rng& rng) {
    // The amount runs from 5 to 24 with two decimals after a comma, e.g. 17,05.
    const QString amount =
        QStringLiteral("%1,%2").arg(5 + rng.below(20)).arg(rng.below(100), 2, 10, QLatin1Char('0'));
    // Of the ten draws, 0 to 2 add the euro sign, 3 gives a whole amount such as 12,- from a fresh
    // draw, and 4 to 9 keep the bare amount.
    const int form = rng.below(10);
    if (form < 3) {
        return amount + QStringLiteral(" €");
    }
    if (form == 3) {
        return QStringLiteral("%1,-").arg(5 + rng.below(20));
    }
    return amount;
}

// The first rows of a statement, their columns as text.
template <class Fn> void eachRow(sqlite3* db, const char* sql, int most, Fn fn) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    // Stops after most rows or when the statement has no more rows, whichever comes first.
    for (int rows = 0; rows < most && sqlite3_step(st) == SQLITE_ROW; ++rows) {
        QStringList row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
        }
        fn(row);
    }
    sqlite3_finalize(st);
}

// A books file of count lines, or of lines up to bytes when bytes is above 0, each
// line a copy of its own (inventory numbers and barcodes go up with the line).
void writeBooks(const ImportFiles& f, const QString& path, bench::Rng& rng, qint64 count, qint64 bytes) {
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        bench::fail(QStringLiteral("cannot write %1").arg(path));
    }
    // The header's column order is the order that bookMapping's column indices refer to.
    out.write(csvLine({s("Autor"), s("Vorname"), s("Verlag"), s("PLZ"), s("Ort"), s("Inventarnr"),
                       s("Barcode"), s("Titel"), s("ISBN"), s("Medium"), s("Jahr"), s("Preis"),
                       s("Stichwörter"), s("Lesealter")}));
    const char* const media[] = {"Buch", "Buch", "Buch", "CD", "DVD"};
    // When bytes is above 0, the file's size decides when to stop and count is ignored. That is
    // how the large valid file grows until it reaches its size.
    for (qint64 i = 0; bytes > 0 ? out.size() < bytes : i < count; ++i) {
        // The rng carries on from file to file, so with fixed seeds every run writes the same
        // lines.
        const Author& a = f.authors.at(rng.below(int(f.authors.size())));
        const Publisher& p = f.publishers.at(rng.below(int(f.publishers.size())));
        content::Work w = content::work(rng);
        // Now and then a title with a line break, as a spreadsheet cell keeps it.
        if (rng.chance(0.01)) {
            // Every space in the title becomes a line break. csvLine then quotes the field, so the
            // reader must take the record across lines.
            w.title.replace(u' ', u'\n');
        }
        // Now and then a barcode that the library has already: the import marks both.
        const QString barcode = rng.chance(0.02) ? bench::LibraryGenerator::copyBarcode(rng.below(1000))
                                                 : ean13(200000300000 + i);
        // About 70 percent of copies get an ISBN drawn from 90,000 numbers, so some repeat within
        // a file. The rest leave it empty, and the floor binds that as NULL.
        const QString isbn = rng.chance(0.7) ? ean13(978355100000 + rng.below(90000)) : QString();
        const QByteArray line =
            csvLine({a.name, a.vorname, p.name, p.plz, p.ort, QString::number(f.firstInventory + i), barcode,
                     w.title, isbn, s(rng.pick(media)), w.year, price(rng), w.keywords, w.readingAge});
        if (out.write(line) != line.size()) {
            bench::fail(QStringLiteral("cannot write %1").arg(path));
        }
    }
}

const ImportFiles& importFiles() {
    // Built once, on first use. One rng seeded with 4711 writes both books files and the readers
    // file in turn, so their contents are fixed for a given library.
    static ImportFiles files = [] {
        ImportFiles f;
        if (!f.folder.isValid()) {
            bench::fail(QStringLiteral("no temporary folder for the import files"));
        }
        const bench::PlainConnection library(bench::sampleLibrary());
        sqlite3* plain = library.handle();
        // Half of the authors and publishers are in the library already.
        QList<Author>& authors = f.authors;
        QSet<QString> known;
        // The first kAuthors / 2 = 1,000 authors by Id come from the library. A key set keeps the
        // generated authors from repeating them.
        eachRow(plain, "SELECT Name, COALESCE(Vorname, '') FROM autor ORDER BY Id", kAuthors / 2,
                [&](const QStringList& row) {
                    authors << Author{row.at(0), row.at(1)};
                    known << row.at(0) + u',' + row.at(1);
                });
        bench::Rng rng(4711);
        // Generates three times as many people as needed and keeps those whose name,first-name key
        // is still unknown, stopping once the pool holds kAuthors.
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
        QList<Publisher>& publishers = f.publishers;
        // The first 250 publishers by Id come from the library. The rest are made up with
        // postcodes from 60000 upwards, e.g. Importverlag 3 in 60003 Neustadt 3.
        eachRow(plain, "SELECT Name, COALESCE(Plz, ''), COALESCE(Ort, '') FROM verlag ORDER BY Id",
                kPublishers / 2, [&](const QStringList& row) {
                    publishers << Publisher{row.at(0), row.at(1), row.at(2)};
                });
        for (int i = 0; publishers.size() < kPublishers; ++i) {
            publishers << Publisher{QStringLiteral("Importverlag %1").arg(i), QString::number(60000 + i),
                                    QStringLiteral("Neustadt %1").arg(i)};
        }
        // Read before any books file is written, since writeBooks numbers its lines from it.
        f.firstInventory =
            library.firstText(QStringLiteral("SELECT MAX(Inventarnummer) FROM buch")).toLongLong() + 1;

        f.books = f.folder.filePath(QStringLiteral("buecher.csv"));
        writeBooks(f, f.books, rng, kCopies, 0);
        f.manyBooks = f.folder.filePath(QStringLiteral("buecher-200000.csv"));
        writeBooks(f, f.manyBooks, rng, kManyCopies, 0);

        // The readers file's header; readerMapping's column indices follow this order.
        QByteArray readers = csvLine({s("Name"), s("Vorname"), s("Klasse"), s("Geschlecht"),
                                      s("Geburtsdatum"), s("PLZ"), s("Ort"), s("Straße"), s("Barcode")});
        for (int i = 0; i < kReaders; ++i) {
            const content::Person r = content::reader(rng);
            const content::Town town = content::readerTown(rng);
            const int level = 1 + rng.below(10);
            // The class is the level plus a, b or c, e.g. 7b. The birth year is 2019 minus the
            // level, so a reader of level 7 is born in 2012 on a day and month from 01 to 28 and
            // 01 to 12.
            const QString klasse = QString::number(level) + QChar(u'a' + rng.below(3));
            const QString born = QStringLiteral("%1.%2.%3")
                                     .arg(1 + rng.below(28), 2, 10, QLatin1Char('0'))
                                     .arg(1 + rng.below(12), 2, 10, QLatin1Char('0'))
                                     .arg(2019 - level);
            // The line number appended to the first name keeps any two lines of the file from
            // naming the same reader. Every third reader (i divisible by 3) gets no barcode.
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

// The 10,000 copies' lines over and over up to the size, written once a run.
QString repeatedBooks(const char* name, qint64 bytes) {
    // Paths by file name. The first call for a name writes the file; later calls only return the
    // path, whatever bytes they pass.
    static std::map<std::string, QString> written;
    QString& path = written[name];
    if (path.isEmpty()) {
        path = importFiles().folder.filePath(QString::fromUtf8(name));
        repeatedFile(importFiles().books, path, bytes);
    }
    return path;
}

// The large file of valid lines: every line a new copy, up to the size.
const QString& validFile() {
    static const QString path = [] {
        const QString file =
            importFiles().folder.filePath(QStringLiteral("gueltig-%1mb.csv").arg(largeFileMB()));
        // Its own seed, so writing this file does not shift the lines of the other files. Each
        // line is numbered on from firstInventory, so every line is a new copy.
        bench::Rng rng(815);
        writeBooks(importFiles(), file, rng, 0, largeFileBytes());
        return file;
    }();
    return path;
}

// The first lines of the 10,000 copies' file: the floor of the memory.
const QString& floorFile() {
    static const QString path = [] {
        const QString file = importFiles().folder.filePath(QStringLiteral("buecher-1000.csv"));
        QFile source(importFiles().books);
        source.open(QIODevice::ReadOnly);
        kolvu::CsvReader reader(source, ';', kolvu::TextEncoding::Utf8);
        kolvu::CsvRecord record;
        qint64 end = 0;
        // Counts whole records, not text lines, so quoted titles with line breaks stay in one
        // piece. Records 0 to kFloorLines are the header plus 1,000 lines, and end is the byte
        // after the last of them.
        for (int records = 0; records <= kFloorLines && reader.next(&record); ++records) {
            end = reader.position();
        }
        source.seek(0);
        // Copies the original bytes up to that point, so the lines are exactly the books file's
        // first ones.
        writeFile(file, source.read(end));
        return file;
    }();
    return path;
}

// Every line in quotes and with one field more than the header: refused, each of them.
const QString& refusedFile() {
    static const QString path = [] {
        const QString file =
            importFiles().folder.filePath(QStringLiteral("abgelehnt-%1mb.csv").arg(largeFileMB()));
        QFile source(importFiles().books);
        source.open(QIODevice::ReadOnly);
        const QByteArray all = source.readAll();
        const qsizetype headerEnd = all.indexOf('\n') + 1;
        QByteArray refused;
        // Splits on line breaks. Lines that already hold a quote, such as parts of multi-line
        // titles, are left out; trimmed drops the CR, and blank lines are skipped.
        for (const QByteArray& line : all.mid(headerEnd).split('\n')) {
            const QByteArray fields = line.trimmed();
            if (!fields.isEmpty() && !fields.contains('"')) {
                // Each field is quoted and a fifteenth field is added: Ort;12 becomes
                // "Ort";"12";"mehr". With fourteen header fields, the extra field is what gets
                // each line refused.
                refused += '"' + QByteArray(fields).replace(";", "\";\"") + "\";\"mehr\"\r\n";
            }
        }
        QFile out(file);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(all.left(headerEnd));
        // As in repeatedFile, whole blocks are appended until the size is passed.
        while (out.size() < largeFileBytes()) {
            out.write(refused);
        }
        return file;
    }();
    return path;
}

// ---- The window -----------------------------------------------------------------------------

// What the window asks while it runs: the file to import, where the protocol goes, and the
// box that says it went there. Anything else is a failure of the set-up.
class ImportBoxes : public kolvu::DialogService {
public:
    // Must be set before the window's open button is clicked, because file() hands it back then.
    QString importFile;
    QString protocolFile;
    // Only the information box that reports the saved protocol is answered. Any other box fails
    // the run, so a message from the window cannot go by unnoticed.
    kolvu::Button message(const kolvu::MessageRequest& request) override {
        if (request.type == kolvu::MsgType::Information &&
            request.text.startsWith(QStringLiteral("Das Protokoll wurde in"))) {
            return kolvu::Ok;
        }
        bench::fail(QStringLiteral("unexpected box: ") + request.text);
    }
    std::optional<QString> input(const kolvu::InputRequest&) override {
        bench::fail(QStringLiteral("unexpected input box"));
    }
    QString file(const kolvu::FileRequest& request) override {
        // A save request gets the protocol path; every other file request gets the import file.
        return request.kind == kolvu::FileDialogKind::Save ? protocolFile : importFile;
    }
};

// A writable copy of the sample library for one run, and the data module started on it.
class LibraryCopy {
public:
    LibraryCopy() {
        // Makes sure the shared started library exists before this copy changes the alias below.
        bench::StartedLibrary::instance(); // the run's settings, clock and boxes
        const QString data = m_folder.filePath(QStringLiteral("DATEN"));
        QDir().mkpath(data);
        // The copy sits in a DATEN folder under the engine's default file name, so pointing the
        // alias at that folder is enough for a data module to open it.
        m_file = QDir(data).filePath(db::Database::defaultFileName());
        if (!QFile::copy(bench::sampleLibrary(), m_file)) {
            bench::fail(QStringLiteral("cannot copy the sample library"));
        }
        // Owner read and write, so the copy can be written to whatever permissions the sample file
        // had.
        QFile(m_file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        // Keeps the alias's former path, or an empty string when there was none, for the
        // destructor to put back.
        m_previousAlias = db::EngineConfig::aliasPath(TdmVudadov::AliasName()).value_or(QString());
        db::EngineConfig::setAliasPath(TdmVudadov::AliasName(), data + QLatin1Char('/'));
    }
    ~LibraryCopy() {
        // The data module goes before the alias is restored. m_folder, declared first, is
        // destroyed last, and it deletes the copy only after the module has closed it.
        m_dm.reset();
        db::EngineConfig::setAliasPath(TdmVudadov::AliasName(), m_previousAlias);
    }
    TdmVudadov& started() {
        // Each call makes a new data module on the copy and replaces any earlier one; a failed
        // start fails the run. Every right is granted so that no rights box comes up.
        m_dm = std::make_unique<TdmVudadov>();
        if (!m_dm->DataModuleCreate()) {
            bench::fail(QStringLiteral("the data module does not start on the copy"));
        }
        m_dm->SetAllRights(true);
        return *m_dm;
    }
    const QString& file() const { return m_file; }
    // plainImport passes an empty name here to put the floor's lists and protocol in this run's
    // folder.
    QString path(const QString& name) const { return m_folder.filePath(name); }

private:
    QTemporaryDir m_folder{bench::workFolder() + QStringLiteral("/kolvu-import-run-XXXXXX")};
    QString m_file;
    QString m_previousAlias;
    std::unique_ptr<TdmVudadov> m_dm;
};

// The mapping of the books files' columns and of the readers file's.
const std::vector<std::pair<int, int>>& bookMapping() {
    // Pairs each import target with its CSV column, in the books header's order: the author's name
    // from column 0 and the first name from 1, through the reading age from 13.
    static const std::vector<std::pair<int, int>> mapping{
        {t::AutorName, 0},         {t::AutorVorname, 1},   {t::VerlagName, 2},  {t::VerlagPlz, 3},
        {t::VerlagOrt, 4},         {t::BuchInventarnr, 5}, {t::BuchBarcode, 6}, {t::BuchTitel, 7},
        {t::BuchIsbn, 8},          {t::BuchMedientyp, 9},  {t::BuchJahr, 10},   {t::BuchPreis, 11},
        {t::BuchStichwoerter, 12}, {t::BuchLesealter, 13},
    };
    return mapping;
}

const std::vector<std::pair<int, int>>& readerMapping() {
    // Targets paired with the readers header's columns 0 to 8; the birth-date column feeds the
    // KindJahr target.
    static const std::vector<std::pair<int, int>> mapping{
        {t::KindName, 0}, {t::KindVorname, 1}, {t::KindKlasse, 2},  {t::KindGeschlecht, 3}, {t::KindJahr, 4},
        {t::KindPlz, 5},  {t::KindOrt, 6},     {t::KindStrasse, 7}, {t::KindBarcode, 8},
    };
    return mapping;
}

// The window as the librarian leaves it before pressing the import button: the
// file chosen, ";" as the separator, the header line left out, groups ticked, columns mapped.
std::unique_ptr<TfrmImport> preparedWindow(TdmVudadov& dm, ImportBoxes& boxes, const QString& file,
                                           bool books) {
    // The open button asks the dialog service for a file, so importFile is set before the click.
    std::unique_ptr<TfrmImport> form(kolvu::ui::createForm<TfrmImport>(dm));
    boxes.importFile = file;
    form->btnOpenImpFile->click();
    form->edTrenner->setText(QStringLiteral(";"));
    // setText does not emit editingFinished, so the signal is sent by hand and the window takes
    // the new separator.
    emit form->edTrenner->editingFinished();
    // Clicked so that the header line is left out of the data.
    form->cbErsteZeile->click();
    const auto listOf = [&](ImportGroup group) {
        switch (group) {
        case ImportGroup::Autor:
            return form->AutorListBox;
        case ImportGroup::Verlag:
            return form->VerlagListBox;
        case ImportGroup::Buch:
            return form->BuchListBox;
        case ImportGroup::Kind:
            break;
        }
        // Kind leaves the switch and falls through to the readers' list, so every group gets a
        // list.
        return form->KinderListbox;
    };
    if (books) {
        form->cbAutor->click();
        form->cbVerlag->click();
        form->cbBuch->click();
    } else {
        form->cbKind->click();
    }
    // For each pair, the grid's column is made current. The target's item, found by its offset
    // from the group's first target, is then selected and double-clicked. A target two after its
    // group's first, for example, uses item 2.
    for (const auto& [targetIndex, column] : books ? bookMapping() : readerMapping()) {
        const ImportGroup group = kolvu::importTargets()[size_t(targetIndex)].group;
        QListWidget* list = listOf(group);
        form->Importgrid->setCurrentCell(0, column);
        QListWidgetItem* item = list->item(targetIndex - kolvu::firstTargetOf(group));
        list->setCurrentItem(item);
        emit list->itemDoubleClicked(item);
    }
    // Checks one pair in the model's plan: the price for books, the barcode for readers. A
    // negative entry means the double-clicks did not map it.
    if (form->model().plan().mapping[size_t(books ? t::BuchPreis : t::KindBarcode)] < 0) {
        bench::fail(QStringLiteral("the window did not take the mapping"));
    }
    return form;
}

// Wall and CPU seconds of each iteration of the benchmarks, for the summary's CPU lines.
std::map<std::string, std::vector<double>>& cpuTimes() {
    // Keyed by benchmark name; each repetition of a benchmark appends its CPU seconds.
    static std::map<std::string, std::vector<double>> times;
    return times;
}

// Takes a copy to sort. An odd count gives the middle value and an even count the mean of the two
// middle ones: {3,1,2} gives 2 and {4,1,3,2} gives 2.5. An empty list gives -1, which noteCpu
// reads as no data.
double median(std::vector<double> values) {
    if (values.empty()) {
        return -1;
    }
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void noteCpu(const std::string& title, const std::string& engine, const std::string& plain) {
    // operator[] makes an empty list for a benchmark that has not run yet, so median returns -1
    // and no note is written.
    const double e = median(cpuTimes()[engine]);
    const double p = median(cpuTimes()[plain]);
    if (e < 0 || p < 0) {
        return;
    }
    char line[256];
    // Prints the engine-to-plain ratio, then each time in ms: 0.9 s and 0.3 s give 3.00 (engine
    // 900.00 ms, plain 300.00 ms of CPU).
    std::snprintf(line, sizeof line, "cpu %s: %.2f (engine %.2f ms, plain %.2f ms of CPU)", title.c_str(),
                  e / p, e * 1e3, p * 1e3);
    bench::setSummaryNote("cpu " + title, line);
}

// A fresh copy of the library with the window on it as the librarian leaves it before the button.
struct WindowRun {
    // copy is declared before dm, so it is built first and copy.started() can run in the
    // initialiser list. The dialog service is set before the window is made, because
    // preparedWindow clicks the open button.
    WindowRun(ImportBoxes& answers, const QString& file, bool books) : boxes(answers), dm(copy.started()) {
        kolvu::setDialogs(&boxes);
        form = preparedWindow(dm, boxes, file, books);
        // The protocol path only has to be in place before the import button, which is when the
        // window asks for it.
        boxes.protocolFile = copy.path(QStringLiteral("protokoll.txt"));
    }
    ~WindowRun() {
        // The window goes before the started library's boxes are put back. The copy, destroyed
        // last among the members, then ends the data module.
        form.reset();
        kolvu::setDialogs(&bench::StartedLibrary::instance().boxes());
    }
    WindowRun(const WindowRun&) = delete;
    WindowRun& operator=(const WindowRun&) = delete;

    LibraryCopy copy;
    ImportBoxes& boxes;
    TdmVudadov& dm;
    std::unique_ptr<TfrmImport> form;
};

// One run through the window: the button pressed, until the protocol is saved.
void windowImport(benchmark::State& state, const QString& file, bool books, const char* name) {
    // Writes the files before the loop, so their creation is never timed.
    importFiles();
    ImportBoxes boxes;
    int added = 0;
    for (auto _ : state) {
        // Each iteration gets a new copy and window, both built before the timer starts.
        WindowRun run(boxes, file, books);
        TdmVudadov& dm = run.dm;
        // Counting the rows before and after the click gives the number of rows the import
        // inserted.
        const qint64 before = dm.Database1
                                  .selectValue(books ? QStringLiteral("SELECT COUNT(*) FROM buch")
                                                     : QStringLiteral("SELECT COUNT(*) FROM kind"))
                                  .toLongLong();
        QElapsedTimer timer;
        timer.start();
        // The wall and CPU timers start just before the click and are read right after it, so they
        // cover what the click runs before it returns.
        const double cpu = cpuSeconds();
        (books ? run.form->btnBuchEinlesen : run.form->btnKindEinlesen)->click();
        cpuTimes()[name].push_back(cpuSeconds() - cpu);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        added = int(dm.Database1
                        .selectValue(books ? QStringLiteral("SELECT COUNT(*) FROM buch")
                                           : QStringLiteral("SELECT COUNT(*) FROM kind"))
                        .toLongLong() -
                    before);
        // Fails the run unless the protocol file exists and at least one row was added.
        if (!QFile::exists(boxes.protocolFile) || added <= 0) {
            bench::fail(QStringLiteral("the import through the window added nothing or wrote no protocol"));
        }
    }
    // The count from the last iteration.
    state.counters[books ? "copies" : "readers"] = added;
}

// ---- The plain floor -----------------------------------------------------------------------

class Plain {
public:
    // Prepares the statement once; one that does not compile fails the run with SQLite's message.
    Plain(sqlite3* db, const char* sql) : m_db(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &m_st, nullptr) != SQLITE_OK) {
            bench::fail(QString::fromUtf8(sqlite3_errmsg(db)));
        }
    }
    ~Plain() { sqlite3_finalize(m_st); }
    Plain& text(int i, const QString& value) {
        // Empty text binds NULL, so an empty barcode or ISBN matches nothing in an = comparison
        // and is stored as NULL.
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
        // Reset and cleared after each use, so the statement can run again and any parameter left
        // unbound next time is NULL.
        sqlite3_clear_bindings(m_st);
        return result;
    }
    qint64 insert() {
        // Any result other than SQLITE_DONE, such as a constraint error, fails the run. SAVEPOINT,
        // RELEASE and UPDATE statements run through here too, and their returned rowid is ignored.
        if (sqlite3_step(m_st) != SQLITE_DONE) {
            bench::fail(QString::fromUtf8(sqlite3_errmsg(m_db)));
        }
        sqlite3_reset(m_st);
        sqlite3_clear_bindings(m_st);
        // The rowid of this connection's last insert, used as the new author's or publisher's id.
        return sqlite3_last_insert_rowid(m_db);
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_st = nullptr;
};

sqlite3* openPlain(const QString& file) {
    sqlite3* db = nullptr;
    // Opens read-write without the create flag, so a wrong path fails instead of making an empty
    // database.
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        bench::fail(QStringLiteral("no plain connection"));
    }
    // The statements name the GERMAN_NOCASE collation, which SQLite does not have built in, so the
    // project's functions are registered before any statement is prepared.
    db::registerSqliteFunctions(db);
    // Waits up to 5,000 ms on a locked database instead of failing at once.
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
    // The first record, the header, is read and dropped.
    reader.next(&record);
    while (reader.next(&record)) {
        fn(record.fields);
    }
}

// The protocol's lists as plain files, one line each.
class PlainLists {
public:
    // An empty folder: nothing is written.
    explicit PlainLists(const QString& folder) {
        // Six files, liste0.txt to liste5.txt. With an empty folder none is opened, and add then
        // writes nothing.
        for (int i = 0; i < int(m_files.size()) && !folder.isEmpty(); ++i) {
            m_files[size_t(i)].open(
                QFile::encodeName(folder + QStringLiteral("/liste%1.txt").arg(i)).toStdString());
        }
    }
    void add(int list, const QString& line) {
        // Writes only to an opened list, which is how the bare floor leaves out the protocol.
        if (m_files[size_t(list)].is_open()) {
            m_files[size_t(list)] << line.toStdString() << '\n';
        }
    }

private:
    std::array<std::ofstream, 6> m_files;
};

// A price, as the copy's field reads one.
double plainPrice(QString text) {
    text.remove(QStringLiteral("€")).remove(QStringLiteral(",-"));
    return text.trimmed().replace(u',', u'.').toDouble();
}

// The import's work in plain sqlite3. bare: only the look-ups and inserts, in one
// transaction without a savepoint per line, the inventory-number rule or the protocol.
void plainCopies(sqlite3* db, const QString& path, const QString& folder, bool bare) {
    // Today's date from the program's clock, stamped as both create and update date on every added
    // copy.
    const QString today = kolvu::Clock::today().toString(Qt::ISODate);
    PlainLists lists(bare ? QString() : folder);
    // IMMEDIATE takes the write lock at once, so the whole file runs as one transaction.
    exec(db, "BEGIN IMMEDIATE");
    // Every copy whose mark is NULL or neither T nor F is set to F before any line is read.
    exec(db, "UPDATE buch SET PMark = 'F' WHERE PMark IS NULL OR PMark NOT IN ('T', 'F')");
    // Each name must be equal under GERMAN_NOCASE, under NOCASE and under the default binary
    // comparison. The binary term means only an exact match passes, and when several rows match,
    // the lowest Id wins.
    Plain author(db,
                 "SELECT Id FROM autor WHERE Name = ?1 COLLATE GERMAN_NOCASE AND Name = ?1 COLLATE NOCASE "
                 "AND Name = ?1 AND Vorname = ?2 COLLATE GERMAN_NOCASE AND Vorname = ?2 COLLATE NOCASE AND "
                 "Vorname = ?2 ORDER BY Id LIMIT 1");
    Plain addAuthor(db, "INSERT INTO autor (Name, Vorname, markiert) VALUES (?1, ?2, 'F')");
    // Publishers are looked up by postcode and place first, and by name alone only when that finds
    // none.
    Plain byPlace(db, "SELECT Id FROM verlag WHERE Plz = ?1 AND Ort = ?2 COLLATE GERMAN_NOCASE AND Ort = ?2 "
                      "COLLATE NOCASE AND Ort = ?2 ORDER BY Id LIMIT 1");
    Plain byName(db,
                 "SELECT Id FROM verlag WHERE Name = ?1 COLLATE GERMAN_NOCASE AND Name = ?1 COLLATE NOCASE "
                 "AND Name = ?1 ORDER BY Id LIMIT 1");
    Plain addPublisher(db, "INSERT INTO verlag (Name, Plz, Ort, markiert) VALUES (?1, ?2, ?3, 'F')");
    Plain inventory(db, "SELECT Id FROM buch WHERE Inventarnummer = ?1 LIMIT 1");
    // Counts copies that carry the line's inventory number, for the inventory-number rule.
    Plain sameInventory(db, "SELECT COUNT(*) FROM buch WHERE Inventarnummer = ?1");
    // The barcode is compared both without case and exactly, so only an exact barcode counts.
    Plain barcode(db, "SELECT Id FROM buch WHERE Barcode = ?1 COLLATE NOCASE AND Barcode = ?1 LIMIT 1");
    Plain isbn(db, "SELECT Id FROM buch WHERE ISBN = ?1 LIMIT 1");
    // The medium is matched on its short name without regard to case; id() takes the row with the
    // lowest ID.
    Plain medium(db, "SELECT ID FROM medientyp WHERE UPPER(TypS) = UPPER(?1) ORDER BY ID");
    Plain addCopy(
        db, "INSERT INTO buch (Autor_id, Verlag_id, Titel, Inventarnummer, Barcode, ISBN, Medientyp, Jahr, "
            "preis, Stichwort, lesealter, PMark, istSchulbuch, ausgelistet, CreateUser, "
            "UpdateUser, CreateDate, UpdateDate) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
            "'F', 'F', 0, 0, ?13, ?13)");
    // Marks every copy whose barcode equals ?1, or whose ISBN equals ?1 or the IsbnCharsOnly form
    // ?2. It runs after the insert, so the new copy is marked along with the one it matches.
    Plain mark(
        db, "UPDATE buch SET PMark = 'T' WHERE (Barcode = ?1 COLLATE NOCASE AND Barcode = ?1) OR ISBN = ?1 "
            "OR ISBN = ?2");
    // Each line runs between SAVEPOINT and RELEASE, nested inside the file's one transaction.
    Plain savepoint(db, "SAVEPOINT line");
    Plain release(db, "RELEASE line");
    // Medium ids by text, so each distinct medium name is looked up only once; a name that is not
    // found caches 0.
    QHash<QString, qint64> media;
    eachRecord(path, [&](const QStringList& f) {
        if (!bare) {
            savepoint.insert();
        }
        // The author's protocol text, Autor Name,Vorname. It goes to list 3 when the author is
        // found and to list 0 when the author is added.
        const QString authorText = QStringLiteral("Autor ") + f.at(0) + u',' + f.at(1);
        qint64 autorId = author.text(1, f.at(0)).text(2, f.at(1)).id();
        if (autorId) {
            lists.add(3, authorText);
        } else {
            autorId = addAuthor.text(1, f.at(0)).text(2, f.at(1)).insert();
            lists.add(0, authorText);
        }
        const QString publisherText = QStringLiteral("Verlag ") + f.at(2) + u',' + f.at(3) + u',' + f.at(4);
        // The postcode text is bound as an integer, and text without a number binds 0.
        qint64 verlagId = byPlace.integer(1, f.at(3).toInt()).text(2, f.at(4)).id();
        if (!verlagId) {
            verlagId = byName.text(1, f.at(2)).id();
        }
        // Known publishers go to list 4; new ones go to list 1 after their insert.
        if (verlagId) {
            lists.add(4, publisherText);
        } else {
            verlagId = addPublisher.text(1, f.at(2)).integer(2, f.at(3).toInt()).text(3, f.at(4)).insert();
            lists.add(1, publisherText);
        }
        // Line breaks in the title become spaces for the protocol only; the copy keeps the title
        // as it was read.
        const QString title = QString(f.at(7)).replace(u'\n', u' ');
        // A copy whose inventory number the library already has is not added. Its line goes to
        // list 5, and its savepoint is released before the line ends.
        if (inventory.integer(1, f.at(5).toLongLong()).id()) {
            lists.add(5, QStringLiteral("Buch ") + title + QStringLiteral(", Inventarnr. ") + f.at(5));
            if (!bare) {
                release.insert();
            }
            return;
        }
        const double preis = plainPrice(f.at(11));
        // Both matches are looked up before the insert, so the new copy never finds itself. An
        // empty ISBN skips its look-up.
        const bool sameBarcode = barcode.text(1, f.at(6)).id() != 0;
        const bool sameIsbn = !f.at(8).isEmpty() && isbn.text(1, f.at(8)).id() != 0;
        auto known = media.constFind(f.at(9));
        if (known == media.cend()) {
            known = media.insert(f.at(9), medium.text(1, f.at(9)).id());
        }
        // The inventory-number rule: a number another copy has marks the copy.
        const bool duplicate = !bare && sameInventory.integer(1, f.at(5).toLongLong()).id() > 0;
        // Inventory number is bound as an integer, price as a real from plainPrice, and PMark as T
        // only for a duplicate inventory number. Today's date goes into both stamps.
        addCopy.integer(1, autorId)
            .integer(2, verlagId)
            .text(3, f.at(7))
            .integer(4, f.at(5).toLongLong())
            .text(5, f.at(6))
            .text(6, f.at(8))
            .integer(7, *known)
            .text(8, f.at(10))
            .real(9, preis)
            .text(10, f.at(12))
            .text(11, f.at(13))
            .text(12, duplicate ? QStringLiteral("T") : QStringLiteral("F"))
            .text(13, today)
            .insert();
        // List 2 holds each added copy with its inventory number and barcode.
        lists.add(2, QStringLiteral("Buch ") + title + QStringLiteral(", Inventarnr. ") + f.at(5) +
                         QStringLiteral(", Barcode") + f.at(6));
        // A barcode the library already had marks both copies; the ISBN below works the same way.
        if (sameBarcode) {
            mark.text(1, f.at(6)).text(2, kolvu::IsbnCharsOnly(f.at(6))).insert();
        }
        if (sameIsbn) {
            mark.text(1, f.at(8)).text(2, kolvu::IsbnCharsOnly(f.at(8))).insert();
        }
        if (!bare) {
            release.insert();
        }
    });
    // One commit for the whole file.
    exec(db, "COMMIT");
}

void sameWorkCopies(sqlite3* db, const QString& path, const QString& folder) {
    // The full floor: savepoints, the inventory-number rule, and the six lists written to folder.
    plainCopies(db, path, folder, false);
}

void bareCopies(sqlite3* db, const QString& path, const QString& folder) {
    // The bare floor. plainCopies gives the lists an empty folder when bare, so folder is ignored.
    plainCopies(db, path, folder, true);
}

void plainReaders(sqlite3* db, const QString& path, const QString& folder) {
    const QString today = kolvu::Clock::today().toString(Qt::ISODate);
    // One protocol file, leser.txt, gets a line for every reader, saying whether it was inserted
    // or was already there.
    std::ofstream protocol(QFile::encodeName(folder + QStringLiteral("/leser.txt")).toStdString());
    exec(db, "BEGIN IMMEDIATE");
    // A reader is present when class, name and first name all match exactly (the binary terms
    // decide, as in the books floor) and the reader is active.
    Plain present(
        db, "SELECT Id FROM kind WHERE Klasse = ?1 COLLATE GERMAN_NOCASE AND Klasse = ?1 COLLATE NOCASE "
            "AND Klasse = ?1 AND Name = ?2 COLLATE GERMAN_NOCASE AND Name = ?2 COLLATE NOCASE AND "
            "Name = ?2 AND Vorname = ?3 COLLATE GERMAN_NOCASE AND Vorname = ?3 COLLATE NOCASE AND "
            "Vorname = ?3 AND UPPER(aktiv) = 'T' LIMIT 1");
    // New readers are stored active and unmarked, with fixed values for the other columns and
    // today's date in both stamps.
    Plain add(db,
              "INSERT INTO kind (Name, Vorname, Klasse, Geschlecht, GebJahr, plz, Ort, Strasse, Barcode, "
              "Markiert, aktiv, MaxVudadov, MaxVudadovInd, usergruppe, CreateUser, UpdateUser, CreateDate, "
              "UpdateDate) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 'F', 'T', 0, 'F', 4, 0, 0, ?10, ?10)");
    Plain savepoint(db, "SAVEPOINT line");
    Plain release(db, "RELEASE line");
    eachRecord(path, [&](const QStringList& f) {
        savepoint.insert();
        const QString text = f.at(0) + u',' + f.at(1) + u',' + f.at(2);
        // Binds class, name and first name, in that order, from columns 2, 0 and 1.
        if (present.text(1, f.at(2)).text(2, f.at(0)).text(3, f.at(1)).id()) {
            protocol << text.toStdString() << ": bereits vorhanden, nicht eingefügt\n";
            release.insert();
            return;
        }
        // The gender is uppercased, so w becomes W. The birth year is the date's characters 6 to
        // 9, so 07.03.2016 gives 2016. An empty barcode binds NULL.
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
        // Written after the insert, still inside the line's savepoint.
        protocol << text.toStdString() << ": eingefügt\n";
        release.insert();
    });
    exec(db, "COMMIT");
}

// The floor on a fresh copy, timed as the window's run is.
void plainImport(benchmark::State& state, void (*work)(sqlite3*, const QString&, const QString&),
                 const QString& file, const char* name) {
    importFiles();
    for (auto _ : state) {
        // A fresh copy in each iteration, so every run starts from the same library. Only the work
        // is timed, not the copy or the open.
        LibraryCopy copy;
        sqlite3* db = openPlain(copy.file());
        QElapsedTimer timer;
        timer.start();
        const double cpu = cpuSeconds();
        // The lists and the protocol go into the copy's folder and are removed with it.
        work(db, file, copy.path(QString()));
        cpuTimes()[name].push_back(cpuSeconds() - cpu);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // Closed after the timer is read, so closing is not part of the time.
        sqlite3_close(db);
    }
}

void engine_import_copies(benchmark::State& state) {
    windowImport(state, importFiles().books, true, "engine_import_copies");
}

void plain_import_copies(benchmark::State& state) {
    plainImport(state, &sameWorkCopies, importFiles().books, "plain_import_copies");
    // Called after each repetition. engine_import_copies is registered, and so runs, before this,
    // so its CPU times are there by now.
    noteCpu("import of 10,000 copies", "engine_import_copies", "plain_import_copies");
}

void plain_import_copies_bare(benchmark::State& state) {
    plainImport(state, &bareCopies, importFiles().books, "plain_import_copies_bare");
    // Compares the same engine times with the bare floor's.
    noteCpu("import of 10,000 copies beside bare inserts", "engine_import_copies",
            "plain_import_copies_bare");
}

void engine_import_200000_copies(benchmark::State& state) {
    windowImport(state, importFiles().manyBooks, true, "engine_import_200000_copies");
}

void plain_import_200000_copies(benchmark::State& state) {
    plainImport(state, &sameWorkCopies, importFiles().manyBooks, "plain_import_200000_copies");
    noteCpu("import of 200,000 copies", "engine_import_200000_copies", "plain_import_200000_copies");
}

void engine_import_readers(benchmark::State& state) {
    windowImport(state, importFiles().readers, false, "engine_import_readers");
}

void plain_import_readers(benchmark::State& state) {
    plainImport(state, &plainReaders, importFiles().readers, "plain_import_readers");
    noteCpu("import of 3,000 readers", "engine_import_readers", "plain_import_readers");
}

// ---- Memory ----------------------------------------------------------------------------------

// The peaks of the memory benchmarks of this run, in MB, by benchmark.
std::map<std::string, double>& memoryPeaks() {
    // Peaks in MB by benchmark name, read by the summary notes of memory benchmarks that run
    // later.
    static std::map<std::string, double> peaks;
    return peaks;
}

// A file through the window: the peak of the resident memory while it runs, beside the
// resident memory before it.
double windowImportMemory(benchmark::State& state, const QString& file, const char* name) {
    ImportBoxes boxes;
    qint64 before = 0;
    qint64 peak = 0;
    for (auto _ : state) {
        WindowRun run(boxes, file, true);
        // Resident memory after the window is prepared; the peak is reset just after, so it covers
        // only the click.
        before = residentKiB();
        resetPeakResident();
        QElapsedTimer timer;
        timer.start();
        run.form->btnBuchEinlesen->click();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        peak = peakResidentKiB();
        if (!QFile::exists(boxes.protocolFile)) {
            bench::fail(QStringLiteral("the import of the large file wrote no protocol"));
        }
        state.counters["protocol_MB"] = double(QFile(boxes.protocolFile).size()) / (1024.0 * 1024.0);
        state.counters["copies_added"] =
            double(run.dm.Database1.selectValue(QStringLiteral("SELECT COUNT(*) FROM buch")).toLongLong() -
                   bench::benchParameters().copies);
    }
    state.counters["file_MB"] = double(QFile(file).size()) / (1024.0 * 1024.0);
    state.counters["before_MB"] = double(before) / 1024.0;
    state.counters["peak_MB"] = double(peak) / 1024.0;
    // Stored for noteLargePeak and import_refused_memory, which run later and compare peaks.
    memoryPeaks()[name] = double(peak) / 1024.0;
    return double(peak) / 1024.0;
}

bool underGoal(double mb) {
    return mb < kMemoryGoalMB;
}

// A large file's peak beside the floor's, judged against the goal.
void noteLargePeak(const char* name, const char* title) {
    const double peak = memoryPeaks()[name];
    // operator[] gives 0 when the small import has not run, and the ratio is then printed as 0.
    const double floor = memoryPeaks()["import_floor_memory"];
    char line[320];
    // A 200 MB file peaking at 120 MB beside 80 MB for the small import prints 1.50x and met,
    // since 120 is under 150.
    std::snprintf(line, sizeof line,
                  "memory of the %d MB file of %s: peak %.0f MB resident beside %.0f MB of a %d-line import "
                  "(%.2fx); goal under %.0f MB: %s",
                  largeFileMB(), title, peak, floor, kFloorLines, floor > 0 ? peak / floor : 0.0,
                  kMemoryGoalMB, underGoal(peak) ? "met" : "MISSED");
    bench::setSummaryNote(std::string("memory ") + name, line);
}

void import_floor_memory(benchmark::State& state) {
    windowImportMemory(state, floorFile(), "import_floor_memory");
    char line[256];
    std::snprintf(line, sizeof line, "memory of a %d-line import (the floor): peak %.0f MB resident",
                  kFloorLines, memoryPeaks()["import_floor_memory"]);
    bench::setSummaryNote("memory import_floor_memory", line);
}

void import_valid_memory(benchmark::State& state) {
    windowImportMemory(state, validFile(), "import_valid_memory");
    noteLargePeak("import_valid_memory", "valid lines");
}

void import_refused_memory(benchmark::State& state) {
    windowImportMemory(state, refusedFile(), "import_refused_memory");
    noteLargePeak("import_refused_memory", "refused lines");
    // The comparison needs the valid file's peak; without it, only the note on the large peak is
    // written.
    const auto valid = memoryPeaks().find("import_valid_memory");
    if (valid == memoryPeaks().end()) {
        return;
    }
    const double refused = memoryPeaks()["import_refused_memory"];
    // The larger peak over the smaller, with the smaller floored at 1 MB so a zero never divides:
    // 120 and 90 give 1.33.
    const double ratio = std::max(valid->second, refused) / std::max(1.0, std::min(valid->second, refused));
    char line[320];
    std::snprintf(line, sizeof line,
                  "memory of the valid and the refused file: %.0f and %.0f MB, both under %.0f MB and within "
                  "%.1fx of each other (%.2fx): %s",
                  valid->second, refused, kMemoryGoalMB, kMemoryRatioGoal, ratio,
                  underGoal(valid->second) && underGoal(refused) && ratio <= kMemoryRatioGoal ? "met"
                                                                                              : "MISSED");
    bench::setSummaryNote("memory both", line);
}

// The floor of the valid file's time: its rows looked up and inserted by plain sqlite3.
void plain_valid_inserts(benchmark::State& state) {
    // The bare floor over the same valid file; main compares its time with import_valid_memory's
    // wall time.
    plainImport(state, &bareCopies, validFile(), "plain_valid_inserts");
}

void import_200000_copies_memory(benchmark::State& state) {
    windowImportMemory(state, importFiles().manyBooks, "import_200000_copies_memory");
    char line[256];
    std::snprintf(line, sizeof line,
                  "memory of a 200,000-line import: peak %.0f MB resident; goal under %.0f MB: %s",
                  memoryPeaks()["import_200000_copies_memory"], kMemoryGoalMB,
                  underGoal(memoryPeaks()["import_200000_copies_memory"]) ? "met" : "MISSED");
    bench::setSummaryNote("memory import_200000_copies_memory", line);
}

// Reading a 100 MB file into the window's preview: one pass for the encoding
// and the lines, the first lines kept. The peak memory must not grow with the file.
void import_preview_100mb(benchmark::State& state) {
    const QString path = repeatedBooks("gross-100mb.csv", kPreviewFileBytes);
    // Reset before the loop, so peak_growth_MB covers all three reads together.
    resetPeakResident();
    const qint64 before = residentKiB();
    qint64 lines = 0;
    for (auto _ : state) {
        // A fresh model each iteration, so every read starts empty.
        kolvu::ImportModel model;
        model.setSeparatorText(QStringLiteral(";"));
        model.readFile(path);
        lines = model.lineCount();
        // Reading a cell keeps the preview's work from being optimised away.
        benchmark::DoNotOptimize(model.previewCell(0, 0));
    }
    state.counters["lines"] = double(lines);
    state.counters["MB"] = double(QFile(path).size()) / (1024.0 * 1024.0);
    state.counters["peak_growth_MB"] = double(peakResidentKiB() - before) / 1024.0;
}

// Each repetition is one timed iteration on its own fresh copy. Benchmarks run in registration
// order, so each plain benchmark follows its engine one and can write the CPU note.
BENCHMARK(engine_import_copies)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK(plain_import_copies)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5);
BENCHMARK(plain_import_copies_bare)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK(engine_import_readers)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK(plain_import_readers)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK(engine_import_200000_copies)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(plain_import_200000_copies)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);
// The small import must run first, then the valid file, then the refused file, because each later
// note reads the earlier peaks.
BENCHMARK(import_floor_memory)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(import_valid_memory)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(import_refused_memory)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(plain_valid_inserts)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(import_200000_copies_memory)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
// Real time, with three iterations of one read each.
BENCHMARK(import_preview_100mb)->Unit(benchmark::kMillisecond)->Iterations(3);

// Takes "--import_mb=N" (1 to 2000) from argv; false on a bad value.
bool takeSizeOption(int* argc, char** argv) {
    const char* const prefix = "--import_mb=";
    // Arguments other than the size option are moved down in place; argv[0] stays where it is.
    int kept = 1;
    bool good = true;
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp(argv[i], prefix, std::strlen(prefix)) != 0) {
            argv[kept++] = argv[i];
            continue;
        }
        char* end = nullptr;
        const long mb = std::strtol(argv[i] + std::strlen(prefix), &end, 10);
        // Refuses an empty number, trailing text, and values outside 1 to 2000: 50 is taken, while
        // 50x and 0 are not. A bad value is reported but the loop goes on, so every occurrence is
        // removed.
        if (end == argv[i] + std::strlen(prefix) || *end != '\0' || mb < 1 || mb > 2000) {
            std::fprintf(stderr, "bench_import: %s erwartet eine Zahl von 1 bis 2000.\n", prefix);
            good = false;
        } else {
            largeFileMB() = int(mb);
        }
    }
    *argc = kept;
    return good;
}

} // namespace

int main(int argc, char** argv) {
    // The size option is taken out first; if either step fails, the program ends with 2.
    if (!takeSizeOption(&argc, argv) || !kolvu::bench::takeBenchOptions(&argc, argv)) {
        return 2;
    }
    // Set before QApplication is made, which is when Qt picks its platform, so the windows need no
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    using kolvu::bench::Comparison;
    kolvu::bench::addComparison(
        {"import of 10,000 copies", "engine_import_copies", "plain_import_copies",
         Comparison::Goal::RatioAtMost, 3.0,
         "through the window until the protocol is saved; the floor does the same SQL "
         "and writes the same lists"});
    // The bare-insert comparison has Goal::None and a limit of 0.
    kolvu::bench::addComparison({"import of 10,000 copies beside bare inserts", "engine_import_copies",
                                 "plain_import_copies_bare", Comparison::Goal::None, 0,
                                 "the bare floor: the look-ups and inserts in one transaction, no savepoint "
                                 "per line, no rule, no protocol"});
    kolvu::bench::addComparison({"import of 200,000 copies", "engine_import_200000_copies",
                                 "plain_import_200000_copies", Comparison::Goal::RatioAtMost, 3.0, ""});
    kolvu::bench::addComparison({"import of 3,000 readers", "engine_import_readers", "plain_import_readers",
                                 Comparison::Goal::RatioAtMost, 3.0, ""});
    // Its title holds the large file's size, so it is built after takeSizeOption has read
    // --import_mb.
    kolvu::bench::addComparison(
        {"import of the " + std::to_string(largeFileMB()) + " MB file of valid lines beside plain inserts",
         "import_valid_memory", "plain_valid_inserts", Comparison::Goal::RatioAtMost, 3.0,
         "wall time through the window until the protocol is saved; the floor looks up "
         "and inserts the same rows in one transaction"});
    // Runs the benchmarks and the summary with the arguments that are left.
    return kolvu::bench::runWithSummary(&argc, argv);
}
