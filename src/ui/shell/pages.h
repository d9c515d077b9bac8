#pragma once

#include "core/navigator.h"

class QWidget;

namespace corvalo {

struct Services;

// Makes the shell's pages: the sign-in gate, the sign-in screen and the main window.
QWidget *makePage(Page page, Services &services);

} // namespace corvalo
