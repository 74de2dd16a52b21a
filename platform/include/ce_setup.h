// The CAB installer's setup-library convention: the four entry points that a
// package's setup library exports by name, and what each may answer.
#pragma once

#include "windef.h"

typedef enum {
    codeINSTALL_INIT_CONTINUE = 0, // go on with the installation
    codeINSTALL_INIT_CANCEL        // stop it; nothing is copied
} codeINSTALL_INIT;

typedef enum {
    codeINSTALL_EXIT_DONE = 0, // the installation stands
    codeINSTALL_EXIT_UNINSTALL // take the installation back
} codeINSTALL_EXIT;

typedef enum {
    codeUNINSTALL_INIT_CONTINUE = 0, // go on with the removal
    codeUNINSTALL_INIT_CANCEL        // keep the package installed
} codeUNINSTALL_INIT;

typedef enum { codeUNINSTALL_EXIT_DONE = 0 } codeUNINSTALL_EXIT;

// Called before any file is copied.
typedef codeINSTALL_INIT (*LPFN_INSTALL_INIT)(HWND hwndParent, BOOL fFirstCall, BOOL fPreviouslyInstalled,
                                              LPCTSTR pszInstallDir);
// Called after the files are copied, with the counts of what failed.
typedef codeINSTALL_EXIT (*LPFN_INSTALL_EXIT)(HWND hwndParent, LPCTSTR pszInstallDir, WORD cFailedDirs,
                                              WORD cFailedFiles, WORD cFailedRegKeys, WORD cFailedRegVals,
                                              WORD cFailedShortcuts);
// Called before the installed files are deleted.
typedef codeUNINSTALL_INIT (*LPFN_UNINSTALL_INIT)(HWND hwndParent, LPCTSTR pszInstallDir);
// Called after they are gone.
typedef codeUNINSTALL_EXIT (*LPFN_UNINSTALL_EXIT)(HWND hwndParent);
