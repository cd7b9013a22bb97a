/*
 * Builds title lists in the service's text form for the tests. Each field is wrapped in double
 * quotes and the fields are joined by semicolons. The header and every title line end in CR LF,
 * and the whole text is encoded as UTF-8 before writeFile puts it on disk and hands back the path.
 */
#include "tests/exchange/antolin/AntolinTestSupport.h"

#include <QFile>

namespace kolvu::test {

namespace {

QString quoted(const QStringList& fields) {
    return QLatin1Char('"') + fields.join(QStringLiteral("\";\"")) + QLatin1Char('"');
}

} // namespace

QString listHeader() {
    return quoted({QStringLiteral("Autor"), QStringLiteral("Titel"), QStringLiteral("Verlag"),
                   QStringLiteral("ISBN"), QStringLiteral("Aufnahmedatum"), QStringLiteral("Klasse"),
                   QStringLiteral("bisher gelesen"), QStringLiteral("EAN"), QStringLiteral("ISBN13"),
                   QStringLiteral("Medium"), QStringLiteral("Reihe")});
}

QString listLine(const ListTitle& t) {
    // Medium is always Buch and Reihe is always empty, so each line has as many fields as the
    // header.
    return quoted({t.autor, t.titel, t.verlag, t.isbn, t.datum, t.klasse, t.gelesen, t.ean, t.isbn13,
                   QStringLiteral("Buch"), QString()});
}

QByteArray listText(const QList<ListTitle>& titles) {
    QString text = listHeader() + QStringLiteral("\r\n");
    for (const ListTitle& title : titles) {
        text += listLine(title) + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

QString writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
    }
    return path;
}

} // namespace kolvu::test
