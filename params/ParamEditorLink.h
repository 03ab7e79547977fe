#pragma once

// The open parameter editor as the parameter dialogs reach it. The read dialog
// hands a complete read back to the editor through this link instead of
// knowing the editor's classes; the editor's view registers itself while it
// exists. GUI thread only.
class IParamEditorView {
public:
    virtual ~IParamEditorView() = default;
    // After a complete read: the editor takes the results of
    // m_arrReadResults into its rows, refreshes its list, the selection and
    // the full parameter table, in that order, and repaints.
    virtual void AfterRead() = 0;
    // When the custom group dialog closes: the editor selects the custom group
    // and lists its parameters.
    virtual void ShowCustomGroup() = 0;
};

// The editor view that is open, or nullptr.
IParamEditorView* OpenParamEditorView();
// Called by the editor view when it is created (with itself) and destroyed (with nullptr).
void SetOpenParamEditorView(IParamEditorView* view);
