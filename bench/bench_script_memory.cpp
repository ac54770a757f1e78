// The console runner's peak memory on a script of 2,150,000 INSERT statements (about 200 MB)
// against SQLite: the script is read and cut as a stream, so the peak stays under the file's
// size plus 100 MB. The peak is the runner process's own (its maximum resident set, from wait4).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "BenchSupport.h"

extern char** environ;

namespace {

constexpr int kStatements = 2150000;

QTemporaryDir& work()
{
    static QTemporaryDir dir;
    return dir;
}

QString scriptPath()
{
    return work().filePath("inserts.sql");
}

void writeScript()
{
    QFile f(scriptPath());
    f.open(QIODevice::WriteOnly);
    f.write("PRAGMA synchronous = OFF;\nPRAGMA journal_mode = MEMORY;\nBEGIN;\n"
            "CREATE TABLE big_ins (id INTEGER, name VARCHAR(40), note VARCHAR(60), amount NUMERIC(10,2));\n");
    QByteArray chunk;
    for (int i = 0; i < kStatements; ++i) {
        chunk += QStringLiteral("INSERT INTO big_ins VALUES (%1, 'name %1', 'a note of some length, a bit longer: %2', %3.25);\n")
                     .arg(i)
                     .arg(i % 977)
                     .arg(i % 1000)
                     .toUtf8();
        if (chunk.size() > (1 << 20)) {
            f.write(chunk);
            chunk.clear();
        }
    }
    f.write(chunk);
    f.write("COMMIT;\n");
}

// Runs the runner with its output to /dev/null; returns its peak resident set in bytes.
long runnerPeak()
{
    const QString root = work().filePath("config");
    QDir().mkpath(root + "/Skarvo 32bit");
    QFile ini(root + "/Skarvo 32bit/Connections.ini");
    ini.open(QIODevice::WriteOnly);
    ini.write(QStringLiteral("[Big]\nDriverID=SQLite\nDatabase=%1\nOpenMode=CreateUTF8\n")
                  .arg(work().filePath("big.db"))
                  .toUtf8());
    ini.close();
    QFile::remove(work().filePath("big.db"));
    const QByteArray program = QByteArrayLiteral(SKARVO_BIN_DIR "/skarvo");
    const QByteArray script = scriptPath().toUtf8();
    const QByteArray xdg = "XDG_CONFIG_HOME=" + root.toUtf8();
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (qstrncmp(*e, "XDG_CONFIG_HOME=", 16) != 0 && qstrncmp(*e, "DISPLAY=", 8) != 0)
            env.push_back(*e);
    env.push_back(const_cast<char*>(xdg.constData()));
    env.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>("-scriptfile"),
                    const_cast<char*>(script.constData()), const_cast<char*>("SQLite > Big > x"), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, env.data()) != 0)
        return -1;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 1)
        return -1;
    return usage.ru_maxrss * 1024L;
}

void BM_RunnerPeakMemory(benchmark::State& state)
{
    long peak = 0;
    for (auto _ : state)
        peak = runnerPeak();
    if (peak < 0) {
        benchFail("the runner failed on the script");
    }
    const double fileMb = double(QFileInfo(scriptPath()).size()) / (1 << 20);
    const double peakMb = double(peak) / (1 << 20);
    state.counters["file_MB"] = fileMb;
    state.counters["peak_MB"] = peakMb;
    state.counters["limit_MB"] = fileMb + 100;
    std::printf("skarvo -scriptfile runs a %.0f MB script of INSERTs into SQLite; its peak resident set against the "
                "limit of the file's size plus 100 MB\n",
                fileMb);
    std::printf("ratio peak / (file size + 100 MB) = %.3f (peak %.0f MB)  goal <= 1\n", peakMb / (fileMb + 100), peakMb);
}

} // namespace

BENCHMARK(BM_RunnerPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    writeScript();
    // One figure of one program, no ratio of two sides: one run is the measurement.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
