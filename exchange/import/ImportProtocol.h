#pragma once
// The protocol of one import run, kept in files while the run goes.

#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <array>
#include <memory>
#include <vector>

namespace kolvu {

// The protocol of one import run, written to files as the run goes, so that a
// file of millions of lines needs no more memory than a file of ten: its lines
// and, for books, the six lists each go into a file of their own; in memory
// stay only the counts of the refusals by their reason. Refused lines of one
// reason are written out the first kShownRefusals times and then only counted.
// finish() writes the whole protocol into one file, its head first.
class ImportProtocol {
public:
    enum class Part { Lines, NewAuthors, OldAuthors, NewPublishers, OldPublishers, NewCopies, OldCopies };
    static constexpr int kParts = 7;
    static constexpr int kShownRefusals = 10;
    // Reasons told apart in the counts; those beyond are counted together.
    static constexpr int kReasons = 100;

    // Error when the files cannot be made.
    ImportProtocol();
    ~ImportProtocol();
    ImportProtocol(const ImportProtocol&) = delete;
    ImportProtocol& operator=(const ImportProtocol&) = delete;

    // One line each: a line break within becomes a blank. Error when the file cannot be written.
    void add(Part part, const QString& line);
    void add(Part part, const QStringList& lines);
    // A refused line of the file: its protocol lines go into Lines while the
    // reason has come fewer than kShownRefusals times.
    void refuse(const QString& reason, const QStringList& lines);
    qint64 refusedLines() const { return m_refused; }
    // "Zeilen abgelehnt: n" and a line for each reason with its count.
    QStringList refusalCounts() const;

    // Writes head, the Lines part, for each reason whose refusals were not all
    // written the number left out, then the parts in listed (each given with the
    // lines before and after it), into the file fileName in the protocol's own
    // folder; its path. Error when it cannot be written.
    struct Section {
        Part part;
        QStringList before;
        QStringList after;
    };
    QString finish(const QStringList& head, const std::vector<Section>& listed, const QString& fileName);

    // The folder the files lie in; it goes with the last owner.
    std::shared_ptr<QTemporaryDir> folder() const { return m_folder; }

private:
    struct Reason {
        QString text;
        qint64 count = 0;
    };
    QFile& file(Part part);
    void write(QFile& file, const QString& line);

    std::shared_ptr<QTemporaryDir> m_folder;
    std::array<std::unique_ptr<QFile>, kParts> m_files;
    QHash<QString, int> m_reasonIndex;
    std::vector<Reason> m_reasons; // in the order they first came
    qint64 m_otherReasons = 0;     // refusals of reasons beyond kReasons
    qint64 m_refused = 0;
};

} // namespace kolvu
