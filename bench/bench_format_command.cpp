// `skarvo -format` on a dump of 50 MB against ten dumps of 5 MB, the same kind of text: the time
// of the one against the time of the ten (linear cost: near 1, at most 2), and the peak memory of
// each run against the size of its input (at most 3 times). The dump mixes what dumps hold:
// transactions (BEGIN; ... COMMIT;), tables, INSERT statements, functions with $$ bodies, views
// with nested groups, and COPY data. The two sides take turns, each round in the other order;
// the median and the spread of the rounds are printed. SKARVO_FORMAT_PROGRAM names another
// program to measure (an older build, say).
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <vector>

#include "BenchSupport.h"

extern char** environ;

namespace {

// 5 << 20 is 5,242,880 bytes and 50 << 20 is 52,428,800; dumpOf writes whole blocks, so each file
// ends a little past its size.
constexpr qint64 kSmall = 5 << 20;
constexpr qint64 kLarge = 50 << 20;
// Each round runs the small dump ten times and the large one once, so three rounds spawn the
// formatter 33 times.
constexpr int kRounds = 3;

QTemporaryDir& work()
{
    static QTemporaryDir dir;
    return dir;
}

// One block of a dump, numbered `n`.
QByteArray block(int n)
{
    // Each block holds one of each kind of statement, with names carrying n so that no two blocks
    // define the same object; it includes quoted commas and semicolons, a -- comment inside the $$
    // body, and subqueries nested three levels deep.
    QByteArray b = QStringLiteral(
                       "--\n-- Block %1\n--\n\nSET statement_timeout = 0;\nBEGIN;\n"
                       "CREATE TABLE public.orders_%1 (id integer NOT NULL, customer text, amount numeric(10,2), "
                       "placed timestamp without time zone DEFAULT now(), CONSTRAINT orders_%1_pk PRIMARY KEY (id));\n"
                       "INSERT INTO public.orders_%1 (id, customer, amount) VALUES (1, 'O''Brien, Pat', 12.50), (2, "
                       "'Smith; Jo', 7.25), (3, 'x,45,80', 0.99);\nCOMMIT;\n"
                       "CREATE FUNCTION public.touch_%1() RETURNS trigger LANGUAGE plpgsql AS $$\nBEGIN\n  NEW.placed := "
                       "now(); -- keep; it\n  RETURN NEW;\nEND $$;\n"
                       "CREATE VIEW public.big_%1 AS SELECT o.customer, sum(o.amount) AS total FROM public.orders_%1 o "
                       "WHERE o.id IN (SELECT id FROM public.orders_%1 WHERE amount > (SELECT avg(amount) FROM "
                       "public.orders_%1)) GROUP BY o.customer ORDER BY total DESC;\n"
                       "COPY public.orders_%1 (id, customer, amount) FROM stdin;\n")
                       .arg(n)
                       .toUtf8();
    // Twelve tab-separated COPY rows follow, each amount padded to two decimals (r = 5 gives
    // 35.05); the "\." line then ends the COPY data.
    for (int r = 0; r < 12; ++r)
        b += QStringLiteral("%1\tcustomer %2, of {3,4}\t%3.%4\n").arg(r + 4).arg(n * 13 + r).arg(r * 7).arg(r % 100, 2, 10, QLatin1Char('0')).toUtf8();
    b += "\\.\n\n";
    return b;
}

// A size of 0 never enters the loop and leaves an empty file, which is used to measure the
// program's idle memory.
QString dumpOf(qint64 size, const QString& name)
{
    const QString path = work().filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    qint64 written = 0;
    for (int n = 0; written < size; ++n)
        written += f.write(block(n));
    return path;
}

QByteArray program()
{
    const char* other = std::getenv("SKARVO_FORMAT_PROGRAM");
    return other && *other ? QByteArray(other) : QByteArrayLiteral(SKARVO_BIN_DIR "/skarvo");
}

struct Run {
    double seconds = -1;
    long peakBytes = -1;
};

// `skarvo -format file` with its output to /dev/null: its time and its peak resident set.
Run formatRun(const QString& file)
{
    const QByteArray prog = program(), path = file.toUtf8();
    char* argv[] = {const_cast<char*>(prog.constData()), const_cast<char*>("-format"), const_cast<char*>(path.constData()),
                    nullptr};
    // Every variable except DISPLAY is passed on, so the child starts without a display setting.
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (qstrncmp(*e, "DISPLAY=", 8) != 0)
            env.push_back(*e);
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input and output go to /dev/null, while standard error stays shared with this
    // process.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return {};
    int status = 0;
    rusage usage{};
    // wait4 returns the child's resource use; ru_maxrss is taken as kilobytes, hence the factor of
    // 1024 below.
    wait4(pid, &status, 0, &usage);
    clock_gettime(CLOCK_MONOTONIC, &end);
    // A run counts only when the child exits normally with status 1; otherwise the default Run,
    // whose seconds are -1, marks it as failed.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 1)
        return {};
    return {double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9, usage.ru_maxrss * 1024L};
}

// The vector is taken by value so it can be sorted; for 1.1, 1.3 and 1.2 the result is 1.2.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_FormatDump(benchmark::State& state)
{
    const QString small = dumpOf(kSmall, "small.sql"), large = dumpOf(kLarge, "large.sql"), empty = dumpOf(0, "empty.sql");
    const double smallMb = double(QFileInfo(small).size()) / (1 << 20), largeMb = double(QFileInfo(large).size()) / (1 << 20);
    std::vector<double> tenSmall, oneLarge, ratios;
    long smallPeak = 0, largePeak = 0;
    // The empty dump gives the peak memory of the program with no input; if that run fails, no
    // rounds run.
    const long idlePeak = formatRun(empty).peakBytes;
    bool ok = idlePeak > 0;
    for (auto _ : state) {
        for (int round = 0; round < kRounds && ok; ++round) {
            double ten = 0, one = 0;
            auto runSmall = [&] {
                for (int i = 0; i < 10 && ok; ++i) {
                    const Run r = formatRun(small);
                    ok = r.seconds >= 0;
                    ten += r.seconds;
                    smallPeak = std::max(smallPeak, r.peakBytes);
                }
            };
            auto runLarge = [&] {
                const Run r = formatRun(large);
                ok = ok && r.seconds >= 0;
                one = r.seconds;
                largePeak = std::max(largePeak, r.peakBytes);
            };
            if (round % 2 == 0) {
                runSmall();
                runLarge();
            } else {
                runLarge();
                runSmall();
            }
            tenSmall.push_back(ten);
            oneLarge.push_back(one);
            // The large dump is timed against ten small ones of about the same total size; 1.0 is
            // linear, and values above it mean the large dump costs more per byte.
            ratios.push_back(one / ten);
        }
        // The median of the large run's seconds becomes the reported time.
        state.SetIterationTime(ok ? median(oneLarge) : 0);
    }
    if (!ok)
        return state.SkipWithError("the formatter failed");
    // The spread is the largest value minus the smallest, so 1.1, 1.3 and 1.2 give 0.2.
    const auto spread = [](std::vector<double> v) { return *std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end()); };
    state.counters["in_small_MB"] = smallMb;
    state.counters["in_large_MB"] = largeMb;
    state.counters["peak_small_MB"] = double(smallPeak) / (1 << 20);
    state.counters["peak_large_MB"] = double(largePeak) / (1 << 20);
    state.counters["peak_idle_MB"] = double(idlePeak) / (1 << 20);
    std::printf("time 10 x %.1f MB: median %.3f s, spread %.3f s\n", smallMb, median(tenSmall), spread(tenSmall));
    std::printf("time 1 x %.1f MB: median %.3f s, spread %.3f s\n", largeMb, median(oneLarge), spread(oneLarge));
    std::printf("ratio time 50 MB / time 10 x 5 MB = %.3f (median; spread %.3f; limit 2)\n", median(ratios), spread(ratios));
    // Each peak is divided by its input in bytes, so a 120 MB peak on the 50 MB dump gives 2.4;
    // the second pair first subtracts the idle peak.
    std::printf("ratio peak memory / input, 5 MB = %.3f, 50 MB = %.3f (limit 3); without the idle program's %.1f MB: "
                "%.3f, %.3f\n",
                double(smallPeak) / (smallMb * (1 << 20)), double(largePeak) / (largeMb * (1 << 20)),
                double(idlePeak) / (1 << 20), double(smallPeak - idlePeak) / (smallMb * (1 << 20)),
                double(largePeak - idlePeak) / (largeMb * (1 << 20)));
}

} // namespace

// A single iteration with manual time, because that iteration runs all the rounds and times them
// itself.
BENCHMARK(BM_FormatDump)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

int main(int argc, char** argv)
{
    return runBenchmarksWithRatios(argc, argv, {});
}
