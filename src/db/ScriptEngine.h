#pragma once

#include <QString>

#include <atomic>
#include <functional>

#include "Connection.h"
#include "Error.h"
#include "ScriptReader.h"

namespace db {

// Runs an SQL script statement by statement (ScriptReader cuts it as the family's command-line
// client does), reporting everything through an output callback: each statement's echo, the rows
// it affected, the rows it returned printed as a text table, the server's messages, the rows of
// COPY ... TO STDOUT, and errors with the line of the script they come from. The data lines of a
// COPY ... FROM STDIN go to the server with the statement; a COPY the server refuses before
// asking for data has none (the lines after it are statements, as for psql). After a failing statement it goes on
// with the next one; a lost connection or abort() ends the run. abort() may be called from any
// thread.
class ScriptEngine {
public:
    enum class Kind { Command, Info, Data, Error };
    using Output = std::function<void(const QString& line, Kind kind)>;

    struct Options {
        bool echo = true;
        int echoLength = 200;     // echoed statement text is cut to this many characters
        int maxStringWidth = 30;  // longer values are cut in printed rows
        int pageSize = 100;       // the header is repeated every this many rows
        bool stopOnError = false;
    };

    // What a run needs from its caller: the connection of each statement and the script
    // commands, which may switch the connection.
    class Host {
    public:
        virtual ~Host() = default;
        // The connection the next statement runs on, held by the caller until
        // releaseConnection(); null when there is none.
        virtual Connection* acquireConnection() = 0;
        virtual void releaseConnection() {}
        // Runs a command item (its whole text); false ends the run.
        virtual bool runCommand(const QString& text, int line) = 0;
    };

    // A statement that has run: its text, how long it took, the rows it returned or affected (-1
    // when not known) and its failure (empty when it succeeded), or that abort() stopped it.
    struct StatementDone {
        QString text;
        qint64 elapsedMs = 0;
        qint64 rows = -1;
        QString error;
        bool stopped = false;
    };
    using StatementHook = std::function<void(const StatementDone&)>;

    explicit ScriptEngine(Connection* connection = nullptr);

    // Called on the running thread after every statement that reached a connection.
    void setStatementHook(StatementHook hook) { m_statementHook = std::move(hook); }

    void setConnection(Connection* c) { m_connection = c; }
    void setOutput(Output output) { m_output = std::move(output); }
    Options& options() { return m_options; }

    // Succeeds when the script can be read to its end; otherwise the error says what is wrong
    // with it (a NUL character, a literal, comment or body left open) with its line. Runs nothing.
    Result<> validate(const QString& script) const;

    // Runs every item `reader` yields. Returns false when a statement failed, the connection was
    // lost, the reader met a problem, a command ended the run or the run was aborted.
    bool run(ScriptReader& reader, Host& host);
    // Runs a whole script on the engine's connection (no commands).
    bool execute(const QString& script);

    // Stops the run after the statement in progress (which is cancelled on the server).
    void abort();
    bool aborted() const { return m_aborted; }
    int errorCount() const { return m_errors; }
    int statementCount() const { return m_statements; }
    bool connectionLost() const { return m_connectionLost; }
    // Why the run ended before the end of the script (empty when it reached it or was aborted).
    const QString& endReason() const { return m_endReason; }

private:
    class StatementSink;
    friend class StatementSink;

    void out(const QString& line, Kind kind);
    void statementDone(const QString& text, qint64 elapsedMs, qint64 rows, const Result<>& outcome);
    void printTable(const MemTable& table);
    void runStatement(Connection* connection, const ScriptReader::Item& item, ScriptReader& reader);

    // The connection of the statement running now (abort() cancels on it).
    std::atomic<Connection*> m_connection;
    Output m_output;
    Options m_options;
    std::atomic<bool> m_aborted{false};
    int m_errors = 0;
    int m_statements = 0;
    bool m_connectionLost = false;
    QString m_endReason;
    StatementHook m_statementHook;
};

} // namespace db
