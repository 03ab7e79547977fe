#pragma once
#include <QDialog>

class CFolderTreeCtrl;
class QLineEdit;

// The folder into which continuous capture saves its recordings, kept in
// config/scope.ini ([NewScopeFilePath] path). Set writes the folder shown and
// leaves the dialog open; Close ends it. The folder is not checked here: the
// view falls back to ScopeData when it does not exist.
class CNewScopeContiPathDlg : public QDialog {
    Q_OBJECT
public:
    enum {
        IDD = 187,
        IDC_SET = 1,
        IDC_CLOSE = 2,
        IDC_PATH = 1094,
        IDC_TREE = 1096,
        IDC_PATH_LABEL = 1500,
    };

    explicit CNewScopeContiPathDlg(QWidget* parent = nullptr);

    QLineEdit* m_editPath = nullptr;
    CFolderTreeCtrl* m_treeFolders = nullptr;

    // Button 1: writes the folder shown and says so.
    void OnSet();
    void OnSelChangedTree();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    bool m_bInitDone = false;
};
