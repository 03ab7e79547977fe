/*
 * Reads and writes the oscilloscope's window settings in the scope INI file, and resolves the
 * folder for automatic saves. Read fills every field in one pass and validates only the capture
 * size. WriteColours and WriteChannels each write one section. Nothing here writes the capture
 * size or the folder. Channel keys are numbered from 1 in the file, while the arrays are indexed
 * from 0.
 */
#include "scope/NewScopeSettings.h"

#include "platform/ProgramDir.h"
#include "shell/core/IniFile.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kColourSection = QStringLiteral("NewScopeColor");
const QString kChannelSection = QStringLiteral("NewScopeChannel");
const QString kPointsSection = QStringLiteral("NewScopePoints");
const QString kPathSection = QStringLiteral("NewScopeFilePath");

QString ChannelKey(int i, const char* suffix)
{
    // For example, index 0 with suffix "sel" gives the key ch1sel, and an empty suffix gives ch1.
    return QStringLiteral("ch%1%2").arg(i + 1).arg(QLatin1String(suffix));
}

}  // namespace

bool NewScopeSettings::IsValidPointCount(int words)
{
    // 4096 passes: it is 64 × 64 and lies between 4000 and 63999. 3968 is a multiple of 64 but is
    // below the minimum. 4100 fails the multiple-of-64 test. The largest valid size is 63936.
    return words % kPointsGranule == 0 && words >= kMinPoints && words <= kMaxPoints;
}

bool NewScopeSettings::Read(const CIniFile& ini, int* badPoints)
{
    for (int i = 0; i < 4; ++i)
        crChannel[size_t(i)] = ini.GetInt(kColourSection, ChannelKey(i, ""), 0);
    crBack = ini.GetInt(kColourSection, QStringLiteral("back"), 0);
    nCycleCount = ini.GetInt(kChannelSection, QStringLiteral("cyclecount"), 0);
    nMode = ini.GetInt(kChannelSection, QStringLiteral("mode"), 0);
    for (int i = 0; i < 4; ++i)
        nChannelSel[size_t(i)] = ini.GetInt(kChannelSection, ChannelKey(i, "sel"), 0);
    strAutoSavePath = ini.GetString(kPathSection, QStringLiteral("path"), QStringLiteral("C:\\"));
    const int points = ini.GetInt(kPointsSection, QStringLiteral("count"), kDefaultPoints);
    if (IsValidPointCount(points)) {
        nPoints = points;
        return true;
    }
    // All other fields are already read at this point, so only nPoints falls back. The rejected
    // value goes to the caller so it can be shown to the user.
    nPoints = kDefaultPoints;
    if (badPoints)
        *badPoints = points;
    return false;
}

void NewScopeSettings::WriteColours(const CIniFile& ini) const
{
    for (int i = 0; i < 4; ++i)
        ini.WriteInt(kColourSection, ChannelKey(i, ""), crChannel[size_t(i)]);
    ini.WriteInt(kColourSection, QStringLiteral("back"), crBack);
}

void NewScopeSettings::WriteChannels(const CIniFile& ini) const
{
    ini.WriteInt(kChannelSection, QStringLiteral("cyclecount"), nCycleCount);
    ini.WriteInt(kChannelSection, QStringLiteral("mode"), nMode);
    for (int i = 0; i < 4; ++i)
        ini.WriteInt(kChannelSection, ChannelKey(i, "sel"), nChannelSel[size_t(i)]);
}

QString AutoSaveFolder(const QString& path)
{
    const bool endsInSeparator = path.endsWith(QLatin1Char('\\')) || path.endsWith(QLatin1Char('/'));
    if (!path.isEmpty() && !endsInSeparator && QFileInfo(path).isDir())
        return path;
    const QString folder = paths::ProgramDir() + QStringLiteral("ScopeData");
    QDir().mkpath(folder);
    return folder;
}

QString ScopeIniPath()
{
    return paths::ProgramDir() + QStringLiteral("config/scope.ini");
}
