/*
 * Supplies the shared parameter panel with this dialog's id and its text keys. Each number is a
 * suffix that is appended to the IDS_NewScopeParDlg_ prefix to form a language key.
 */
#include "scope/NewScopeParDlg.h"

namespace {

CParamPanelDlg::PanelTexts NewScopeTexts()
{
    CParamPanelDlg::PanelTexts texts;
    texts.dialogId = CNewScopeParDlg::IDD;
    texts.prefix = "IDS_NewScopeParDlg_";
    texts.firstColumn = 1;
    texts.readNoDrive = 8;
    texts.readFailed = 10;
    texts.readNone = 12;
    texts.readDone = 14;
    texts.writeNoDrive = 16;
    texts.writeFailed = 18;
    texts.writeNone = 20;
    texts.writeDone = 22;
    texts.badValue = 24;
    texts.translateFirst = true;
    return texts;
}

}  // namespace

CNewScopeParDlg::CNewScopeParDlg(const QList<CParamRecord>& params, QWidget* parent)
    : CParamPanelDlg(NewScopeTexts(), params, parent)
{
}
