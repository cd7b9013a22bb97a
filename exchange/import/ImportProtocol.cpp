/*
 * Spools the protocol of one import run into a held temporary folder. Each Part gets its own file,
 * opened when its first line comes, and refusal reasons are counted in an SQLite database beside
 * them, so memory stays flat however many lines or reasons there are. refuse() counts a reason and
 * writes the line's block into the Lines part. finish() writes the head, the refusal counts, the
 * Lines part and the listed parts into one file, then removes the part files. Every failed open or
 * write throws db::Error.
 */
#include "exchange/import/ImportProtocol.h"

#include "data/FieldChecks.h"
#include "exchange/import/ImportTexts.h"
#include "platform/db/Errors.h"

#include <QDir>

#include <sqlite3.h>

namespace kolvu {

namespace {

// Indexed by Part, so this order must follow the enum: Lines, NewAuthors, OldAuthors,
// NewPublishers, OldPublishers, NewCopies, OldCopies.
const char* const kPartFiles[ImportProtocol::kParts] = {
    "zeilen.txt",      "autoren-neu.txt", "autoren-alt.txt", "verlage-neu.txt",
    "verlage-alt.txt", "buecher-neu.txt", "buecher-alt.txt",
};

// A reason this long is told apart from others by its beginning only.
constexpr qsizetype kReasonKey = 300;

[[noreturn]] void cannotWrite(const QFile& file) {
    throw db::Error(importtext::protocolNotWritable(file.errorString()));
}

} // namespace

// The refusals counted by their reason, in a database file of the protocol's
// folder: a file may bring as many different reasons as it has lines.
class ImportProtocol::Reasons {
public:
    explicit Reasons(const QString& path) {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            fail();
        }
        // A scratch file of this run alone: nothing to keep after a crash, little page cache.
        for (const char* sql :
             {"PRAGMA journal_mode=OFF", "PRAGMA synchronous=OFF", "PRAGMA locking_mode=EXCLUSIVE",
              "PRAGMA cache_size=-2048", "PRAGMA temp_store=FILE",
              "CREATE TABLE gruende (text TEXT NOT NULL UNIQUE, anzahl INTEGER NOT NULL)", "BEGIN"}) {
            // The table keeps one row per distinct reason, and BEGIN opens a single transaction
            // for the run, so no count needs a commit of its own.
            if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
                fail();
            }
        }
        // The upsert makes each count one statement. A reason's first arrival inserts it with 1,
        // and each later one adds 1: the reasons A, B, A give A 2 and B 1.
        if (sqlite3_prepare_v2(m_db,
                               "INSERT INTO gruende (text, anzahl) VALUES (?1, 1) "
                               "ON CONFLICT (text) DO UPDATE SET anzahl = anzahl + 1",
                               -1, &m_count, nullptr) != SQLITE_OK) {
            fail();
        }
    }
    ~Reasons() {
        sqlite3_finalize(m_count);
        sqlite3_close(m_db);
    }
    Reasons(const Reasons&) = delete;
    Reasons& operator=(const Reasons&) = delete;

    void count(const QString& reason) {
        const QByteArray text = reason.toUtf8();
        // SQLITE_STATIC is enough here because text lives until after both the step and the reset.
        sqlite3_bind_text(m_count, 1, text.constData(), int(text.size()), SQLITE_STATIC);
        const int result = sqlite3_step(m_count);
        // The reset comes before the result is judged, so the statement is ready for the next
        // reason even when this one failed.
        sqlite3_reset(m_count);
        if (result != SQLITE_DONE) {
            fail();
        }
    }

    // Each reason with its count, in the order they first came.
    template <class Fn> void each(Fn fn) {
        sqlite3_stmt* all = nullptr;
        if (sqlite3_prepare_v2(m_db, "SELECT text, anzahl FROM gruende ORDER BY rowid", -1, &all, nullptr) !=
            SQLITE_OK) {
            fail();
        }
        int result = SQLITE_ROW;
        // The upsert's update keeps the row's first rowid, so ordering by rowid gives the order in
        // which the reasons first came.
        while ((result = sqlite3_step(all)) == SQLITE_ROW) {
            fn(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(all, 0)),
                                 sqlite3_column_bytes(all, 0)),
               qint64(sqlite3_column_int64(all, 1)));
        }
        sqlite3_finalize(all);
        if (result != SQLITE_DONE) {
            fail();
        }
    }

private:
    [[noreturn]] void fail() {
        // sqlite3_open_v2 leaves the handle null only when it cannot allocate one, and then there
        // is no handle to ask for a message.
        throw db::Error(importtext::protocolNotWritable(m_db ? QString::fromUtf8(sqlite3_errmsg(m_db))
                                                             : QStringLiteral("out of memory")));
    }

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_count = nullptr;
};

ImportProtocol::ImportProtocol() : m_folder(std::make_shared<sys::HeldTempFolder>(folderPrefix())) {
    // If the folder cannot be made, the constructor throws before any file is opened.
    if (!m_folder->isValid()) {
        throw db::Error(importtext::protocolNotWritable(m_folder->errorString()));
    }
    m_reasons = std::make_unique<Reasons>(m_folder->filePath(QStringLiteral("gruende.sqlite")));
}

ImportProtocol::~ImportProtocol() = default;

QFile& ImportProtocol::file(Part part) {
    std::unique_ptr<QFile>& file = m_files[size_t(part)];
    // A part's file is made and truncated only when its first line comes, so a part that never
    // gets a line has no file.
    if (!file) {
        file = std::make_unique<QFile>(m_folder->filePath(QString::fromUtf8(kPartFiles[size_t(part)])));
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            cannotWrite(*file);
        }
    }
    return *file;
}

void ImportProtocol::write(QFile& file, const QString& line) {
    // Each entry is forced onto one line before its newline is added; a short write throws.
    QByteArray bytes = singleLine(line).toUtf8();
    bytes += '\n';
    if (file.write(bytes) != bytes.size()) {
        cannotWrite(file);
    }
}

void ImportProtocol::add(Part part, const QString& line) {
    write(file(part), line);
}

void ImportProtocol::add(Part part, const QStringList& lines) {
    QFile& target = file(part);
    for (const QString& line : lines) {
        write(target, line);
    }
}

void ImportProtocol::refuse(const QString& reason, const QStringList& lines) {
    // Only the first 300 characters key the count, so reasons that differ only after that are
    // counted together.
    m_reasons->count(singleLine(reason).left(kReasonKey));
    ++m_refused;
    add(Part::Lines, lines);
}

QString ImportProtocol::finish(const QStringList& head, const QStringList& afterCounts,
                               const std::vector<Section>& listed, const QString& fileName) {
    QFile whole(m_folder->filePath(fileName));
    if (!whole.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        cannotWrite(whole);
    }
    const auto writeLines = [&](const QStringList& lines) {
        for (const QString& line : lines) {
            write(whole, line);
        }
    };
    const auto copy = [&](Part part) {
        std::unique_ptr<QFile>& spool = m_files[size_t(part)];
        // A part that never got a line is skipped.
        if (!spool) {
            return;
        }
        // The spool is flushed first because it is read back through a second handle, which would
        // otherwise miss buffered lines; it is then copied in 1 MiB chunks.
        if (!spool->flush()) {
            cannotWrite(*spool);
        }
        QFile from(spool->fileName());
        if (!from.open(QIODevice::ReadOnly)) {
            cannotWrite(from);
        }
        QByteArray chunk;
        while (!(chunk = from.read(1 << 20)).isEmpty()) {
            if (whole.write(chunk) != chunk.size()) {
                cannotWrite(whole);
            }
        }
    };
    writeLines(head);
    // The refusal total and the per-reason lines come after the head and before afterCounts.
    write(whole, importtext::countLine(importtext::count::kRefused, m_refused));
    m_reasons->each(
        [&](const QString& reason, qint64 count) { write(whole, importtext::reasonCount(count, reason)); });
    writeLines(afterCounts);
    copy(Part::Lines);
    for (const Section& section : listed) {
        writeLines(section.before);
        copy(section.part);
        writeLines(section.after);
    }
    if (!whole.flush()) {
        cannotWrite(whole);
    }
    whole.close();
    // The part files are deleted once copied; the reasons database and the whole file stay in the
    // folder.
    for (std::unique_ptr<QFile>& spool : m_files) {
        if (spool) {
            spool->remove();
            spool.reset();
        }
    }
    return whole.fileName();
}

// Uses the same prefix that the constructor gives its folders.
int removeLeftImportFolders() {
    return sys::removeLeftTempFolders(ImportProtocol::folderPrefix());
}

} // namespace kolvu
