#pragma once
#include "controls/ParamPanelDlg.h"

// The parameter panel of the new oscilloscope (its texts IDS_NewScopeParDlg_*;
// the dialog is translated before the list is filled).
class CNewScopeParDlg : public CParamPanelDlg {
    Q_OBJECT
public:
    enum { IDD = 184 };

    CNewScopeParDlg(const QList<CParamRecord>& params, QWidget* parent = nullptr);
};
