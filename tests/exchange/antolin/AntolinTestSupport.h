#pragma once
// Title lists for the tests: the header and lines as the service writes them
// (double-quoted fields separated by semicolons, CR LF).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>

namespace kolvu::test {

// One title; the fields in the list's order.
struct ListTitle {
    ListTitle(QString autor_, QString titel_) : autor(std::move(autor_)), titel(std::move(titel_)) {}
    QString autor;
    QString titel;
    QString verlag = QStringLiteral("Oetinger");
    QString isbn;
    QString datum = QStringLiteral("01.03.2004");
    QString klasse = QStringLiteral("2");
    QString gelesen = QStringLiteral("10");
    QString ean;
    QString isbn13;
};

QString listHeader();
QString listLine(const ListTitle& title);
// The header, the lines and CR LF after each, as UTF-8.
QByteArray listText(const QList<ListTitle>& titles);
// Writes bytes to a file and returns its path.
QString writeFile(const QString& path, const QByteArray& bytes);

} // namespace kolvu::test
