// Job control, below the core: it reaches the core only through the calls it
// is handed.
using HeaderCall = int (*)();

int JobRun(HeaderCall header) { return header ? header() + 1 : 1; }
