// A test of job control may call any layer.
int CoreHeader();

int JobctlTest() { return CoreHeader(); }
