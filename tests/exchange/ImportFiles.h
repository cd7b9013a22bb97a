#pragma once
// Small CSV files for the import's tests, written into the test's own folder.

#include "tests/support/TestEnvironment.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace kolvu::test {

// Writes the bytes as the file of that name in the running test's folder; returns its path.
inline QString writeImportFile(const QByteArray& bytes, const QString& name = QStringLiteral("import.csv")) {
    const QString path = TestEnvironment::current().path(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return path;
}

} // namespace kolvu::test
