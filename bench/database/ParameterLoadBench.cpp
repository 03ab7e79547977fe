// Loads databases of 5,000 and 20,000 parameters (a third of them choosing
// from six options) into the system object's tables and prints the time per
// load. Aim: the load grows linearly, 20,000 / 5,000 <= 4.5.
#include "shell/core/SysParam.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {

// main divides the second median by the first, so the larger size must stay second; four times the
// parameters gives a ratio of 4 when the load is linear.
constexpr int kSizes[] = {5000, 20000};
constexpr int kOptionsPerSelectable = 6;
constexpr int kRuns = 7;

// Builds the whole script in memory (the schema, then every insert inside one transaction) and
// runs it with one sqlite3_exec call; false when the schema cannot be read, the file cannot be
// opened or any statement fails.
bool MakeDatabase(const QString& path, int parameters)
{
    QFile schema(QStringLiteral(VELMORA_SCHEMA));
    if (!schema.open(QIODevice::ReadOnly))
        return false;
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return false;
    QByteArray sql = schema.readAll() + "begin;";
    for (int i = 0; i < parameters; ++i) {
        // For i = 1234: group 12, index 34, code "H0C34", group code "H0C", address 12 * 256 + 34
        // = 3106.
        const int group = i / 100, index = i % 100;
        const QByteArray num = QStringLiteral("H%1%2").arg(group, 2, 16, QLatin1Char('0')).toUpper()
                                   .arg(index, 2, 10, QLatin1Char('0')).toLatin1();
        const bool selectable = i % 3 == 0;  // a third of the parameters choose from options
        sql += "insert into Parameter values('" + num + "','" + num.left(3) + "','Parameter " + num + "',"
               + QByteArray::number(group * 256 + index) + ",1,1,100,0,'0.1ms',0,16," + (selectable ? "1" : "0")
               + ");";
        // The condition ends the loop at once for a parameter that is not selectable; a selectable
        // one gets option rows 0 to 5.
        for (int o = 0; selectable && o < kOptionsPerSelectable; ++o)
            sql += "insert into SELECTS values('" + num + "'," + QByteArray::number(o) + ",'" + QByteArray::number(o)
                   + "-Choice');";
    }
    sql += "commit;";
    const bool ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The median time of one load in ms, or a negative value on failure.
double MedianLoad(const QString& data, int parameters)
{
    // Each size gets its own file, so the second database does not overwrite the first.
    const QString name = QStringLiteral("Bench%1.mdb").arg(parameters);
    if (!MakeDatabase(data + name, parameters)) {
        std::fprintf(stderr, "could not build the benchmark database\n");
        return -1;
    }
    CSysParam sys;
    // OpenDatabase takes no arguments, so the directory and name must be set before it is called.
    sys.m_strDataDir = data;
    sys.m_strDSN = name;
    if (!sys.OpenDatabase()) {
        std::fprintf(stderr, "could not open the benchmark database\n");
        return -1;
    }
    std::vector<double> ms;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        // The same object is reloaded on every run, and the check below sees only the last load's
        // table.
        sys.LoadParameters();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    // A short table would make a load look fast, so a wrong count fails the benchmark instead of
    // printing a time.
    if (sys.m_arrParams.size() != parameters) {
        std::fprintf(stderr, "loaded %lld parameters, expected %d\n", static_cast<long long>(sys.m_arrParams.size()),
                     parameters);
        return -1;
    }
    // With 7 runs, the median is the fourth fastest, at index 3.
    std::sort(ms.begin(), ms.end());
    std::printf("parameter load, %d parameters, %d runs: median %.1f ms  spread %.1f..%.1f ms  worst %.1f ms\n",
                parameters, kRuns, ms[ms.size() / 2], ms.front(), ms.back(), ms.back());
    return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // The trailing slash is needed because MedianLoad appends the file name directly.
    const QString data = dir.path() + QStringLiteral("/data/");
    QDir().mkpath(data);
    std::vector<double> medians;
    for (int parameters : kSizes) {
        const double median = MedianLoad(data, parameters);
        if (median < 0)
            return 1;
        medians.push_back(median);
    }
    // For example, 36 ms over 8 ms gives 4.50, which just meets the aim.
    std::printf("load time 20000 / 5000 parameters (aim <= 4.5): %.2f\n", medians[1] / medians[0]);
    return 0;
}
