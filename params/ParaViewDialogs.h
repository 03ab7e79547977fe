#pragma once
#include "shell/core/ParamRecord.h"

#include <QList>
#include <QString>
#include <functional>

class QWidget;

// The dialogs the parameter editor runs, each as one call that returns when
// the dialog has ended. Defaults() runs the program's dialogs modally without
// a parent; a test puts in its own calls to see what the editor hands over.
struct CParaViewDialogs {
    // The read dialog with the records to read.
    std::function<void(const QList<CParamRecord>& records)> read;
    // The confirmation list before a write; true when the user confirmed.
    std::function<bool(const QList<CParamRecord>& records)> confirmWrite;
    // The write dialog with the records to write.
    std::function<void(const QList<CParamRecord>& records)> write;
    // The user login; the caller reads m_bLoggedIn afterwards.
    std::function<void()> login;
    // The compare dialog (it reads m_arrSelParams itself).
    std::function<void()> compare;
    // The custom groups dialog, owned by the editor view.
    std::function<void(QWidget* ownerView)> customGroups;
    // The function-code dialog: addMode 1 adds a code, 0 modifies record;
    // refresh is called after each table change with the group to show.
    std::function<void(int addMode, const CParamRecord& record, std::function<void(const QString& groupNo)> refresh)>
        functionCode;

    static CParaViewDialogs Defaults();
};
