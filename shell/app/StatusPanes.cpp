/*
 * Supplies the main frame's status bar with its six panes as a fixed table of ids and numbers, and
 * turns the system object's state into each pane's text. StatusPaneText reads the slave address,
 * the connected flag, the version values and the non-standard number from the CSysParam it is
 * given. StatusPaneName gives each pane's translated name. ConnectionToolTip gives the tooltip for
 * either connection state.
 */
#include "shell/app/StatusPanes.h"

#include "shell/core/LangText.h"
#include "shell/core/SysParam.h"

namespace {

// StatusPanes returns this array as it stands, so the entries keep this order for every caller.
constexpr StatusPane kPanes[] = {
    {ID_INDICATOR_STATION, 80}, {ID_INDICATOR_STATE, 130}, {ID_INDICATOR_VERSION, 180},
    {ID_INDICATOR_FPGA, 120},   {ID_INDICATOR_NONSTD, 180}, {ID_INDICATOR_COMPANY, 160},
};

}  // namespace

std::span<const StatusPane> StatusPanes()
{
    return kPanes;
}

QString StatusPaneText(int paneId, const CSysParam& sys, bool atCreation)
{
    switch (paneId) {
    case ID_INDICATOR_STATION:
        return LangFormat("IDS_MainFrm_72", int(sys.m_nModAddr));
    case ID_INDICATOR_STATE:
        // The connected flag picks the text either way: atCreation selects the pair of strings
        // used when the bar is built, rather than the pair used for later updates.
        if (atCreation)
            return GetLangString(QString::fromLatin1(sys.m_bConnected ? "IDS_MainFrm_3" : "IDS_MainFrm_4"));
        return GetLangString(QString::fromLatin1(sys.m_bConnected ? "IDS_MainFrm_29" : "IDS_MainFrm_31"));
    // A value the drive never gave shows as unknown, not as a 0 it never said;
    // so does the identity of a drive that no longer answers, which may be
    // another drive when it answers again.
    case ID_INDICATOR_VERSION:
        if (sys.m_nFuncCodeVersion == CSysParam::kUnknownValue || !sys.m_bConnected)
            return GetLangString(QStringLiteral("IDS_MainFrm_80"));
        return LangFormat("IDS_MainFrm_2", sys.m_nFuncCodeVersion);
    case ID_INDICATOR_FPGA:
        if (sys.m_nFpgaVersion == CSysParam::kUnknownValue || !sys.m_bConnected)
            return GetLangString(QStringLiteral("IDS_MainFrm_81"));
        return LangFormat("IDS_MainFrm_73", sys.m_nFpgaVersion);
    case ID_INDICATOR_NONSTD:
        if (sys.m_strNonStdNo.isEmpty() || !sys.m_bConnected)
            return GetLangString(QStringLiteral("IDS_MainFrm_82"));
        // qUtf8Printable yields a UTF-8 pointer that lives only until the end of this full
        // expression, long enough for LangFormat to read it.
        return LangFormat("IDS_MainFrm_74", qUtf8Printable(sys.m_strNonStdNo));
    case ID_INDICATOR_COMPANY:
        return GetLangString(QStringLiteral("IDS_MainFrm_1"));
    // An id outside the table gives an empty text.
    default:
        return QString();
    }
}

QString StatusPaneName(int paneId)
{
    switch (paneId) {
    case ID_INDICATOR_STATE: return GetLangString(QStringLiteral("ID_INDICATOR_STATE"));
    case ID_INDICATOR_COMPANY: return GetLangString(QStringLiteral("ID_INDICATOR_COMPANY"));
    case ID_INDICATOR_VERSION: return GetLangString(QStringLiteral("ID_INDICATOR_VERSION"));
    case ID_INDICATOR_STATION: return GetLangString(QStringLiteral("ID_INDICATOR_STATION"));
    case ID_INDICATOR_FPGA: return GetLangString(QStringLiteral("ID_INDICATOR_FPGA"));
    case ID_INDICATOR_NONSTD: return GetLangString(QStringLiteral("ID_INDICATOR_NONSTD"));
    // An id outside the table gives an empty name.
    default: return QString();
    }
}

QString ConnectionToolTip(bool connected)
{
    return GetLangString(QString::fromLatin1(connected ? "IDS_MainFrm_30" : "IDS_MainFrm_32"));
}
