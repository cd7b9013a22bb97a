/*
 * Looks a code up in the Antolin.db table by ISBN-10 or ISBN-13 and turns the first row by Id into
 * an ItemInfo, with the list's author text split into surname and first names. The query's result
 * is read from the data module's shared Query1, and Query1 is closed afterwards.
 */
#include "exchange/lookup/AntolinFallback.h"

#include "common/Isbn.h"
#include "data/TdmVudadov.h"

namespace kolvu {

AuthorName antolinAuthorName(const QString& author) {
    const qsizetype comma = author.indexOf(QLatin1Char(','));
    if (comma < 0) {
        return splitAuthorName(author);
    }
    // The surname comes before the comma and the first names after it, cut to 100 characters; e.g.
    // "Funke, Cornelia" gives surname "Funke" and first names "Cornelia".
    return {author.left(comma).trimmed(), author.mid(comma + 1).left(100).trimmed()};
}

std::optional<ItemInfo> AntolinLookup(TdmVudadov& dm, const QString& code) {
    QString isbn10;
    QString isbn13;
    // The code's length picks which form it is, and the other form is computed; when that
    // conversion yields nothing, that parameter stays empty.
    if (code.size() == 10) {
        isbn10 = code;
        isbn13 = Isbn10ToIsbn13(code).value_or(QString());
    } else if (code.size() == 13) {
        isbn13 = code;
        isbn10 = Isbn13ToIsbn10(code).value_or(QString());
    } else {
        return std::nullopt;
    }
    const QString sql = QStringLiteral("SELECT Autor, Titel, Verlag, Isbn, Isbn13 FROM \"Antolin.db\" "
                                       "WHERE Isbn = :isbn10 OR Isbn13 = :isbn13 ORDER BY Id LIMIT 1");
    if (!dm.SQLSelectChecked(sql, {{QStringLiteral("isbn10"), isbn10}, {QStringLiteral("isbn13"), isbn13}})) {
        return std::nullopt;
    }
    std::optional<ItemInfo> found;
    db::guarded([&] {
        // With no row, found stays std::nullopt.
        if (dm.Query1.isEmpty()) {
            return;
        }
        auto text = [&dm](const char* name) { return dm.Query1.fieldByName(QLatin1String(name)).asString(); };
        ItemInfo info;
        info.title = text("Titel");
        info.authorName = antolinAuthorName(text("Autor"));
        // Trimming keeps an empty first name from leaving a leading space, so surname "Funke"
        // alone gives "Funke".
        info.author = (info.authorName.firstNames + QLatin1Char(' ') + info.authorName.surname).trimmed();
        info.publisher = text("Verlag");
        info.isbn = text("Isbn");
        info.ean = text("Isbn13");
        info.foundAt = QStringLiteral("Antolin");
        found = info;
    });
    // Closed in its own guarded call, so the query is closed whether or not a row was read.
    db::guarded([&dm] { dm.Query1.close(); });
    return found;
}

} // namespace kolvu
