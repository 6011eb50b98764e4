// A stand-in user-tracing library: loading it is all it does.
extern "C" __attribute__((visibility("default"))) int PaventoTracingStandIn() { return 1; }
