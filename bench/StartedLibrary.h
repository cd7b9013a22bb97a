#pragma once
// A writable copy of the run's sample library with a started data module on it,
// made once per run and shared by the benchmarks that work as the forms do.

#include "platform/core/DialogService.h"
#include "platform/db/Database.h"

#include <QString>
#include <QTemporaryDir>
#include <functional>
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

// Answers a question with Yes and any other box with OK, keeping the last text
// (a bulk change's question and its closing message).
class YesThenOk : public DialogService {
public:
    Button message(const MessageRequest& request) override;
    std::optional<QString> input(const InputRequest&) override { return std::nullopt; }
    QString file(const FileRequest&) override { return {}; }
    QString last;
};

[[noreturn]] void fail(const QString& message);

// The CPU time of the process in seconds: what the forms' work costs, without
// what other programs of a shared machine take meanwhile.
double cpuSeconds();
// The CPU time of what work starts until the event loop is idle again (the windows painted).
double cpuUntilIdle(const std::function<void()>& work);

// No loan limit and no fee stand in the way of the measured work.
class StartedLibrary {
public:
    static StartedLibrary& instance();
    // Ends the data module and the copy; a program whose forms use it calls
    // this at its end, while the application object is still there.
    static void release();

    TdmVudadov& dm() { return *m_dm; }
    NoBoxes& boxes() { return m_boxes; }
    // The other computer.
    db::Database& other() { return m_other; }
    // A plain sqlite3 connection for the floors.
    sqlite3* plain() const { return m_plain; }
    const QString& file() const { return m_file; }

    ~StartedLibrary();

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
