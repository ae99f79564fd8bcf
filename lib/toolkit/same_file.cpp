// Whether two paths a user gave name one file.
#include "toolkit/same_file.h"

#include <filesystem>
#include <system_error>

bool same_file(const std::string& first, const std::string& second) {
  if (first == second) {
    return true;
  }
  std::error_code error;
  if (std::filesystem::equivalent(first, second, error)) {
    return true;
  }
  // From the working folder, which a relative path with nothing of it made
  // yet would otherwise not be resolved against.
  auto resolved = [&](const std::string& path) {
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? absolute
                 : std::filesystem::weakly_canonical(absolute, error);
  };
  const std::filesystem::path one = resolved(first);
  if (error) {
    return false;
  }
  const std::filesystem::path other = resolved(second);
  return !error && one == other;
}
