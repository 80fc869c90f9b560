#include <gtest/gtest.h>

#include "loopback.h"

// gtest_main supplies main(); the PKI is made once for the whole program.
static ::testing::Environment* const kPki =
    ::testing::AddGlobalTestEnvironment(new loopback::PkiEnvironment);
