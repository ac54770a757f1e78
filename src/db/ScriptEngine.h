#pragma once

#include <QString>

#include <atomic>
#include <functional>

#include "Connection.h"
#include "Error.h"

namespace db {

// Runs an SQL script on a connection command by command (see ScriptSplitter for how a script is
// cut), reporting everything through an output callback: each command's echo, the rows it
// affected, the rows it returned printed as a text table, the server's messages and errors.
// After a failing command it goes on with the next one. abort() may be called from any thread.
class ScriptEngine {
public:
    enum class Kind { Command, Info, Data, Error };
    using Output = std::function<void(const QString& line, Kind kind)>;

    struct Options {
        bool echo = true;
        int echoLength = 200;     // echoed command text is cut to this many characters
        int maxStringWidth = 30;  // longer values are cut in printed rows
        int pageSize = 100;       // the header is repeated every this many rows
        bool stopOnError = false;
    };

    explicit ScriptEngine(Connection* connection);

    void setConnection(Connection* c) { m_connection = c; }
    void setOutput(Output output) { m_output = std::move(output); }
    Options& options() { return m_options; }

    // Empty when the script can run; otherwise what is wrong with it (an unterminated literal,
    // comment or body), without running anything.
    QString validate(const QString& script) const;

    // Runs every command of the script. Returns false when a command failed or the run was
    // aborted; errorCount() tells how many failed.
    bool execute(const QString& script);

    // Stops the run after the command in progress (which is cancelled on the server).
    void abort();
    bool aborted() const { return m_aborted; }
    int errorCount() const { return m_errors; }
    int commandCount() const { return m_commands; }

private:
    void out(const QString& line, Kind kind);
    void printTable(const MemTable& table);

    Connection* m_connection;
    Output m_output;
    Options m_options;
    std::atomic<bool> m_aborted{false};
    int m_errors = 0;
    int m_commands = 0;
};

} // namespace db
