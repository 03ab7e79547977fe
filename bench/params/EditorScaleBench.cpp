// bench_editor_scale: the parameter editor at 2,000, 5,000 and 20,000
// parameters. For each size it generates a database with the shipped schema
// (100 parameters a group, a third chosen from six options) and times, on
// the offscreen platform:
//   - loading the tables (parameters, groups, customs) as the loaders do;
// and then, with every parameter ticked (as before a read of all):
//   - filling the list with every group's page in turn, and with the page of
//     every parameter (from a group's page);
//   - the step after a read of every parameter (AfterRead with a result for
//     each, the page of every parameter shown);
//   - refilling that page;
//   - a redraw of the list at its top and at its bottom.
// Every step runs on the GUI thread, so it is timed by that thread's CPU
// time: on a machine shared with other work, wall time mostly measures the
// wait for a core (its median is printed beside). Each run of a step starts
// with cold caches, as the step does in use (after the minutes of a read, or
// a click), so that a small table does not gain from staying in the cache
// between runs; the redraws run back to back, as when scrolling.
//
// Each step prints its median, spread and worst run per size, then its ratio
// between 20,000 and 5,000 parameters (linear is 4), of the medians and of
// the best runs. The last line says whether the aims hold: every ratio of the
// medians at most 4.5, the step after a read at most 0.3 s at 20,000, a
// redraw at the bottom no slower than at the top (top and bottom are timed in
// turn in each run; within 10 %, the noise of a redraw of a few milliseconds,
// counts as no slower).
//
//   bench_editor_scale [--runs N]   (7 runs a step by default)
#include "controls/MyListCtrl.h"
#include "params/ParaView.h"
#include "shell/core/SysParam.h"
#include "shell/core/VelmoraApp.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#ifdef Q_OS_UNIX
#include <time.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr int kSizes[] = {2000, 5000, 20000};
constexpr int kSmallForRatio = 5000;
constexpr int kLargeForRatio = 20000;
constexpr int kPerGroup = 100;
constexpr int kOptionsPerSelectable = 6;
constexpr int kCustoms = 20;        // codes of the custom group
constexpr int kRedrawsPerRun = 10;  // one redraw is short; a run times several
constexpr double kAimRatio = 4.5;
constexpr double kAimReadMs = 300.0;
constexpr double kRedrawNoise = 1.10;
constexpr size_t kEvictBytes = size_t(128) << 20;  // several times any last-level cache
constexpr size_t kCacheLine = 64;

// Code "Hggii" of parameter i: gg the group in hexadecimal, ii the index in decimal.
QByteArray CodeOf(int i)
{
    return QStringLiteral("H%1%2")
        .arg(i / kPerGroup, 2, 16, QLatin1Char('0'))
        .toUpper()
        .arg(i % kPerGroup, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

bool MakeDatabase(const QString& path, int parameters)
{
    QFile schema(QStringLiteral(VELMORA_SCHEMA));
    if (!schema.open(QIODevice::ReadOnly))
        return false;
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    QByteArray sql = schema.readAll() + "begin;";
    for (int g = 0; g * kPerGroup < parameters; ++g)
        sql += "insert into GROUPS values('" + CodeOf(g * kPerGroup).left(3) + "','Group " + QByteArray::number(g)
               + "');";
    for (int i = 0; i < parameters; ++i) {
        const QByteArray num = CodeOf(i);
        const int address = (i / kPerGroup) * 256 + i % kPerGroup;
        const bool selectable = i % 3 == 0;  // a third of the parameters choose from options
        sql += "insert into Parameter values('" + num + "','" + num.left(3) + "','Parameter " + num + "',"
               + QByteArray::number(address) + ",1,1,100,0,'0.1ms',0,16," + (selectable ? "1" : "0") + ");";
        for (int o = 0; selectable && o < kOptionsPerSelectable; ++o)
            sql += "insert into SELECTS values('" + num + "'," + QByteArray::number(o) + ",'" + QByteArray::number(o)
                   + "-Choice');";
    }
    for (int c = 0; c < kCustoms; ++c)
        sql += "insert into CUSTOMS values('" + CodeOf(c * parameters / kCustoms) + "');";
    sql += "commit;";
    const bool ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Time spent by the calling thread, in nanoseconds (wall time where the
// platform has no thread clock).
qint64 ThreadNs()
{
#ifdef Q_OS_UNIX
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
#else
    static QElapsedTimer wall;
    if (!wall.isValid())
        wall.start();
    return wall.nsecsElapsed();
#endif
}

double Median(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return ms.empty() ? 0.0 : ms[ms.size() / 2];
}

// Milliseconds of each run of one step at one size.
struct Runs {
    std::vector<double> ms;      // thread time
    std::vector<double> wallMs;  // wall time
    double Median() const { return ::Median(ms); }
    double WallMedian() const { return ::Median(wallMs); }
    double Best() const { return ms.empty() ? 0.0 : *std::min_element(ms.begin(), ms.end()); }
    double Worst() const { return ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()); }
};

// Times step once into runs, per unit when one step does `units` of them.
void TimeOnce(Runs& runs, const std::function<void()>& step, int units = 1)
{
    QElapsedTimer wall;
    wall.start();
    const qint64 start = ThreadNs();
    step();
    runs.ms.push_back(static_cast<double>(ThreadNs() - start) / 1e6 / units);
    runs.wallMs.push_back(static_cast<double>(wall.nsecsElapsed()) / 1e6 / units);
}

// Writes a buffer larger than the caches, so that what the step will touch is no longer in them.
void EvictCaches()
{
    static std::vector<char> buffer(kEvictBytes);
    for (size_t i = 0; i < buffer.size(); i += kCacheLine)
        ++buffer[i];
}

// Runs prepare (untimed), then times step from cold caches, `count` times.
Runs Time(int count, const std::function<void()>& prepare, const std::function<void()>& step)
{
    Runs out;
    for (int run = 0; run < count; ++run) {
        if (prepare)
            prepare();
        EvictCaches();
        TimeOnce(out, step);
    }
    return out;
}

enum Step { kLoad, kFillGroups, kFillAll, kAfterRead, kRefillTicked, kRedrawTop, kRedrawBottom, kSteps };
constexpr const char* kStepNames[kSteps] = {
    "load the tables",
    "fill each group's page in turn",
    "fill the page of every parameter",
    "after a read of every parameter",
    "refill a page, every row ticked",
    "redraw at the top of the list",
    "redraw at the bottom of the list",
};

// One result per parameter, every one successful and in range; the value
// alternates between runs so each run changes every record.
void SetReadResults(CSysParam& sys, int value)
{
    sys.m_arrReadResults.clear();
    sys.m_arrReadResults.reserve(sys.m_arrParams.size());
    for (const CParamRecord& record : sys.m_arrParams)
        sys.m_arrReadResults.append({value, 0, record.m_strNum});
}

// Times every step at one size; false when the database cannot be made or loaded.
bool MeasureSize(int parameters, int runs, const QString& dataDir, std::vector<Runs>& steps)
{
    const QString dsn = QStringLiteral("Bench%1.mdb").arg(parameters);
    if (!MakeDatabase(dataDir + dsn, parameters)) {
        std::fprintf(stderr, "bench_editor_scale: cannot build the database of %d parameters\n", parameters);
        return false;
    }
    CSysParam& sys = theApp.m_SysParam;
    sys.m_strDataDir = dataDir;
    sys.m_strDSN = dsn;
    if (!sys.OpenDatabase()) {
        std::fprintf(stderr, "bench_editor_scale: cannot open %s\n", qPrintable(dsn));
        return false;
    }
    bool loaded = true;
    steps[kLoad] = Time(runs, nullptr, [&] {
        loaded = sys.LoadParameters() && sys.LoadGroups() && sys.LoadCustoms() && loaded;
    });
    if (!loaded || sys.m_arrParams.size() != parameters) {
        std::fprintf(stderr, "bench_editor_scale: loaded %lld of %d parameters\n",
                     static_cast<long long>(sys.m_arrParams.size()), parameters);
        return false;
    }
    sys.m_arrSelParams.clear();
    sys.m_arrRecipeParams.clear();

    CParaView view(nullptr, CParaViewDialogs{});
    view.resize(1200, 800);
    view.show();
    QApplication::processEvents();
    CMyListCtrl& list = *view.m_listParams;

    // Every parameter ticked throughout, as before a read of all: each page
    // then ticks every row it shows.
    view.m_treeGroups->setCurrentItem(view.m_hRootItem);
    view.OnSelectPage();
    steps[kFillGroups] = Time(runs, nullptr, [&] {
        for (const CGroupRecord& group : sys.m_arrGroups)
            view.FillParameterList(group.m_strGroupNo);
    });
    // From the first group's page, as a click on the tree's root does.
    const QString firstGroup = sys.m_arrGroups.first().m_strGroupNo;
    steps[kFillAll] = Time(runs, [&] { view.FillParameterList(firstGroup); }, [&] { view.FillAllParameters(); });

    // The page of every parameter, the tree's root being selected.
    view.FillAllParameters();
    int value = 0;
    steps[kAfterRead] = Time(runs, [&] { SetReadResults(sys, value = value == 2 ? 3 : 2); }, [&] { view.AfterRead(); });
    // The last parameter is typed, not chosen: its cell shows the number read.
    if (list.GetItemCount() != parameters || sys.m_arrSelParams.size() != parameters
        || sys.m_arrSelParams.last().m_nCurValue != value || sys.m_arrParams.last().m_nCurValue != value
        || list.GetItemText(parameters - 1, 3) != QString::number(value)) {
        std::fprintf(stderr, "bench_editor_scale: the read did not reach the last row\n");
        return false;
    }
    steps[kRefillTicked] = Time(runs, nullptr, [&] { view.RefreshList(); });
    if (!list.GetCheck(parameters - 1)) {
        std::fprintf(stderr, "bench_editor_scale: the refill did not tick the last row\n");
        return false;
    }

    const auto redraws = [&] {
        for (int i = 0; i < kRedrawsPerRun; ++i)
            list.viewport()->repaint();
    };
    for (int run = 0; run < runs; ++run) {
        list.scrollToTop();
        QApplication::processEvents();
        TimeOnce(steps[kRedrawTop], redraws, kRedrawsPerRun);
        list.scrollToBottom();
        QApplication::processEvents();
        TimeOnce(steps[kRedrawBottom], redraws, kRedrawsPerRun);
    }

    sys.m_arrSelParams.clear();
    sys.m_arrReadResults.clear();
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int runs = 7;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));

    const QString programDir = qEnvironmentVariableIsEmpty("VELMORA_PROGRAM_DIR")
                                   ? QStringLiteral(VELMORA_BUILD_PROGRAM_DIR)
                                   : qEnvironmentVariable("VELMORA_PROGRAM_DIR");
    // The editor takes its labels from the language file, as in the program.
    theApp.m_strLangFile = programDir + QStringLiteral("/Language/english_US.ini");

    QTemporaryDir dir;
    const QString data = dir.path() + QStringLiteral("/data/");
    QDir().mkpath(data);

    constexpr int kSizeCount = int(std::size(kSizes));
    std::vector<std::vector<Runs>> results(kSizeCount, std::vector<Runs>(kSteps));
    for (int s = 0; s < kSizeCount; ++s) {
        if (!MeasureSize(kSizes[s], runs, data, results[s]))
            return 1;
        std::printf("%d parameters, %d runs a step (thread ms: median, spread best..worst, worst; wall ms: median)\n",
                    kSizes[s], runs);
        for (int step = 0; step < kSteps; ++step) {
            const Runs& r = results[s][step];
            std::printf("  %-34s %10.2f   %9.2f..%-9.2f %10.2f   wall %10.2f\n", kStepNames[step], r.Median(), r.Best(),
                        r.Worst(), r.Worst(), r.WallMedian());
        }
        std::fflush(stdout);
    }

    const auto sizeIndex = [](int size) {
        return int(std::find(std::begin(kSizes), std::end(kSizes), size) - std::begin(kSizes));
    };
    const std::vector<Runs>& small = results[sizeIndex(kSmallForRatio)];
    const std::vector<Runs>& large = results[sizeIndex(kLargeForRatio)];
    // The ratio of the best runs shows how much of a median's ratio is noise of the machine.
    std::printf("ratio %d / %d parameters (linear is 4): of the medians, of the best runs\n", kLargeForRatio,
                kSmallForRatio);
    double worstRatio = 0;
    for (int step = 0; step < kSteps; ++step) {
        const double ratio = small[step].Median() > 0 ? large[step].Median() / small[step].Median() : 0.0;
        const double bestRatio = small[step].Best() > 0 ? large[step].Best() / small[step].Best() : 0.0;
        worstRatio = std::max(worstRatio, ratio);
        std::printf("  %-34s %6.2f %6.2f\n", kStepNames[step], ratio, bestRatio);
    }
    const double readMs = large[kAfterRead].Median();
    const double bottomOverTop = large[kRedrawBottom].Median() / std::max(1e-9, large[kRedrawTop].Median());
    const bool ok = worstRatio <= kAimRatio && readMs <= kAimReadMs && bottomOverTop <= kRedrawNoise;
    std::printf("worst ratio %.2f (aim <= %.1f), after a read at %d: %.1f ms (aim <= %.0f), redraw bottom/top at %d: "
                "%.2f (aim <= 1, %.2f with noise): %s\n",
                worstRatio, kAimRatio, kLargeForRatio, readMs, kAimReadMs, kLargeForRatio, bottomOverTop, kRedrawNoise,
                ok ? "aims met" : "aims missed");
    return 0;
}
