/*
 * Keeps the open editor view in one file-local pointer, which the setter overwrites and the getter
 * returns.
 */
#include "params/ParamEditorLink.h"

namespace {
IParamEditorView* g_pOpenView = nullptr;  // GUI thread only
}

IParamEditorView* OpenParamEditorView()
{
    return g_pOpenView;
}

void SetOpenParamEditorView(IParamEditorView* view)
{
    g_pOpenView = view;
}
