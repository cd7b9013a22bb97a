/*
 * Keeps the engine's settings in INI files read and written through QSettings. Every lookup goes
 * through matching, which compares names without blanks, "_" and "." and ignoring case, then uses
 * the spelling found in the file. Reads ask the user file first and the machine file only when the
 * user file yields nothing for that key. Writes go to one file and reuse any spelling already
 * there.
 */
#include "platform/db/EngineConfig.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <utility>

namespace kolvu::db {

namespace {

const char* const kAliasPrefix = "ALIAS.";
const char* const kNetDirGroup = "DRIVERS.PARADOX.INIT";
const char* const kPathKey = "PATH";
const char* const kDriverKey = "DRIVER";
const char* const kNetDirKey = "NET_DIR";

QString u8(const char* text) {
    return QString::fromUtf8(text);
}

// An empty variable counts as unset: KOLVU_ENGINE_CONFIG="" gives the default path.
QString envOr(const char* name, const QString& fallback) {
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

// Names written by hand may differ in case and in the separator between words.
QString normalized(QString name) {
    // "net dir" and "Net_Dir" both become "NETDIR", so they name the same key.
    name.remove(QLatin1Char(' ')).remove(QLatin1Char('_')).remove(QLatin1Char('.'));
    return name.toUpper();
}

// Returns the first present name that normalizes alike, in the given order, or an empty string
// when none does.
QString matching(const QStringList& present, const QString& wanted) {
    const QString key = normalized(wanted);
    for (const QString& name : present) {
        if (normalized(name) == key) {
            return name;
        }
    }
    return {};
}

std::optional<QString> readValue(const QString& file, const QString& group, const QString& key) {
    if (!QFileInfo(file).isFile()) {
        return std::nullopt;
    }
    QSettings settings(file, QSettings::IniFormat);
    const QString section = matching(settings.childGroups(), group);
    if (section.isEmpty()) {
        return std::nullopt;
    }
    // The group is entered with the file's own spelling, which may differ from the wanted one.
    settings.beginGroup(section);
    const QString name = matching(settings.childKeys(), key);
    if (name.isEmpty()) {
        return std::nullopt;
    }
    // Unquoted PATH=a,b reads back as "a, b", with a blank the file did not have.
    const QVariant value = settings.value(name);
    // An unquoted value with a comma comes back as a list.
    QString text = value.typeId() == QMetaType::QStringList ? value.toStringList().join(QStringLiteral(", "))
                                                            : value.toString();
    // An empty value reads as absent, so configured then falls back to the machine file.
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text;
}

// The user file's value, else the machine file's.
std::optional<QString> configured(const QString& group, const QString& key) {
    if (auto value = readValue(EngineConfig::userConfigPath(), group, key)) {
        return value;
    }
    return readValue(EngineConfig::machineConfigPath(), group, key);
}

bool writeValues(const QString& file, const QString& group,
                 const QList<std::pair<QString, QString>>& values) {
    const QFileInfo info(file);
    // A fresh user file may have no folder yet, so the folder is created first.
    if (!QDir().mkpath(info.absolutePath())) {
        return false;
    }
    QSettings settings(file, QSettings::IniFormat);
    // A file we cannot read is left alone rather than rewritten without its contents.
    if (settings.status() != QSettings::NoError || !settings.isWritable()) {
        return false;
    }
    QString section = matching(settings.childGroups(), group);
    // An existing section keeps its spelling; only a new one is written as given.
    settings.beginGroup(section.isEmpty() ? group : section);
    const QStringList present = settings.childKeys();
    for (const auto& [key, value] : values) {
        const QString name = matching(present, key);
        // Writing under the spelling already present replaces that key instead of adding a second,
        // differently written one.
        settings.setValue(name.isEmpty() ? key : name, value);
    }
    settings.endGroup();
    // The status checked after sync also covers a failed write.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QString aliasGroup(const QString& alias) {
    return u8(kAliasPrefix) + alias;
}

// A slash would turn the section into nested groups.
bool validAlias(const QString& alias) {
    // Blanks count only for the emptiness check: " a " is kept with its blanks.
    return !alias.trimmed().isEmpty() && !alias.contains(QLatin1Char('/')) &&
           !alias.contains(QLatin1Char('\\'));
}

} // namespace

QString EngineConfig::userConfigPath() {
    return envOr("KOLVU_ENGINE_CONFIG",
                 QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                     QStringLiteral("/Marbo/kolvu-engine.ini"));
}

QString EngineConfig::machineConfigPath() {
    return envOr("KOLVU_ENGINE_CONFIG_SYSTEM", QStringLiteral("/etc/kolvu/kolvu-engine.ini"));
}

std::optional<QString> EngineConfig::aliasPath(const QString& alias) {
    if (!validAlias(alias)) {
        return std::nullopt;
    }
    return configured(aliasGroup(alias), u8(kPathKey));
}

bool EngineConfig::setAliasPath(const QString& alias, const QString& path, const QString& driver) {
    if (!validAlias(alias)) {
        return false;
    }
    // PATH and DRIVER both go into the user file only; the machine file is never changed here.
    return writeValues(userConfigPath(), aliasGroup(alias), {{u8(kPathKey), path}, {u8(kDriverKey), driver}});
}

QString EngineConfig::netDir() {
    return configured(u8(kNetDirGroup), u8(kNetDirKey)).value_or(QString());
}

bool EngineConfig::setNetDir(const QString& dir, bool machineWide) {
    return writeValues(machineWide ? machineConfigPath() : userConfigPath(), u8(kNetDirGroup),
                       {{u8(kNetDirKey), dir}});
}

QString EngineConfig::dataFolderDefault() {
    const QString base =
        envOr("KOLVU_DATA_HOME", QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    // cleanPath drops doubled and trailing slashes before one "/" is added:
    // KOLVU_DATA_HOME="/tmp/x/" gives "/tmp/x/Kolvu/DATEN/".
    return QDir::cleanPath(base + QStringLiteral("/Kolvu/DATEN")) + QLatin1Char('/');
}

} // namespace kolvu::db
