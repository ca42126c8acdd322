// The per-user runtime folder a desktop session gives its programs.
#pragma once

namespace test_support {

// Points XDG_RUNTIME_DIR at a fresh private folder, removed at exit, so a test
// process never falls back to a shared one under /tmp or uses the caller's.
void UsePrivateRuntimeDir();

}  // namespace test_support
