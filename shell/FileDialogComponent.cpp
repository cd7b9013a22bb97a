/*
 * Holds the settings of one file dialog and turns them into a FileRequest, whose stored filter is
 * converted to Qt's syntax. Execute shows the dialog through the dialog service and, when a file
 * is chosen, keeps it in FileName so that the next request offers it.
 */
#include "shell/FileDialogComponent.h"

#include <QStringList>

namespace kolvu {

TFileDialogComponent::TFileDialogComponent(const QString& name, FileDialogKind kind, QObject* owner)
    : QObject(owner), m_kind(kind) {
    setObjectName(name);
}

FileRequest TFileDialogComponent::request() const {
    FileRequest r;
    r.kind = m_kind;
    r.caption = m_title;
    r.directory = InitialDir;
    r.fileName = FileName;
    r.filter = qtFilter(m_filter);
    r.defaultSuffix = m_defaultExt;
    r.overwritePrompt = m_overwritePrompt;
    // With filter "Text (*.txt *.TXT);;Alle (*)" and index 2, "Alle (*)" is preselected; an index
    // past the last entry yields an empty string.
    if (m_filterIndex > 0) {
        r.selectedFilter = r.filter.split(QStringLiteral(";;")).value(m_filterIndex - 1);
    }
    return r;
}

bool TFileDialogComponent::Execute() {
    const QString chosen = dialogs().file(request());
    if (chosen.isEmpty()) {
        return false;
    }
    FileName = chosen;
    return true;
}

QString TFileDialogComponent::qtFilter(const QString& storedFilter) {
    const QStringList parts = storedFilter.split(u'|');
    QStringList filters;
    // Reads name and pattern in pairs; a trailing name without patterns, as in "A|*.a|B", is
    // dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts.at(i + 1).split(u';', Qt::SkipEmptyParts)) {
            // "*.*" means every file, with or without an extension.
            const QString trimmed = pattern.trimmed();
            if (trimmed == u"*.*") {
                patterns << QStringLiteral("*");
                continue;
            }
            patterns << trimmed;
            // "*.Csv" becomes "*.Csv *.csv *.CSV", while "*.txt" adds only "*.TXT" because its
            // lower-case form is already listed.
            for (const QString& other : {trimmed.toLower(), trimmed.toUpper()}) {
                if (!patterns.contains(other)) {
                    patterns << other;
                }
            }
        }
        filters << parts.at(i).trimmed() + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return filters.join(QStringLiteral(";;"));
}

} // namespace kolvu
