// Loads a 2,000-parameter database into the system object's tables (one
// option query per selectable parameter, as the loader does) and prints the
// time per load. Aim: under 100 ms.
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

constexpr int kParameters = 2000;
constexpr int kOptionsPerSelectable = 6;
constexpr int kRuns = 15;

bool MakeDatabase(const QString& path)
{
    QFile schema(QStringLiteral(VELMORA_SCHEMA));
    if (!schema.open(QIODevice::ReadOnly))
        return false;
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return false;
    QByteArray sql = schema.readAll() + "begin;";
    for (int i = 0; i < kParameters; ++i) {
        const int group = i / 100, index = i % 100;
        const QByteArray num = QStringLiteral("H%1%2").arg(group, 2, 16, QLatin1Char('0')).toUpper()
                                   .arg(index, 2, 10, QLatin1Char('0')).toLatin1();
        const bool selectable = i % 3 == 0;  // a third of the parameters choose from options
        sql += "insert into Parameter values('" + num + "','" + num.left(3) + "','Parameter " + num + "',"
               + QByteArray::number(group * 256 + index) + ",1,1,100,0,'0.1ms',0,16," + (selectable ? "1" : "0")
               + ");";
        for (int o = 0; selectable && o < kOptionsPerSelectable; ++o)
            sql += "insert into SELECTS values('" + num + "'," + QByteArray::number(o) + ",'" + QByteArray::number(o)
                   + "-Choice');";
    }
    sql += "commit;";
    const bool ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString data = dir.path() + QStringLiteral("/data/");
    QDir().mkpath(data);
    if (!MakeDatabase(data + QStringLiteral("Bench.mdb"))) {
        std::fprintf(stderr, "could not build the benchmark database\n");
        return 1;
    }
    CSysParam sys;
    sys.m_strDataDir = data;
    sys.m_strDSN = QStringLiteral("Bench.mdb");
    if (!sys.OpenDatabase()) {
        std::fprintf(stderr, "could not open the benchmark database\n");
        return 1;
    }

    std::vector<double> ms;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        sys.LoadParameters();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    if (sys.m_arrParams.size() != kParameters) {
        std::fprintf(stderr, "loaded %lld parameters, expected %d\n", static_cast<long long>(sys.m_arrParams.size()), kParameters);
        return 1;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("parameter load, %d parameters, %d runs\n", kParameters, kRuns);
    std::printf("median %.1f ms  spread %.1f..%.1f ms  worst %.1f ms\n", ms[ms.size() / 2], ms.front(), ms.back(),
                ms.back());
    std::printf("ms per load (median): %.1f\n", ms[ms.size() / 2]);
    return 0;
}
