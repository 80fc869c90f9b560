// The throw-away PKI is made once per test program.
#include "web_loopback.h"

static ::testing::Environment* const kPki =
    ::testing::AddGlobalTestEnvironment(new web_loopback::PkiEnvironment);
