// The throw-away PKI is made once per test program.
#include "loopback_service.h"

static ::testing::Environment* const kPki =
    ::testing::AddGlobalTestEnvironment(new upload_tests::PkiEnvironment);
