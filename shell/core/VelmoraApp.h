#pragma once
#include "shell/core/SysParam.h"

#include <QString>
#include <functional>
#include <memory>

class QTranslator;
class SingleInstance;

class QWidget;

// The application object. Its one instance `theApp` is built before main()
// runs, with the system object inside it, and destroyed after main() returns,
// which closes the database and the port and writes config.ini back.
//
// The windows belong to the application layer above this core; it plugs them in
// through the hooks below, so the start-up order stays here in one place.
class CVelmoraApp {
public:
    CVelmoraApp();
    ~CVelmoraApp();
    CVelmoraApp(const CVelmoraApp&) = delete;
    CVelmoraApp& operator=(const CVelmoraApp&) = delete;

    QString m_strLangFile;     // active language file; read by every text lookup
    QString m_strSettingFile;  // program folder + "Language/setting.ini"
    QString m_strExeDir;       // program folder with a trailing separator
    QString m_strLanguage;     // "ChineseS", "ChineseT" or "EnglishUS"
    CSysParam m_SysParam;

    // Returns non-zero to run the event loop, 0 to end the program at once.
    int InitInstance();
    // 1 when this is the only instance, and also when the instance lock cannot
    // be created; 0, after asking the running instance to come to the front
    // and printing (standard error) that it runs, for which user, on which
    // display and as which process, when another instance holds the lock.
    int CheckSingleInstance();
    // Selects the interface language; an empty name takes it from setting.ini.
    // Qt's own texts (the buttons of message boxes, the file dialogs) follow
    // it through Qt's translations, where they are installed.
    void SelectLanguage(const QString& name);
    // The program file's FileVersion text ("3, 1, 2, 715"). True also when the
    // program carries no version information (the text is then left as it was).
    bool GetFileVersionString(QString& text) const;
    void OnAppAbout();

    // Hooks of the application layer.
    std::function<QWidget*()> m_pfnCreateMainFrame;  // creates the main frame; nullptr: start-up fails
    std::function<void(QWidget*)> m_pfnTranslateMainFrame;  // menu texts and toolbar tooltips of the new frame
    std::function<void()> m_pfnShowAbout;
    QWidget* m_pMainWnd = nullptr;

    // Ends the single-instance lock and its activation channel; the program
    // calls it after its event loop, while Qt still runs.
    void ReleaseInstance();

    // Name of the single-instance lock and of the activation channel.
    static constexpr const char* kInstanceName = "Velmora";
    // The main window's title.
    static constexpr const char* kTitle = "Velmora 3.15";

private:
    // What a second start prints: Velmora already runs, for which user, on
    // which display, as which process; in the language of the program folder.
    QString RunningInstanceText();
    // Installs Qt's translation for a Qt locale name ("zh_CN"); an empty name
    // leaves Qt's own English texts.
    void UseQtTranslation(const QString& qtLocale);

    std::unique_ptr<SingleInstance> m_pInstance;
    std::unique_ptr<QTranslator> m_pQtTranslator;  // the one installed, or none
};

extern CVelmoraApp theApp;
