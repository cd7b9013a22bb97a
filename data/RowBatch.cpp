#include "data/RowBatch.h"

#include "common/StringTable.h"
#include "data/FieldChecks.h"
#include "data/TdmVudadov.h"
#include "platform/core/Clock.h"
#include "platform/core/DialogService.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "platform/db/Values.h"

#include <vector>

namespace kolvu {

RowBatch::RowBatch(TdmVudadov& dm)
    : m_dm(dm), m_mayChange(dm.mayChangeRows()), m_stampUser(dm.UserID > 0 ? dm.UserID : 0),
      m_today(Clock::today()) {}

RowBatch::~RowBatch() = default;

void RowBatch::beforePost() {
    // Nobody's own reader row is among these: without the right to change rows, none is written.
    if (!m_mayChange) {
        m_dm.ruleMessage(MsgType::Warning, S(64713));
        db::abort();
    }
    if (!m_dm.keineFragen && m_dm.SpeichernFragen() && ask(S(64725), Yes | No) == No) {
        db::abort();
    }
}

qint64 RowBatch::addAuthor(const QVariantMap& values) {
    QVariantMap row = values;
    row.insert(QStringLiteral("Markiert"), QStringLiteral("F"));
    beforePost();
    return write(m_dm.tblAutor, row);
}

qint64 RowBatch::addPublisher(const QVariantMap& values) {
    QVariantMap row = values;
    row.insert(QStringLiteral("Markiert"), QStringLiteral("F"));
    beforePost();
    return write(m_dm.tblVerlag, row);
}

qint64 RowBatch::addCopy(const QVariantMap& values) {
    // The new-record defaults. Rows of a file take nothing from the books form's copy buffer.
    if (!m_catalogueReady && !m_catalogueAtEnd) {
        m_dm.requireAuthorAndPublisher();
        // Rows are only added, and no other computer writes while the batch's transaction
        // holds the file: once there they stay, for the check of the post too, while no
        // savepoint is undone.
        m_catalogueReady = true;
    }
    if (!m_defaultMediaType) {
        m_defaultMediaType = m_dm.FindOrCreateMedientyp(QStringLiteral("Buch"));
    }
    QVariantMap row{
        {QStringLiteral("Medientyp"), *m_defaultMediaType},
        {QStringLiteral("istSchulbuch"), QStringLiteral("F")},
        {QStringLiteral("ausgelistet"), QStringLiteral("F")},
        {QStringLiteral("CreateUser"), m_stampUser},
        {QStringLiteral("CreateDate"), m_today},
    };
    const auto given = [&values](const char* column) {
        const auto found = values.constFind(QString::fromUtf8(column));
        return found != values.cend() && !found->isNull() && !found->toString().isEmpty();
    };
    if (m_dm.InvNrAuto() && !given("Inventarnummer")) {
        row.insert(QStringLiteral("Inventarnummer"), m_dm.nextInventoryNumber());
    }
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        row.insert(it.key(), it.value());
    }

    // The copies' before-post rule; during an import barcodes are not checked, the import marks them.
    bool duplicate = false;
    const qint64 number =
        m_dm.inventoryNumberRule(0, row.value(QStringLiteral("Inventarnummer")).toLongLong(), &duplicate);
    row.insert(QStringLiteral("Inventarnummer"), number);
    if (duplicate) {
        row.insert(QStringLiteral("PMark"), QStringLiteral("T"));
    }
    row.insert(QStringLiteral("UpdateUser"), m_stampUser);
    row.insert(QStringLiteral("UpdateDate"), m_today);
    beforePost();
    return write(m_dm.tblBuch, row);
}

qint64 RowBatch::addReader(const QVariantMap& values) {
    // The new-record defaults; the readers form is not the active window while a file is read.
    QVariantMap row{
        {QStringLiteral("Markiert"), QStringLiteral("F")},
        {QStringLiteral("aktiv"), QStringLiteral("T")},
        {QStringLiteral("MaxVudadovInd"), QStringLiteral("F")},
        {QStringLiteral("CreateUser"), m_stampUser},
        {QStringLiteral("CreateDate"), m_today},
    };
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // The shared before-post rule: one-line columns hold no line break.
        row.insert(it.key(), TdmVudadov::isReaderLineColumn(it.key())
                                 ? QVariant(singleLine(it.value().toString()))
                                 : it.value());
    }
    if (row.value(QStringLiteral("usergruppe")).toLongLong() <= 0) {
        row.insert(QStringLiteral("usergruppe"), 4); // "Leser"
    }
    row.insert(QStringLiteral("UpdateUser"), m_stampUser);
    row.insert(QStringLiteral("UpdateDate"), m_today);
    beforePost();
    return write(m_dm.tblKind, row);
}

void RowBatch::undone() {
    m_catalogueReady = false;
    m_defaultMediaType.reset();
}

bool RowBatch::catalogueReady() const {
    return m_dm.authorsAndPublishersExist();
}

void RowBatch::rereadTables(std::initializer_list<db::Table*> changed) {
    std::set<db::Table*> tables = m_written;
    tables.insert(changed.begin(), changed.end());
    for (db::Table* table : tables) {
        if (table->active() && table->state() == db::DataSetState::Browse) {
            table->forgetRows();
        }
    }
}

qint64 RowBatch::write(db::Table& table, const QVariantMap& values) {
    // The columns in the table's order, each value stored as its field stores it.
    const int fieldCount = table.fieldCount();
    std::vector<QVariant> stored(static_cast<size_t>(fieldCount));
    QByteArray written(fieldCount, '0');
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const db::Field& field = table.fieldByName(it.key());
        QString error;
        if (!db::storedValue(field.type(), field.size(), it.value(), &stored[size_t(field.index())],
                             &error)) {
            throw db::Error(QStringLiteral("%1 (Feld '%2')").arg(error, field.displayLabel()));
        }
        written[field.index()] = '1';
    }
    std::unique_ptr<db::Statement>& insert = m_inserts[{&table, written}];
    if (!insert) {
        QStringList names;
        QStringList places;
        for (int i = 0; i < fieldCount; ++i) {
            if (written.at(i) == '1') {
                names << db::Database::quoteIdentifier(table.field(i).name());
                places << QStringLiteral("?%1").arg(names.size());
            }
        }
        insert = std::make_unique<db::Statement>(
            m_dm.Database1, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(db::Database::quoteIdentifier(table.resolvedTableName()),
                                     names.join(QStringLiteral(", ")), places.join(QStringLiteral(", "))));
    }
    insert->clearBindings();
    int position = 0;
    for (int i = 0; i < fieldCount; ++i) {
        if (written.at(i) == '1') {
            insert->bind(++position, stored[size_t(i)]);
        }
    }
    insert->exec();
    m_written.insert(&table);
    return m_dm.Database1.lastInsertId();
}

} // namespace kolvu
