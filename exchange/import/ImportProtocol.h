#pragma once
// The protocol of one import run, kept in files while the run goes.

#include "platform/sys/TempFolder.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

namespace kolvu {

// The protocol of one import run, written to files as the run goes, so that a
// file of millions of lines needs no more memory than a file of ten: its lines
// and, for books, the six lists each go into a file of their own, and the
// counts of the refusals by their reason into a small database beside them.
// Every refused line is written out with its reason. finish() writes the whole
// protocol into one file, its head with the counts first.
class ImportProtocol {
public:
    enum class Part { Lines, NewAuthors, OldAuthors, NewPublishers, OldPublishers, NewCopies, OldCopies };
    static constexpr int kParts = 7;
    // The prefix of the run's folder in the private temporary area.
    static QString folderPrefix() { return QStringLiteral("import"); }

    // Error when the files cannot be made.
    ImportProtocol();
    ~ImportProtocol();
    ImportProtocol(const ImportProtocol&) = delete;
    ImportProtocol& operator=(const ImportProtocol&) = delete;

    // One line each: a line break within becomes a blank. Error when the file cannot be written.
    void add(Part part, const QString& line);
    void add(Part part, const QStringList& lines);
    // A refused line of the file: its protocol lines go into Lines, its reason is counted.
    void refuse(const QString& reason, const QStringList& lines);
    qint64 refusedLines() const { return m_refused; }

    // Writes head, "Zeilen abgelehnt: n" with a line for each reason and its
    // count (in the order the reasons first came), afterCounts, the Lines part,
    // then the parts in listed (each given with the lines before and after it),
    // into the file fileName in the protocol's own folder; its path. Error when
    // it cannot be written.
    struct Section {
        Part part;
        QStringList before;
        QStringList after;
    };
    QString finish(const QStringList& head, const QStringList& afterCounts,
                   const std::vector<Section>& listed, const QString& fileName);

    // The folder the files lie in; it goes with the last owner.
    std::shared_ptr<sys::HeldTempFolder> folder() const { return m_folder; }

private:
    class Reasons;
    QFile& file(Part part);
    void write(QFile& file, const QString& line);

    std::shared_ptr<sys::HeldTempFolder> m_folder;
    std::array<std::unique_ptr<QFile>, kParts> m_files;
    std::unique_ptr<Reasons> m_reasons;
    qint64 m_refused = 0;
};

// Takes away the folders of imports that processes killed earlier left (at a start).
int removeLeftImportFolders();

} // namespace kolvu
