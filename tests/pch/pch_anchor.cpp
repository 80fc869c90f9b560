// The host of the tests' precompiled headers: a test program without tests.
