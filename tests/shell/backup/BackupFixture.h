#pragma once
// A small library to back up: a database with readers and copies, cover
// pictures, report templates, and the helpers to compare what a restore brings back.

#include "shell/backup/BackupService.h"
#include "tests/data/dm/DataModuleFixture.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kolvu::test {

class BackupTest : public DataModuleTest {
protected:
    // Two readers, three copies (one lent), two pictures in "JPG", two report templates,
    // and lock files of the old program that no backup takes.
    void SetUp() override;

    backup::Folders folders() const { return backup::foldersFor(folder()); }
    QString dataFolder() const { return backup::foldersFor(folder()).data; }
    QString reportsFolder() const { return backup::foldersFor(folder()).reports; }
    // A new empty folder below the test's root.
    QString newFolder(const QString& name);
    void writeFile(const QString& path, const QByteArray& content);
    QByteArray readFile(const QString& path);

    // Every row of every table of the database file (the session registry left out), as text.
    static QStringList contents(const QString& databaseFile);
    QStringList liveContents() { return contents(databaseFile()); }
    // The files below a folder, each with its size and checksum; folders end with "/".
    static QStringList files(const QString& folder);
    // The live data: the database's rows and the files of both folders.
    QStringList liveState();
    // The folders beside the live ones (staging folders must be gone after every run).
    QStringList besideLive();
};

} // namespace kolvu::test
