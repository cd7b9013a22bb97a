/*
 * Generates a library database that the same parameters reproduce: a Writer draws every value from
 * one Rng seeded by LibraryParameters and writes authors, publishers, readers, copies and the loan
 * log through SqlStatement, a wrapper over prepared statements bound by name. The draws happen in
 * a fixed order, so moving a call or adding one changes the whole library for a seed. generate
 * checks the sizes, creates the schema, runs the Writer and then the added steps inside one
 * transaction, and deletes the file on any failure. cachedDatabase names a folder after cacheKey
 * and builds the file in a temporary folder before renaming it into place.
 */
#include "bench/LibraryGenerator.h"
#include "platform/db/SqliteFunctions.h"

#include "bench/LibraryContent.h"
#include "data/CreateDatabase.h"
#include "platform/core/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <sqlite3.h>
#include <stdexcept>

namespace kolvu::bench {

namespace {

// Raised with every change to what the generator writes, so that old cached files are not reused.
constexpr int kGeneratorVersion = 3;

// planLog places closed loans between today minus this many days and yesterday.
constexpr int kLogDays = 730; // the log covers two years
// Caps a closed loan's length; planLog draws 1 to min(35, slot - 1) days.
constexpr int kLongestLoanDays = 35;
// Open loans begin today minus 0 to 41 days.
constexpr int kCurrentLoanDays = 42; // open loans began within the last six weeks
// writeCopies spreads purchase dates over 365 times this many days; DateTexts reaches back 366
// times this plus kLogDays, so every drawn date has a text.
constexpr int kHistoryYears = 16;    // copies were bought over this many years

// generate catches this exception and turns its text into the error message.
[[noreturn]] void fail(const QString& text) {
    throw std::runtime_error(text.toStdString());
}

// Appends the EAN-13 check digit, so a twelve-digit number becomes a thirteen-digit code.
QString withCheckDigit(std::int64_t twelveDigits) {
    const QString digits = QString::number(twelveDigits);
    return digits + QString::number(LibraryGenerator::ean13CheckDigit(digits));
}

// ISO date texts ("2025-06-13") by Julian day, made once for the whole range.
class DateTexts {
public:
    // One entry per day of the range; with the defaults that is 366 * 16 + 730 + 61 = 6647 texts,
    // so a lookup is a subtraction, not a date format.
    DateTexts(qint64 firstDay, qint64 lastDay) : m_first(firstDay) {
        for (qint64 day = firstDay; day <= lastDay; ++day) {
            m_texts.push_back(QDate::fromJulianDay(day).toString(Qt::ISODate).toUtf8());
        }
    }
    // Throws for a day outside the range instead of reading past the vector; the reference stays
    // valid as long as the DateTexts does.
    const QByteArray& operator()(qint64 day) const {
        if (day < m_first || day >= m_first + qint64(m_texts.size())) {
            fail(utf8("Datum außerhalb des erzeugten Zeitraums"));
        }
        return m_texts[size_t(day - m_first)];
    }

private:
    qint64 m_first;
    std::vector<QByteArray> m_texts;
};

// A copy as the generator plans it before writing.
struct PlannedCopy {
    // Index into m_works; all copies of one work share its author and publisher indexes.
    int work = 0;
    int author = 0;
    int publisher = 0;
    // -1 means the copy has no open loan.
    int borrower = -1;  // reader index of the open loan
    // 0 means the copy was never lent; writeCopies then leaves Datum empty.
    qint64 loanDay = 0; // day of the open loan, else of the last loan in the log
    // Reader index of a reservation, -1 for none.
    int reserver = -1;
    qint64 reservedFrom = 0;
};

// One row of protokoll.
struct LogEvent {
    qint64 day = 0;
    int copy = 0;
    // Reader and copy are indexes; writeLog maps them to database ids.
    int reader = 0;
    bool loan = true;
    // Only set for a return; a loan leaves it 0 and its Ausgabedatum NULL.
    qint64 lentOn = 0; // Ausgabedatum of a return
};

// Everything the generator writes, kept together while it writes.
class Writer {
public:
    // m_today is declared before m_dates, so it is already set when the date range is computed
    // from it.
    Writer(sqlite3* db, const LibraryParameters& p, GeneratedIds& ids)
        : m_db(db), m_p(p), m_ids(ids), m_rng(p.seed), m_today(p.referenceDate.toJulianDay()),
          m_dates(m_today - 366 * kHistoryYears - kLogDays, m_today + 60) {}

    // The order is required: planCopies reads the reader limits from writeReaders, planLog reads
    // the open loans from planCopies, and writeLog needs the copy ids from writeCopies.
    void run() {
        writeAuthors();
        writePublishers();
        writeReaders();
        planCopies();
        planLog();
        writeCopies();
        writeLog();
    }
    // Steps added to the generator continue this same sequence, so they stay deterministic for a
    // seed.
    Rng& rng() { return m_rng; }

private:
    void writeAuthors();
    void writePublishers();
    void writeReaders();
    void planCopies();
    void planLog();
    void writeCopies();
    void writeLog();
    // A current reader; with a free loan when `belowLimit` (the teachers are always current).
    int activeReader(bool belowLimit);

    // The connection; Writer does not open or close it.
    sqlite3* m_db;
    const LibraryParameters& m_p;
    GeneratedIds& m_ids;
    Rng m_rng;
    const qint64 m_today;
    const DateTexts m_dates;

    std::vector<content::Person> m_authors;
    std::vector<content::Publisher> m_publishers;
    // These three vectors are parallel, indexed by reader number in insertion order.
    std::vector<bool> m_readerActive;
    std::vector<int> m_readerLimit;
    std::vector<int> m_readerLoans;
    std::vector<content::Work> m_works;
    // Parallel to m_works: the title number each work's ISBN is built from.
    std::vector<int> m_workTitleNumber;
    std::vector<PlannedCopy> m_copies;
    // Filled by planLog and sorted by day before writing.
    std::vector<LogEvent> m_log;
};

// Ids are pushed in insertion order, so m_ids.authors[i] belongs to m_authors[i].
void Writer::writeAuthors() {
    m_authors = content::authors(m_p.authors, m_rng);
    SqlStatement insert(m_db,
                        SqlStatement::insertSql("Autor", {utf8("Name"), utf8("Vorname"), utf8("markiert")}));
    for (const content::Person& a : m_authors) {
        insert.text(":Name", a.name).text(":Vorname", a.firstName).text(":markiert", utf8("F")).run();
        m_ids.authors.push_back(insert.lastInsertId());
    }
}

void Writer::writePublishers() {
    m_publishers = content::publishers(m_p.publishers, m_rng);
    SqlStatement insert(m_db,
                        SqlStatement::insertSql("verlag", {utf8("Name"), utf8("Ort"), utf8("Plz"),
                                                           utf8("Tel"), utf8("markiert"), utf8("Strasse")}));
    for (const content::Publisher& v : m_publishers) {
        insert.text(":Name", v.name)
            .text(":Ort", v.town.name)
            .integer(":Plz", v.town.plz)
            .text(":Tel", v.phone)
            .text(":markiert", utf8("F"))
            .text(":Strasse", v.street)
            .run();
        m_ids.publishers.push_back(insert.lastInsertId());
    }
}

// Readers 0 to pupils - 1 are pupils and the rest teachers; for example 3000 readers give max(1,
// 150) = 150 teachers and 2850 pupils.
void Writer::writeReaders() {
    SqlStatement insert(
        m_db,
        SqlStatement::insertSql(
            "Kind", {utf8("Name"),       utf8("Vorname"),    utf8("Strasse"),       utf8("Ort"),
                     utf8("Telefon"),    utf8("Klasse"),     utf8("Barcode"),       utf8("Markiert"),
                     utf8("aktiv"),      utf8("MaxVudadov"), utf8("MaxVudadovInd"), utf8("Geschlecht"),
                     utf8("GebJahr"),    utf8("usergruppe"), utf8("email"),         utf8("plz"),
                     utf8("CreateUser"), utf8("UpdateUser"), utf8("CreateDate"),    utf8("UpdateDate")}));
    const int teachers = std::max(1, m_p.readers / 20);
    const int pupils = m_p.readers - teachers;
    const int year = m_p.referenceDate.year();
    for (int i = 0; i < m_p.readers; ++i) {
        const content::Person person = content::reader(m_rng);
        const bool teacher = i >= pupils;
        QString klasse;
        int born = 0;
        if (teacher) {
            klasse = utf8("L");
            born = m_rng.between(1960, 1996);
        } else {
            // Pupils come class by class, as a class list is imported: 1a, 1b, 1c, 2a ... 10c.
            const int classIndex = int(qint64(i) * 30 / std::max(1, pupils));
            const int grade = classIndex / 3 + 1;
            klasse = QString::number(grade) + QChar(u'a' + classIndex % 3);
            // A pupil in grade 1 in 2025 is born in 2018, or in 2017 for one in ten.
            born = year - 6 - grade + (m_rng.chance(0.1) ? -1 : 0);
        }
        const content::Town town = content::readerTown(m_rng);
        // Teachers are always active and about 2 % of pupils are not, which activeReader relies
        // on.
        const bool active = teacher || !m_rng.chance(0.02);
        // Created 30 to 1830 days ago; UpdateDate falls between that day and today, both included.
        const qint64 created = m_today - m_rng.between(30, 366 * 5);
        insert.text(":Name", person.name)
            .text(":Vorname", person.firstName)
            .text(":Strasse", content::street(m_rng))
            .text(":Ort", town.name)
            .text(":Klasse", klasse)
            .text(":Barcode", LibraryGenerator::readerBarcode(i))
            .text(":Markiert", utf8("F"))
            .text(":aktiv", active ? utf8("T") : utf8("F"))
            .integer(":MaxVudadov", teacher ? 30 : 0)
            .text(":MaxVudadovInd", teacher ? utf8("T") : utf8("F"))
            .text(":Geschlecht", person.female ? utf8("W") : utf8("M"))
            .text(":GebJahr", QString::number(born))
            .integer(":usergruppe", 4)
            .text(":plz", QStringLiteral("%1").arg(town.plz, 5, 10, QLatin1Char('0')))
            .integer(":CreateUser", 0)
            .integer(":UpdateUser", 0)
            .text(":CreateDate", m_dates(created))
            .text(":UpdateDate", m_dates(created + m_rng.below(int(m_today - created) + 1)));
        // E-mail and phone are bound only for some rows; run clears the bindings each time, so the
        // other rows get NULL.
        if (teacher) {
            insert.text(":email", content::mailPart(person.firstName) + u'.' +
                                      content::mailPart(person.name) + utf8("@schule-bergheim.example"));
        }
        if (m_rng.chance(0.3)) {
            insert.text(":Telefon", QStringLiteral("02271 %1").arg(m_rng.between(10000, 999999)));
        }
        insert.run();
        m_ids.readers.push_back(insert.lastInsertId());
        m_readerActive.push_back(active);
        // Teachers may hold 30 open loans, pupils 5; planCopies uses these limits to cap open
        // loans.
        m_readerLimit.push_back(teacher ? 30 : 5);
        m_readerLoans.push_back(0);
    }
}

// Draws readers at random until one fits. Without belowLimit the always-active teachers guarantee
// a match; with it, planCopies never asks for more loans than the active readers' limits allow.
int Writer::activeReader(bool belowLimit) {
    for (;;) {
        const int reader = m_rng.below(m_p.readers);
        if (m_readerActive[size_t(reader)] &&
            (!belowLimit || m_readerLoans[size_t(reader)] < m_readerLimit[size_t(reader)])) {
            return reader;
        }
    }
}

// Draws works until the copy count is reached; the last work may get fewer copies than it asked
// for.
void Writer::planCopies() {
    m_copies.reserve(size_t(m_p.copies));
    while (int(m_copies.size()) < m_p.copies) {
        content::Work w = content::work(m_rng);
        const int workIndex = int(m_works.size());
        const int author = m_rng.below(m_p.authors);
        const int publisher = m_rng.below(m_p.publishers);
        for (int c = 0; c < w.copies && int(m_copies.size()) < m_p.copies; ++c) {
            PlannedCopy copy;
            copy.work = workIndex;
            copy.author = author;
            copy.publisher = publisher;
            m_copies.push_back(copy);
        }
        m_workTitleNumber.push_back(m_rng.below(100000000));
        m_works.push_back(std::move(w));
    }
    // About one copy in eleven is out, no reader beyond the loan limit.
    int capacity = 0;
    // The total number of open loans the active readers may hold.
    for (size_t r = 0; r < m_readerLimit.size(); ++r) {
        capacity += m_readerActive[r] ? m_readerLimit[r] : 0;
    }
    // With the defaults, 50000 / 11 = 4545 open loans, unless logRows or the capacity is smaller.
    const int openLoans = std::min({m_p.copies / 11, m_p.logRows, capacity});
    int lent = 0;
    // Picks random copies and skips those already lent; openLoans is at most a small fraction of
    // the copies, so free ones remain.
    while (lent < openLoans && lent < m_p.copies) {
        PlannedCopy& copy = m_copies[size_t(m_rng.below(m_p.copies))];
        if (copy.borrower >= 0) {
            continue;
        }
        copy.borrower = activeReader(true);
        ++m_readerLoans[size_t(copy.borrower)];
        copy.loanDay = m_today - m_rng.below(kCurrentLoanDays);
        ++lent;
    }
    // Pairs fill the log up to logRows exactly: one open loan less when the rest is odd.
    if ((m_p.logRows - lent) % 2 != 0) {
        for (PlannedCopy& copy : m_copies) {
            if (copy.borrower >= 0) {
                --m_readerLoans[size_t(copy.borrower)];
                copy.borrower = -1;
                copy.loanDay = 0;
                --lent;
                break;
            }
        }
    }
    // About 1 % of copies get a reservation by any active reader, starting within the last ten
    // days; loan limits are not checked here.
    for (PlannedCopy& copy : m_copies) {
        if (m_rng.chance(0.01)) {
            copy.reserver = activeReader(false);
            copy.reservedFrom = m_today - m_rng.below(10);
        }
    }
}

// Each copy has a window from firstDay to lastDay; a lent copy's window ends the day before its
// open loan, so its history never overlaps that loan.
void Writer::planLog() {
    const qint64 firstDay = m_today - kLogDays;
    auto lastDay = [&](const PlannedCopy& copy) {
        return copy.borrower >= 0 ? copy.loanDay - 1 : m_today - 1;
    };
    int openLoans = 0;
    for (const PlannedCopy& copy : m_copies) {
        openLoans += copy.borrower >= 0 ? 1 : 0;
    }
    // Loans per copy: popular copies (a fifth of them) get a third of the loans;
    // no copy gets more loans than fit its window with at least three days each.
    std::vector<int> loans(m_copies.size(), 0);
    // Even by the parity step in planCopies, so the pairs and the open loans add up to logRows.
    const int pairs = (m_p.logRows - openLoans) / 2;
    // Capacity at three days per loan: a full 730-day window fits 243 loans. Failing here is what
    // guarantees that the retry loop below ends.
    qint64 room = 0;
    for (const PlannedCopy& copy : m_copies) {
        room += (lastDay(copy) - firstDay + 1) / 3;
    }
    if (pairs > room) {
        fail(utf8("Zu viele Protokollzeilen für so wenige Exemplare"));
    }
    // A third of the draws go to indexes that are multiples of five; with 50000 copies that is
    // below(10000) * 5, i.e. 0, 5, ... 49995. A draw that hits a full copy is retried.
    const int popular = std::max(1, int(m_copies.size()) / 5);
    for (int i = 0; i < pairs; ++i) {
        for (;;) {
            const int copy = m_rng.chance(0.33) ? m_rng.below(popular) * 5 % int(m_copies.size())
                                                : m_rng.below(int(m_copies.size()));
            const qint64 window = lastDay(m_copies[size_t(copy)]) - firstDay + 1;
            if (loans[size_t(copy)] < window / 3) {
                ++loans[size_t(copy)];
                break;
            }
        }
    }
    m_log.reserve(size_t(m_p.logRows));
    for (size_t c = 0; c < m_copies.size(); ++c) {
        PlannedCopy& copy = m_copies[c];
        if (loans[c] > 0) {
            // Loans of one copy never overlap: each has its own slot of the window.
            const qint64 window = lastDay(copy) - firstDay + 1;
            // loans[c] is at most window / 3, so a slot has at least three days. Example: a window
            // of 730 days with 10 loans gives slots of 73 days and durations of 1 to 35 days.
            const qint64 slot = window / loans[c];
            for (int j = 0; j < loans[c]; ++j) {
                const qint64 slotStart = firstDay + j * slot;
                const int duration = 1 + m_rng.below(int(std::min<qint64>(kLongestLoanDays, slot - 1)));
                // slot - duration is at least 1, so the return day lentOn + duration stays inside
                // the slot.
                const qint64 lentOn = slotStart + m_rng.below(int(slot - duration));
                // History readers are drawn from all readers, active or not, and their loan counts
                // are not tracked.
                const int reader = m_rng.below(m_p.readers);
                m_log.push_back({lentOn, int(c), reader, true, 0});
                m_log.push_back({lentOn + duration, int(c), reader, false, lentOn});
                if (copy.borrower < 0) {
                    // Slots go forward in time, so the last slot's date remains; writeCopies
                    // writes it as Datum and uses it for UpdateDate.
                    copy.loanDay = lentOn; // the copy keeps the date of its last loan
                }
            }
        }
        if (copy.borrower >= 0) {
            // An open loan has only its loan row, with no return.
            m_log.push_back({copy.loanDay, int(c), copy.borrower, true, 0});
        }
    }
    // The log's ids rise in the order of writing, that is by date.
    std::stable_sort(m_log.begin(), m_log.end(), [](const LogEvent& a, const LogEvent& b) {
        return a.day != b.day ? a.day < b.day : a.copy < b.copy;
    });
}

// Columns not bound for a row are written as NULL, since run clears all bindings after each row.
void Writer::writeCopies() {
    QStringList columns = {
        utf8("Autor_id"),       utf8("Verlag_id"),      utf8("Kind_id"),         utf8("Titel"),
        utf8("Barcode"),        utf8("Datum"),          utf8("markiert"),        utf8("Stichwort"),
        utf8("flags"),          utf8("IstSchulbuch"),   utf8("lesealter"),       utf8("ISBN"),
        utf8("RLabel"),         utf8("Medientyp"),      utf8("Freitext1"),       utf8("Jahr"),
        utf8("PMark"),          utf8("Antolin"),        utf8("Antolin_Seit"),    utf8("Antolingelesen"),
        utf8("antolin_id"),     utf8("preis"),          utf8("Schulfach"),       utf8("Inventarnummer"),
        utf8("reserviert_von"), utf8("reserviert_bis"), utf8("ResMailGesendet"), utf8("reserviertID"),
        utf8("InvDatum"),       utf8("CreateUser"),     utf8("UpdateUser"),      utf8("CreateDate"),
        utf8("UpdateDate"),     utf8("ausgelistet"),
    };
    SqlStatement insert(m_db, SqlStatement::insertSql("buch", columns));
    const qint64 firstPurchase = m_today - 365 * kHistoryYears;
    // A stock-taking day 200 to 300 days ago; about 60 % of the copies bought before it get it as
    // InvDatum.
    const qint64 stockTaking = m_today - m_rng.between(200, 300);
    // A hyphenated or a plain ISBN, decided once per title as the copies were catalogued together.
    std::vector<QString> isbns(m_works.size());
    for (size_t w = 0; w < m_works.size(); ++w) {
        if (!m_rng.chance(0.08)) {
            const content::Publisher& publisher = m_publishers[size_t(m_rng.below(m_p.publishers))];
            isbns[w] = content::isbn13(publisher, m_workTitleNumber[w], m_rng.chance(0.4));
        }
    }
    for (size_t i = 0; i < m_copies.size(); ++i) {
        const PlannedCopy& copy = m_copies[i];
        const content::Work& w = m_works[size_t(copy.work)];
        const content::Person& author = m_authors[size_t(copy.author)];
        // Copies were bought in the order of their numbers.
        const qint64 created =
            firstPurchase + qint64(i) * (365 * kHistoryYears - 30) / std::max(1, m_p.copies);
        insert.integer(":Autor_id", m_ids.authors[size_t(copy.author)])
            .integer(":Verlag_id", m_ids.publishers[size_t(copy.publisher)])
            .text(":Titel", w.title)
            .text(":Barcode", LibraryGenerator::copyBarcode(int(i)))
            .text(":markiert", utf8("F"))
            .text(":Stichwort", w.keywords)
            .text(":IstSchulbuch", w.schoolBook ? utf8("T") : utf8("F"))
            .text(":lesealter", w.readingAge)
            .text(":ISBN", isbns[size_t(copy.work)])
            .text(":RLabel", content::spineLabel(w.shelf, author.name))
            .integer(":Medientyp", w.mediaType)
            .text(":Jahr", w.year)
            .text(":PMark", utf8("F"))
            .text(":Antolin", w.antolin ? utf8("J") : utf8("N"))
            .real(":preis", w.price)
            .text(":Schulfach", w.subject)
            .integer(":Inventarnummer", LibraryGenerator::inventoryNumber(int(i)))
            .text(":ResMailGesendet", utf8("F"))
            .integer(":CreateUser", 0)
            .integer(":UpdateUser", 0)
            .text(":CreateDate", m_dates(created))
            .text(":UpdateDate", m_dates(std::max(created, copy.loanDay)))
            .text(":ausgelistet", m_rng.chance(0.01) ? utf8("T") : utf8("F"));
        if (copy.borrower >= 0) {
            insert.integer(":Kind_id", m_ids.readers[size_t(copy.borrower)]);
        }
        if (copy.loanDay > 0) {
            insert.text(":Datum", m_dates(copy.loanDay));
        }
        if (m_rng.chance(0.03)) {
            // One of these values, picked uniformly, for about 3 % of the copies.
            static const int bits[] = {1, 2, 4, 8, 16, 5};
            insert.integer(":flags", m_rng.pick(bits));
        }
        if (m_rng.chance(0.04)) {
            insert.text(":Freitext1", utf8("Spende Förderverein"));
        }
        if (w.antolin) {
            // Starts no earlier than 3660 days ago; antolin_id is 100000 plus the work index, so
            // all copies of a title share it. Copies not in Antolin get 0 rather than NULL.
            insert.text(":Antolin_Seit", m_dates(std::max(created, m_today - 366 * 10)))
                .integer(":Antolingelesen", m_rng.below(400))
                .integer(":antolin_id", 100000 + copy.work);
        } else {
            insert.integer(":antolin_id", 0);
        }
        if (copy.reserver >= 0) {
            insert.integer(":reserviertID", m_ids.readers[size_t(copy.reserver)])
                .text(":reserviert_von", m_dates(copy.reservedFrom))
                .text(":reserviert_bis", m_dates(copy.reservedFrom + 14));
        }
        if (created < stockTaking && m_rng.chance(0.6)) {
            insert.text(":InvDatum", m_dates(stockTaking));
        }
        insert.run();
        // m_ids.copies[i] belongs to m_copies[i], which is how writeLog finds a row's Buch_id.
        m_ids.copies.push_back(insert.lastInsertId());
    }
}

void Writer::writeLog() {
    SqlStatement insert(m_db,
                        SqlStatement::insertSql("protokoll", {utf8("Datum"), utf8("Aktion"), utf8("Kind_id"),
                                                              utf8("Buch_id"), utf8("Ausgabedatum")}));
    const QString loan = utf8("Ausleihe");
    const QString giveBack = utf8("Rückgabe");
    // Only returns get an Ausgabedatum.
    for (const LogEvent& e : m_log) {
        insert.text(":Datum", m_dates(e.day))
            .text(":Aktion", e.loan ? loan : giveBack)
            .integer(":Kind_id", m_ids.readers[size_t(e.reader)])
            .integer(":Buch_id", m_ids.copies[size_t(e.copy)]);
        if (!e.loan) {
            insert.text(":Ausgabedatum", m_dates(e.lentOn));
        }
        insert.run();
    }
}

// Turns an SQLite error into the generator's exception with SQLite's message.
void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        fail(QString::fromUtf8(sqlite3_errmsg(db)));
    }
}

} // namespace

// Adds a fixed increment to the state and mixes the sum with shifts and multiplications; the
// output depends only on the seed and the number of earlier calls.
std::uint64_t Rng::next() {
    std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// The remainder of one 64-bit draw; each call uses exactly one draw, as every other method here
// does.
int Rng::below(int bound) {
    return int(next() % std::uint64_t(bound));
}

int Rng::between(int low, int high) {
    return low + below(high - low + 1);
}

// Uses the top 53 bits as a fraction in [0, 1), so chance(0) is never true and chance(1) is always
// true.
bool Rng::chance(double probability) {
    return double(next() >> 11) * 0x1.0p-53 < probability;
}

SqlStatement::SqlStatement(sqlite3* db, const QString& sql) : m_db(db) {
    check(sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &m_statement, nullptr), "prepare");
}

SqlStatement::~SqlStatement() {
    sqlite3_finalize(m_statement);
}

// Index 0 means the statement has no parameter of that name; a misspelled name throws instead of
// being skipped.
int SqlStatement::parameter(const char* name) const {
    const int index = sqlite3_bind_parameter_index(m_statement, name);
    if (index == 0) {
        fail(utf8("Unbekannter Parameter ") + utf8(name));
    }
    return index;
}

// SQLITE_ROW and SQLITE_DONE count as success, so step results pass through the same check.
void SqlStatement::check(int resultCode, const char* what) const {
    if (resultCode != SQLITE_OK && resultCode != SQLITE_ROW && resultCode != SQLITE_DONE) {
        fail(utf8(what) + utf8(": ") + QString::fromUtf8(sqlite3_errmsg(m_db)));
    }
}

SqlStatement& SqlStatement::integer(const char* name, std::int64_t value) {
    check(sqlite3_bind_int64(m_statement, parameter(name), value), name);
    return *this;
}

SqlStatement& SqlStatement::real(const char* name, double value) {
    check(sqlite3_bind_double(m_statement, parameter(name), value), name);
    return *this;
}

// Empty text is stored as NULL, matching the program's own rows.
SqlStatement& SqlStatement::text(const char* name, const QString& value) {
    return value.isEmpty() ? null(name) : text(name, value.toUtf8());
}

SqlStatement& SqlStatement::text(const char* name, const QByteArray& utf8) {
    if (utf8.isEmpty()) {
        return null(name);
    }
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the temporary UTF-8 array may be freed
    // right after the call.
    check(
        sqlite3_bind_text(m_statement, parameter(name), utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT),
        name);
    return *this;
}

SqlStatement& SqlStatement::null(const char* name) {
    check(sqlite3_bind_null(m_statement, parameter(name)), name);
    return *this;
}

// Steps until SQLite stops returning rows; reset and clear_bindings then make the statement
// reusable with every parameter NULL.
void SqlStatement::run() {
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW) {
        rc = sqlite3_step(m_statement);
    }
    check(rc, "step");
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

// Connection-wide, so it must be read right after run, before another insert on the same
// connection.
std::int64_t SqlStatement::lastInsertId() const {
    return sqlite3_last_insert_rowid(m_db);
}

// Column names are quoted but parameter names are not, so a column must also be a valid parameter
// name such as ":Titel".
QString SqlStatement::insertSql(const char* table, const QStringList& columns) {
    QStringList names;
    QStringList parameters;
    for (const QString& column : columns) {
        names << u'"' + column + u'"';
        parameters << u':' + column;
    }
    return QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
        .arg(utf8(table), names.join(QStringLiteral(", ")), parameters.join(QStringLiteral(", ")));
}

LibraryGenerator::LibraryGenerator(LibraryParameters parameters) : m_parameters(std::move(parameters)) {}

void LibraryGenerator::addStep(const QString& tag, Step step) {
    m_steps.push_back({tag, std::move(step)});
}

bool LibraryGenerator::generate(const QString& file, QString* error) const {
    const LibraryParameters& p = m_parameters;
    // Rejects bad sizes before touching the file.
    if (p.copies < 1 || p.copies > kMaxCopies || p.readers < 1 || p.readers > kMaxReaders || p.authors < 1 ||
        p.publishers < 1 || p.logRows < 0 || !p.referenceDate.isValid()) {
        if (error) {
            *error = utf8("Ungültige Größen für die Beispielbücherei.");
        }
        return false;
    }
    if (!createDatabase(file, error)) {
        return false;
    }
    sqlite3* db = nullptr;
    bool ok = false;
    try {
        // Opens without SQLITE_OPEN_CREATE: the file must already exist, made by createDatabase
        // above.
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK) {
            fail(db ? QString::fromUtf8(sqlite3_errmsg(db)) : utf8("kein Speicher"));
        }
        db::registerSqliteFunctions(db);
        // The file is thrown away on any failure, so it needs no syncing.
        exec(db, "PRAGMA synchronous=OFF");
        // IMMEDIATE takes the write lock at once; every row, including the steps' rows, commits
        // together or not at all.
        exec(db, "BEGIN IMMEDIATE");
        GeneratedIds ids;
        Writer writer(db, p, ids);
        writer.run();
        for (const NamedStep& step : m_steps) {
            // Each step gets the Writer's Rng, so its draws follow the generator's in a fixed
            // order.
            GeneratorContext context{db, p, ids, writer.rng()};
            step.run(context);
        }
        exec(db, "COMMIT");
        ok = true;
    } catch (const std::exception& e) {
        if (error) {
            *error = utf8("Die Beispielbücherei kann nicht erzeugt werden: ") + QString::fromUtf8(e.what());
        }
    }
    // Closing a null handle does nothing; a close failure only turns a success into a failure,
    // never hides an earlier error.
    if (sqlite3_close(db) != SQLITE_OK && ok) {
        ok = false;
        if (error) {
            *error = utf8("Die Beispielbücherei lässt sich nicht schließen.");
        }
    }
    if (!ok) {
        // Removes the file and the journal SQLite keeps beside it, so a failed run leaves no file
        // that cachedDatabase would later take as finished.
        QFile::remove(file);
        QFile::remove(file + utf8("-journal"));
    }
    return ok;
}

QString LibraryGenerator::cacheKey() const {
    const LibraryParameters& p = m_parameters;
    // With the defaults and no steps: "library-v3-c50000-r3000-a2000-p300-l30000-s1-d20250613".
    QString key = QStringLiteral("library-v%1-c%2-r%3-a%4-p%5-l%6-s%7-d%8")
                      .arg(kGeneratorVersion)
                      .arg(p.copies)
                      .arg(p.readers)
                      .arg(p.authors)
                      .arg(p.publishers)
                      .arg(p.logRows)
                      .arg(p.seed)
                      .arg(p.referenceDate.toString(QStringLiteral("yyyyMMdd")));
    // Tags are appended in the order added, so the same steps in another order get another key.
    for (const NamedStep& step : m_steps) {
        key += u'-' + step.tag;
    }
    return key;
}

QString LibraryGenerator::cacheFolder() {
    const QString configured = qEnvironmentVariable("KOLVU_BENCH_CACHE");
    return configured.isEmpty() ? QDir::tempPath() + utf8("/kolvu-bench") : configured;
}

// An existing file is returned without regenerating it; only cacheKey tells the libraries apart.
QString LibraryGenerator::cachedDatabase(QString* error) const {
    const QString folder = cacheFolder() + u'/' + cacheKey();
    const QString file = folder + utf8("/kolvu.sqlite");
    if (QFileInfo::exists(file)) {
        return file;
    }
    if (!QDir().mkpath(folder)) {
        if (error) {
            *error = utf8("Der Ordner „%1“ kann nicht angelegt werden.").arg(folder);
        }
        return {};
    }
    // Written beside the cache and renamed into place, so that a run that is
    // stopped halfway or a second run at the same time never sees half a file.
    QTemporaryDir work(folder + utf8("/.generating-XXXXXX"));
    const QString partial = work.path() + utf8("/kolvu.sqlite");
    if (!work.isValid() || !generate(partial, error)) {
        return {};
    }
    // QFile::rename does not replace an existing file; if a concurrent run got there first, its
    // file is used. The QTemporaryDir is deleted when it goes out of scope.
    if (!QFile::rename(partial, file) && !QFileInfo::exists(file)) {
        if (error) {
            *error = utf8("Die Datei „%1“ kann nicht angelegt werden.").arg(file);
        }
        return {};
    }
    return file;
}

// Index 0 gives 200000100000 with check digit 7: "2000001000007"; index 100000 gives 200001100000.
QString LibraryGenerator::copyBarcode(int index) {
    // Past 100,000 the first range would run into the reader cards' "2000002…".
    return withCheckDigit((index < 100000 ? 200000100000LL : 200001000000LL) + index);
}

// Index 0 gives 200000200000 with check digit 6: "2000002000006".
QString LibraryGenerator::readerBarcode(int index) {
    return withCheckDigit((index < 100000 ? 200000200000LL : 200020000000LL) + index);
}

// Skips one number after every 37: index 36 gives 37, index 37 gives 39.
std::int64_t LibraryGenerator::inventoryNumber(int index) {
    return 1 + index + index / 37;
}

// Weights the digits 1, 3, 1, 3 … from the left. For 200000100000 the sum is 2 + 1 = 3 and the
// check digit is (10 - 3) % 10 = 7. A sum that ends in 0 gives 0.
int LibraryGenerator::ean13CheckDigit(const QString& twelveDigits) {
    int sum = 0;
    for (int i = 0; i < 12 && i < twelveDigits.size(); ++i) {
        const int digit = twelveDigits[i].digitValue();
        sum += (i % 2 == 0) ? digit : 3 * digit;
    }
    return (10 - sum % 10) % 10;
}

} // namespace kolvu::bench
