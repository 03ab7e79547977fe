// The main frame's texts: menu, prompts and tooltips, and the run-time
// language switch that re-labels every open window.
#include "shell/app/MainFrame.h"

#include "shell/app/CommandTable.h"
#include "shell/core/LangText.h"
#include "shell/app/StatusPanes.h"
#include "platform/UserPrompt.h"
#include "shell/core/VelmoraApp.h"
#include "shell/app/WindowRegistry.h"

#include <QAction>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>

void CMainFrame::TranslateMenu()
{
    const auto keys = PopupKeys();
    for (qsizetype pos = 0; pos < m_popups.size() && pos < qsizetype(keys.size()); ++pos)
        m_popups[pos]->setTitle(GetLangMenuString(QString::fromLatin1(keys[pos])));
    for (const CommandInfo& info : CommandTable()) {
        if (QAction* action = m_actions.value(info.id))
            action->setText(GetLangMenuString(QString::fromLatin1(info.key)));
    }
    ApplyCommandPrompts();
}

void CMainFrame::ApplyCommandPrompts()
{
    // Each command's String entry reads "prompt\ntooltip": the prompt shows in
    // status pane 0 while the item is highlighted, the tooltip on the toolbar.
    for (const CommandInfo& info : CommandTable()) {
        QAction* action = m_actions.value(info.id);
        const QString text = GetLangString(QString::fromLatin1(info.key));
        action->setStatusTip(text.section(QLatin1Char('\n'), 0, 0));
        const QString tip = text.section(QLatin1Char('\n'), 1);
        if (!tip.isEmpty())
            action->setToolTip(tip);
    }
    m_pConnectionAction->setStatusTip(
        GetLangString(QStringLiteral("ID_CONNECTION_INFO")).section(QLatin1Char('\n'), 0, 0));
    m_pIdleLabel->setText(GetLangString(QStringLiteral("AFX_IDS_IDLEMESSAGE")));
    for (auto it = m_panes.cbegin(); it != m_panes.cend(); ++it)
        it.value()->setToolTip(StatusPaneName(it.key()));
    ApplyEmergencyStopTip();
}

void CMainFrame::ApplyEmergencyStopTip()
{
    QAction* action = m_actions.value(ID_MAINRDY);
    if (m_nEStopLook == EStopState::Unknown)
        action->setToolTip(GetLangString(QStringLiteral("IDS_MainFrm_78")));
    else
        action->setToolTip(GetLangString(QStringLiteral("ID_MAINRDY")).section(QLatin1Char('\n'), 1));
}

void CMainFrame::TranslateToolTips()
{
    for (int id : ToolbarLayout()) {
        if (const int n = ToolTipKeyNumber(id))
            m_actions.value(id)->setToolTip(GetLangString(QStringLiteral("IDS_MainFrm_%1").arg(n)));
    }
}

void CMainFrame::RelabelChildren()
{
    const CWindowRegistry& registry = CWindowRegistry::Instance();
    for (int id : ChildCommands()) {
        QWidget* frame = ChildSlot(id);
        if (!frame)
            continue;
        const CWindowRegistry::Child entry = registry.ChildOf(id);
        if (entry.relabelView)
            entry.relabelView(frame);
        const QString title = GetLangString(QStringLiteral("IDS_MainFrm_%1").arg(ChildTitleKeyNumber(id)));
        frame->setWindowTitle(title);
        if (QMdiSubWindow* sub = SubWindowOf(frame))
            sub->setWindowTitle(title);
        if (entry.relabelFrame)
            entry.relabelFrame(frame);
        frame->update();
    }
    if (m_pRealDataDlg) {
        // Rebuilt from the reloaded tables and re-labelled, shown or hidden as it was.
        if (const auto relabel = registry.ModelessOf(ID_PARA_REALDATA_DISPLAY).relabel)
            relabel(m_pRealDataDlg);
    }
    if (m_pUsabilityJogDlg) {
        // The test run, open or hidden, takes the new language at once: texts and diagram.
        if (const auto relabel = registry.ModelessOf(USABILITY_JOG).relabel)
            relabel(m_pUsabilityJogDlg);
    }
    if (m_pAdjustmentDlg) {
        // The gain adjustment window, open or hidden, takes the new language at once.
        if (const auto relabel = registry.ModelessOf(USABILITY_ADJUST).relabel)
            relabel(m_pAdjustmentDlg);
    }
}

void CMainFrame::SwitchLanguage(const QString& name)
{
    // The switch closes and reopens the port: the windows at work close and a
    // stream stops first, never to be cut off by it.
    EndDriveWorkThen(StreamNote::Always, "IDS_MENU_LANGUAGE", [this, name] { SwitchLanguageNow(name); });
}

void CMainFrame::SwitchLanguageNow(const QString& name)
{
    CSysParam& sys = theApp.m_SysParam;
    theApp.SelectLanguage(name);
    sys.ReadDatabaseKeys();
    if (!sys.EnsureDatabaseFile()) {
        prompt::MessageBox(GetLangString(QStringLiteral("IDS_SysParam_1")), GetLangString(QStringLiteral("IDS_SysParam_2")),
                           prompt::MB_OK, this);
        m_pfnEndProgram(0);
        return;
    }
    SetDatabase(sys.m_strDSN);

    TranslateMenu();
    TranslateToolTips();
    // Every pane at once in the new language, from the values the last poll left.
    for (const StatusPane& pane : StatusPanes())
        SetPaneText(pane.id, StatusPaneText(pane.id, sys));
    m_pConnectionAction->setToolTip(ConnectionToolTip(sys.m_bConnected != 0));
    RelabelChildren();
    UpdateCommandUI();
}
