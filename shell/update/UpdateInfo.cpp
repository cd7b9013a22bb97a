/*
 * Builds the update addresses and compares versions. The server bases come from build defines
 * unless setUpdateEndpoints overrides them. below appends fixed paths, and the update helpers give
 * the URLs, the key text and the kept folder. Versions from the server's two-line text and from
 * the vorgaben row both pass through versionValue, which turns them into comparable integers for
 * updateAvailable.
 */
#include "shell/update/UpdateInfo.h"

#include "common/StringTable.h"
#include "data/TdmVudadov.h"
#include "data/UserSettingNames.h"
#include "platform/core/Placeholders.h"
#include "platform/core/Settings.h"
#include "platform/db/Errors.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#ifndef KOLVU_UPDATE_ADDRESS
// Without the define the base is empty, so below returns an empty URL, which the callers treat as
// no server configured.
#define KOLVU_UPDATE_ADDRESS ""
#endif
#ifndef KOLVU_ANTOLIN_ADDRESS
#define KOLVU_ANTOLIN_ADDRESS ""
#endif

namespace kolvu {

namespace {

std::optional<UpdateEndpoints>& overridden() {
    // Shared by updateEndpoints and setUpdateEndpoints; nullopt selects the built-in addresses.
    static std::optional<UpdateEndpoints> endpoints;
    return endpoints;
}

QString below(const QString& base, const char* path) {
    QString trimmed = base.trimmed();
    if (trimmed.isEmpty()) {
        return {};
    }
    // Trailing slashes are dropped, so "base/" and "base//" give the same URL as "base".
    while (trimmed.endsWith(QLatin1Char('/'))) {
        trimmed.chop(1);
    }
    return trimmed + QLatin1String(path);
}

// A stored version as the settings row holds it: a number, or a text with a decimal comma.
QString storedVersionText(const QVariant& value) {
    if (value.isNull()) {
        return {};
    }
    if (value.typeId() == QMetaType::Double) {
        // Twelve significant digits keep a stored 3.14 as "3.14" instead of a long binary tail.
        return QString::number(value.toDouble(), 'g', 12);
    }
    // A text with a decimal comma, such as "3,5", becomes "3.5" for versionValue.
    return value.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
}

} // namespace

const UpdateEndpoints& updateEndpoints() {
    static const UpdateEndpoints built{QStringLiteral(KOLVU_UPDATE_ADDRESS),
                                       QStringLiteral(KOLVU_ANTOLIN_ADDRESS)};
    // The override wins while it is set; setting nullopt returns to the built-in pair.
    return overridden() ? *overridden() : built;
}

void setUpdateEndpoints(std::optional<UpdateEndpoints> endpoints) {
    overridden() = std::move(endpoints);
}

namespace update {

QString versionTextUrl() {
    return below(updateEndpoints().makerDownload, "/Software/Download/VersInfo.txt");
}

QString packageUrl() {
    return below(updateEndpoints().makerDownload, "/Software/Download/UpdateBuch.deb");
}

QString signatureUrl() {
    return below(updateEndpoints().makerDownload, "/Software/Download/UpdateBuch.deb.sig");
}

QString antolinListUrl() {
    return below(updateEndpoints().antolinList, "/all/downloads/antolingesamt.csv");
}

QString publicKeyText() {
    return userSettings()->value(reg::UpdateKey()).toString().trimmed();
}

QString noKeyText() {
    return S(60753, reg::UpdateKey());
}

QString keptPackageFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/Kolvu/Update/");
    // Only a folder created here gets owner-only permissions; an existing folder keeps its own.
    if (!QDir(folder).exists() && QDir().mkpath(folder)) {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return folder;
}

QString noUpdateServerText() {
    return S(60754);
}

QString noAntolinServerText() {
    return S(60755);
}

} // namespace update

std::optional<qint64> versionValue(const QString& text) {
    // At most 9 integer and 6 decimal digits, so the value fits in qint64 and compares as a
    // fixed-point number.
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,9})(?:\\.([0-9]{1,6}))?$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    // Decimals are padded to six places. "1.5" gives 1 500 000 and "1.10" gives 1 100 000, so
    // versions compare as decimals, not as dotted parts.
    const QString decimals = match.captured(2).leftJustified(6, QLatin1Char('0'));
    return match.captured(1).toLongLong() * 1'000'000 + decimals.toLongLong();
}

VersionTextResult parseVersionText(const QByteArray& text, Versions* offered) {
    // The first text line is the database version and the second the program version; later lines
    // are ignored, and trimming drops a carriage return.
    const QList<QByteArray> lines = text.split('\n');
    const QString database = QString::fromLatin1(lines.value(0)).trimmed();
    const QString program = QString::fromLatin1(lines.value(1)).trimmed();
    // Only an absent or blank second line counts as missing; a blank first line then fails as not
    // a number.
    if (program.isEmpty()) {
        return VersionTextResult::MissingLine;
    }
    const auto databaseValue = versionValue(database);
    const auto programValue = versionValue(program);
    if (!databaseValue || !programValue) {
        return VersionTextResult::NotANumber;
    }
    *offered = {database, program, *databaseValue, *programValue};
    return VersionTextResult::Ok;
}

std::optional<Versions> installedVersions(TdmVudadov& dm, QString* error) {
    std::optional<Versions> installed;
    QString reason;
    db::guarded(
        [&] {
            const db::SqlRows rows =
                dm.Database1.select(QStringLiteral("SELECT Version, AppVersion FROM vorgaben LIMIT 1"));
            if (rows.isEmpty()) {
                reason = S(60756);
                return;
            }
            const QString database = storedVersionText(rows.value(0, 0));
            const QString program = storedVersionText(rows.value(0, 1));
            const auto databaseValue = versionValue(database);
            const auto programValue = versionValue(program);
            if (!databaseValue || !programValue) {
                reason = S(60757, database, program);
                return;
            }
            installed = Versions{database, program, *databaseValue, *programValue};
        },
        [&reason](const db::Error& e) { reason = e.message(); });
    // error is written only on failure, and it may be null.
    if (!installed && error) {
        *error = reason;
    }
    return installed;
}

bool updateAvailable(const Versions& installed, const Versions& offered) {
    // Either part being newer is enough, even when the other part is offered lower.
    return installed.database < offered.database || installed.program < offered.program;
}

QString updateAvailableText(const Versions& installed, const Versions& offered) {
    const QString lineBreak = QStringLiteral("\r\n");
    // The installed and offered database versions fill the placeholders, and each program version
    // is appended after them.
    return S(64598) + QStringLiteral("\r\n\n") + fillPlaceholders(S(64599), installed.databaseText) +
           installed.programText + lineBreak + fillPlaceholders(S(64600), offered.databaseText) +
           offered.programText + lineBreak + S(64601);
}

} // namespace kolvu
