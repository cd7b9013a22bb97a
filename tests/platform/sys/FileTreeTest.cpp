// Folder trees: sizes, listing with and without following links, copying through
// the file layer, and where a folder lies.

#include "platform/sys/FileTree.h"
#include "platform/sys/SysFakes.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

namespace kolvu::test {
namespace {

class FileTreeTest : public KolvuTest {
protected:
    // Creates the parent folders, writes size bytes of 'x' below the test's temporary folder and
    // returns that path; a failed open is reported, but the test goes on.
    QString make(const QString& relative, qint64 size) {
        const QString path = tempPath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
        return path;
    }
};

TEST_F(FileTreeTest, TheSizeCountsSubFoldersAndWhatLinksPointTo) {
    make(QStringLiteral("Daten/kolvu.sqlite"), 5000);
    make(QStringLiteral("Daten/JPG/1.jpg"), 300);
    make(QStringLiteral("Daten/JPG/alt/2.jpg"), 200);
    make(QStringLiteral("Bilder/3.jpg"), 40);
    QFile::link(tempPath(QStringLiteral("Bilder")), tempPath(QStringLiteral("Daten/Bilder")));
    // 5000 + 300 + 200 from the files of Daten plus 40 through the Daten/Bilder link gives 5540,
    // so the size follows links; a missing folder counts as 0.
    EXPECT_EQ(sys::GetFolderSize(tempPath(QStringLiteral("Daten"))), 5540);
    EXPECT_EQ(sys::GetFolderSize(tempPath(QStringLiteral("fehlt"))), 0);
}

TEST_F(FileTreeTest, AListingPutsFoldersBeforeTheirContentAndShowsLinksWhenAsked) {
    make(QStringLiteral("t/b/c.txt"), 3);
    make(QStringLiteral("t/a.txt"), 1);
    QFile::link(tempPath(QStringLiteral("t/a.txt")), tempPath(QStringLiteral("t/z-link")));
    QStringList listed;
    for (const sys::TreeEntry& entry : sys::listTree(tempPath(QStringLiteral("t")), sys::Links::List)) {
        listed << entry.relativePath + (entry.folder ? QStringLiteral("/")
                                        : entry.link ? QStringLiteral("@")
                                                     : QString());
    }
    // Expected in name order, with b/ before b/c.txt; folders end in a slash, links in @.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("a.txt"), QStringLiteral("b/"), QStringLiteral("b/c.txt"),
                                   QStringLiteral("z-link@")}));
    const QList<sys::TreeEntry> followed = sys::listTree(tempPath(QStringLiteral("t")), sys::Links::Follow);
    ASSERT_EQ(followed.size(), 4);
    // When followed, z-link is listed as the file it points to, with the single byte of a.txt.
    EXPECT_FALSE(followed.last().link);
    EXPECT_EQ(followed.last().size, 1);
}

TEST_F(FileTreeTest, ACopyOntoAFullDiskLeavesNoHalfFile) {
    const QString from = make(QStringLiteral("big.bin"), 3 * 1024 * 1024);
    sys::LimitedFileLayer full;
    // One MiB and 17 bytes of room for a 3 MiB file, so the space runs out before the copy ends.
    full.bytesLeft = 1024 * 1024 + 17;
    QString error;
    EXPECT_FALSE(sys::copyFile(from, tempPath(QStringLiteral("copy.bin")), full, {}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Datenträger ist voll"))) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(tempPath(QStringLiteral("copy.bin"))));

    sys::DiskFileLayer disk;
    qint64 reported = 0;
    // The progress callback adds each chunk to reported and returns true while the total is
    // positive; the chunks must add up to 3145728 bytes.
    ASSERT_TRUE(sys::copyFile(
        from, tempPath(QStringLiteral("copy.bin")), disk,
        [&](qint64 bytes) { return (reported += bytes) > 0; }, &error));
    EXPECT_EQ(reported, 3 * 1024 * 1024);
    EXPECT_EQ(QFileInfo(tempPath(QStringLiteral("copy.bin"))).size(), 3 * 1024 * 1024);
}

TEST_F(FileTreeTest, InsideResolvesLinksAndNamesAreFoundInAnyCase) {
    QDir().mkpath(tempPath(QStringLiteral("Kolvu/DATEN/JPG")));
    QFile::link(tempPath(QStringLiteral("Kolvu/DATEN")), tempPath(QStringLiteral("daten-link")));
    const QString data = tempPath(QStringLiteral("Kolvu/DATEN"));
    EXPECT_TRUE(sys::isSameOrInside(tempPath(QStringLiteral("daten-link/JPG")), data));
    EXPECT_TRUE(sys::isSameOrInside(data, data));
    // Neither the parent nor DATEN2, which shares the prefix, counts as inside DATEN.
    EXPECT_FALSE(sys::isSameOrInside(tempPath(QStringLiteral("Kolvu")), data));
    EXPECT_FALSE(sys::isSameOrInside(tempPath(QStringLiteral("Kolvu/DATEN2")), data));
    // A name that differs only in case returns the path as it is spelled on disk; an absent name
    // gives an empty string.
    EXPECT_EQ(sys::findIgnoringCase(tempPath(QStringLiteral("Kolvu")), QStringLiteral("Daten")), data);
    EXPECT_EQ(sys::findIgnoringCase(tempPath(QStringLiteral("Kolvu")), QStringLiteral("Berichte")),
              QString());
}

TEST_F(FileTreeTest, FreeSpaceIsKnownForAnExistingFolderOnly) {
    EXPECT_GT(sys::GetDriveFreeSpace(env().rootDir()), 0);
    // A path that does not exist gives -1 instead of a size.
    EXPECT_EQ(sys::GetDriveFreeSpace(tempPath(QStringLiteral("gibt/es/nicht"))), -1);
}

} // namespace
} // namespace kolvu::test
