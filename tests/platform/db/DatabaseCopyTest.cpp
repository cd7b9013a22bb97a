// Copies of the database for backups: one consistent state while another
// computer writes, no sessions in the copy, and the check of a copied file.

#include "platform/db/DatabaseCopy.h"
#include "platform/db/SessionRegistry.h"
#include "tests/platform/db/DbFixture.h"

#include <QFile>

namespace kolvu::db::test {
namespace {

// Adds a temporary directory for copies to the fixture's db and path(), so each copy lands outside
// the database's own directory.
class DatabaseCopyTest : public DbFixture {
protected:
    QString copyPath() const { return m_copies.filePath(QStringLiteral("copy.sqlite")); }

    // Counts the rows of buch in a copy, opened without registering a session or creating a file,
    // so the count reads the copy as copyDatabase left it.
    int booksIn(const QString& file) {
        Database copy;
        DatabaseOptions options;
        options.registerSession = false;
        options.create = false;
        copy.open(file, options);
        return copy.selectValue(QStringLiteral("SELECT COUNT(*) FROM buch")).toInt();
    }

    QTemporaryDir m_copies;
};

TEST_F(DatabaseCopyTest, TheCopyHoldsWhatWasCommittedWhileAnotherComputerWrites) {
    addAbc();
    // Another computer is in the middle of a write that it has not committed.
    Database other;
    other.open(path());
    other.begin();
    other.exec(QStringLiteral("INSERT INTO buch (Titel) VALUES ('Dora')"));

    // The copy is taken through db while other still holds its insert open, so only the three
    // committed rows may appear, and the check reports no problem as an empty string.
    copyDatabase(db, copyPath());
    EXPECT_EQ(booksIn(copyPath()), 3);
    EXPECT_EQ(checkDatabaseFile(copyPath()), QString());

    other.commit();
    // Copying again to the same path gives the newer state with the fourth row, and no rollback
    // journal is left beside the copy.
    copyDatabase(db, copyPath());
    EXPECT_EQ(booksIn(copyPath()), 4);
    EXPECT_FALSE(QFile::exists(copyPath() + QStringLiteral("-journal")));
}

TEST_F(DatabaseCopyTest, TheCopyRecordsNoOpenSessions) {
    Database other;
    other.open(path());
    // Precondition: db sees other's session, so the zero count below shows that the copy leaves it
    // out.
    ASSERT_TRUE(db.sessions()->othersOpen());
    copyDatabase(db, copyPath());
    Database copy;
    DatabaseOptions options;
    // Opening without registering keeps this reader from adding a session row of its own to the
    // count.
    options.registerSession = false;
    copy.open(copyPath(), options);
    EXPECT_EQ(copy.selectValue(QStringLiteral("SELECT COUNT(*) FROM kolvu_sessions")).toInt(), 0);
}

TEST_F(DatabaseCopyTest, TheCheckNamesTheProblemOfADamagedFile) {
    // 400 rows with 300-character notes grow the file past sixteen 4096-byte blocks, so the
    // overwrite below falls inside it.
    for (int i = 0; i < 400; ++i) {
        db.exec(QStringLiteral("INSERT INTO buch (Titel, Notiz) VALUES (?1, ?2)"),
                QVariantList{QStringLiteral("Titel %1").arg(i), QString(300, QLatin1Char('n'))});
    }
    db.close();
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_GT(file.size(), 16 * 4096);
    // 3000 bytes of one filler value land from offset 8 * 4096 + 100 = 32868, among the stored
    // rows, and both check levels must name the damage.
    file.seek(8 * 4096 + 100);
    file.write(QByteArray(3000, '\x5a'));
    file.close();
    EXPECT_FALSE(checkDatabaseFile(path(), FileCheck::Quick).isEmpty());
    EXPECT_FALSE(checkDatabaseFile(path(), FileCheck::Full).isEmpty());

    // A text file and a path that does not exist must also give non-empty problem text.
    QFile text(copyPath());
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QByteArray("keine Datenbank\n").repeated(100));
    text.close();
    EXPECT_FALSE(checkDatabaseFile(copyPath()).isEmpty());
    EXPECT_FALSE(checkDatabaseFile(m_copies.filePath(QStringLiteral("fehlt.sqlite"))).isEmpty());
}

} // namespace
} // namespace kolvu::db::test
