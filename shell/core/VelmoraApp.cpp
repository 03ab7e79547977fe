#include "shell/core/VelmoraApp.h"

#include "shell/core/CoreLog.h"
#include "shell/core/LangText.h"
#include "platform/PrivateProfile.h"
#include "platform/ProgramDir.h"
#include "platform/SingleInstance.h"
#include "platform/TextEncoding.h"
#include "shell/core/TraceLog.h"
#include "platform/VersionInfo.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QScreen>
#include <QTranslator>
#include <QWidget>

#include <cstdio>
#include <optional>

// Built in this order before main() and destroyed in reverse after it: the
// application object (with the system object) first, then the trace log.
CVelmoraApp theApp;
CTraceLog g_TraceLog;

namespace {

struct LanguageEntry {
    const char* name;
    const char* file;
    int locale;
    const char* qtLocale;  // of Qt's translation files; empty: Qt's texts are English already
};

constexpr LanguageEntry kLanguages[] = {
    {"ChineseS", "Language\\chinese_S.ini", kLocaleChineseS, "zh_CN"},
    {"ChineseT", "Language\\chinese_T.ini", kLocaleChineseT, "zh_TW"},
    {"EnglishUS", "Language\\english_US.ini", kLocaleEnglishUS, ""},
};

}  // namespace

CVelmoraApp::CVelmoraApp() = default;
CVelmoraApp::~CVelmoraApp() = default;

void CVelmoraApp::ReleaseInstance()
{
    m_pInstance.reset();
    m_pQtTranslator.reset();  // while Qt still runs
}

int CVelmoraApp::CheckSingleInstance()
{
    m_pInstance = std::make_unique<SingleInstance>();
    switch (m_pInstance->TryAcquire(QString::fromLatin1(kInstanceName))) {
    case SingleInstance::Result::Acquired:
        return 1;
    case SingleInstance::Result::Unavailable:
        // Without a lock nobody can tell whether another instance runs; the
        // program runs rather than never starting at all.
        m_pInstance.reset();
        return 1;
    case SingleInstance::Result::HeldElsewhere:
        break;
    }
    m_pInstance.reset();
    // Raises the running instance's main window; while that one is still
    // starting (no main window yet) nothing is activated.
    SingleInstance::ActivateRunning(QString::fromLatin1(kInstanceName));
    // That window may be on another display, out of this user's sight: say
    // where the program runs, so an end without a window is no mystery.
    std::fprintf(stderr, "%s\n", qUtf8Printable(RunningInstanceText()));
    std::fflush(stderr);
    return 0;
}

QString CVelmoraApp::RunningInstanceText()
{
    // In the language of the program folder; this start keeps nothing of it.
    const QString dir = paths::ProgramDir();
    const QString language = profile::GetString(QStringLiteral("Setting"), QStringLiteral("Language"),
                                                QStringLiteral("ChineseS"), 1000,
                                                dir + paths::NativePath(QStringLiteral("Language\\setting.ini")));
    const QString activeFile = m_strLangFile;
    for (const LanguageEntry& entry : kLanguages) {
        if (language == QLatin1String(entry.name))
            m_strLangFile = dir + paths::NativePath(QString::fromLatin1(entry.file));
    }
    ReloadLangFile();
    const std::optional<SingleInstance::Holder> holder =
        SingleInstance::RunningHolder(QString::fromLatin1(kInstanceName));
    const auto known = [](const QString& text) { return text.isEmpty() ? QStringLiteral("?") : text; };
    const QString text = LangFormat(
        "IDS_VelmoraApp_1", qUtf8Printable(known(holder ? holder->user : QString())),
        qUtf8Printable(known(holder ? holder->display : QString())),
        qUtf8Printable(holder && holder->pid > 0 ? QString::number(holder->pid) : QStringLiteral("?")));
    m_strLangFile = activeFile;
    ReloadLangFile();
    return text;
}

void CVelmoraApp::SelectLanguage(const QString& requested)
{
    QString name = requested;
    if (name.isEmpty()) {
        name = profile::GetString(QStringLiteral("Setting"), QStringLiteral("Language"), QStringLiteral("ChineseS"),
                                  1000, m_strSettingFile);
        if (name.isEmpty())
            return;
        // The language the program was installed in tells the code page of the
        // Windows whose files it reads: Big5 for Traditional Chinese, else GBK.
        textenc::SetCodePage(name == QLatin1String("ChineseT") ? textenc::Encoding::Big5 : textenc::Encoding::Gb18030);
    }
    for (const LanguageEntry& entry : kLanguages) {
        if (name == QLatin1String(entry.name)) {
            m_strLangFile = m_strExeDir + paths::NativePath(QString::fromLatin1(entry.file));
            SetThreadLocale(entry.locale);
            UseQtTranslation(QString::fromLatin1(entry.qtLocale));
        }
    }
    m_strLanguage = name;
    ReloadLangFile();
    profile::WriteString(QStringLiteral("Setting"), QStringLiteral("Language"), name, m_strSettingFile);
}

void CVelmoraApp::UseQtTranslation(const QString& qtLocale)
{
    m_pQtTranslator.reset();  // removes itself from the application
    if (qtLocale.isEmpty() || !QCoreApplication::instance())
        return;
    // "qt_<locale>" names Qt's catalogue of all its modules (Debian: qt6-translations-l10n).
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qt_") + qtLocale, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qCDebug(lcCore) << "no Qt translation for" << qtLocale;
        return;
    }
    QCoreApplication::installTranslator(translator.get());
    m_pQtTranslator = std::move(translator);
}

bool CVelmoraApp::GetFileVersionString(QString& text) const
{
    return version::GetFileVersionString(text);
}

void CVelmoraApp::OnAppAbout()
{
    if (m_pfnShowAbout)
        m_pfnShowAbout();
}

int CVelmoraApp::InitInstance()
{
    if (!CheckSingleInstance())
        return 0;

    m_strExeDir = paths::ProgramDir();
    m_strSettingFile = m_strExeDir + paths::NativePath(QStringLiteral("Language\\setting.ini"));

    g_TraceLog.SetFile(QStringLiteral("Velmora_Sys.log"));
    g_TraceLog.SetTimestamp(1);
    g_TraceLog.SetEnabled(1);
    g_TraceLog.Write("Start Velmora!");

    SelectLanguage(QString());

    if (!m_SysParam.Init())
        return 0;

    // The program keeps no documents, so it has no recent-file list to load.
    if (!m_pfnCreateMainFrame)
        return 1;
    m_pMainWnd = m_pfnCreateMainFrame();
    if (!m_pMainWnd)
        return 0;
    // The program defines no command-line options; Qt has taken its own.
    if (m_pfnTranslateMainFrame)
        m_pfnTranslateMainFrame(m_pMainWnd);
    m_pMainWnd->setWindowTitle(QString::fromLatin1(kTitle));
    // Where nothing maximizes it (a desktop without a window manager, or one
    // that ignores the request), a first size of two thirds of the screen
    // would cut the oscilloscopes' panels: the frame takes the free area first.
    if (const QScreen* screen = m_pMainWnd->screen())
        m_pMainWnd->setGeometry(screen->availableGeometry());
    m_pMainWnd->showMaximized();
    if (m_pInstance)
        m_pInstance->SetActivationTarget(m_pMainWnd);
    return 1;
}
