#include "platform/posix/names.h"

#include <dirent.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

namespace posix {

const char* resolve_name(const char* name, NameBuffer& found) {
  struct stat entry;
  if (lstat(name, &entry) == 0) return name;
  DIR* dir = opendir(".");
  if (dir == nullptr) return name;
  bool any = false;
  while (const dirent* e = readdir(dir)) {
    // strcasecmp folds ASCII letters only in the C locale, which is ours.
    if (strcasecmp(e->d_name, name) != 0) continue;
    if (any && strcmp(found, e->d_name) <= 0) continue;
    const size_t n = strnlen(e->d_name, sizeof found - 1);
    memcpy(found, e->d_name, n);
    found[n] = '\0';
    any = true;
  }
  closedir(dir);
  return any ? found : name;
}

}  // namespace posix
