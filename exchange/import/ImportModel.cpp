#include "exchange/import/ImportModel.h"

#include "exchange/import/ImportTexts.h"
#include "platform/core/DialogService.h"

#include <QFile>

namespace kolvu {

namespace {

QString u8(const char* text) {
    return QString::fromUtf8(text);
}

// The enum's value is used directly as the index into m_groups.
size_t groupIndex(ImportGroup group) {
    return size_t(group);
}

// The preview starts at line 1 at most, and shows four lines.
constexpr int kHeadRecords = ImportModel::kPreviewRows + 1;
// So far the columns are looked for when the first lines are too long to read.
constexpr qint64 kColumnSearch = 1000;

} // namespace

// Targets without a mapping hold -1, and a column past the record's end gives an empty text: with
// mapping 5 and a record of three fields the result is empty, not an error.
QString ImportPlan::field(const QStringList& fields, int targetIndex) const {
    const int column = mapping[size_t(targetIndex)];
    return column >= 0 && column < fields.size() ? fields.at(column) : QString();
}

// The mapping starts at -1 (nothing mapped), and the result grid gets its headings before any file
// is read.
ImportModel::ImportModel() : m_separatorText(QStringLiteral("\",\"")) {
    m_mapping.fill(-1);
    initResult();
}

// ---- Step 1 -------------------------------------------------------------------------

void ImportModel::readFile(const QString& path, const Progress& progress) {
    // Everything from the previous file is dropped first, so an empty path or a failed inspection
    // leaves no preview and canImport() false.
    clearPreview();
    m_info.reset();
    m_head.clear();
    m_firstLine.clear();
    m_columnCount = 0;
    m_file = path;
    if (path.isEmpty()) {
        return;
    }
    inspect(progress);
}

void ImportModel::setSeparatorText(const QString& text, const Progress& progress) {
    m_separatorText = text;
    readFile(m_file, progress);
}

void ImportModel::inspect(const Progress& progress) {
    const std::optional<char> separator = csvSeparator(m_separatorText);
    // The callback always answers true, so the inspection is never cancelled from here; a
    // Cancelled result is still reported like an unreadable file.
    const CsvInspection seen = inspectCsvFile(m_file, separator, [&progress](qint64 done, qint64 total) {
        if (progress) {
            progress(done, total);
        }
        return true;
    });
    switch (seen.result) {
    case CsvInspection::Result::Ok:
        break;
    case CsvInspection::Result::NotText:
        showError(importtext::notATextFile(m_file));
        return;
    case CsvInspection::Result::Unreadable:
    case CsvInspection::Result::Cancelled:
        showError(importtext::unreadableFile(m_file, seen.error));
        return;
    }
    // m_info is set only on success, and readPreview reads nothing without it.
    m_info = seen.info;
    readPreview();
}

void ImportModel::readPreview() {
    clearPreview();
    m_head.clear();
    m_firstLine.clear();
    m_columnCount = 0;
    m_columnsFrom = 1;
    if (!m_info) {
        return;
    }
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly)) {
        showError(importtext::unreadableFile(m_file, file.errorString()));
        m_info.reset();
        return;
    }
    // The file is opened a second time for the preview, with the encoding the inspection found.
    CsvReader reader(file, csvSeparator(m_separatorText), m_info->encoding);
    CsvRecord record;
    bool counted = false;
    while ((m_head.size() < kHeadRecords || (!counted && record.number < kColumnSearch)) &&
           reader.next(&record)) {
        if (record.number == 1) {
            m_firstLine = record.text;
            m_columnCount = int(std::max<qsizetype>(record.fields.size() - 1, 0));
        }
        // A line cut at the length a record may have has lost its last columns.
        if (!counted && !record.tooLong) {
            counted = true;
            m_columnsFrom = record.number;
            m_columnCount = int(std::max<qsizetype>(record.fields.size() - 1, 0));
        }
        if (m_head.size() < kHeadRecords) {
            m_head.append(record.fields);
        }
    }
    fillPreview();
}

void ImportModel::fillPreview() {
    clearPreview();
    // Row r shows head record r, or r+1 with the first line excluded; with three records and the
    // first line excluded, only rows 0 and 1 are filled.
    for (int row = 0; row < kPreviewRows; ++row) {
        const int line = firstImportLine() + row;
        if (line >= m_head.size()) {
            break;
        }
        const QStringList& fields = m_head.at(line);
        // Columns run up to columnCount inclusive, because fields are numbered 0 to the separator
        // count, and stop at the 26 preview columns.
        for (int column = 0; column <= m_columnCount && column < kPreviewColumns; ++column) {
            m_preview[size_t(row)][size_t(column)] = column < fields.size() ? fields.at(column) : QString();
        }
    }
}

bool ImportModel::canImport() const {
    // Example: a one-line file with the first line excluded has 1 record, which is not more than
    // 1, so nothing can be imported.
    return m_info && m_info->records > firstImportLine();
}

void ImportModel::clearPreview() {
    for (auto& row : m_preview) {
        row.fill(QString());
    }
}

// ---- Step 2 -------------------------------------------------------------------------

QString ImportModel::columnTitle(int column) {
    return importtext::columnTitle(column + 1);
}

QString ImportModel::previewCell(int row, int column) const {
    if (row < 0 || row >= kPreviewRows || column < 0 || column >= kPreviewColumns) {
        return {};
    }
    return m_preview[size_t(row)][size_t(column)];
}

void ImportModel::setFirstLineIncluded(bool included) {
    m_firstLineIncluded = included;
    // The first lines are kept: the preview needs no second pass over a large file.
    fillPreview();
    // Mapped columns are copied again so that the result grid's sample rows follow the shifted
    // preview.
    showMapping();
}

bool ImportModel::groupChecked(ImportGroup group) const {
    return m_groups[groupIndex(group)];
}

void ImportModel::setGroupChecked(ImportGroup group, bool checked) {
    m_groups[groupIndex(group)] = checked;
    // Readers and the book-side groups (Autor, Verlag, Buch) exclude each other: ticking one side
    // clears the other.
    if (group == ImportGroup::Kind) {
        if (checked) {
            for (ImportGroup bookSide : {ImportGroup::Autor, ImportGroup::Verlag, ImportGroup::Buch}) {
                m_groups[groupIndex(bookSide)] = false;
            }
        }
        m_readerListEnabled = checked;
    } else {
        if (checked) {
            m_groups[groupIndex(ImportGroup::Kind)] = false;
        }
        // With no book-side group left the readers may be chosen.
        m_readerListEnabled = !groupChecked(ImportGroup::Autor) && !groupChecked(ImportGroup::Verlag) &&
                              !groupChecked(ImportGroup::Buch);
    }
    // A chosen target whose list was just disabled is dropped, so mapColumn cannot map it.
    if (m_selected >= 0 && !listEnabled(importTargets()[size_t(m_selected)].group)) {
        m_selected = -1;
    }
    // initResult also resets every mapping to -1, so any group change starts the assignment over.
    initResult();
}

bool ImportModel::listEnabled(ImportGroup group) const {
    return group == ImportGroup::Kind ? m_readerListEnabled : groupChecked(group);
}

void ImportModel::selectTarget(int targetIndex) {
    if (targetIndex < 0 || targetIndex >= kImportTargetCount ||
        !listEnabled(importTargets()[size_t(targetIndex)].group)) {
        m_selected = -1;
        return;
    }
    m_selected = targetIndex;
}

void ImportModel::mapColumn(int importColumn) {
    if (m_selected < 0 || importColumn < 0 || importColumn >= kPreviewColumns) {
        return;
    }
    copyImportColumn(importColumn, importTargets()[size_t(m_selected)].resultColumn);
    // Mapping the same target again overwrites its entry; two targets may still share one import
    // column.
    m_mapping[size_t(m_selected)] = importColumn;
}

// ---- Step 3 -------------------------------------------------------------------------

QString ImportModel::resultCell(int row, int column) const {
    if (row < 0 || row >= kResultRows || column < 0 || column >= kResultColumns) {
        return {};
    }
    return m_result[size_t(row)][size_t(column)];
}

void ImportModel::initResult() {
    for (auto& row : m_result) {
        row.fill(QString());
    }
    const QStringList labels = importtext::resultRowLabels();
    for (int row = 0; row < kResultRows; ++row) {
        m_result[size_t(row)][0] = labels.value(row);
    }
    // Row 0 first gets column placeholders 1 to 22, then the titles of the checked book-side
    // targets in their result columns.
    for (int column = 1; column <= 22; ++column) {
        m_result[0][size_t(column)] = columnTitle(column - 1);
    }
    for (const ImportTarget& t : importTargets()) {
        if (t.group != ImportGroup::Kind && groupChecked(t.group)) {
            m_result[0][size_t(t.resultColumn)] = u8(t.title);
        }
    }
    // With readers checked, columns 13 to 22 lose their placeholders, and only the reader targets'
    // titles are written.
    if (groupChecked(ImportGroup::Kind)) {
        for (int column = 13; column <= 22; ++column) {
            m_result[0][size_t(column)].clear();
        }
        for (int i = 0; i < targetCountOf(ImportGroup::Kind); ++i) {
            const ImportTarget& t = importTargets()[size_t(firstTargetOf(ImportGroup::Kind) + i)];
            m_result[0][size_t(t.resultColumn)] = u8(t.title);
        }
    }
    m_mapping.fill(-1);
}

void ImportModel::showMapping() {
    for (size_t i = 0; i < importTargets().size(); ++i) {
        const ImportTarget& t = importTargets()[i];
        if (groupChecked(t.group) && m_mapping[i] >= 0) {
            copyImportColumn(m_mapping[i], t.resultColumn);
        }
    }
}

void ImportModel::copyImportColumn(int importColumn, int resultColumn) {
    // Rows 1 to 3 take the import column's title and its first two preview cells, and the result
    // cursor moves to that column.
    m_result[1][size_t(resultColumn)] = columnTitle(importColumn);
    m_result[2][size_t(resultColumn)] = previewCell(0, importColumn);
    m_result[3][size_t(resultColumn)] = previewCell(1, importColumn);
    m_resultColumn = resultColumn;
}

// ---- Step 4 -------------------------------------------------------------------------

ImportPlan ImportModel::plan() const {
    ImportPlan plan;
    plan.file = m_file;
    plan.separator = csvSeparator(m_separatorText);
    // Without a successful inspection the plan keeps its default encoding and zero lines.
    if (m_info) {
        plan.encoding = m_info->encoding;
        plan.lines = m_info->records;
    }
    plan.firstLineIncluded = m_firstLineIncluded;
    plan.columnCount = m_columnCount;
    plan.columnsFrom = m_columnsFrom;
    plan.mapping = m_mapping;
    plan.autoren = groupChecked(ImportGroup::Autor);
    plan.verlage = groupChecked(ImportGroup::Verlag);
    plan.buecher = groupChecked(ImportGroup::Buch);
    return plan;
}

} // namespace kolvu
