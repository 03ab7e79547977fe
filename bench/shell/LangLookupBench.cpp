// Looks up 2,520 texts of the shipped Simplified Chinese language file (one
// per parameter of a full read, as the read dialog's status line does) through
// GetLangString, and the same texts by reading the file for each lookup (what
// every lookup did before the file was read once). Prints the time of each and
// how many times faster the lookups are.
#include "platform/PrivateProfile.h"
#include "shell/core/LangText.h"
#include "shell/core/VelmoraApp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kLookups = 2520;
constexpr int kRuns = 7;

double MedianMs(const std::function<void()>& run)
{
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("  median %.2f ms  spread %.2f..%.2f ms  worst %.2f ms\n", ms[ms.size() / 2], ms.front(), ms.back(),
                ms.back());
    return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    theApp.m_strLangFile = QStringLiteral(VELMORA_LANGUAGE_DIR "/chinese_S.ini");
    QHash<QString, profile::Entries> sections;
    if (!profile::ReadAll(theApp.m_strLangFile, &sections) || sections.value(QStringLiteral("string")).isEmpty()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(theApp.m_strLangFile));
        return 1;
    }
    const QStringList keys = sections.value(QStringLiteral("string")).keys();

    qsizetype sink = 0;
    std::printf("%d lookups, %d runs\nread once:\n", kLookups, kRuns);
    const double cached = MedianMs([&] {
        for (int i = 0; i < kLookups; ++i)
            sink += GetLangString(keys[i % keys.size()]).size();
    });
    std::printf("file read per lookup:\n");
    const double naive = MedianMs([&] {
        for (int i = 0; i < kLookups; ++i)
            sink += profile::GetString(QStringLiteral("String"), keys[i % keys.size()], QStringLiteral("Not found"), 1000,
                                       theApp.m_strLangFile)
                        .size();
    });
    std::printf("(%lld characters)\nfile read per lookup / read once: %.1f\n", static_cast<long long>(sink),
                naive / cached);
    return 0;
}
