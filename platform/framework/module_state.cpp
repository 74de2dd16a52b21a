// The framework's current module state, one per thread.
#include "afxwin.h"

namespace {

// The program's state: what a thread has before any entry point switches.
AFX_MODULE_STATE programState;

thread_local AFX_MODULE_STATE* currentState = nullptr;

} // namespace

AFX_MODULE_STATE* AfxGetModuleState()
{
    return currentState != nullptr ? currentState : &programState;
}

AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state)
{
    AFX_MODULE_STATE* previous = AfxGetModuleState();
    currentState = state;
    return previous;
}
