#include "exchange/import/ImportRun.h"

#include "common/Isbn.h"
#include "common/StringTable.h"
#include "common/TextRoutines.h"
#include "data/RowBatch.h"
#include "data/TdmVudadov.h"
#include "exchange/import/ImportProtocol.h"
#include "exchange/import/ImportTexts.h"
#include "platform/core/Clock.h"
#include "platform/core/DialogService.h"
#include "platform/core/Formats.h"
#include "platform/db/Bulk.h"
#include "platform/db/Values.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>

#include <exception>
#include <map>
#include <memory>
#include <utility>

namespace kolvu {

namespace {

using namespace importtext;

QString u8(const char* text) {
    return QString::fromUtf8(text);
}

// A whole number as the import reads one (a postcode, an inventory number).
std::optional<int> wholeNumber(const QString& text) {
    bool ok = false;
    const int number = text.toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

// The price written the German way whatever the program's language ("12,95 €",
// "1.234", "7,-"); an Error naming why for text that is no amount.
std::optional<double> priceOf(const QString& text) {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    QString refusal;
    const std::optional<double> amount = db::readAmount(text, QLatin1Char(','), &refusal);
    if (!amount) {
        throw db::Error(refusal);
    }
    return amount;
}

// A text column compared with a value as it is stored: an empty value is NULL
// (or an empty text), any other exactly, letter case included. The comparisons
// in the collations the column's index may have come first, so that the index
// serves: names and places are indexed in the German order since the
// reorganisation that brings version 1.61 and without letter case before it,
// codes without letter case.
QString textIs(const char* column, const char* parameter, const QString& value, bool code = false) {
    const QString c = u8(column);
    if (value.isEmpty()) {
        return QStringLiteral("(%1 IS NULL OR %1 = '')").arg(c);
    }
    const QString p = QLatin1Char(':') + u8(parameter);
    if (code) {
        return QStringLiteral("%1 = %2 COLLATE NOCASE AND %1 = %2").arg(c, p);
    }
    return QStringLiteral("%1 = %2 COLLATE GERMAN_NOCASE AND %1 = %2 COLLATE NOCASE AND %1 = %2").arg(c, p);
}

// The run's look-ups, each prepared once. They read the tables themselves,
// never a form's filtered view.
class Lookups {
public:
    explicit Lookups(db::Database& database) : m_database(database) {}

    // The first column of the first row as a number; 0 when there is none.
    qint64 firstId(const QString& sql, const QVariantMap& params) {
        std::unique_ptr<db::Statement>& statement = m_statements[sql];
        if (!statement) {
            statement = std::make_unique<db::Statement>(m_database, sql);
        }
        statement->clearBindings();
        statement->bindAll(params);
        qint64 id = 0;
        if (statement->next()) {
            id = statement->value(0).toLongLong();
            statement->reset();
        }
        return id;
    }

private:
    db::Database& m_database;
    std::map<QString, std::unique_ptr<db::Statement>> m_statements;
};

// The data module's switches for the time of a run, put back however it ends.
class RunSwitches {
public:
    // keep: takes the rules' messages of the run instead of boxes.
    template <class Keep>
    RunSwitches(TdmVudadov& dm, bool importMode, Keep keep)
        : m_dm(dm), m_keineFragen(dm.keineFragen), m_importMode(dm.ImportMode), m_copyMode(dm.CopyMode),
          m_takeOver(dm.UebernehmeAutorVerlag),
          m_kept(QObject::connect(&dm, &TdmVudadov::ruleMessageKept, &dm, std::move(keep))) {
        dm.keineFragen = true;
        dm.ImportMode = importMode;
        // A copy mode the books form left on would fill imported copies from its copy.
        dm.CopyMode = false;
        dm.UebernehmeAutorVerlag = false;
    }
    ~RunSwitches() {
        m_dm.keineFragen = m_keineFragen;
        m_dm.ImportMode = m_importMode;
        m_dm.CopyMode = m_copyMode;
        m_dm.UebernehmeAutorVerlag = m_takeOver;
        QObject::disconnect(m_kept);
    }
    RunSwitches(const RunSwitches&) = delete;
    RunSwitches& operator=(const RunSwitches&) = delete;

private:
    TdmVudadov& m_dm;
    bool m_keineFragen;
    bool m_importMode;
    bool m_copyMode;
    bool m_takeOver;
    QMetaObject::Connection m_kept;
};

// What one line leaves behind once it is kept; nothing of it outlives the line.
struct LineState {
    qint64 number = 0;
    QStringList protocol;     // lines for the protocol, in order
    QStringList ruleMessages; // of the step running now
    QStringList newAuthors, oldAuthors, newPublishers, oldPublishers, newCopies, oldCopies;
    int added = 0;
    bool present = false; // the copy or reader was there already
};

// What the protocol's head counts.
struct RunCounts {
    qint64 read = 0; // lines looked at
    qint64 added = 0;
    qint64 present = 0;
    qint64 authors = 0;
    qint64 publishers = 0;
};

// What both imports share: the loop over the lines with its transaction, the
// column check, values cut to their columns, the failed step's protocol block.
class ImportRunBase {
public:
    ImportRunBase(TdmVudadov& dm, const ImportPlan& plan, ImportProgress& progress)
        : m_dm(dm), m_plan(plan), m_progress(progress), m_lookups(dm.Database1), m_batch(dm) {}
    virtual ~ImportRunBase() = default;

    ImportResult run(bool importMode) {
        RunSwitches switches(m_dm, importMode,
                             [this](MsgType, const QString& text) { m_line.ruleMessages.append(text); });
        const qsizetype noticesBefore = m_dm.ProtokollListe.size();
        try {
            openTables();
            loop();
        } catch (const CatalogueMissing&) {
            // Undone whole: the caller runs the file again with the rule judged line by line.
            m_dm.ProtokollListe.resize(std::min(noticesBefore, m_dm.ProtokollListe.size()));
            m_catalogueMissing = true;
            return m_result;
        } catch (const db::Error& e) {
            m_result.outcome = ImportResult::Outcome::BrokeOff;
            m_result.reason = e.message();
        } catch (const db::Abort&) {
            m_result.outcome = ImportResult::Outcome::BrokeOff;
            m_result.reason = refusedWithoutMessage();
        } catch (const std::exception& e) {
            m_result.outcome = ImportResult::Outcome::BrokeOff;
            m_result.reason = u8(e.what());
        }
        if (m_result.outcome != ImportResult::Outcome::Completed) {
            // Nothing of the run stays: neither its rows nor the notices it gave.
            m_dm.ProtokollListe.resize(std::min(noticesBefore, m_dm.ProtokollListe.size()));
            const QString reason =
                m_result.outcome == ImportResult::Outcome::Cancelled ? cancelledByUser() : m_result.reason;
            m_result.added = 0;
            m_counts.added = m_counts.authors = m_counts.publishers = 0;
            db::guarded([&] {
                m_protocol.add(ImportProtocol::Part::Lines,
                               QStringList{brokeOffAfter(m_result.lastLine, reason), nothingImported()});
            });
        }
        afterRun();
        try {
            m_result.protocolFile = finish();
            m_result.protocolFolder = m_protocol.folder();
        } catch (const db::Error& e) {
            // The rows stay; the user is told that their protocol is missing.
            if (m_result.outcome == ImportResult::Outcome::Completed) {
                m_result.reason = e.message();
            }
        }
        return m_result;
    }

    // The run ended without an author or a publisher in the catalogue for the copies
    // it added, and left nothing.
    bool catalogueMissing() const { return m_catalogueMissing; }

protected:
    // Thrown by beforeCommit: the copies need an author and a publisher that the file did not bring.
    struct CatalogueMissing {};

    virtual void openTables() = 0;
    virtual void beforeLines() {}
    // One line inside its savepoint: false when it is refused (its protocol lines written).
    virtual bool line(const CsvRecord& record) = 0;
    virtual void keepLine() { m_protocol.add(ImportProtocol::Part::Lines, m_line.protocol); }
    virtual void lineUndone() { m_batch.undone(); }
    // The rows went in by statements: the tables show what the file holds when next read.
    virtual void afterRun() {
        db::guarded([this] { m_batch.rereadTables(); });
    }
    // After the last line, before the run's work is committed.
    virtual void beforeCommit() {}
    // The whole protocol, the counts at its head; its path.
    virtual QString finish() = 0;

    static void openIfClosed(db::DataSet& dataSet) {
        if (!dataSet.active()) {
            dataSet.open();
        }
    }

    QString field(const QStringList& fields, int targetIndex) const {
        return m_plan.field(fields, targetIndex);
    }

    // A line whose fields do not match the first line's is refused whole: its
    // values would land in the wrong columns.
    bool columnsFit(const CsvRecord& record) {
        QString refusal;
        QString kind;
        if (record.tooLong) {
            refusal = tooLong(record.number);
            kind = protocolText(reason::kTooLong);
        } else if (record.unbalancedQuote) {
            refusal = kOpenQuote;
            kind = protocolText(reason::kOpenQuote);
        } else if (record.fields.size() - 1 < m_plan.columnCount) {
            refusal = kTooFewColumns;
            kind = protocolText(reason::kTooFewColumns);
        } else {
            for (qsizetype i = m_plan.columnCount + 1; i < record.fields.size(); ++i) {
                if (!record.fields.at(i).isEmpty()) {
                    refusal = kTooManyColumns;
                    kind = protocolText(reason::kTooManyColumns);
                    break;
                }
            }
        }
        if (refusal.isEmpty()) {
            return true;
        }
        m_protocol.refuse(kind, {refusal + quotedLine(record.text)});
        return false;
    }

    // The value as the column stores it (cut to its width).
    static QString stored(const db::DataSet& dataSet, const char* column, const QString& value) {
        const int width = dataSet.fieldByName(u8(column)).size();
        return width > 0 && value.size() > width ? value.left(width) : value;
    }

    // Notes in the protocol when the column cuts the target's text.
    void noteCut(int width, const QString& value, int targetIndex) {
        if (width > 0 && value.size() > width) {
            notice(cutNotice(u8(importTargets()[size_t(targetIndex)].title), width));
        }
    }
    // A text for a column of the table, noted in the protocol when the column cuts it.
    void put(QVariantMap& row, const db::DataSet& table, const char* column, const QString& value,
             int targetIndex) {
        const QString name = u8(column);
        noteCut(table.fieldByName(name).size(), value, targetIndex);
        row.insert(name, value);
    }

    void notice(const QString& text) { m_line.protocol << lineNotice(m_line.number, text); }

    // Runs one step of a line; on an error the line is refused with the protocol's error block.
    bool step(const QString& recordText, const std::function<void()>& work) {
        m_line.ruleMessages.clear();
        QString message;
        try {
            work();
            // What the rules said about a row that was kept belongs beside the line.
            for (const QString& said : std::exchange(m_line.ruleMessages, {})) {
                notice(said);
            }
            return true;
        } catch (const db::Error& e) {
            message = e.message();
        } catch (const db::Abort&) {
            message =
                m_line.ruleMessages.isEmpty() ? refusedWithoutMessage() : m_line.ruleMessages.join(u' ');
        } catch (const std::exception& e) {
            message = u8(e.what());
        }
        m_line.protocol.clear();
        m_protocol.refuse(
            message, {QString(), kError, recordText, message, lineNotImported(m_line.number), QString()});
        return false;
    }

    // The counts that begin the protocol; the protocol adds the refusals by reason.
    QStringList countLines(std::initializer_list<QString> counts) const {
        QStringList lines{countLine(count::kLinesRead, m_counts.read)};
        lines << counts;
        return lines;
    }

    TdmVudadov& m_dm;
    const ImportPlan& m_plan;
    ImportProgress& m_progress;
    Lookups m_lookups;
    RowBatch m_batch;
    LineState m_line;
    ImportProtocol m_protocol;
    RunCounts m_counts;
    ImportResult m_result;
    bool m_catalogueMissing = false;

private:
    void loop() {
        QFile file(m_plan.file);
        if (!file.open(QIODevice::ReadOnly)) {
            throw db::Error(unreadableFile(m_plan.file, file.errorString()));
        }
        CsvReader reader(file, m_plan.separator, m_plan.encoding);
        // One transaction for the run, a savepoint for each line; what is not
        // committed is rolled back when the work goes.
        db::UnitOfWork work(m_dm.Database1);
        beforeLines();
        const qint64 first = m_plan.firstLineIncluded ? 0 : 1;
        if (m_plan.columnsFrom > 1) {
            m_protocol.add(ImportProtocol::Part::Lines, columnsCountedFrom(1, m_plan.columnsFrom));
        }
        m_progress.start(m_plan.lines);
        CsvRecord record;
        while (reader.next(&record)) {
            const qint64 index = record.number - 1;
            if (index >= first && !record.isBlank()) {
                ++m_counts.read;
                runLine(work, record);
            }
            m_result.lastLine = record.number;
            if (!m_progress.lineDone(index, m_plan.lines)) {
                m_result.outcome = ImportResult::Outcome::Cancelled;
                return;
            }
        }
        if (!reader.error().isEmpty()) {
            throw db::Error(unreadableFile(m_plan.file, reader.error()));
        }
        beforeCommit();
        work.commit();
    }

    void runLine(db::UnitOfWork& work, const CsvRecord& record) {
        const qsizetype notices = m_dm.ProtokollListe.size();
        m_line = LineState{};
        m_line.number = record.number;
        // A refused line throws Abort so that its savepoint is undone; an error
        // beyond the line's own steps breaks the whole run off.
        std::exception_ptr brokeOff;
        const bool kept = work.step([&] {
            bool taken = false;
            try {
                taken = line(record);
            } catch (...) {
                brokeOff = std::current_exception();
            }
            if (!taken) {
                throw db::Abort();
            }
        });
        if (brokeOff) {
            std::rethrow_exception(brokeOff);
        }
        if (kept) {
            keepLine();
            m_result.added += m_line.added;
            m_counts.added += m_line.added;
            m_counts.present += m_line.present ? 1 : 0;
        } else {
            lineUndone();
            m_dm.ProtokollListe.resize(std::min(notices, m_dm.ProtokollListe.size()));
        }
    }
};

// ---- Books ----------------------------------------------------------------------------

class BookImport final : public ImportRunBase {
public:
    // catalogueAtEnd: the rule that the catalogue hold an author and a publisher is
    // judged when every line is in, else for each copy as it is added.
    BookImport(TdmVudadov& dm, const ImportPlan& plan, ImportProgress& progress, bool catalogueAtEnd)
        : ImportRunBase(dm, plan, progress), m_catalogueAtEnd(catalogueAtEnd) {
        if (catalogueAtEnd) {
            m_batch.judgeCatalogueAtEnd();
        }
    }

private:
    using Part = ImportProtocol::Part;

    void openTables() override {
        for (db::DataSet* table :
             {static_cast<db::DataSet*>(&m_dm.tblMedientyp), static_cast<db::DataSet*>(&m_dm.tblAutor),
              static_cast<db::DataSet*>(&m_dm.tblVerlag), static_cast<db::DataSet*>(&m_dm.tblBuch)}) {
            openIfClosed(*table);
        }
    }

    void beforeLines() override {
        // Every copy not marked "T" is "F" afterwards (a NULL left too); rows that hold "F"
        // already are not written again, which in a large catalogue is most of them.
        m_dm.Database1.exec(
            QStringLiteral("UPDATE buch SET PMark = 'F' WHERE PMark IS NULL OR PMark NOT IN ('T', 'F')"));
    }

    bool line(const CsvRecord& record) override {
        if (!columnsFit(record)) {
            return false;
        }
        m_autorId = 0;
        m_verlagId = 0;
        const QStringList& f = record.fields;
        const QString copyText = QStringLiteral("Buch ") + field(f, target::BuchTitel) +
                                 QStringLiteral(", Inventarnr. ") + field(f, target::BuchInventarnr) +
                                 QStringLiteral(", Barcode") + field(f, target::BuchBarcode);
        // What refuses the copy without a write comes first: a line refused after its
        // author was written would have to be taken out of the authors' view again.
        if (m_plan.buecher && !step(copyText, [&] { checkCopy(f); })) {
            return false;
        }
        if (m_plan.autoren && !step(QStringLiteral("Autor ") + field(f, target::AutorName) + u',' +
                                        field(f, target::AutorVorname),
                                    [&] { importAuthor(f); })) {
            return false;
        }
        if (m_plan.verlage && !step(QStringLiteral("Verlag ") + field(f, target::VerlagName) + u',' +
                                        field(f, target::VerlagPlz) + u',' + field(f, target::VerlagOrt),
                                    [&] { importPublisher(f); })) {
            return false;
        }
        if (m_plan.buecher && !step(copyText, [&] { importCopy(f); })) {
            return false;
        }
        return true;
    }

    void keepLine() override {
        ImportRunBase::keepLine();
        m_protocol.add(Part::NewAuthors, m_line.newAuthors);
        m_protocol.add(Part::OldAuthors, m_line.oldAuthors);
        m_protocol.add(Part::NewPublishers, m_line.newPublishers);
        m_protocol.add(Part::OldPublishers, m_line.oldPublishers);
        m_protocol.add(Part::NewCopies, m_line.newCopies);
        m_protocol.add(Part::OldCopies, m_line.oldCopies);
        m_counts.authors += m_line.newAuthors.size();
        m_counts.publishers += m_line.newPublishers.size();
    }

    QString finish() override {
        QStringList head{kHeader + Formats::formatDateTime(Clock::now()), kRule};
        head << countLines({countLine(count::kCopiesImported, m_counts.added),
                            countLine(count::kCopiesPresent, m_counts.present),
                            countLine(count::kAuthorsImported, m_counts.authors),
                            countLine(count::kPublishersImported, m_counts.publishers)});
        QStringList columns{QString(), kColumns};
        for (int i = 0; i < kImportTargetCount; ++i) {
            if (const char* name = importTargets()[size_t(i)].protocolName) {
                columns << u8(name) + (m_plan.mapped(i) ? kMapped : kUnmapped);
            }
        }
        columns << QString();
        const auto list = [](Part part, const QString& heading, const QString& end) {
            return ImportProtocol::Section{part, {heading, QString()}, {end, QString()}};
        };
        if (m_result.outcome != ImportResult::Outcome::Completed) {
            return m_protocol.finish(head, columns, {}, kBookProtocolName);
        }
        return m_protocol.finish(head, columns,
                                 {list(Part::NewAuthors, kNewAuthors, kEndNewAuthors),
                                  list(Part::NewPublishers, kNewPublishers, kEndNewPublishers),
                                  list(Part::NewCopies, kNewCopies, kEndNewCopies),
                                  list(Part::OldAuthors, kOldAuthors, kEndOldAuthors),
                                  list(Part::OldPublishers, kOldPublishers, kEndOldPublishers),
                                  list(Part::OldCopies, kOldCopies, kEndOldCopies)},
                                 kBookProtocolName);
    }

    void afterRun() override {
        // The rows went in by statements, the duplicate marks too, and a media type made by a
        // line undone later is gone again: the tables show what the file holds when next read.
        db::guarded([this] { m_batch.rereadTables({&m_dm.tblBuch, &m_dm.tblMedientyp}); });
    }

    // The copies went in without the rule that the catalogue hold an author and a
    // publisher; with the whole file in, it is judged once.
    void beforeCommit() override {
        if (m_catalogueAtEnd && m_counts.added > 0 && !m_batch.catalogueReady()) {
            throw CatalogueMissing{};
        }
    }

    void importAuthor(const QStringList& f) {
        const QString name = field(f, target::AutorName);
        const QString vorname = field(f, target::AutorVorname);
        if (name.isEmpty() && vorname.isEmpty()) {
            return;
        }
        const db::Table& autor = m_dm.tblAutor;
        const QString text = QStringLiteral("Autor ") + name + u',' + vorname;
        const QString storedName = stored(autor, "Name", name);
        const QString storedVorname = stored(autor, "Vorname", vorname);
        const QString sql = QStringLiteral("SELECT Id FROM autor WHERE %1 AND %2 ORDER BY Id LIMIT 1")
                                .arg(textIs("Name", "n", storedName), textIs("Vorname", "v", storedVorname));
        if (const qint64 id = m_lookups.firstId(
                sql, {{QStringLiteral("n"), storedName}, {QStringLiteral("v"), storedVorname}})) {
            m_line.oldAuthors << text;
            m_autorId = id;
            return;
        }
        if (name.isEmpty()) {
            return;
        }
        QVariantMap row;
        put(row, autor, "Name", name, target::AutorName);
        put(row, autor, "Vorname", vorname, target::AutorVorname);
        m_autorId = m_batch.addAuthor(row);
        m_line.newAuthors << text;
    }

    void importPublisher(const QStringList& f) {
        const QString name = field(f, target::VerlagName);
        const QString plz = field(f, target::VerlagPlz);
        const QString ort = field(f, target::VerlagOrt);
        const db::Table& verlag = m_dm.tblVerlag;
        const QString text = QStringLiteral("Verlag ") + name + u',' + plz + u',' + ort;
        const std::optional<int> postcode = wholeNumber(plz);
        qint64 id = 0;
        if (postcode) {
            const QString storedOrt = stored(verlag, "Ort", ort);
            id = m_lookups.firstId(
                QStringLiteral("SELECT Id FROM verlag WHERE Plz = :p AND %1 ORDER BY Id LIMIT 1")
                    .arg(textIs("Ort", "o", storedOrt)),
                {{QStringLiteral("p"), *postcode}, {QStringLiteral("o"), storedOrt}});
        }
        const QString storedName = stored(verlag, "Name", name);
        if (!id && !name.isEmpty()) {
            id = m_lookups.firstId(QStringLiteral("SELECT Id FROM verlag WHERE %1 ORDER BY Id LIMIT 1")
                                       .arg(textIs("Name", "n", storedName)),
                                   {{QStringLiteral("n"), storedName}});
        }
        if (id) {
            m_line.oldPublishers << text;
            m_verlagId = id;
            return;
        }
        if (name.isEmpty()) {
            return;
        }
        QVariantMap row;
        put(row, verlag, "Name", name, target::VerlagName);
        if (postcode) {
            row.insert(QStringLiteral("Plz"), *postcode);
        } else if (!plz.isEmpty()) {
            notice(noPostcodeNotice(plz));
        }
        put(row, verlag, "Ort", ort, target::VerlagOrt);
        put(row, verlag, "Strasse", field(f, target::VerlagStrasse), target::VerlagStrasse);
        put(row, verlag, "Tel", field(f, target::VerlagTelefon), target::VerlagTelefon);
        put(row, verlag, "Fax", field(f, target::VerlagFax), target::VerlagFax);
        m_verlagId = m_batch.addPublisher(row);
        m_line.newPublishers << text;
    }

    // A copy whose inventory number is there already is not added; a price that is no number refuses the
    // line.
    void checkCopy(const QStringList& f) {
        const std::optional<int> inventory = wholeNumber(field(f, target::BuchInventarnr));
        m_copyExists =
            inventory &&
            m_lookups.firstId(QStringLiteral("SELECT Id FROM buch WHERE Inventarnummer = :i LIMIT 1"),
                              {{QStringLiteral("i"), *inventory}});
        m_price = m_copyExists ? std::nullopt : priceOf(field(f, target::BuchPreis));
    }

    void importCopy(const QStringList& f) {
        const db::Table& buch = m_dm.tblBuch;
        const QString inventarnr = field(f, target::BuchInventarnr);
        const QString titel = field(f, target::BuchTitel);
        const QString barcode = field(f, target::BuchBarcode);
        const QString isbn = field(f, target::BuchIsbn);
        if (m_copyExists) {
            m_line.oldCopies << QStringLiteral("Buch ") + titel + QStringLiteral(", Inventarnr. ") +
                                    inventarnr;
            m_line.present = true;
            return;
        }
        const std::optional<int> inventory = wholeNumber(inventarnr);
        const QString storedBarcode = stored(buch, "Barcode", barcode);
        const QString storedIsbn = stored(buch, "ISBN", isbn);
        const bool sameBarcode = !storedBarcode.isEmpty() &&
                                 m_lookups.firstId(QStringLiteral("SELECT Id FROM buch WHERE %1 LIMIT 1")
                                                       .arg(textIs("Barcode", "b", storedBarcode, true)),
                                                   {{QStringLiteral("b"), storedBarcode}});
        const bool sameIsbn = !IsbnCharsOnly(isbn).isEmpty() &&
                              m_lookups.firstId(QStringLiteral("SELECT Id FROM buch WHERE ISBN = :i LIMIT 1"),
                                                {{QStringLiteral("i"), storedIsbn}});

        // Without a number of its own the copy gets the next one when the settings say so.
        QVariantMap row;
        if (m_autorId > 0) {
            row.insert(QStringLiteral("Autor_id"), m_autorId);
        }
        if (m_verlagId > 0) {
            row.insert(QStringLiteral("Verlag_id"), m_verlagId);
        }
        put(row, buch, "Titel", titel, target::BuchTitel);
        if (inventory) {
            row.insert(QStringLiteral("Inventarnummer"), *inventory);
        }
        put(row, buch, "lesealter", field(f, target::BuchLesealter), target::BuchLesealter);
        put(row, buch, "Barcode", barcode, target::BuchBarcode);
        put(row, buch, "Stichwort", field(f, target::BuchStichwoerter), target::BuchStichwoerter);
        row.insert(QStringLiteral("Medientyp"), mediaType(field(f, target::BuchMedientyp)));
        put(row, buch, "ISBN", isbn, target::BuchIsbn);
        put(row, buch, "RLabel", field(f, target::BuchRueckenlabel), target::BuchRueckenlabel);
        put(row, buch, "Jahr", field(f, target::BuchJahr), target::BuchJahr);
        for (int i = 0; i < 5; ++i) {
            const QByteArray column = "Freitext" + QByteArray::number(i + 1);
            put(row, buch, column.constData(), field(f, target::BuchFreitext1 + i),
                target::BuchFreitext1 + i);
        }
        row.insert(QStringLiteral("PMark"), QStringLiteral("F"));
        if (m_price) {
            row.insert(QStringLiteral("preis"), *m_price);
        }
        m_batch.addCopy(row);
        ++m_line.added;
        m_line.newCopies << QStringLiteral("Buch ") + titel + QStringLiteral(", Inventarnr. ") + inventarnr +
                                QStringLiteral(", Barcode") + barcode;
        if (sameBarcode) {
            m_dm.MarkiereDublette(storedBarcode);
        }
        if (sameIsbn) {
            m_dm.MarkiereDublette(isbn);
        }
    }

    // A file names few media types: each is looked up (or created) once, and
    // again after a line was undone, which may have created it. A name longer
    // than the column is cut like every other text, and said so each time.
    int mediaType(const QString& text) {
        noteCut(m_dm.tblMedientyp.fieldByName(QStringLiteral("TypS")).size(), text, target::BuchMedientyp);
        const auto known = m_mediaTypes.constFind(text);
        if (known != m_mediaTypes.cend()) {
            return *known;
        }
        const int id = m_dm.FindOrCreateMedientyp(text);
        m_mediaTypes.insert(text, id);
        return id;
    }
    void lineUndone() override {
        m_mediaTypes.clear();
        ImportRunBase::lineUndone();
    }

    const bool m_catalogueAtEnd;
    QHash<QString, int> m_mediaTypes;
    qint64 m_autorId = 0;
    qint64 m_verlagId = 0;
    bool m_copyExists = false;
    std::optional<double> m_price;
};

// ---- Readers ----------------------------------------------------------------------------

class ReaderImport final : public ImportRunBase {
public:
    using ImportRunBase::ImportRunBase;

private:
    void openTables() override { openIfClosed(m_dm.tblKind); }

    bool line(const CsvRecord& record) override {
        if (!columnsFit(record)) {
            return false;
        }
        const QStringList& f = record.fields;
        const QString name = field(f, target::KindName);
        const QString vorname = field(f, target::KindVorname);
        const QString klasse = field(f, target::KindKlasse);
        const QString text = name + u',' + vorname + u',' + klasse;
        const db::Table& kind = m_dm.tblKind;
        // Among the active readers, as the readers table shows them, whatever a search hides.
        const QString storedName = stored(kind, "Name", name);
        const QString storedVorname = stored(kind, "Vorname", vorname);
        const QString storedKlasse = stored(kind, "Klasse", klasse);
        const QString sql =
            QStringLiteral("SELECT Id FROM kind WHERE %1 AND %2 AND %3 AND UPPER(aktiv) = 'T' LIMIT 1")
                .arg(textIs("Klasse", "k", storedKlasse), textIs("Name", "n", storedName),
                     textIs("Vorname", "v", storedVorname));
        if (m_lookups.firstId(sql, {{QStringLiteral("k"), storedKlasse},
                                    {QStringLiteral("n"), storedName},
                                    {QStringLiteral("v"), storedVorname}})) {
            m_line.protocol << text + kReaderPresent;
            m_line.present = true;
            return true;
        }
        if (name.isEmpty()) {
            m_protocol.refuse(protocolText(reason::kWithoutName), {text + kReaderWithoutName});
            return false;
        }
        return step(text, [&] { importReader(f, text); });
    }

    QString finish() override {
        return m_protocol.finish(countLines({countLine(count::kReadersImported, m_counts.added),
                                             countLine(count::kReadersPresent, m_counts.present)}),
                                 {QString()}, {}, kReaderProtocolName);
    }

    void importReader(const QStringList& f, const QString& text) {
        const db::Table& kind = m_dm.tblKind;
        QVariantMap row;
        put(row, kind, "Name", field(f, target::KindName), target::KindName);
        put(row, kind, "Vorname", field(f, target::KindVorname), target::KindVorname);
        const QString plz = field(f, target::KindPlz);
        if (wholeNumber(plz)) {
            put(row, kind, "plz", plz, target::KindPlz);
        } else if (!plz.isEmpty()) {
            notice(noPostcodeNotice(plz));
        }
        put(row, kind, "Ort", field(f, target::KindOrt), target::KindOrt);
        put(row, kind, "Strasse", field(f, target::KindStrasse), target::KindStrasse);
        put(row, kind, "Telefon", field(f, target::KindTelefon), target::KindTelefon);
        put(row, kind, "Barcode", field(f, target::KindBarcode), target::KindBarcode);
        put(row, kind, "Klasse", field(f, target::KindKlasse), target::KindKlasse);
        row.insert(QStringLiteral("Markiert"), QStringLiteral("F"));
        row.insert(QStringLiteral("aktiv"), QStringLiteral("T"));
        row.insert(QStringLiteral("MaxVudadov"), 0);
        row.insert(QStringLiteral("MaxVudadovInd"), QStringLiteral("F"));
        // The one-character column keeps the first letter.
        row.insert(QStringLiteral("Geschlecht"), field(f, target::KindGeschlecht).toUpper());
        row.insert(QStringLiteral("GebJahr"), birthYear(field(f, target::KindJahr)));
        put(row, kind, "email", field(f, target::KindEMail), target::KindEMail);
        put(row, kind, "Bemerkungen", field(f, target::KindBemerkung), target::KindBemerkung);
        m_batch.addReader(row);
        ++m_line.added;
        m_line.protocol.prepend(text + kReaderAdded);
    }

    // The year of a date (dd.mm.yyyy) or a year itself; a text that gives no
    // year of four digits is left out and noted.
    QString birthYear(const QString& jahr) {
        QString year;
        if (jahr.size() == 10) {
            year = jahr.mid(6, 4);
        } else if (jahr.size() == 4 && (jahr.startsWith(u'1') || jahr.startsWith(u'2'))) {
            year = jahr;
        }
        if (!IsAllDigits(year)) {
            year.clear();
        }
        if (year.isEmpty() && !jahr.isEmpty()) {
            notice(noBirthYearNotice(jahr));
        }
        return year;
    }
};

// ---- Offering the protocol --------------------------------------------------------------

void sayOutcome(const ImportResult& result) {
    switch (result.outcome) {
    case ImportResult::Outcome::Completed:
        return;
    case ImportResult::Outcome::Cancelled:
        showInfo(cancelledMessage());
        return;
    case ImportResult::Outcome::BrokeOff:
        showWarning(brokeOffMessage(result.lastLine, result.reason));
        return;
    }
}

// The save dialog with the preset name; true when the protocol was written.
bool offerProtocol(const ImportResult& result, const QString& presetFolder, const QString& name,
                   const std::function<QString(const QString&)>& savedText) {
    if (result.protocolFile.isEmpty()) {
        showError(protocolNotWritable(result.reason));
        return false;
    }
    FileRequest request;
    request.kind = FileDialogKind::Save;
    request.caption = saveProtocolTitle();
    request.directory = presetFolder;
    request.fileName = QDir(presetFolder).filePath(name);
    request.filter = protocolSaveFilter();
    request.defaultSuffix = QStringLiteral("TXT");
    const QString path = dialogs().file(request);
    if (path.isEmpty()) {
        return false;
    }
    QString error;
    if (!saveProtocol(result.protocolFile, path, &error)) {
        showError(protocolNotWritten(path, error));
        return false;
    }
    showInfo(savedText(path));
    return true;
}

} // namespace

namespace {

// A run whose protocol cannot even be begun does not start.
template <class Import, class... Extra>
ImportResult runImport(TdmVudadov& dm, const ImportPlan& plan, ImportProgress& progress, bool importMode,
                       bool* catalogueMissing, Extra... extra) {
    std::unique_ptr<Import> import;
    try {
        import = std::make_unique<Import>(dm, plan, progress, extra...);
    } catch (const db::Error& e) {
        ImportResult result;
        result.outcome = ImportResult::Outcome::BrokeOff;
        result.reason = e.message();
        return result;
    }
    ImportResult result = import->run(importMode);
    *catalogueMissing = import->catalogueMissing();
    return result;
}

} // namespace

ImportResult runBookImport(TdmVudadov& dm, const ImportPlan& plan, ImportProgress& progress) {
    // Whether the catalogue holds an author and a publisher is judged with the whole
    // file in, so that lines without them pass wherever they stand. Only when the
    // file leaves it without one is it run again, each copy refused by the rule.
    bool catalogueMissing = false;
    ImportResult result = runImport<BookImport>(dm, plan, progress, true, &catalogueMissing, true);
    if (catalogueMissing) {
        result = runImport<BookImport>(dm, plan, progress, true, &catalogueMissing, false);
    }
    return result;
}

ImportResult runReaderImport(TdmVudadov& dm, const ImportPlan& plan, ImportProgress& progress) {
    bool catalogueMissing = false;
    return runImport<ReaderImport>(dm, plan, progress, false, &catalogueMissing);
}

void importBooks(TdmVudadov& dm, const ImportPlan& plan, ImportProgress& progress,
                 const QString& presetFolder) {
    const ImportResult result = runBookImport(dm, plan, progress);
    sayOutcome(result);
    if (result.outcome != ImportResult::Outcome::Cancelled) {
        offerProtocol(result, presetFolder, kBookProtocolName, &bookProtocolSaved);
    }
}

void importReaders(TdmVudadov& dm, const ImportPlan& plan, ImportProgress& progress,
                   const QString& presetFolder, const std::function<void()>& readerBarcodeCheck) {
    const ImportResult result = runReaderImport(dm, plan, progress);
    sayOutcome(result);
    if (result.outcome == ImportResult::Outcome::Cancelled) {
        return;
    }
    offerProtocol(result, presetFolder, kReaderProtocolName, &readerProtocolSaved);
    if (result.outcome == ImportResult::Outcome::Completed && readerBarcodeCheck) {
        // The check's posts pass the readers' rule without the save question.
        const bool keineFragen = std::exchange(dm.keineFragen, true);
        struct Restore {
            TdmVudadov& dm;
            bool value;
            ~Restore() { dm.keineFragen = value; }
        } restore{dm, keineFragen};
        readerBarcodeCheck();
    }
}

bool saveProtocol(const QString& protocolFile, const QString& path, QString* error) {
    QFile from(protocolFile);
    if (!from.open(QIODevice::ReadOnly)) {
        *error = from.errorString();
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = file.errorString();
        return false;
    }
    QByteArray chunk;
    while (!(chunk = from.read(1 << 20)).isEmpty()) {
        if (file.write(chunk) != chunk.size()) {
            *error = file.errorString();
            return false;
        }
    }
    if (from.error() != QFileDevice::NoError) {
        *error = from.errorString();
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace kolvu
