#pragma once
// A deterministic generator of a realistic school library for the benchmarks:
// copies with authors and publishers, readers, and the loan log, written into
// a new database at the current schema.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kolvu::bench {

// The size and shape of a generated library; every value enters the cache key.
struct LibraryParameters {
    int copies = 50000;
    int readers = 3000; // pupils of the classes 1a to 10c, and teachers ("L")
    int authors = 2000;
    int publishers = 300;
    // Rows of protokoll: an "Ausleihe" row for each open loan, the rest
    // "Ausleihe"/"Rückgabe" pairs over the two years before referenceDate.
    int logRows = 30000;
    std::uint64_t seed = 1;
    QDate referenceDate = QDate(2025, 6, 13); // the library's "today"
};

// A small, portable pseudo-random source (splitmix64): the same seed gives the
// same library on every machine and standard library.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next();
    int below(int bound);           // 0 <= result < bound (bound > 0)
    int between(int low, int high); // low <= result <= high
    bool chance(double probability);
    template <typename T, std::size_t N> const T& pick(const T (&items)[N]) { return items[below(int(N))]; }

private:
    std::uint64_t m_state;
};

// A prepared statement for the generator and the steps that extend it; binding
// by parameter name (":Titel"), an empty text binds NULL as the program stores it.
// Errors throw std::runtime_error.
class SqlStatement {
public:
    SqlStatement(sqlite3* db, const QString& sql);
    ~SqlStatement();
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    SqlStatement& integer(const char* name, std::int64_t value);
    SqlStatement& real(const char* name, double value);
    SqlStatement& text(const char* name, const QString& value);
    SqlStatement& text(const char* name, const QByteArray& utf8);
    SqlStatement& null(const char* name);
    // Steps to the end, then resets and clears the bindings.
    void run();
    std::int64_t lastInsertId() const;

    // "INSERT INTO "table" ("A", "B") VALUES (:A, :B)"
    static QString insertSql(const char* table, const QStringList& columns);

private:
    int parameter(const char* name) const;
    void check(int resultCode, const char* what) const;

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
};

// The ids the generator wrote, in the order of their rows (index i is copy,
// reader, ... number i of the codes below).
struct GeneratedIds {
    std::vector<std::int64_t> copies;
    std::vector<std::int64_t> readers;
    std::vector<std::int64_t> authors;
    std::vector<std::int64_t> publishers;
};

// What a step added by a later benchmark works with: the connection inside the
// generator's one transaction, the parameters, the ids and the random source.
struct GeneratorContext {
    sqlite3* db = nullptr;
    const LibraryParameters& parameters;
    const GeneratedIds& ids;
    Rng& rng;
};

// Writes the library. Steps added with addStep run after the generator's own
// rows, in the same transaction, in the order added; their tags enter the cache
// key so that a benchmark with other steps gets its own cached file.
class LibraryGenerator {
public:
    static constexpr int kMaxCopies = 800000;
    static constexpr int kMaxReaders = 1000000;
    using Step = std::function<void(GeneratorContext&)>; // throws std::runtime_error on failure

    explicit LibraryGenerator(LibraryParameters parameters = {});

    const LibraryParameters& parameters() const { return m_parameters; }
    void addStep(const QString& tag, Step step);

    // Creates `file` (it must not exist) with createDatabase and fills it in one
    // transaction; on failure the file is removed, false returned and *error set.
    bool generate(const QString& file, QString* error) const;

    // "library-v1-c50000-r3000-a2000-p300-l30000-s1-d20250613[-tag...]"
    QString cacheKey() const;
    // The benchmark cache: $KOLVU_BENCH_CACHE, else "kolvu-bench" in the temporary folder.
    static QString cacheFolder();
    // The cached database "<cacheFolder>/<cacheKey>/kolvu.sqlite", generated
    // first when it is not there; an empty string (and *error) on failure.
    QString cachedDatabase(QString* error) const;

    // The codes of copy and reader number `index` (0-based), with their EAN-13
    // check digit. The first 100,000 copies count from 200000100000 and the
    // first 100,000 readers from 200000200000; further copies count from
    // 200001100000 ("200001…", which the desk never takes for a reader card) and
    // further readers from 200020100000 ("20002…", which it always does).
    static QString copyBarcode(int index);
    static QString readerBarcode(int index);
    // Inventory numbers rise with the copy number, with a gap now and then.
    static std::int64_t inventoryNumber(int index);
    // The EAN-13 (and ISBN-13) check digit of the first twelve digits.
    static int ean13CheckDigit(const QString& twelveDigits);

private:
    struct NamedStep {
        QString tag;
        Step run;
    };
    LibraryParameters m_parameters;
    std::vector<NamedStep> m_steps;
};

} // namespace kolvu::bench
