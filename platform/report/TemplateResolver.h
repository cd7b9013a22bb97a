#pragma once
// Finds a template file from the path stored in the settings: only its file
// name counts (after the last "\", "/" or ":"), the older ".frf"/".fr3"
// names become ours (".vrx"), and the file is looked for in the report folder
// first and then among the templates shipped with the program. A template
// saved by the editor always goes to the report folder.

#include <QString>
#include <QStringList>

namespace kolvu::report {

inline constexpr char kTemplateSuffix[] = ".vrx";

struct ResolvedTemplate {
    QString fileName;     // "Schuelerliste.vrx"
    QString existingPath; // where it was found; empty when nowhere
    QString savePath;     // where the editor writes it
};

class TemplateResolver {
public:
    TemplateResolver() = default;
    TemplateResolver(QString reportFolder, QStringList shippedFolders)
        : m_reportFolder(std::move(reportFolder)), m_shippedFolders(std::move(shippedFolders)) {}

    const QString& reportFolder() const { return m_reportFolder; }
    const QStringList& shippedFolders() const { return m_shippedFolders; }

    // The settings path's file name in our naming; defaultName (our or the older
    // naming) when the path names no file.
    static QString fileNameOf(const QString& settingsPath, const QString& defaultName = {});
    // The ungrouped variant: "_UG" before the extension of the file name
    // ("Klassenliste.fr3" -> "Klassenliste_UG.vrx"); an empty stem gives "_UG.vrx".
    static QString ungroupedVariant(const QString& settingsPath);

    ResolvedTemplate resolve(const QString& settingsPath, const QString& defaultName = {}) const;

private:
    QString m_reportFolder;
    QStringList m_shippedFolders;
};

} // namespace kolvu::report
