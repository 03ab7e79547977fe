#pragma once
#include "controls/ParamPanelDlg.h"

// The parameter panel of the old oscilloscope (its texts IDS_ScopeParDlg_*;
// the list is filled before the dialog is translated).
class CScopeParDlg : public CParamPanelDlg {
public:
    enum { IDD = 132 };

    CScopeParDlg(const QList<CParamRecord>& params, QWidget* parent = nullptr);
};
