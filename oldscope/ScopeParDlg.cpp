/*
 * Builds the old oscilloscope's parameter panel by giving the shared panel dialog a text table:
 * this dialog's id, the IDS_ScopeParDlg_ key prefix, key numbers for each read and write outcome,
 * and the bad-value message.
 */
#include "oldscope/ScopeParDlg.h"

namespace {

CParamPanelDlg::PanelTexts OldScopeTexts()
{
    CParamPanelDlg::PanelTexts texts;
    texts.dialogId = CScopeParDlg::IDD;
    texts.prefix = "IDS_ScopeParDlg_";
    texts.firstColumn = 17;
    texts.readNoDrive = 1;
    texts.readFailed = 3;
    texts.readNone = 5;
    texts.readDone = 7;
    texts.writeNoDrive = 9;
    texts.writeFailed = 11;
    texts.writeNone = 13;
    texts.writeDone = 15;
    texts.badValue = 24;
    texts.translateFirst = false;
    return texts;
}

}  // namespace

CScopeParDlg::CScopeParDlg(const QList<CParamRecord>& params, QWidget* parent)
    : CParamPanelDlg(OldScopeTexts(), params, parent)
{
}
