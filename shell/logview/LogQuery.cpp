#include "shell/logview/LogQuery.h"

#include "data/LogWords.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Values.h"

#include <algorithm>

namespace kolvu {

namespace {

// An inventory number as typed: a whole number without sign (blanks around it
// dropped) that fits 64 bits; nullopt for anything else.
std::optional<qint64> inventoryNumber(const QString& text) {
    const QString digits = text.trimmed();
    bool ok = false;
    const qint64 number = digits.toLongLong(&ok);
    if (!ok || digits.front() < u'0' || digits.front() > u'9') {
        return std::nullopt;
    }
    return number;
}

} // namespace

LogConditions logConditions(const LogFilter& filter) {
    QStringList parts;
    QVariantMap params;
    // Dates are stored as ISO text, possibly with a time: "before the next day"
    // takes in the whole of the last day.
    if (filter.from.isValid()) {
        parts << QStringLiteral("p.Datum >= :von");
        params.insert(QStringLiteral("von"), db::isoDate(filter.from));
    }
    if (filter.to.isValid()) {
        parts << QStringLiteral("p.Datum < :bisNach");
        params.insert(QStringLiteral("bisNach"), db::isoDate(filter.to.addDays(1)));
    }
    if (!filter.inventoryNumber.trimmed().isEmpty()) {
        if (const auto number = inventoryNumber(filter.inventoryNumber)) {
            // Through the log's index on Buch_id rather than a walk over every row.
            parts << QStringLiteral(
                "p.Buch_id IN (SELECT Id FROM buch WHERE Inventarnummer = :inventarnummer)");
            params.insert(QStringLiteral("inventarnummer"), *number);
        } else {
            // No copy has a number that is no whole number.
            parts << QStringLiteral("0 = 1");
        }
    }
    if (filter.loans != filter.returns) {
        parts << QStringLiteral("p.Aktion = :aktion");
        params.insert(QStringLiteral("aktion"), filter.loans ? LogWords::ausleihe() : LogWords::rueckgabe());
    } else if (!filter.loans) {
        // An empty text is stored as NULL.
        parts << QStringLiteral("COALESCE(p.Aktion, '') = ''");
    }
    return {parts.isEmpty() ? QStringLiteral("1 = 1") : parts.join(QStringLiteral(" AND ")), params};
}

QString LogQuery::statement(const LogConditions& conditions) {
    return QStringLiteral("SELECT p.ID, p.Datum, p.Ausgabedatum, p.Aktion, buch.Titel, buch.Inventarnummer, "
                          "Kind.Name, Kind.Vorname, Kind.Klasse AS klasse "
                          "FROM protokoll p LEFT OUTER JOIN Kind ON p.Kind_id = Kind.Id "
                          "LEFT OUTER JOIN buch ON p.Buch_id = buch.Id "
                          "WHERE p.ID >= :abId AND ") +
           conditions.sql + QStringLiteral(" ORDER BY p.ID");
}

void LogQuery::rebuild(const LogFilter& filter) {
    m_filter = filter;
    m_conditions = logConditions(filter);
    m_built = true;
    const Page page = newestRows(0, m_pageRows);
    // Nothing matches yet: rows written from now on may.
    m_firstId = page.count > 0 ? page.minId : nextId();
    m_hasOlder = page.count >= m_pageRows;
    reopen(true);
}

void LogQuery::refresh() {
    if (!m_built || !m_query.active() || m_query.sql() != statement(m_conditions)) {
        rebuild(m_filter);
        return;
    }
    // Only the rows written since the last read: the shown ones stay as they are.
    const qint64 newest = newestId();
    m_query.appendRows({{QStringLiteral("abId"), std::max(m_firstId, m_readUpTo + 1)}});
    m_readUpTo = newest;
    m_query.last();
}

int LogQuery::loadOlder() {
    if (!m_built || !m_hasOlder) {
        return 0;
    }
    const int limit = std::max(m_pageRows, m_query.active() ? m_query.recordCount() : 0);
    const Page page = newestRows(m_firstId, limit);
    m_hasOlder = page.count >= limit;
    if (page.count == 0) {
        return 0;
    }
    const int recNo = m_query.active() ? m_query.recNo() : 0;
    m_firstId = page.minId;
    reopen(false);
    m_query.setRecNo(std::max(recNo, 1) + page.count);
    return page.count;
}

LogQuery::Page LogQuery::newestRows(qint64 before, int limit) const {
    QVariantMap params = m_conditions.params;
    params.insert(QStringLiteral("grenze"), limit);
    QString bound;
    if (before > 0) {
        bound = QStringLiteral(" AND p.ID < :vor");
        params.insert(QStringLiteral("vor"), before);
    }
    // Walks the log from its newest row backwards and stops after `limit` matches.
    const db::SqlRows rows = m_query.database()->select(
        QStringLiteral("SELECT MIN(ID), COUNT(*) FROM (SELECT p.ID AS ID FROM protokoll p WHERE ") +
            m_conditions.sql + bound + QStringLiteral(" ORDER BY p.ID DESC LIMIT :grenze)"),
        params);
    Page page;
    if (!rows.isEmpty()) {
        page.minId = rows.value(0, 0).toLongLong();
        page.count = rows.value(0, 1).toInt();
    }
    return page;
}

qint64 LogQuery::nextId() const {
    return newestId() + 1;
}

qint64 LogQuery::newestId() const {
    return m_query.database()
        ->selectValue(QStringLiteral("SELECT COALESCE(MAX(Id), 0) FROM protokoll"))
        .toLongLong();
}

void LogQuery::reopen(bool toLast) {
    // Rows written after this are read by the next refresh (a row read twice is kept once).
    m_readUpTo = newestId();
    m_query.close();
    m_query.setSql(statement(m_conditions));
    for (auto it = m_conditions.params.cbegin(); it != m_conditions.params.cend(); ++it) {
        m_query.paramByName(it.key()).setValue(it.value());
    }
    m_query.paramByName(QStringLiteral("abId")).setValue(m_firstId);
    m_query.open();
    if (toLast) {
        m_query.last();
    }
}

} // namespace kolvu
