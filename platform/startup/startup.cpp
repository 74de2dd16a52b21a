// Wires the floors together when the platform library loads. The window
// manager sits at the bottom and includes nothing from above; here the
// floors above install its hooks and the platform's own window classes are
// registered, once, before any program code runs.
#include "commctrl.h"
#include "controls/common_controls.h"
#include "windows/control_procedure.h"
#include "controls/system_classes.h"
#include "display/display.h"
#include "menus/popup_window.h"
#include "processes/entry/broken_pipes.h"
#include "processes/entry/standard_descriptors.h"
#include "processes/entry/termination_signals.h"
#include "session/foreign_windows.h"
#include "session/program_start.h"
#include "session/session_server.h"
#include "shell/menu_bar.h"
#include "shell/navigation_bar.h"
#include "shell/shell_state.h"
#include "startup/start_checks.h"
#include "style/colors.h"
#include "windows/class_registration.h"
#include "windows/window_hooks.h"
#include "windows/window_manager.h"
#include "wingdi.h"

namespace ce {

namespace {

using windows::kControlExtraBytes;

const windows::SystemClass kSystemClasses[] = {
    {u"Static", controls::StaticProcedure, CS_GLOBALCLASS, kControlExtraBytes},
    {u"Button", controls::ButtonProcedure, CS_GLOBALCLASS, kControlExtraBytes},
    {u"Edit", controls::EditProcedure, CS_GLOBALCLASS | CS_DBLCLKS, kControlExtraBytes},
    {WC_LISTVIEW, controls::ListViewProcedure, CS_GLOBALCLASS | CS_DBLCLKS, kControlExtraBytes},
    {WC_TABCONTROL, controls::TabControlProcedure, CS_GLOBALCLASS | CS_DBLCLKS, kControlExtraBytes},
    {windows::kDialogClass, windows::DialogWindowProc, 0, windows::kDialogExtraBytes, style::WindowFace()},
    {menus::kPopupClass, menus::PopupProcedure, CS_GLOBALCLASS, kControlExtraBytes},
    {shell::kNavigationBarClass, shell::NavigationBarProcedure, 0, kControlExtraBytes},
    {shell::kMenuBarClass, shell::MenuBarProcedure, 0, kControlExtraBytes},
};

// Runs before every other start-up code of the library (a constructor with a
// priority comes before the static objects), so no descriptor it opens can
// take the number of a closed standard one, and no program of the platform
// dies of a write to a closed pipe.
[[gnu::constructor(101)]] void SettleTheProcess()
{
    processes::OpenClosedStandardDescriptors();
    processes::IgnoreBrokenPipes();
}

struct Startup {
    Startup()
    {
        windows::SetForeignWindows(session::MakeForeignWindows());
        windows::SetActivationHooks(windows::ActivationHooks{
            // The first top-level window joins the desktop session; each
            // one is published for FindWindow in other processes. A
            // program that could show nothing ends first, saying why. Once
            // the first is published the program's start is over, and a
            // copy of it starting meanwhile finds it.
            [] {
                if (!session::InSession())
                    EndUnlessProgramCanShow();
                session::JoinSession();
                session::PublishWindows();
                session::EndProgramStart();
            },
            // The first one shown brings the display up.
            [] { display::Active(); },
        });
        // A program ended by Ctrl+C or SIGTERM leaves the session first.
        processes::SetTerminationCleanup(session::LeaveSession);
        // F10 and Alt open the menu bar the shell made for a window.
        windows::SetKeyboardMenu(shell::OpenMenuBarByKeyboard);
        // The navigation bar follows the active window and its caption.
        windows::WindowManager::Instance().AddTopLevelObserver(shell::NavigationBarLookAgain);
        windows::RegisterSystemClasses(kSystemClasses);
    }
};

const Startup startup;

} // namespace

} // namespace ce
