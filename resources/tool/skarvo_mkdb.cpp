// Build tool: creates an SQLite database file from SQL scripts.
//   skarvo_mkdb <output.db> <script.sql>...
// The output is written to a temporary name and renamed when complete.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <sqlite3.h>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <output.db> <script.sql>...\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    const std::string tmp = out + ".tmp";
    // Removes a leftover temporary file so that sqlite3_open starts an empty database instead of
    // adding to an old one.
    std::remove(tmp.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open(tmp.c_str(), &db) != SQLITE_OK) {
        // sqlite3_open can hand back a handle even when it fails, and sqlite3_errmsg reads the
        // reason from it.
        std::fprintf(stderr, "cannot create %s: %s\n", tmp.c_str(), sqlite3_errmsg(db));
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        char* err = nullptr;
        // sqlite3_exec runs every statement of the whole file in order. The scripts run in
        // command-line order, so a later script can use an earlier one's tables.
        if (sqlite3_exec(db, ss.str().c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", argv[i], err ? err : "error");
            sqlite3_free(err);
            sqlite3_close(db);
            // On a failed script the partial temporary file is deleted, so no output is left.
            std::remove(tmp.c_str());
            return 1;
        }
    }
    // Compacts the file before it is published; its result is not checked.
    sqlite3_exec(db, "VACUUM;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // The rename happens only after every script succeeded, so the output name never holds a
    // half-built database.
    if (std::rename(tmp.c_str(), out.c_str()) != 0) {
        std::perror("rename");
        return 1;
    }
    return 0;
}
