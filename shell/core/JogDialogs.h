#pragma once
#include <functional>

class QWidget;

// The JOG dialogs belong to the motion tests (tuning/). The motor-parameter
// dialogs of drive/ open them through these hooks, which the application layer
// sets (features do not include each other):
//
//     if (const auto& run = JogDialogs::Instance().runOldDrive)
//         run(this);  // modal; the dialog prepares the drive and restores it itself
struct JogDialogs {
    std::function<void(QWidget* parent)> runOldDrive;  // CJogDlg, command register 0x7001
    std::function<void(QWidget* parent)> runNewDrive;  // CNewJogDlg, command register 0x0D0B

    static JogDialogs& Instance()
    {
        static JogDialogs hooks;
        return hooks;
    }
};
