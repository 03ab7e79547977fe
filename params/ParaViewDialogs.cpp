/*
 * Fills each editor hook with a call that runs one of the program's dialogs modally on the stack,
 * so the hook returns only once that dialog has closed. The read, confirmation and write dialogs
 * receive the records through m_arrRecords before exec, and only the confirmation returns the
 * user's answer.
 */
#include "params/ParaViewDialogs.h"

#include "params/DlgParamCompare.h"
#include "params/DlgParamCustom.h"
#include "params/DlgParamDownload.h"
#include "params/DlgParamNewFunction.h"
#include "params/DlgParamUpload.h"
#include "params/DlgParamUploadList.h"
#include "params/DlgParamUserLogin.h"

CParaViewDialogs CParaViewDialogs::Defaults()
{
    CParaViewDialogs dialogs;
    dialogs.read = [](const QList<CParamRecord>& records) {
        CDlgParamDownload dialog;
        dialog.m_arrRecords = records;
        dialog.exec();
    };
    dialogs.confirmWrite = [](const QList<CParamRecord>& records) {
        CDlgParamUploadList dialog;
        dialog.m_arrRecords = records;
        // Anything but Accepted, a cancel or a closed window included, returns false, so
        // ConfirmAndWrite skips the write.
        return dialog.exec() == QDialog::Accepted;
    };
    dialogs.write = [](const QList<CParamRecord>& records) {
        CDlgParamUpload dialog;
        dialog.m_arrRecords = records;
        dialog.exec();
    };
    dialogs.login = [] { CDlgParamUserLogin::EnsureLogin(); };
    dialogs.compare = [] {
        CDlgParamCompare dialog;
        dialog.exec();
    };
    dialogs.customGroups = [](QWidget* ownerView) {
        CDlgParamCustom dialog(ownerView);
        dialog.exec();
    };
    dialogs.functionCode = [](int addMode, const CParamRecord& record,
                              std::function<void(const QString& groupNo)> refresh) {
        CDlgParamNewFunction dialog(addMode, record);
        // The refresh goes in before exec so that the dialog's table changes can redraw the editor
        // while the dialog is still open.
        dialog.SetEditorRefresh(std::move(refresh));
        dialog.exec();
    };
    return dialogs;
}
