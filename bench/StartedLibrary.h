#pragma once
// A writable copy of the run's sample library with a started data module on it,
// made once per run and shared by the benchmarks that work as the forms do.

#include "platform/core/DialogService.h"
#include "platform/db/Database.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

struct sqlite3;

namespace kolvu {
class TdmVudadov;
}

namespace kolvu::bench {

// Any box during a measured run is a failure of the benchmark's set-up.
class NoBoxes : public DialogService {
public:
    Button message(const MessageRequest& request) override;
    std::optional<QString> input(const InputRequest&) override;
    QString file(const FileRequest&) override;
    int shown = 0;
};

[[noreturn]] void fail(const QString& message);

// No loan limit and no fee stand in the way of the measured work.
class StartedLibrary {
public:
    static StartedLibrary& instance();

    TdmVudadov& dm() { return *m_dm; }
    NoBoxes& boxes() { return m_boxes; }
    // The other computer.
    db::Database& other() { return m_other; }
    // A plain sqlite3 connection for the floors.
    sqlite3* plain() const { return m_plain; }
    const QString& file() const { return m_file; }

private:
    StartedLibrary();

    QTemporaryDir m_folder;
    QString m_file;
    NoBoxes m_boxes;
    db::Database m_other;
    std::unique_ptr<TdmVudadov> m_dm;
    sqlite3* m_plain = nullptr;
};

} // namespace kolvu::bench
