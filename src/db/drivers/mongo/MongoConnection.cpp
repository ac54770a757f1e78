/*
 * Connects to MongoDB through libmongoc and runs parsed shell statements as command documents,
 * turning replies into result sets for a ResultSink. doOpen builds a URI and client and checks
 * them with buildInfo; doExecute parses the text and gives each statement to runStatement, with
 * the watchdog timing that one statement. Every command carries this connection's random comment
 * tag. On cancel or time-out, killRunningOperation opens a second client, finds the tagged
 * operation with currentOp and sends it killOp. m_uri is shared with that path under m_uriMutex,
 * and runCommand and runCursorCommand also serve the metadata reader.
 */
#include "MongoConnection.h"

#include <QUuid>

#include <mongoc/mongoc.h>

#include <mutex>

#include "MongoMetadata.h"
#include "MongoShellParser.h"
#include "MongoTableBuilder.h"

namespace db {

namespace {

void initLibrary()
{
    // The static once_flag makes every connection share one mongoc_init call, even when several
    // are built on different threads at once.
    static std::once_flag once;
    std::call_once(once, [] { mongoc_init(); });
}

// Turns a null C string into an empty QString rather than passing null to fromUtf8.
QString utf8(const char* s) { return QString::fromUtf8(s ? s : ""); }

// Interrupted (11601), MaxTimeMSExpired (50), CursorKilled (237): the operation was stopped.
bool isInterruption(uint32_t code) { return code == 11601 || code == 50 || code == 237; }

// A cursor over a command's reply that fetches the next batches with getMore from the server that
// answered. Naming the server also lets destroying an unfinished cursor send killCursors there.
mongoc_cursor_t* cursorOfReply(mongoc_client_t* client, const bson_t* reply)
{
    // If no server can be selected, opts stays empty and the cursor is built without a serverId.
    bson_t opts = BSON_INITIALIZER;
    bson_error_t err;
    if (mongoc_server_description_t* sd = mongoc_client_select_server(client, false, nullptr, &err)) {
        BSON_APPEND_INT32(&opts, "serverId", int32_t(mongoc_server_description_id(sd)));
        mongoc_server_description_destroy(sd);
    }
    // libmongoc takes ownership of the reply given here, so a copy is passed and the caller still
    // destroys its own reply.
    mongoc_cursor_t* cursor = mongoc_cursor_new_from_command_reply_with_opts(client, bson_copy(reply), &opts);
    bson_destroy(&opts);
    return cursor;
}

// Returns -1 when the key is missing or not numeric, and callers pass that -1 on unchanged.
qint64 replyCount(const bson_t* reply, const char* key)
{
    bson_iter_t it;
    if (bson_iter_init_find(&it, reply, key) && BSON_ITER_HOLDS_NUMBER(&it))
        return bson_iter_as_int64(&it);
    return -1;
}

} // namespace

MongoConnection::MongoConnection(ConnectionParams params, QString driverId)
    : Connection(std::move(driverId), std::move(params)),
      m_watchdog([this] { killRunningOperation(); })
{
    initLibrary();
    // A random UUID makes the tag unique to this connection, so currentOp matches only its own
    // commands.
    m_comment = QStringLiteral("skarvo-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

MongoConnection::~MongoConnection()
{
    doClose();
}

QString MongoConnection::clientVersion() const
{
    return QStringLiteral("libmongoc ") + utf8(mongoc_get_version());
}

QString MongoConnection::readOnlyReason() const
{
    return QStringLiteral("a MongoDB connection runs command documents and shell calls, not SQL, "
                          "so nothing is written back to it through generated SQL");
}

Result<> MongoConnection::doOpen()
{
    // Reopening first releases any earlier client and URI.
    doClose();
    bson_error_t err;
    const QString uriText = params().value(QStringLiteral("URI")).trimmed();
    mongoc_uri_t* uri = nullptr;
    if (!uriText.isEmpty()) {
        uri = mongoc_uri_new_with_error(uriText.toUtf8().constData(), &err);
        if (!uri)
            return makeError(QStringLiteral("Invalid URI: %1").arg(utf8(err.message)), int(err.code));
    } else {
        QString host = params().value(QStringLiteral("Server")).trimmed();
        if (host.isEmpty())
            host = QStringLiteral("localhost");
        bool ok = false;
        int port = params().value(QStringLiteral("Port")).toInt(&ok);
        // A missing, non-numeric, zero or negative Port falls back to 27017.
        if (!ok || port <= 0)
            port = 27017;
        uri = mongoc_uri_new_for_host_port(host.toUtf8().constData(), uint16_t(port));
        if (!uri)
            return makeError(QStringLiteral("Invalid server \"%1\"").arg(host));
        const QString user = params().value(QStringLiteral("User_Name"));
        if (!user.isEmpty()) {
            mongoc_uri_set_username(uri, user.toUtf8().constData());
            mongoc_uri_set_password(uri, params().value(QStringLiteral("Password")).toUtf8().constData());
        }
    }
    // The login time-out bounds finding the server and connecting to it.
    if (loginTimeout() > 0 || uriText.isEmpty()) {
        // For example, loginTimeout 5 gives 5000 ms for both connect and server selection. A URI
        // given as text with no login time-out keeps the time-outs it states itself.
        const int ms = loginTimeout() > 0 ? loginTimeout() * 1000 : 15000;
        mongoc_uri_set_option_as_int32(uri, MONGOC_URI_CONNECTTIMEOUTMS, ms);
        mongoc_uri_set_option_as_int32(uri, MONGOC_URI_SERVERSELECTIONTIMEOUTMS, ms);
    }
    if (!mongoc_uri_get_appname(uri))
        mongoc_uri_set_appname(uri, "Skarvo");
    mongoc_client_t* client = mongoc_client_new_from_uri_with_error(uri, &err);
    if (!client) {
        mongoc_uri_destroy(uri);
        return makeError(utf8(err.message), int(err.code));
    }
    // Error API version 2 changes the error domains and codes libmongoc reports, which is what
    // isInterruption checks against.
    mongoc_client_set_error_api(client, MONGOC_ERROR_API_VERSION_2);

    // The Database parameter wins, then the database named in the URI, then "test".
    m_database = params().value(QStringLiteral("Database")).trimmed();
    if (m_database.isEmpty())
        m_database = utf8(mongoc_uri_get_database(uri));
    if (m_database.isEmpty())
        m_database = QStringLiteral("test");

    bson_t reply;
    // buildInfo makes a real round trip, so a bad host or bad credentials fail here and not at the
    // first statement; the reply also gives the server version.
    bson_t* cmd = BCON_NEW("buildInfo", BCON_INT32(1));
    const bool ok = mongoc_client_command_simple(client, "admin", cmd, nullptr, &reply, &err);
    bson_destroy(cmd);
    if (!ok) {
        const Error e = commandError(err, &reply);
        bson_destroy(&reply);
        mongoc_client_destroy(client);
        mongoc_uri_destroy(uri);
        return e;
    }
    bson_iter_t it;
    m_serverVersion = bson_iter_init_find(&it, &reply, "version") && BSON_ITER_HOLDS_UTF8(&it)
                          ? utf8(bson_iter_utf8(&it, nullptr))
                          : QString();
    bson_destroy(&reply);
    {
        // killRunningOperation reads m_uri from another thread, so it is published under the
        // mutex. m_client is set last, so runCommand only sees an open connection once everything
        // is ready.
        QMutexLocker lock(&m_uriMutex);
        m_uri = uri;
    }
    m_client = client;
    return {};
}

void MongoConnection::doClose()
{
    if (m_client) {
        // The client is destroyed before the URI. Only the URI is guarded, because only it is read
        // by the kill path.
        mongoc_client_destroy(m_client);
        m_client = nullptr;
    }
    QMutexLocker lock(&m_uriMutex);
    if (m_uri) {
        mongoc_uri_destroy(m_uri);
        m_uri = nullptr;
    }
    m_serverVersion.clear();
}

void MongoConnection::cancel()
{
    // The watchdog was built with killRunningOperation as its callback. This only asks it to stop
    // and does not kill anything itself.
    m_watchdog.requestStop();
}

void MongoConnection::killRunningOperation()
{
    mongoc_uri_t* uri = nullptr;
    {
        QMutexLocker lock(&m_uriMutex);
        // The URI is copied while the lock is held, so a concurrent doClose cannot free it while
        // the second client is being built.
        if (m_uri)
            uri = mongoc_uri_copy(m_uri);
    }
    if (!uri)
        return;
    // A second client finds this connection's operation by its comment and kills it.
    mongoc_client_t* other = mongoc_client_new_from_uri(uri);
    if (other) {
        const QByteArray tag = m_comment.toUtf8();
        bson_t* cmd = BCON_NEW("currentOp", BCON_INT32(1), "command.comment", BCON_UTF8(tag.constData()));
        bson_t reply;
        bson_error_t err;
        if (mongoc_client_command_simple(other, "admin", cmd, nullptr, &reply, &err)) {
            bson_iter_t ops, op;
            if (bson_iter_init_find(&ops, &reply, "inprog") && BSON_ITER_HOLDS_ARRAY(&ops)
                && bson_iter_recurse(&ops, &op)) {
                while (bson_iter_next(&op)) {
                    bson_iter_t comment, opid;
                    // Each entry's command.comment is compared with the tag again, and entries
                    // that are not documents or that lack the field are skipped.
                    if (!BSON_ITER_HOLDS_DOCUMENT(&op) || !bson_iter_recurse(&op, &comment)
                        || !bson_iter_find_descendant(&comment, "command.comment", &comment)
                        || !BSON_ITER_HOLDS_UTF8(&comment)
                        || tag != bson_iter_utf8(&comment, nullptr))
                        continue;
                    if (!bson_iter_recurse(&op, &opid) || !bson_iter_find(&opid, "opid"))
                        continue;
                    bson_t kill;
                    bson_init(&kill);
                    BSON_APPEND_INT32(&kill, "killOp", 1);
                    BSON_APPEND_VALUE(&kill, "op", bson_iter_value(&opid));
                    bson_t killReply;
                    // The killOp result is ignored: the operation may already have ended.
                    mongoc_client_command_simple(other, "admin", &kill, nullptr, &killReply, &err);
                    bson_destroy(&killReply);
                    bson_destroy(&kill);
                }
            }
        }
        bson_destroy(&reply);
        bson_destroy(cmd);
        mongoc_client_destroy(other);
    }
    mongoc_uri_destroy(uri);
}

Error MongoConnection::commandError(const bson_error_t& err, const bson_t* reply) const
{
    // An interruption code becomes a stop error only when this side asked for it or timed out. An
    // interruption from elsewhere keeps the server's message and code.
    if (isInterruption(err.code) && (m_watchdog.timedOut() || m_watchdog.stopRequested()))
        return stoppedError();
    Q_UNUSED(reply);
    return makeError(utf8(err.message), int(err.code));
}

Error MongoConnection::stoppedError() const
{
    // A time-out takes precedence over a cancel in the message, and both carry Error::Cancelled.
    if (m_watchdog.timedOut())
        return makeError(QStringLiteral("Command timed out after %1 s").arg(commandTimeout()), 0, {},
                         Error::Cancelled);
    return makeError(QStringLiteral("Command cancelled"), 0, {}, Error::Cancelled);
}

bool MongoConnection::stopping(const ResultSink* sink) const
{
    // Also true when the sink itself asks to stop, for example when its consumer no longer wants
    // rows.
    return m_watchdog.stopRequested() || m_watchdog.timedOut() || (sink && sink->shouldStop());
}

void MongoConnection::tagCommand(bson_t* command) const
{
    // An existing comment field in the statement is left as it is.
    if (!bson_has_field(command, "comment"))
        BSON_APPEND_UTF8(command, "comment", m_comment.toUtf8().constData());
}

Result<> MongoConnection::runCommand(const QString& database, const bson_t* command, bson_t* reply)
{
    if (!m_client) {
        // The reply is initialised even on this early error, so callers can always bson_destroy
        // it.
        bson_init(reply);
        return makeError(QStringLiteral("Connection is not open"), 0, {}, Error::NotConnected);
    }
    bson_error_t err;
    // On failure libmongoc still fills the reply, which commandError receives and the caller
    // destroys.
    if (!mongoc_client_command_simple(m_client, database.toUtf8().constData(), command, nullptr, reply, &err))
        return commandError(err, reply);
    return {};
}

Result<> MongoConnection::runCursorCommand(const QString& database, const bson_t* command,
                                           const std::function<bool(const bson_t*)>& onDocument)
{
    bson_t reply;
    Result<> r = runCommand(database, command, &reply);
    if (!r.ok()) {
        bson_destroy(&reply);
        return r;
    }
    // The cursor takes the reply and fetches the next batches with getMore.
    mongoc_cursor_t* cursor = cursorOfReply(m_client, &reply);
    bson_destroy(&reply);
    const bson_t* doc = nullptr;
    bool stopped = false;
    while (mongoc_cursor_next(cursor, &doc)) {
        if (!onDocument(doc)) {
            stopped = true;
            break;
        }
    }
    bson_error_t err;
    const bson_t* errReply = nullptr;
    Result<> out;
    // When onDocument stops the loop, no cursor error is reported.
    if (!stopped && mongoc_cursor_error_document(cursor, &err, &errReply))
        out = commandError(err, errReply);
    mongoc_cursor_destroy(cursor); // kills the server's cursor when it was not exhausted
    return out;
}

Result<> MongoConnection::doExecute(const QString& sql, const QVariantList* params, ResultSink& sink)
{
    // Any non-empty parameter list is rejected.
    if (params && !params->isEmpty())
        return makeError(QStringLiteral("Parameters are not supported on MongoDB connections"));
    Result<> nul = checkNoNulCharacter(sql);
    if (!nul.ok())
        return nul;
    Result<QList<MongoStatement>> statements = MongoShellParser::parse(sql);
    if (!statements.ok())
        return makeError(statements.error().message);
    for (const MongoStatement& st : statements.value()) {
        // Each statement gets its own time-out window. The first failing statement ends the run,
        // and later ones are not sent.
        m_watchdog.start(commandTimeout());
        Result<> r = runStatement(st, sink);
        m_watchdog.finish();
        if (!r.ok())
            return r;
    }
    return {};
}

Result<> MongoConnection::runStatement(const MongoStatement& st, ResultSink& sink)
{
    bson_error_t err;
    const QByteArray json = st.commandJson.toUtf8();
    bson_t* cmd = bson_new_from_json(reinterpret_cast<const uint8_t*>(json.constData()), json.size(), &err);
    if (!cmd)
        return makeError(QStringLiteral("Invalid command document: %1").arg(utf8(err.message)));
    // The tag is added before sending, so a time-out or cancel can find this command through
    // currentOp.
    tagCommand(cmd);
    bson_t reply;
    Result<> r = runCommand(m_database, cmd, &reply);
    bson_destroy(cmd);
    if (!r.ok()) {
        bson_destroy(&reply);
        return r;
    }
    // The stop check comes right after the first reply and before any getMore, so a cancel during
    // the command returns no rows.
    if (stopping(&sink)) {
        // An unfinished cursor of the reply is closed on the server (killCursors).
        bson_iter_t cursorField;
        if (bson_iter_init_find(&cursorField, &reply, "cursor") && BSON_ITER_HOLDS_DOCUMENT(&cursorField))
            mongoc_cursor_destroy(cursorOfReply(m_client, &reply));
        bson_destroy(&reply);
        return stoppedError();
    }

    using Kind = MongoStatement::Kind;
    if (st.kind == Kind::Insert || st.kind == Kind::Update || st.kind == Kind::Delete) {
        // Update reports nModified; insert and delete report n. A reply without the field yields
        // -1.
        const qint64 n = replyCount(&reply, st.kind == Kind::Update ? "nModified" : "n");
        Result<> out;
        bson_iter_t it, first, msg;
        // Only the first writeErrors entry's errmsg is used, and writeConcernError is looked at
        // only when there are no write errors. The count and message below are sent to the sink
        // even when the result is an error.
        if (bson_iter_init_find(&it, &reply, "writeErrors") && BSON_ITER_HOLDS_ARRAY(&it)
            && bson_iter_recurse(&it, &first) && bson_iter_next(&first) && bson_iter_recurse(&first, &msg)
            && bson_iter_find(&msg, "errmsg"))
            out = makeError(utf8(bson_iter_utf8(&msg, nullptr)));
        else if (bson_iter_init_find(&it, &reply, "writeConcernError") && bson_iter_recurse(&it, &msg)
                 && bson_iter_find(&msg, "errmsg"))
            out = makeError(utf8(bson_iter_utf8(&msg, nullptr)));
        bson_destroy(&reply);
        sink.statementDone(n);
        const char* verb = st.kind == Kind::Insert ? "inserted" : st.kind == Kind::Update ? "modified" : "deleted";
        sink.serverMessage(QStringLiteral("%1 document%2 %3").arg(n).arg(n == 1 ? "" : "s", verb));
        return out;
    }
    // A count becomes a single read-only Largeint column named count, with one row holding n.
    if (st.kind == Kind::Count) {
        FieldDef f;
        f.name = QStringLiteral("count");
        f.type = FieldType::Largeint;
        f.readOnly = true;
        MemTablePtr table = sink.beginResultSet(FieldDefs{f});
        table->beginRow();
        table->addInt(replyCount(&reply, "n"));
        table->endRow();
        bson_destroy(&reply);
        sink.rowsFetched(*table);
        sink.endResultSet(table);
        return {};
    }

    MongoTableBuilder builder;
    bson_iter_t it;
    if (bson_iter_init_find(&it, &reply, "cursor") && BSON_ITER_HOLDS_DOCUMENT(&it)) {
        mongoc_cursor_t* cursor = cursorOfReply(m_client, &reply);
        bson_destroy(&reply);
        const bson_t* doc = nullptr;
        bool stopped = false;
        while (mongoc_cursor_next(cursor, &doc)) {
            builder.add(doc);
            // The stop check runs once per 1024 documents, after the 1024th, the 2048th and so on,
            // so a cancel is noticed between batches without checking on every document.
            if ((builder.documentCount() & 1023) == 0 && stopping(&sink)) {
                stopped = true;
                break;
            }
        }
        const bson_t* errReply = nullptr;
        Result<> failed;
        if (!stopped && mongoc_cursor_error_document(cursor, &err, &errReply))
            failed = commandError(err, errReply);
        mongoc_cursor_destroy(cursor);
        if (!failed.ok())
            return failed;
        // A stop that arrives after the last document still discards the collected rows.
        if (stopped || stopping(&sink))
            return stoppedError();
    } else {
        // Any other reply is one row.
        builder.add(&reply);
        bson_destroy(&reply);
    }
    MemTablePtr table = sink.beginResultSet(builder.fields());
    // fill calls the callback as it goes and stops when it returns false. Only a complete fill
    // sends the final rowsFetched, and the result set is closed in both cases.
    const bool complete = builder.fill(*table, [&] { return sink.rowsFetched(*table) && !stopping(&sink); });
    if (complete)
        sink.rowsFetched(*table);
    sink.endResultSet(table);
    return complete ? Result<>() : Result<>(stoppedError());
}

Result<MemTablePtr> MongoConnection::metadata(const MetaRequest& request)
{
    // Metadata needs an open client because the reader runs its commands through runCommand and
    // runCursorCommand.
    if (!m_client)
        return makeError(QStringLiteral("Connection is not open"), 0, {}, Error::NotConnected);
    MongoMetadata reader(*this);
    return reader.read(request);
}

} // namespace db
