// Menus: menu handles, pop-up menus and their tracking.
#pragma once

#include "windef.h"
#include "winerror.h"
