#include "shell/native/native_backend.h"

namespace morvask::shell::native {

bool display_available() { return false; }

int run_native(ShellApp&) { return 1; }

}  // namespace morvask::shell::native
