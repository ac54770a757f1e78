#pragma once

#include <functional>
#include <vector>

#include "OdbcTypeMap.h"
#include "db/MemTable.h"

namespace db {

// Reads the current result set of an ODBC statement into a MemTable.
//
// A result whose columns all have fixed-size values (numbers, dates, time stamps) is fetched in
// blocks of rows into bound arrays. A result with text or binary columns is fetched a row at a
// time: fixed-size columns bound, the others read whole with SQLGetData. (Bound text buffers
// would have to trust the sizes drivers announce, which several do not keep, and re-reading a
// value that did not fit is not reliable across drivers.)
//
// For drivers known to re-read a bound value correctly (Options::blocksWithText), results with
// text and binary columns are fetched in blocks too: every column is bound, and a value that did
// not fit its buffer is read again whole with SQLSetPos and SQLGetData. With Options::utf8Char,
// text columns are fetched as SQL_C_CHAR, which such a driver hands over as UTF-8 without
// converting every value to UTF-16 first; our own readers decode it.
class OdbcFetcher {
public:
    struct Options {
        bool blocksWithText = false; // see above; needs SQL_GD_BLOCK, SQL_GD_BOUND, SQL_GD_ANY_COLUMN
        bool utf8Char = false;       // SQL_C_CHAR data is UTF-8 whatever the locale
        // The driver has no 64-bit C type: integers of up to 32 bits are fetched as SQL_C_SLONG.
        bool int32Integers = false;
        // A DECIMAL column whose type name is MONEY or CURRENCY holds currency (Access).
        bool moneyIsCurrency = false;
        // The driver names no base table for any column and reads one table per statement: a
        // column is not taken for a computed one for lacking it.
        bool noBaseTables = false;
        // The driver gives the size of a text column in bytes of UTF-16, not in characters.
        bool textSizeInBytes = false;
        // Whose conventions the texts of the values follow: those of the database behind.
        TextStyle textStyle = TextStyle::Standard;
    };

    // The options for the driver whose SQL_DRIVER_NAME (or, where the driver does not tell it,
    // registered name) is `driverFile`, connected with the
    // connection string's "CHARSET" value `charset` (empty when none): only drivers whose
    // re-reading and character data were checked get more than the defaults.
    static Options OptionsFor(const QString& driverFile, const QString& charset);

    // `stmt` is the SQLHSTMT; `getDataExtensions` is what SQL_GETDATA_EXTENSIONS reports.
    OdbcFetcher(void* stmt, unsigned int getDataExtensions, Options options);
    ~OdbcFetcher();
    OdbcFetcher(const OdbcFetcher&) = delete;
    OdbcFetcher& operator=(const OdbcFetcher&) = delete;

    // Reads the column descriptions, including base table and column and the read-only flag.
    // Returns the SQLRETURN of the first call that failed, else SQL_SUCCESS.
    short describe(FieldDefs* fields);

    // Appends every row to `table` (which has the described fields). `stop` is polled between
    // rows: when it returns true, fetching ends (the rows read so far stay). `info` is called
    // with the statement's SQLRETURN whenever a fetch returned SQL_SUCCESS_WITH_INFO. Returns the
    // SQLRETURN of the call that failed, else SQL_SUCCESS.
    short fetchAll(MemTable& table, const std::function<bool()>& stop,
                   const std::function<void()>& info);

    // Whether the last fetchAll() fetched in blocks.
    bool usedBlocks() const { return m_usedBlocks; }

private:
    struct Col {
        OdbcTypeMap::Column how;
        bool bound = false;
        std::vector<char> buffer; // bound values: rows * width bytes
        std::vector<long> indicators;
        int width = 0;
        short boundType = 0; // the SQL_C_* type the column is bound as
    };

    short fetchBlocks(MemTable& table, const std::function<bool()>& stop,
                      const std::function<void()>& info);
    short fetchRows(MemTable& table, const std::function<bool()>& stop,
                    const std::function<void()>& info);
    void appendBound(MemTable& table, const Col& c, int row) const;
    // A bound value of a text or binary column in row `row` of the block; a value that did not
    // fit is read again whole. Returns the SQLRETURN of a failed re-read, else SQL_SUCCESS.
    short appendBoundVariable(MemTable& table, int index, int row);
    // The statement's diagnostics are all "string data, right truncated" (01004).
    bool onlyTruncations() const;
    // Appends a text or binary value fetched as C type `cType`.
    static void appendVariable(MemTable& table, const Col& c, short cType, const char* data, qsizetype bytes);
    // Whether text and binary columns can be fetched in blocks.
    bool blocksWithText() const;
    // Bytes of the bound buffer of a text or binary column, and its C type.
    int variableWidth(const Col& c) const;
    short variableCType(const Col& c) const;
    // Reads column `index` (0-based) of the current row with SQLGetData and appends it.
    short appendUnbound(MemTable& table, int index);
    void appendFixed(MemTable& table, OdbcTypeMap::Read read, const char* value) const;
    void release();

    void* m_stmt;
    unsigned int m_getData;
    std::vector<Col> m_cols;
    std::vector<char> m_scratch; // SQLGetData pieces
    bool m_usedBlocks = false;
    Options m_options;
};

} // namespace db
