extern "C" int E2pRead() { return 0; }
