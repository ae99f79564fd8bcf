// Whether two paths a user gave name one file.
#pragma once

#include <string>

// Whether `first` and `second` name one file: spelled alike, found to be
// the same file (another spelling of the path, a link), or, for a file not
// made yet, the same place once `.`, `..` and links are resolved (x.csv
// and ./x.csv, sub/../x.csv). A path that cannot be resolved names only
// itself.
bool same_file(const std::string& first, const std::string& second);
