#pragma once
#include <QString>

#include <array>

class CIniFile;

// The new oscilloscope's window settings in config/scope.ini: colours, capture
// interval, channel layout and list selections, capture size and the folder
// of automatic saves. Colours are 0x00BBGGRR ints.
struct NewScopeSettings {
    // Capture size in 16-bit words when the file gives none or a bad one.
    static constexpr int kDefaultPoints = 4096;
    // A capture is read in 128-byte blocks, so the size is a multiple of 64
    // words; below 4000 words a capture shows no point; above 63999 the
    // points shown of one capture no longer fit the 60000-sample buffers.
    static constexpr int kPointsGranule = 64;
    static constexpr int kMinPoints = 4000;
    static constexpr int kMaxPoints = 63999;

    std::array<int, 4> crChannel = {0, 0, 0, 0};
    int crBack = 0;
    int nCycleCount = 0;  // capture interval in base sample periods
    int nMode = 0;        // channel layout 0 .. 4
    std::array<int, 4> nChannelSel = {0, 0, 0, 0};
    int nPoints = kDefaultPoints;
    QString strAutoSavePath;  // as the file holds it; see AutoSaveFolder

    // True when a capture size of words can be used.
    static bool IsValidPointCount(int words);

    // Reads every key (missing keys give their defaults: colours, interval,
    // mode and selections 0, size 4096, folder "C:\"). A capture size that is
    // not valid is replaced by the default; *badPoints (when given) then
    // receives the value read, else it is left alone. Returns false in that
    // case.
    bool Read(const CIniFile& ini, int* badPoints = nullptr);
    // The five colours ([NewScopeColor]).
    void WriteColours(const CIniFile& ini) const;
    // Interval, mode and the four selections ([NewScopeChannel]).
    void WriteChannels(const CIniFile& ini) const;
};

// The folder of automatic saves for the path the settings hold: the path
// itself when it names an existing folder (a path ending in a separator never
// does, as the system's folder search would not find it), else the program
// folder's "ScopeData", created when missing.
QString AutoSaveFolder(const QString& path);

// config/scope.ini in the program folder.
QString ScopeIniPath();
