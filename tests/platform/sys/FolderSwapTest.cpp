// The folder swap's recovery beside what it must leave alone: a swap that is
// running, old folders that no record explains, records that strangers planted
// or changed, and the program's own swap killed at any step, which a recovery
// (itself perhaps cut off) settles.

#include "platform/sys/FolderSwap.h"
#include "platform/sys/FileTree.h"
#include "platform/sys/SysFakes.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <csignal>
#include <unistd.h>

namespace kolvu::test {
namespace {

QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Every file and folder below folder (hidden ones too), with the files' contents.
QStringList tree(const QString& folder) {
    QStringList lines;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        lines << (it.fileInfo().isDir() ? name + QLatin1Char('/')
                                        : name + QLatin1Char('=') + QString::fromUtf8(read(path)));
    }
    lines.sort();
    return lines;
}

class FolderSwapTest : public KolvuTest {
protected:
    QString place() { return tempPath(QStringLiteral("Kolvu")); }
    QString live() { return place() + QStringLiteral("/DATEN"); }
    QString reports() { return place() + QStringLiteral("/Berichte"); }
    QStringList staging() {
        return QDir(place()).entryList({QStringLiteral(".Kolvu-*")}, QDir::Dirs | QDir::Hidden);
    }
    QStringList recover() { return sys::recoverFolderSwaps({live(), reports()}); }

    // The old folders: the data, the reports when wanted, and a folder of the user's beside them.
    void oldFolders(const QString& where, bool withReports = true) {
        sys::removeTree(where);
        write(where + QStringLiteral("/DATEN/kolvu.sqlite"), "alt");
        if (withReports) {
            write(where + QStringLiteral("/Berichte/Leihschein.vrx"), "alt");
        }
        write(where + QStringLiteral("/Fotos/Urlaub.jpg"), "des Benutzers");
    }
    static QStringList newState() {
        return {QStringLiteral("Berichte/"), QStringLiteral("Berichte/Leihschein.vrx=neu"),
                QStringLiteral("DATEN/"),    QStringLiteral("DATEN/kolvu.sqlite=neu"),
                QStringLiteral("Fotos/"),    QStringLiteral("Fotos/Urlaub.jpg=des Benutzers")};
    }

    // Swaps new DATEN and Berichte in below where, in a program of its own (the same user's)
    // that is killed before its n-th new file or rename; true when it was killed.
    bool swapKilledAt(int n, const QString& where) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KOLVU_SWAP_KILL_AT"), QString::number(n));
        environment.insert(QStringLiteral("KOLVU_SWAP_PLACE"), where);
        environment.insert(QStringLiteral("KOLVU_SWAP_SETTINGS"), env().settingsDir());
        // The one test runs whichever shard of the program this one is.
        for (const char* name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"}) {
            environment.remove(QString::fromLatin1(name));
        }
        child.setProcessEnvironment(environment);
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        child.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=%1.%2")
                 .arg(QString::fromLatin1(test->test_suite_name()), QString::fromLatin1(test->name()))});
        EXPECT_TRUE(child.waitForFinished(60000));
        if (child.exitStatus() == QProcess::CrashExit) {
            return true;
        }
        const QString output =
            QString::fromUtf8(child.readAllStandardOutput() + child.readAllStandardError());
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
        return false;
    }
    // In the killed program: the swap, through the killing layer.
    static bool swapHere() {
        const QString at = qEnvironmentVariable("KOLVU_SWAP_KILL_AT");
        if (at.isEmpty()) {
            return false;
        }
        qputenv("KOLVU_SETTINGS_DIR", qgetenv("KOLVU_SWAP_SETTINGS"));
        const QString where = qEnvironmentVariable("KOLVU_SWAP_PLACE");
        sys::KillingLayer layer(at.toInt());
        sys::FolderSwap swap(QStringLiteral(".Kolvu-Wiederherstellung-"), layer);
        QString error;
        for (const QString& name :
             {QStringLiteral("DATEN/kolvu.sqlite"), QStringLiteral("Berichte/Leihschein.vrx")}) {
            const QString staged =
                swap.replace(where + QLatin1Char('/') + name.section(QLatin1Char('/'), 0, 0), &error);
            EXPECT_FALSE(staged.isEmpty()) << error.toStdString();
            write(staged + QLatin1Char('/') + name.section(QLatin1Char('/'), 1), "neu");
        }
        EXPECT_TRUE(swap.swap(&error)) << error.toStdString();
        return true;
    }
    // The staging folder of a swap killed before step n.
    QString killedRoot(int n) {
        EXPECT_TRUE(swapKilledAt(n, place()));
        const QStringList roots = staging();
        EXPECT_EQ(roots.size(), 1);
        return roots.isEmpty() ? QString() : place() + QLatin1Char('/') + roots.front();
    }
};

// The steps of the swap above: the record written (1, 2), the old data out and the new in (3, 4),
// the same for the reports (5, 6), the marker (7, 8). Without old reports 5 and 6 are one step.
// A kill before the step:
constexpr int kBeforeFirstRename = 3;
constexpr int kBeforeNewDataIn = 4;
constexpr int kBeforeMarker = 7;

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
    if (swapHere()) {
        return;
    }
    oldFolders(place());
    // The program's own filling, killed before its record: only new folders, removed.
    ASSERT_TRUE(swapKilledAt(1, place()));
    ASSERT_EQ(staging().size(), 1);
    // What a swap of an older program that was killed left: the data in alt-0, no data folder.
    write(place() + QStringLiteral("/.Kolvu-Wiederherstellung-x1/alt-0/kolvu.sqlite"), "alt");
    write(place() + QStringLiteral("/.Kolvu-Wiederherstellung-x1/neu-1/Leihschein.vrx"), "neu");
    // A folder of that name that the program did not make is not its to remove.
    write(place() + QStringLiteral("/.Kolvu-Sicherung-x2/neu-0/kolvu.sqlite"), "neu");
    const QStringList problems = recover();
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(QStringLiteral(".Kolvu-Wiederherstellung-x1")))
        << problems[0].toStdString();
    EXPECT_TRUE(problems[0].contains(QStringLiteral("alt-0"))) << problems[0].toStdString();
    EXPECT_EQ(staging(), (QStringList{QStringLiteral(".Kolvu-Sicherung-x2"),
                                      QStringLiteral(".Kolvu-Wiederherstellung-x1")}));
    EXPECT_EQ(read(place() + QStringLiteral("/.Kolvu-Wiederherstellung-x1/alt-0/kolvu.sqlite")), "alt");
    EXPECT_EQ(read(live() + QStringLiteral("/kolvu.sqlite")), "alt");
}

TEST_F(FolderSwapTest, ARecordThatCannotBeReadOrNamesAPathOutsideIsNotActedOn) {
    if (swapHere()) {
        return;
    }
    for (const QByteArray& record : {QByteArray("Kolvu-Ordnertausch 1\n0\t1\t1\t../../etc\n"),
                                     QByteArray("etwas anderes\n"), QByteArray()}) {
        SCOPED_TRACE(record.constData());
        oldFolders(place());
        // Killed with the old data out of their place.
        const QString root = killedRoot(kBeforeNewDataIn);
        const QString file = root + QStringLiteral("/tausch");
        // Otherwise the program's own record, changed to name the folder above.
        write(file, record.isEmpty() ? read(file).replace("\tDATEN\n", "\t..\n") : record);
        const QStringList before = tree(place());
        const QStringList problems = recover();
        ASSERT_EQ(problems.size(), 1);
        EXPECT_TRUE(problems[0].contains(QStringLiteral("nicht lesbar"))) << problems[0].toStdString();
        EXPECT_TRUE(problems[0].contains(QDir::toNativeSeparators(file))) << problems[0].toStdString();
        EXPECT_EQ(tree(place()), before);
    }
}

TEST_F(FolderSwapTest, ARecoveryCutOffHalfWayIsFinishedByTheNext) {
    if (swapHere()) {
        return;
    }
    // Killed after the old folders went out and the new came in: no marker, so back to the old.
    oldFolders(place());
    const QStringList oldState = tree(place());
    QString root = killedRoot(kBeforeMarker);
    // A first recovery got as far as putting the old reports back and moving the new data folder back.
    ASSERT_TRUE(QDir().rename(reports(), root + QStringLiteral("/neu-1")));
    ASSERT_TRUE(QDir().rename(root + QStringLiteral("/alt-1"), reports()));
    ASSERT_TRUE(QDir().rename(live(), root + QStringLiteral("/neu-0")));
    EXPECT_EQ(recover(), QStringList());
    EXPECT_EQ(tree(place()), oldState);

    // With the marker the new folders stay, the old ones go.
    root = killedRoot(kBeforeMarker);
    write(root + QStringLiteral("/tausch.fertig"), "");
    EXPECT_EQ(recover(), QStringList());
    EXPECT_EQ(tree(place()), newState());
}

// The reports had no folder before: a recovery never takes such a folder away, so a swap that
// got past it is finished, one that did not is undone; nothing else is left beside them.
TEST_F(FolderSwapTest, AKillAtAnyStepOfASwapIntoAnEmptyPlaceEndsWithTheOldOrTheNewFolders) {
    if (swapHere()) {
        return;
    }
    oldFolders(place(), false);
    const QStringList oldState = tree(place());
    bool sawOld = false;
    bool sawNew = false;
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        oldFolders(place(), false);
        const bool killed = swapKilledAt(n, place());
        const bool reportsIn = QFileInfo::exists(reports());
        EXPECT_EQ(recover(), QStringList());
        const QStringList now = tree(place());
        // The new reports, once in, stay: the record says there was no folder before them.
        EXPECT_TRUE(!reportsIn || now == newState());
        EXPECT_TRUE(now == oldState || now == newState()) << now.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(sawNew && now == oldState);
        sawOld = sawOld || now == oldState;
        sawNew = sawNew || now == newState();
        if (!killed) {
            EXPECT_EQ(now, newState());
            break;
        }
        ASSERT_LT(n, 50);
    }
    EXPECT_TRUE(sawOld);
    EXPECT_TRUE(sawNew);
}

// Records planted beside the live folders or in a backup's target, and the program's own swap
// with a marker or an old folder planted in it: nothing is finished or undone, nothing moves,
// and the warning names the record.
TEST_F(FolderSwapTest, NothingButTheProgramsOwnSwapIsEverFinishedOrUndone) {
    if (swapHere()) {
        return;
    }
    const QByteArray v1 = "Kolvu-Ordnertausch 1\n";
    struct Case {
        const char* what;
        QByteArray record; // planted in .Kolvu-Wiederherstellung-x; empty: the program's own killed swap
        const char* plant; // a file planted in the staging folder
        int killedAt = 0;
    };
    const QList<Case> cases = {
        {"names DATEN", v1 + "0\t1\t0\tDATEN\n", nullptr},
        {"names Berichte", v1 + "0\t1\t0\tBerichte\n", nullptr},
        {"names a sibling", v1 + "0\t1\t0\tFotos\n", nullptr},
        {"names ..", v1 + "0\t1\t0\t..\n", nullptr},
        {"with a planted alt-0", v1 + "0\t1\t1\tBerichte\n", "alt-0/Leihschein.vrx"},
        {"in this program's form",
         "Kolvu-Ordnertausch 2\n.Kolvu-Wiederherstellung-x\t2024-03-15T09:00:00.000Z\n0\t1\t0\tDATEN\n",
         nullptr},
        {"a marker in the own swap", {}, "tausch.fertig", kBeforeNewDataIn},
        {"an undo marker in the own swap", {}, "tausch.zurueck", kBeforeNewDataIn},
        {"an old folder in the own swap", {}, "alt-1/Leihschein.vrx", kBeforeFirstRename},
    };
    const QString stick = tempPath(QStringLiteral("stick"));
    for (const bool inTarget : {false, true}) {
        for (const Case& c : cases) {
            if (inTarget && c.record.isEmpty()) {
                continue;
            }
            SCOPED_TRACE(std::string(c.what) +
                         (inTarget ? " in a backup target" : " beside the live folders"));
            oldFolders(place());
            oldFolders(stick);
            const QString where = inTarget ? stick : place();
            QString root = where + QStringLiteral("/.Kolvu-Wiederherstellung-x");
            if (c.record.isEmpty()) {
                root = killedRoot(c.killedAt);
            } else {
                write(root + QStringLiteral("/tausch"), c.record);
            }
            if (c.plant) {
                write(root + QLatin1Char('/') + QLatin1String(c.plant), "fremd");
            }
            const QStringList before = tree(where);
            const QStringList problems = sys::recoverFolderSwaps({live(), reports()}, {stick});
            EXPECT_EQ(tree(where), before);
            ASSERT_EQ(problems.size(), 1);
            EXPECT_TRUE(problems[0].contains(QDir::toNativeSeparators(root + QStringLiteral("/tausch"))))
                << problems[0].toStdString();
            sys::removeTree(root);
        }
    }

    // The program's own staging folder, copied with the folders into another place.
    const QString elsewhere = tempPath(QStringLiteral("anderswo"));
    oldFolders(elsewhere);
    ASSERT_TRUE(swapKilledAt(kBeforeNewDataIn, elsewhere));
    oldFolders(place());
    const QString copied =
        QDir(elsewhere).entryList({QStringLiteral(".Kolvu-*")}, QDir::Dirs | QDir::Hidden).value(0);
    ASSERT_FALSE(copied.isEmpty());
    ASSERT_TRUE(QDir().mkpath(place() + QLatin1Char('/') + copied));
    for (const QString& line : tree(elsewhere + QLatin1Char('/') + copied)) {
        if (!line.endsWith(QLatin1Char('/'))) {
            write(place() + QLatin1Char('/') + copied + QLatin1Char('/') +
                      line.section(QLatin1Char('='), 0, 0),
                  line.section(QLatin1Char('='), 1).toUtf8());
        }
    }
    const QStringList before = tree(place());
    const QStringList problems = recover();
    EXPECT_EQ(tree(place()), before);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(copied)) << problems[0].toStdString();
    // Where it was made it is still the program's own, and settled.
    EXPECT_EQ(sys::recoverFolderSwaps(
                  {elsewhere + QStringLiteral("/DATEN"), elsewhere + QStringLiteral("/Berichte")}),
              QStringList());
    EXPECT_EQ(read(elsewhere + QStringLiteral("/DATEN/kolvu.sqlite")), "alt");
}

} // namespace
} // namespace kolvu::test
