#pragma once
// The schema upgrade: brings a database of any older schema version, step by
// step, to the current one, and repairs at every run what older steps may have
// missed. Part of the reorganisation; the data module's tables are closed meanwhile.
//
// Versions are compared as whole numbers: version x 1,000,000. Each step runs
// at exactly one stored version, together with the new version it writes, and
// the whole ladder is one transaction: a database is upgraded whole or not at all. Additions and
// conversions look at the table first, so a column that exists is not added
// again and a conversion that is done is not repeated; a preset for every row
// comes with its column's addition, a preset "where empty" fills only empty values.

#include "platform/db/Database.h"

#include <QString>
#include <functional>

namespace kolvu::upgrade {

// The working version of a database without a version column (below every step).
inline constexpr int kNoVersionColumn = 9000;

// version x 1,000,000 to the nearest whole number.
int scaled(double version);
// "1.6", "0.92": the version as a message shows it.
QString versionText(int scaledVersion);

// The stored schema version on the upgrade's scale; kNoVersionColumn when the
// column does not exist yet. Throws db::Error with the reason when the version
// is empty, not a number, or newer than this program knows (nothing is downgraded).
int workingVersion(db::Database& database);
// Why the database is none this program can work with, as the start would find:
// its version cannot be read or is newer (see workingVersion), or it has this
// program's version and lacks a table or a column of the schema. Empty when
// it can (an older version is brought on by the upgrade).
QString schemaProblem(db::Database& database);
// The stored version is older than this program's: the upgrade will change the
// schema. Throws as workingVersion does.
bool upgradePending(db::Database& database);

struct Hooks {
    // The question of the step that adds the copies' media type: true presets "Buch".
    std::function<bool()> presetMediaTypeBook;
    // The progress point early in the ladder.
    std::function<void()> progressStep;
    // Sees each statement that changes the database before it runs (a test makes one fail).
    std::function<void(int stepVersion, const QString& sql)> beforeStatement;
};

struct Result {
    int from = 0; // working version at the start
    int to = 0;   // stored version at the end
    // The step that creates the media types ran: the program ends after the reorganisation.
    bool restart = false;
};

// Runs the ladder. A failing step ends the upgrade with db::Error ("… bleibt
// bei Version …"): everything the run changed is rolled back, the steps before it too.
Result upgradeSchema(db::Database& database, const Hooks& hooks = {});

// The question of that step.
QString mediaTypeQuestion();

} // namespace kolvu::upgrade
