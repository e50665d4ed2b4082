// Job control calling the core's function by a declaration of its own: no
// include reaches up, the call does.
int CoreHeader();

int JobRun(int (*header)()) { return (header ? header() : CoreHeader()) + 1; }
