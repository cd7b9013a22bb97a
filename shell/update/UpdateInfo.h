#pragma once
// What the update check and the downloads share: the servers' addresses (values
// of the build, empty by default), the key that signs the release packages (a
// setting, never built in), the files below them, and the version text with its
// comparison.

#include <QByteArray>
#include <QString>
#include <optional>

namespace kolvu {

class TdmVudadov;

// The build's settings. While an address is empty the commands that need it say
// so, and the silent check does nothing.
struct UpdateEndpoints {
    QString makerDownload; // base address of the maker's download server
    QString antolinList;   // base address of the server of the Antolin title list
};

// The build's values, or those a test set.
const UpdateEndpoints& updateEndpoints();
// Replaces the build's values (tests); std::nullopt restores them.
void setUpdateEndpoints(std::optional<UpdateEndpoints> endpoints);

namespace update {

// Below the servers' base addresses; empty while the base address is empty.
QString versionTextUrl();
QString packageUrl();
QString signatureUrl();
QString antolinListUrl();

// The files in the private temporary folder, one spelling each.
inline constexpr const char* kPackageFile = "Update.deb";
inline constexpr const char* kSignatureFile = "Update.deb.sig";
inline constexpr const char* kAntolinFile = "Antolin.csv";

// The caps of the downloads.
inline constexpr qint64 kVersionTextMaxBytes = 64 * 1024;
inline constexpr qint64 kPackageMaxBytes = 256 * 1024 * 1024;
inline constexpr qint64 kSignatureMaxBytes = 1024;
inline constexpr qint64 kAntolinListMaxBytes = 128 * 1024 * 1024;

// The Base64 of the key that signs the release packages, from the user's
// settings (data/UserSettingNames.h: reg::UpdateKey); empty when none is set.
QString publicKeyText();
QString noKeyText();

// Where a verified package is kept for installing after the program has ended
// (the user's own "Kolvu/Update" folder; the temporary folder goes with the program).
QString keptPackageFolder();

QString noUpdateServerText();
QString noAntolinServerText();

} // namespace update

// A version as a scaled integer (millionths), so that 2.1 and 2.10 are equal
// and 2.997 is above 2.99. Read without the locale: digits with at most one
// "." and at most six decimals; std::nullopt for anything else.
std::optional<qint64> versionValue(const QString& text);

// The database and the program version, as texts and as values.
struct Versions {
    QString databaseText;
    QString programText;
    qint64 database = 0;
    qint64 program = 0;
};

enum class VersionTextResult {
    Ok,
    MissingLine, // no second line (an empty text too)
    NotANumber,  // a line that is no version
};

// The version text: line 1 the database version, line 2 the program version; further lines are ignored.
VersionTextResult parseVersionText(const QByteArray& text, Versions* offered);

// Version and AppVersion of the settings row (a "," read as "."); std::nullopt
// with the reason in *error when they cannot be read.
std::optional<Versions> installedVersions(TdmVudadov& dm, QString* error = nullptr);

// An update exists when either installed version is lower than the offered one.
bool updateAvailable(const Versions& installed, const Versions& offered);

// The information of the silent check (64598 to 64601).
QString updateAvailableText(const Versions& installed, const Versions& offered);

} // namespace kolvu
