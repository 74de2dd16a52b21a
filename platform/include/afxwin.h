// The least of the application framework that a library linked against it
// needs: module states, and the guard that makes a library's own state the
// current one while one of its entry points runs.
#pragma once

// What the framework keeps per module. Nothing is kept yet; a module is told
// apart by the address of its state.
struct AFX_MODULE_STATE {};

// The calling thread's current module state: the program's own until an
// entry point switches it.
AFX_MODULE_STATE* AfxGetModuleState();
// Makes state the calling thread's current one and gives back the one before.
AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state);

// The state of the module that calls it. Hidden, so that each library and
// the program have one of their own.
__attribute__((visibility("hidden"))) inline AFX_MODULE_STATE* AfxGetStaticModuleState()
{
    static AFX_MODULE_STATE state;
    return &state;
}

// Switches to a module's state for its own lifetime and back when it ends.
class AFX_MAINTAIN_STATE {
public:
    explicit AFX_MAINTAIN_STATE(AFX_MODULE_STATE* state) : previous_(AfxSetModuleState(state)) {}
    ~AFX_MAINTAIN_STATE() { AfxSetModuleState(previous_); }
    AFX_MAINTAIN_STATE(const AFX_MAINTAIN_STATE&) = delete;
    AFX_MAINTAIN_STATE& operator=(const AFX_MAINTAIN_STATE&) = delete;

private:
    AFX_MODULE_STATE* previous_;
};

// The first statement of an exported entry point: the module's own state
// until the function returns.
#define AFX_MANAGE_STATE(state) AFX_MAINTAIN_STATE afxManagedState_(state)
