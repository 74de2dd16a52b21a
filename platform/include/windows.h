// The platform's umbrella header.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "wctext.h"
#include "winbase.h"
#include "winreg.h"
#include "winuser.h"
#include "winuser_menus.h"
#include "winuser_resources.h"
#include "wingdi.h"
#include "winresource.h"
