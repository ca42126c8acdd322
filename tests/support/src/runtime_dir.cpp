/*
 * Gives the process its own temporary XDG_RUNTIME_DIR, which child processes started later
 * inherit, and deletes it at normal exit. Later calls change nothing.
 */
#include "test_support/runtime_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace test_support {

void UsePrivateRuntimeDir() {
  static std::string dir;
  if (!dir.empty()) return;
  std::string pattern = (std::filesystem::temp_directory_path() / "zv-runtime-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {  // mode 0700, as the variable asks
    std::perror("mkdtemp");
    std::abort();
  }
  dir = pattern;
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  // Registered after the static dir was constructed, so it runs before that string is destroyed.
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  });
}

}  // namespace test_support
