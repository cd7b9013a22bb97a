#include "shell/FileDialogComponent.h"

#include <QStringList>

namespace kolvu {

TFileDialogComponent::TFileDialogComponent(const QString& name, FileDialogKind kind, QObject* owner)
    : QObject(owner), kind_(kind) {
    setObjectName(name);
}

FileRequest TFileDialogComponent::request() const {
    FileRequest r;
    r.kind = kind_;
    r.caption = title_;
    r.directory = InitialDir;
    r.fileName = FileName;
    r.filter = qtFilter(filter_);
    r.defaultSuffix = defaultExt_;
    r.overwritePrompt = overwritePrompt_;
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

QString TFileDialogComponent::qtFilter(const QString& originalFilter) {
    const QStringList parts = originalFilter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts.at(i + 1).split(u';', Qt::SkipEmptyParts)) {
            // "*.*" means every file, with or without an extension.
            patterns << (pattern.trimmed() == u"*.*" ? QStringLiteral("*") : pattern.trimmed());
        }
        filters << parts.at(i).trimmed() + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return filters.join(QStringLiteral(";;"));
}

} // namespace kolvu
