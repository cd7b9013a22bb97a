// The folder swap's recovery beside what it must leave alone: a swap that is
// running, old folders that no record explains, and a record that a second
// recovery after a cut-off first one still settles.

#include "platform/sys/FolderSwap.h"
#include "platform/sys/FileTree.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

namespace kolvu::test {
namespace {

class FolderSwapTest : public KolvuTest {
protected:
    QString place() { return tempPath(QStringLiteral("Kolvu")); }
    QString live() { return place() + QStringLiteral("/DATEN"); }
    void write(const QString& path, const QByteArray& content) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList staging() {
        return QDir(place()).entryList({QStringLiteral(".Kolvu-*")}, QDir::Dirs | QDir::Hidden);
    }
    QStringList recover() { return sys::recoverFolderSwaps(sys::stagingPlacesFor({live()})); }
};

TEST_F(FolderSwapTest, ASwapThatIsRunningIsLeftAlone) {
    write(live() + QStringLiteral("/kolvu.sqlite"), "alt");
    {
        sys::FolderSwap swap(QStringLiteral(".Kolvu-Wiederherstellung-"), sys::fileLayer());
        QString error;
        const QString staged = swap.replace(live(), &error);
        ASSERT_FALSE(staged.isEmpty()) << error.toStdString();
        write(staged + QStringLiteral("/kolvu.sqlite"), "neu");
        // Another computer starting meanwhile.
        EXPECT_EQ(recover(), QStringList());
        ASSERT_EQ(staging().size(), 1);
        EXPECT_EQ(read(staged + QStringLiteral("/kolvu.sqlite")), "neu");
        ASSERT_TRUE(swap.swap(&error)) << error.toStdString();
        EXPECT_EQ(recover(), QStringList());
        EXPECT_EQ(read(live() + QStringLiteral("/kolvu.sqlite")), "neu");
    }
    EXPECT_EQ(staging(), QStringList());
}

TEST_F(FolderSwapTest, OldFoldersWithoutARecordAreNamedAndKept) {
    // What a swap of an older program that was killed left: the data in alt-0, no data folder.
    write(place() + QStringLiteral("/.Kolvu-Wiederherstellung-x1/alt-0/kolvu.sqlite"), "alt");
    write(place() + QStringLiteral("/.Kolvu-Wiederherstellung-x1/neu-1/Leihschein.vrx"), "neu");
    // A filling that was cut off before any rename: only new folders.
    write(place() + QStringLiteral("/.Kolvu-Sicherung-x2/neu-0/kolvu.sqlite"), "neu");
    const QStringList problems = recover();
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(QStringLiteral(".Kolvu-Wiederherstellung-x1")))
        << problems[0].toStdString();
    EXPECT_TRUE(problems[0].contains(QStringLiteral("alt-0"))) << problems[0].toStdString();
    EXPECT_EQ(staging(), QStringList{QStringLiteral(".Kolvu-Wiederherstellung-x1")});
    EXPECT_EQ(read(place() + QStringLiteral("/.Kolvu-Wiederherstellung-x1/alt-0/kolvu.sqlite")), "alt");
}

TEST_F(FolderSwapTest, ARecordThatCannotBeReadOrNamesAPathOutsideIsNotActedOn) {
    for (const QByteArray& record :
         {QByteArray("Kolvu-Ordnertausch 1\n0\t1\t1\t../../etc\n"), QByteArray("etwas anderes\n")}) {
        sys::removeTree(place());
        write(place() + QStringLiteral("/.Kolvu-Sicherung-x/tausch"), record);
        write(place() + QStringLiteral("/.Kolvu-Sicherung-x/alt-0/kolvu.sqlite"), "alt");
        const QStringList problems = recover();
        ASSERT_EQ(problems.size(), 1) << record.constData();
        EXPECT_TRUE(problems[0].contains(QStringLiteral("nicht lesbar"))) << problems[0].toStdString();
        EXPECT_EQ(read(place() + QStringLiteral("/.Kolvu-Sicherung-x/alt-0/kolvu.sqlite")), "alt");
    }
}

TEST_F(FolderSwapTest, ARecoveryCutOffHalfWayIsFinishedByTheNext) {
    // Killed after the old data went out and the new came in: no marker, so back to the old.
    const QString root = place() + QStringLiteral("/.Kolvu-Wiederherstellung-x");
    write(root + QStringLiteral("/tausch"), "Kolvu-Ordnertausch 1\n0\t1\t1\tDATEN\n1\t1\t0\tBerichte\n");
    write(root + QStringLiteral("/alt-0/kolvu.sqlite"), "alt");
    write(live() + QStringLiteral("/kolvu.sqlite"), "neu");
    write(place() + QStringLiteral("/Berichte/Leihschein.vrx"), "neu");
    // A first recovery got as far as moving the new data folder back.
    ASSERT_TRUE(QDir().rename(live(), root + QStringLiteral("/neu-0")));
    EXPECT_EQ(recover(), QStringList());
    EXPECT_EQ(read(live() + QStringLiteral("/kolvu.sqlite")), "alt");
    // The reports had no folder before: the new one is gone again.
    EXPECT_FALSE(QFileInfo::exists(place() + QStringLiteral("/Berichte")));
    EXPECT_EQ(staging(), QStringList());

    // With the marker the new folders stay, the old ones go.
    write(root + QStringLiteral("/tausch"), "Kolvu-Ordnertausch 1\n0\t1\t1\tDATEN\n");
    write(root + QStringLiteral("/tausch.fertig"), "");
    write(root + QStringLiteral("/alt-0/kolvu.sqlite"), "alt");
    sys::removeTree(live());
    write(live() + QStringLiteral("/kolvu.sqlite"), "neu");
    EXPECT_EQ(recover(), QStringList());
    EXPECT_EQ(read(live() + QStringLiteral("/kolvu.sqlite")), "neu");
    EXPECT_EQ(staging(), QStringList());
}

} // namespace
} // namespace kolvu::test
