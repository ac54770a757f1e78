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
class OdbcFetcher {
public:
    // `stmt` is the SQLHSTMT; `getDataExtensions` is what SQL_GETDATA_EXTENSIONS reports.
    OdbcFetcher(void* stmt, unsigned int getDataExtensions);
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
    };

    short fetchBlocks(MemTable& table, const std::function<bool()>& stop,
                      const std::function<void()>& info);
    short fetchRows(MemTable& table, const std::function<bool()>& stop,
                    const std::function<void()>& info);
    void appendBound(MemTable& table, const Col& c, int row) const;
    // Reads column `index` (0-based) of the current row with SQLGetData and appends it.
    short appendUnbound(MemTable& table, int index);
    void appendFixed(MemTable& table, OdbcTypeMap::Read read, const char* value) const;
    void release();

    void* m_stmt;
    unsigned int m_getData;
    std::vector<Col> m_cols;
    std::vector<char> m_scratch; // SQLGetData pieces
    bool m_usedBlocks = false;
};

} // namespace db
