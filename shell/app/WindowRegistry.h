#pragma once
#include <functional>
#include <map>

class QWidget;

// The windows the main frame opens, keyed by the command that opens them. The
// application layer registers each feature's window as the feature arrives
// (RegisterProgramWindows, ProgramWindows.h); until then the command stays in the menu, disabled.
//
//     CWindowRegistry::Instance().SetChild(ID_SCOPE, {
//         .create = [](QWidget*) { return new CWaveFrame; },
//         .relabelView = [](QWidget* f) { ... TranslateView(view, 102); view->FillChannelCombos(); },
//         .relabelFrame = [](QWidget* f) { static_cast<CWaveFrame*>(f)->SetToolTipTexts(); },
//     });
//
// A child frame that closes itself closes its MDI subwindow (its parent
// widget); the main frame forgets it when it is destroyed.
class CWindowRegistry {
public:
    // A single-instance MDI child (parameter editor, oscilloscopes, cam designers).
    struct Child {
        // Builds the child frame; the main frame puts it into an MDI subwindow
        // (a QMdiSubWindow is used as it is), titles, sizes and shows it.
        // nullptr: nothing opens.
        std::function<QWidget*(QWidget* mainFrame)> create;
        // Language switch, before the title is set: TranslateView of the active
        // view with its form id, then the view's own re-labelling.
        std::function<void(QWidget* frame)> relabelView;
        // Language switch, after the title: the frame's own texts (toolbar tips).
        std::function<void(QWidget* frame)> relabelFrame;
        // After a database switch or restore: refill from the reloaded tables.
        std::function<void(QWidget* frame)> tablesReloaded;
    };

    // A modeless dialog (real-time data, positioning, test run, gain adjustment).
    struct Modeless {
        // Builds the dialog with the main frame as parent, not shown yet.
        std::function<QWidget*(QWidget* mainFrame)> create;
        // Language switch: re-labels the dialog, shown or hidden, without showing it.
        std::function<void(QWidget* dialog)> relabel;
    };

    // Runs a modal dialog to its end.
    using Modal = std::function<void(QWidget* mainFrame)>;

    static CWindowRegistry& Instance();

    void SetChild(int commandId, Child child);
    void SetModeless(int commandId, Modeless modeless);
    void SetModal(int commandId, Modal run);
    // The user login asked for before the UV balance and the new-drive motor parameters.
    void SetLogin(Modal run);
    // The manual communication settings (the connect command answered No).
    void SetCommSetting(Modal run);

    // An empty entry when nothing is registered under the id.
    Child ChildOf(int commandId) const;
    Modeless ModelessOf(int commandId) const;
    Modal ModalOf(int commandId) const;
    Modal Login() const { return m_login; }
    Modal CommSetting() const { return m_commSetting; }

    // True when a window of any kind can be opened for the command.
    bool HasWindow(int commandId) const;

    // Forgets every registration (tests).
    void Clear();

private:
    std::map<int, Child> m_children;
    std::map<int, Modeless> m_modeless;
    std::map<int, Modal> m_modal;
    Modal m_login;
    Modal m_commSetting;
};
