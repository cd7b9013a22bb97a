#pragma once
// The state of the import window's first three steps without widgets: the
// file and its separator, the preview of its first lines, the groups and the
// column mapping with the result preview. The window shows it and forwards
// the user's actions; tests drive it directly.

#include "common/CsvReader.h"
#include "exchange/import/ImportTargets.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

namespace kolvu {

// What an import run reads from the steps before it.
struct ImportPlan {
    QString file;
    std::optional<char> separator;
    TextEncoding encoding = TextEncoding::Utf8;
    qint64 lines = 0;                              // records of the file
    bool firstLineIncluded = true;                 // "erste Zeile mit einlesen"
    int columnCount = 0;                           // separators of the first line ("Spaltenzahl")
    qint64 columnsFrom = 1;                        // the line they were counted in: the first one readable
    std::array<int, kImportTargetCount> mapping{}; // import column per target, -1 for none
    bool autoren = false;
    bool verlage = false;
    bool buecher = false;

    // The field of a record mapped to the target; empty when unmapped or missing.
    QString field(const QStringList& fields, int targetIndex) const;
    bool mapped(int targetIndex) const { return mapping[size_t(targetIndex)] >= 0; }
};

class ImportModel {
public:
    static constexpr int kPreviewColumns = 26;
    static constexpr int kPreviewRows = 4;
    static constexpr int kResultColumns = 24;
    static constexpr int kResultRows = 4;
    // Reading a file reports its progress: bytes done of total.
    using Progress = std::function<void(qint64 done, qint64 total)>;

    ImportModel();

    // ---- Step 1: the file --------------------------------------------------------
    // Reads the file and fills the preview (a file that cannot be read, or is no
    // text, is said so in a box and leaves no lines). Memory stays flat: the file
    // is read through once and only its first lines are kept.
    void readFile(const QString& path, const Progress& progress = {});
    // The chosen import file; choosing a protocol to show never changes it.
    const QString& importFile() const { return m_file; }
    // The separator as typed ("\",\"" at first); setting it reads the file again.
    const QString& separatorText() const { return m_separatorText; }
    void setSeparatorText(const QString& text, const Progress& progress = {});
    // The file's first line as it stands there (empty for an empty file).
    const QString& firstLine() const { return m_firstLine; }
    // Separators in the first line ("Spaltenzahl"): fields are numbered 0 to it.
    // A first line too long to be read whole does not count: the first one that
    // can be read does (columnsFrom(), 1-based).
    int columnCount() const { return m_columnCount; }
    qint64 columnsFrom() const { return m_columnsFrom; }
    qint64 lineCount() const { return m_info ? m_info->records : 0; }
    // Some line is there to import.
    bool canImport() const;

    // ---- Step 2: preview, groups, mapping -----------------------------------------
    static QString columnTitle(int column); // "Spalte " and the 1-based number
    // Preview row 0..3, column 0..25.
    QString previewCell(int row, int column) const;
    bool firstLineIncluded() const { return m_firstLineIncluded; }
    // Shows the preview from line 0 or 1 and refreshes the result preview.
    void setFirstLineIncluded(bool included);

    bool groupChecked(ImportGroup group) const;
    // A group box was ticked or cleared: the other side's boxes follow, the
    // lists are enabled to match and the whole mapping is discarded.
    void setGroupChecked(ImportGroup group, bool checked);
    bool listEnabled(ImportGroup group) const;

    // The target chosen in one of the lists (-1: none); one at a time.
    int selectedTarget() const { return m_selected; }
    // A target of a disabled list cannot be chosen.
    void selectTarget(int targetIndex);
    // Maps the chosen target onto the import column (a later mapping of the
    // same target replaces the earlier one); nothing without a chosen target.
    void mapColumn(int importColumn);
    int mapping(int targetIndex) const { return m_mapping[size_t(targetIndex)]; }

    // ---- Step 3: the result preview -------------------------------------------------
    QString resultCell(int row, int column) const;
    // The column the result preview's cursor is on.
    int resultColumn() const { return m_resultColumn; }

    // ---- Step 4 ----------------------------------------------------------------------
    ImportPlan plan() const;

private:
    void clearPreview();
    void inspect(const Progress& progress);
    void readPreview();
    void fillPreview();
    void initResult();  // InitErgebnisGrid
    void showMapping(); // showZuordnungsGrid
    void copyImportColumn(int importColumn, int resultColumn);
    int firstImportLine() const { return m_firstLineIncluded ? 0 : 1; }

    QString m_file;
    QString m_separatorText;
    std::optional<CsvFileInfo> m_info;
    QString m_firstLine;
    int m_columnCount = 0;
    qint64 m_columnsFrom = 1;
    // The first records of the file (enough for the preview from line 1).
    QList<QStringList> m_head;
    std::array<std::array<QString, kPreviewColumns>, kPreviewRows> m_preview;
    bool m_firstLineIncluded = true;
    std::array<bool, 4> m_groups{};
    bool m_readerListEnabled = false;
    int m_selected = -1;
    std::array<int, kImportTargetCount> m_mapping{};
    std::array<std::array<QString, kResultColumns>, kResultRows> m_result;
    int m_resultColumn = 1;
};

} // namespace kolvu
