#pragma once
#include "app/run.h"

namespace morvask::app {

// The context of this build (embedded front end included).
AppContext build_app_context();

}  // namespace morvask::app
