/*
 * Builds a small library as test data and turns live data and backups into text lines that tests
 * can compare. SetUp fills the database through the base fixture's helpers. It also writes
 * pictures, old lock files and report templates into the folders that backup::foldersFor derives
 * from the test folder. contents, files and liveState render rows and files as ordered lines, so a
 * test records the state before a backup or restore and compares it with the state after it in one
 * EXPECT_EQ. besideLive lists the parent of the data folder, where any left-over staging folder
 * would show up.
 */
#include "tests/shell/backup/BackupFixture.h"

#include "platform/db/Database.h"
#include "platform/sys/FileTree.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace kolvu::test {

void BackupTest::SetUp() {
    // The base fixture's setup runs before any row or file of this library is added.
    DataModuleTest::SetUp();
    const int anna = addReader(QStringLiteral("Adler"), QStringLiteral("Anna"));
    addReader(QString::fromUtf8("Bär"), QStringLiteral("Bernd"));
    addCopy(QStringLiteral("Momo"), QStringLiteral("2000001000011"));
    addCopy(QString::fromUtf8("Die unendliche Geschichte \"Neu\""), QStringLiteral("2000001000028"));
    // The third copy is kept by id so it can be marked as lent below.
    const int lent = addCopy(QStringLiteral("Jim Knopf"), QStringLiteral("2000001000035"));
    // The lent copy is tied to Anna with a date, and a matching protokoll row follows, so a backup
    // carries a lent copy and a log row that refer to the same ids.
    exec(QStringLiteral("UPDATE buch SET Kind_id = :k, Datum = '2024-03-01' WHERE Id = :id"),
         {{QStringLiteral("k"), anna}, {QStringLiteral("id"), lent}});
    exec(QStringLiteral("INSERT INTO protokoll (Datum, Aktion, Kind_id, Buch_id) VALUES ('2024-03-01', "
                        "'Ausleihe', :k, :id)"),
         {{QStringLiteral("k"), anna}, {QStringLiteral("id"), lent}});
    // The picture is 20000 bytes and not one repeated byte, so a lost or shifted byte changes its
    // checksum.
    QByteArray picture;
    for (int i = 0; i < 20000; ++i) {
        // Each byte is (i * 131) % 256, e.g. 0, 131, 6, 137 for i = 0 to 3.
        picture.append(char((i * 131) % 256));
    }
    // writeFile creates the JPG folder, which does not exist before this call.
    writeFile(dataFolder() + QStringLiteral("/JPG/2000001000011.jpg"), picture);
    // The second picture is the first 5000 bytes of the same data, so the two pictures differ in
    // size and checksum.
    writeFile(dataFolder() + QStringLiteral("/JPG/2000001000028.jpg"), picture.left(5000));
    // These two files stand for the old program's lock files, which tests expect every backup to
    // leave out.
    writeFile(dataFolder() + QStringLiteral("/PDOXUSRS.NET"), "alt");
    writeFile(dataFolder() + QStringLiteral("/Paradox.lck"), "alt");
    writeFile(reportsFolder() + QStringLiteral("/Leihschein.xml"), "<report name=\"Leihschein\"/>");
    // A template in a subfolder makes the backup walk nested report folders.
    writeFile(reportsFolder() + QStringLiteral("/Etiketten/Rueckenschild.xml"), "<report/>");
}

QString BackupTest::newFolder(const QString& name) {
    const QString path = tempPath(name);
    // mkpath creates any missing parents; a folder that already exists is left as it is.
    QDir().mkpath(path);
    return path;
}

void BackupTest::writeFile(const QString& path, const QByteArray& content) {
    // The parent folders are created first, so a path into a folder that does not exist yet can be
    // written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // ASSERT_TRUE in this void helper only returns from the helper; the calling test goes on after
    // a failed open, and the path is printed with the failure.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    // The file is closed when it goes out of scope at the end of the helper.
    file.write(content);
}

QByteArray BackupTest::readFile(const QString& path) {
    QFile file(path);
    // A missing or unreadable file reads as an empty array, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file is opened read-only, without creating it and without registering a session, so reading
// a backup's database does not change it.
QStringList BackupTest::contents(const QString& databaseFile) {
    db::Database database;
    db::DatabaseOptions options;
    options.registerSession = false;
    options.create = false;
    options.readOnly = true;
    database.open(databaseFile, options);
    QStringList lines;
    // Tables come in name order, without SQLite's own tables and without the session registry, so
    // two files with the same rows give equal lists whatever sessions were open.
    const db::SqlRows tables = database.select(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                       "AND name <> 'kolvu_sessions' ORDER BY name"));
    for (const QVariantList& table : tables.rows) {
        const QString name = table.value(0).toString();
        const db::SqlRows rows = database.select(
            QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(db::Database::quoteIdentifier(name)));
        for (const QVariantList& row : rows.rows) {
            QStringList values;
            for (const QVariant& value : row) {
                // NULL is written as the word NULL so it differs from an empty string; e.g. a row
                // (1, NULL, x) of table t becomes t:1|NULL|x.
                values << (value.isNull() ? QStringLiteral("NULL") : value.toString());
            }
            lines << name + QLatin1Char(':') + values.join(QLatin1Char('|'));
        }
    }
    return lines;
}

QStringList BackupTest::files(const QString& folder) {
    QStringList result;
    for (const sys::TreeEntry& entry : sys::listTree(folder, sys::Links::List)) {
        // Folders carry no size or checksum, only a trailing slash, e.g. JPG/.
        if (entry.folder) {
            result << entry.relativePath + QLatin1Char('/');
            continue;
        }
        QFile file(QDir(folder).filePath(entry.relativePath));
        // A file that cannot be opened gets ? as its checksum instead of failing the helper, so
        // the difference shows in the compared lists.
        const QByteArray hash =
            file.open(QIODevice::ReadOnly)
                ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex()
                : QByteArray("?");
        // Each file becomes path, size and MD5 in hex, e.g. JPG/2000001000028.jpg 5000 followed by
        // the hash.
        result << QStringLiteral("%1 %2 %3")
                      .arg(entry.relativePath)
                      .arg(entry.size)
                      .arg(QString::fromLatin1(hash));
    }
    return result;
}

QStringList BackupTest::liveState() {
    QStringList state = liveContents();
    // The database file itself changes with every session; its rows are compared above.
    for (const QString& line : files(dataFolder())) {
        // Each line starting with the database's file name is dropped, which covers the file
        // itself and any other name that begins with it.
        if (!line.startsWith(db::Database::defaultFileName())) {
            // The prefixes keep apart lines for the same relative path in the data and report
            // folders.
            state << QStringLiteral("Daten/") + line;
        }
    }
    for (const QString& line : files(reportsFolder())) {
        state << QStringLiteral("Berichte/") + line;
    }
    return state;
}

// Only names are listed, in name order and with hidden entries, so a hidden staging folder left
// beside the live folders changes the result.
QStringList BackupTest::besideLive() {
    return QDir(QFileInfo(dataFolder()).absolutePath())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace kolvu::test
