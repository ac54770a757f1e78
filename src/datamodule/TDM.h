#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include "Settings.h"
#include "SettingsFiles.h"
#include "TreeLoadOptions.h"
#include "TreeRecord.h"
#include "DriverCatalog.h"
#include "db/Connection.h"
#include "db/ConnectionManager.h"
#include "db/Query.h"
#include "text/IniFile.h"

class NativeTreeLoader;
class RunHistory;
class TreeLoader;
class TreeMetaReader;

// The data module: one per process in the windowed program, alive until the end. It owns the
// settings directory's files, the internal tree store and the settings object. It never shows a
// window itself; errors at start-up go through the error-dialog function it is given.
class TDM {
public:
    struct Environment {
        QString programDir;      // folder of the shipped files (the executable's folder)
        ErrorDialogFn showError; // shows a platform error dialog and returns when it is closed
    };

    explicit TDM(Environment env);
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // Creates the data module's state. Returns false when the process must end (the store is
    // missing or cannot be opened; the error was shown). Throws SettingsDirError when the
    // settings directory cannot be created.
    bool DataModuleCreate();
    void DataModuleDestroy();

    // Settings directory with trailing delimiter.
    const QString& SettingsDir() const { return m_settingsDir; }
    const QString& ProgramDir() const { return m_env.programDir; }
    // The settings files that others could read at start and were made the user's alone
    // (relative to the settings directory; empty when there were none).
    const QStringList& TightenedFiles() const { return m_tightenedFiles; }
    // Set when the settings folder was read-only at start: the program then works on a copy of
    // it in a temporary folder (SettingsDir() names the copy), and this says so.
    const QString& ReadOnlyNotice() const { return m_readOnlyNotice; }
    IniFile& FSettingsINI() { return *m_settingsIni; }
    IniFile& FDriversINI() { return *m_driversIni; }
    IniFile& FConnDefsINI() { return *m_connDefsIni; }
    Settings& settings() { return m_settings; }
    // Writes Settings.ini (atomically); fails when the file cannot be written.
    db::Result<> FlushSettings();

    // The history of runs (null before DataModuleCreate and after DataModuleDestroy).
    const std::shared_ptr<RunHistory>& History() const { return m_history; }

    // ---- internal store
    db::Connection& fdcIntDB() { return *m_intDB; }
    db::Query& fdqInt() { return m_fdqInt; }
    db::Query& fdqIntDBTree() { return m_fdqIntDBTree; }

    // Executes a text of one or more statements on the store; the rows affected by all of them.
    db::Result<int> ExecIntQuery(const QString& sql);
    // One statement with its parameters bound.
    db::Result<int> ExecIntQuery(const QString& sql, const QVariantList& params);
    // Inserts one row into Tree; a failing insert is ignored (the row is missing).
    void AppendRecordToTree(const TreeRecord& record);
    // Whether a row whose FullName equals `id` ignoring case exists.
    db::Result<bool> FindTreeId(const QString& id);
    // Deletes `id` and every node below it (not a sibling whose name merely starts the same).
    db::Result<> DeleteFromTreeById(const QString& id);
    // Joins field `fieldIndex` of every row from the query's current row to the end, each value
    // wrapped in `quotes` and followed by `sep` (the final separator removed).
    static QString FieldValuesToList(db::Query& query, const QString& sep, bool closeQuery,
                                     const QString& quotes, int fieldIndex);

    // ---- connection registry
    db::ConnectionManager& FDManager() { return m_manager; }
    const QList<DriverEntry>& FAllDrivers() const { return AllDrivers(); }
    // The shared tree connection (null until the first ReConnect) and its catalogue query.
    db::Connection* fdcTreeExt() { return m_treeExt.get(); }
    db::Query& fdqExt() { return m_fdqExt; }

    // (Re)opens the shared tree connection on definition `connName` and database `dbName`. A
    // failure's message is "Could not establish connection "<name>":" + line break + the
    // cleaned error text.
    db::Result<> ReConnect(const QString& baseDriver, const QString& connName, const QString& dbName);
    // Closes the shared tree connection (a finished load keeps no session on the server, which
    // would block renaming or dropping the database it read last).
    void CloseTreeConnection();
    // A new connection opened on definition `connName` and database `dbName`, owned by the
    // caller. A failure's message is the connection text with the layer's message and error
    // code 1002.
    db::Result<db::ConnectionPtr> CreateConnection(const QString& baseDriver, const QString& connName,
                                                   const QString& dbName);
    // Readies a client library that needs one successful-looking attempt before it works: opens
    // a throw-away connection, ignoring its outcome, then restores `conn`'s parameters.
    static void TryConnectUnexistingConnection(db::Connection& conn);
    // Opens `conn`; when that fails with "Invalid class typecast", runs the probe and tries once
    // more. The second outcome is final.
    static db::Result<> OpenWithProbeRetry(db::Connection& conn);
    // Adds the DBMS-kind and connection rows of every definition to the tree (nothing removed).
    void SyncTreeWithDefinitions();

    // ---- tree loading (TreeLoader: metadata, NativeTreeLoader: catalogue queries). Each
    // fails with the first error met; see those classes.
    db::Result<> FillTree_BaseDriver(const QString& baseDriver, TreeLoadOptions options);
    db::Result<> FillTree_Conn(const QString& parents, const QString& conn, TreeLoadOptions options);
    db::Result<> FillTree_DB(const QString& parents, const QString& database, TreeLoadOptions options);
    db::Result<> FillTree_Schema(const QString& parents, const QString& schema, TreeLoadOptions options);
    db::Result<> FillTree_Table(const QString& parents, const QString& table, TreeType::Code type,
                                TreeLoadOptions options);
    db::Result<> FillTree_Proc(const QString& parents, const QString& proc, TreeType::Code type,
                               TreeLoadOptions options);
    db::Result<> FillTree_DB_Native(const QString& parents, const QString& database, TreeLoadOptions options);
    // The metadata requests of the loaders on the tree connection (ConnectToMetaData,
    // GetMetaData, GetMetaDataTables, ...) and the last request's rows (fdMIQ).
    TreeMetaReader& TreeMeta() { return *m_treeMeta; }

private:
    // Opens the store at `path` and vacuums it; a store without the tree's table counts as
    // damaged too. The connection is closed again on failure.
    db::Result<> OpenStore(const QString& path);

    Environment m_env;
    QString m_settingsDir;
    QStringList m_tightenedFiles;
    std::unique_ptr<QTemporaryDir> m_workingCopy;
    QString m_readOnlyNotice;
    std::unique_ptr<IniFile> m_settingsIni, m_driversIni, m_connDefsIni;
    std::unique_ptr<db::Connection> m_intDB;
    db::Query m_fdqInt, m_fdqIntDBTree;
    db::ConnectionManager m_manager;
    std::unique_ptr<db::Connection> m_treeExt;
    db::Query m_fdqExt;
    Settings m_settings;
    std::unique_ptr<TreeMetaReader> m_treeMeta;
    std::unique_ptr<TreeLoader> m_treeLoader;
    std::unique_ptr<NativeTreeLoader> m_nativeLoader;
    std::shared_ptr<RunHistory> m_history;
};

// A line break in texts shown to the user.
QString LineBreak();
