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
  // yet would otherwise not be resolved against. A link to a file not made
  // yet is followed too, which weakly_canonical leaves as it is: the file
  // is made where it leads.
  auto resolved = [&](const std::string& path) {
    std::filesystem::path at = std::filesystem::absolute(path, error);
    // As many links as Linux follows before it says ELOOP.
    for (int links = 0; !error && links <= 40; ++links) {
      at = std::filesystem::weakly_canonical(at, error);
      std::error_code not_a_link;
      if (error || !std::filesystem::is_symlink(
                       std::filesystem::symlink_status(at, not_a_link))) {
        break;
      }
      const std::filesystem::path leads_to =
          std::filesystem::read_symlink(at, not_a_link);
      if (not_a_link) {
        break;
      }
      at = at.parent_path() / leads_to;
    }
    return at;
  };
  const std::filesystem::path one = resolved(first);
  if (error) {
    return false;
  }
  const std::filesystem::path other = resolved(second);
  return !error && one == other;
}
