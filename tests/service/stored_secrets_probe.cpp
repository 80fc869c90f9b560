// Prints the stored length of every vault entry; it links the stored arrays
// into a program the way the window program does.
#include <cstdio>

#include "service/secret_vault.h"

int main() {
  for (int id = sidApiUser; id <= sidMapKey; ++id) {
    std::printf("%d: %zu\n", id, service::StoredSecret(static_cast<TSecretId>(id)).size());
  }
  return 0;
}
