#pragma once
// Creates a new, empty database file at the current schema version with its
// default rows, all or nothing.

#include "data/DefaultRows.h"

#include <QString>
#include <QStringList>

namespace kolvu {

struct CreateDatabaseOptions {
    // Folder of the report templates named in the settings row, ending with a separator.
    QString reportFolder = QString::fromUtf8(schema::kDefaultReportFolder);
};

// Creates `file` (its folder too, when missing): every table and index and the
// default rows in one transaction, written to a temporary file beside it and
// renamed into place, so that a failure never leaves a half-written database.
// An existing file is never overwritten. On failure returns false and puts a
// German message into *error (when given).
bool createDatabase(const QString& file, QString* error);
bool createDatabase(const QString& file, const CreateDatabaseOptions& options, QString* error);

// "1.60"
QString currentSchemaVersion();
// The version × 1,000,000 (1600000): the whole number on which the upgrade compares versions.
int currentSchemaVersionScaled();

namespace detail {
// createDatabase's work with the statements and rows given (tests feed it a failing statement).
bool writeDatabase(const QString& file, const QStringList& statements, const QList<schema::Row>& rows,
                   QString* error);
} // namespace detail

} // namespace kolvu
